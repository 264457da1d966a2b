// Code page 437 shown as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace vacant {

// The Unicode character a PC screen shows for a code page 437 byte (0 is a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The same character encoded as UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// The character a terminal without UTF-8 shows instead: lines of the box
// drawings as '|', '-' (single) and '=' (double), their corners and tees as
// '+', every other glyph outside printable ASCII as '?' (0 is a blank).
char Cp437ToAscii(uint8_t byte);

}  // namespace vacant
