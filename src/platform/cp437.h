// Code page 437 shown as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vacant {

// The Unicode character a PC screen shows for a code page 437 byte (0 is a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The same character encoded as UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// The character a terminal without UTF-8 shows instead: lines of the box
// drawings as '|', '-' (single) and '=' (double), their corners and tees as
// '+', every other glyph outside printable ASCII as '?' (0 is a blank).
char Cp437ToAscii(uint8_t byte);

// A line for a UTF-8 or ASCII terminal that holds both DOS names (code page
// 437 bytes) and host names (already in the terminal's own bytes): each run
// of bytes above 127 that is not well-formed UTF-8 is taken as code page 437
// and written as its characters (UTF-8 when utf8, else as Cp437ToAscii
// gives them); a well-formed run is a host name and stays as it is.
std::string DosTextForTerminal(std::string_view line, bool utf8);

}  // namespace vacant
