// Code page 437 shown as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace vacant {

// The Unicode character a PC screen shows for a code page 437 byte (0 is a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The same character encoded as UTF-8.
std::string Cp437ToUtf8(uint8_t byte);

}  // namespace vacant
