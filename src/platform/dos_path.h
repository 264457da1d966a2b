// DOS path text: parsing and name matching, shared by every view of files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vacant {

struct DosPath {
  char Drive = 0;                       // 'A' to 'Z'; 0 means the current drive
  bool Absolute = false;                // began with a separator after the drive
  std::vector<std::string> Components;  // '\' and '/' separate; empty ones skipped
};

// Splits a DOS path. "C:\WC\\MAKEWILD.DAT" gives C, absolute, {WC, MAKEWILD.DAT}.
DosPath ParseDosPath(std::string_view path);

// Upper-cases ASCII a to z only; every other byte stays as it is.
std::string AsciiUpper(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
// The text without its trailing blanks, or without blanks at both ends.
std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// Matches a name against a pattern with the DOS wildcards ? (any one
// character) and * (any run), ASCII case-insensitively.
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view component);

}  // namespace vacant
