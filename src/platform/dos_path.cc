/*
 * Parses, compares and matches DOS path text without touching the file system. Letter case is
 * folded for ASCII only, so the results do not depend on the locale. The trimming functions return
 * views into the caller's text, which must outlive them.
 */
#include "platform/dos_path.h"

#include <algorithm>

namespace vacant {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

DosPath ParseDosPath(std::string_view path) {
  DosPath out;
  char first = path.empty() ? 0 : UpperAscii(path[0]);
  // Only a letter before the colon is a drive: "C:WC" gives drive C, not absolute, {WC}, while
  // "1:X" stays one component.
  if (path.size() >= 2 && path[1] == ':' && first >= 'A' && first <= 'Z') {
    out.Drive = first;
    path.remove_prefix(2);
  }
  out.Absolute = !path.empty() && IsSeparator(path[0]);
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!part.empty()) out.Components.push_back(std::move(part));
      // A moved-from string has no promised content, so it is cleared before the next component is
      // gathered.
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) out.Components.push_back(std::move(part));
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimTrailingBlanks(text);
  // Text of blanks only is empty by now and the search gives npos; min keeps the start within the
  // range substr accepts.
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

bool HasWildcard(std::string_view component) {
  return component.find_first_of("?*") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // As on DOS, "NAME.*" also matches NAME without an extension, so "*.*"
  // matches every name.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    pattern.remove_suffix(2);
  // Iterative glob with one backtrack point: linear enough for any name.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes after it. With
      // "*AB" and "AAB", the first A matches, B fails against the second A, and the retry from
      // there succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means no match: "A?" does not match "A".
  return p == pattern.size();
}

}  // namespace vacant
