#include "platform/windows/host_text.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/cp437.h"

namespace vacant {

namespace {

const std::map<wchar_t, char>& HighCharacters() {
  static const std::map<wchar_t, char> table = [] {
    std::map<wchar_t, char> out;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
      out[static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(byte)))] =
          static_cast<char>(byte);
    return out;
  }();
  return table;
}

}  // namespace

std::wstring DosToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    out += byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(Cp437ToUnicode(byte));
  }
  return out;
}

std::string WideToDos(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    auto found = HighCharacters().find(c);
    out += found == HighCharacters().end() ? '?' : found->second;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    char32_t cp = text[k];
    // A high surrogate joins the low one after it, and ++k consumes that second unit: D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
        text[k + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++k] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const auto lead = static_cast<uint8_t>(text[k]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A sequence cut short by the end of the text also lands here. Only one byte is skipped, so
    // the bytes after it are examined afresh.
    if (length == 0 || k + static_cast<size_t>(length) > text.size()) {
      out += L'\uFFFD';
      ++k;
      continue;
    }
    // The mask drops the lead byte's length bits: for E2 82 AC it is 0x0F, leaving 2, and the loop
    // then builds 0x20AC.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int j = 1; j < length; ++j) cp = (cp << 6) | (static_cast<uint8_t>(text[k + j]) & 0x3F);
    k += static_cast<size_t>(length);
    if (cp >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

namespace {

bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const wchar_t x = a[k] >= L'a' && a[k] <= L'z' ? a[k] - 32 : a[k];
    const wchar_t y = b[k] >= L'a' && b[k] <= L'z' ? b[k] - 32 : b[k];
    if (x != y) return false;
  }
  return true;
}

std::wstring Trimmed(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return std::wstring();
  return std::wstring(text.substr(first, text.find_last_not_of(L" \t") - first + 1));
}

}  // namespace

std::string WideToCodePage(std::wstring_view text, unsigned code_page) {
  std::wstring lines;
  lines.reserve(text.size() + text.size() / 40);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == L'\n' && (k == 0 || text[k - 1] != L'\r')) lines += L'\r';
    lines += text[k];
  }
  if (lines.empty()) return std::string();
  const int length = WideCharToMultiByte(code_page, 0, lines.data(), static_cast<int>(lines.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(code_page, 0, lines.data(), static_cast<int>(lines.size()), out.data(),
                        length, nullptr, nullptr);
  return out;
}

void WriteConsoleText(void* handle, std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  DWORD mode = 0;
  if (GetConsoleMode(static_cast<HANDLE>(handle), &mode)) {
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 1 << 14));
      if (!WriteConsoleW(static_cast<HANDLE>(handle), wide.data() + at, chunk, &written, nullptr) ||
          written == 0)
        return;
      at += written;
    }
    return;
  }
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetOEMCP();
  const std::string bytes = WideToCodePage(wide, code_page);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 16));
    // WriteFile, not the C runtime: no text mode may touch the bytes.
    if (!WriteFile(static_cast<HANDLE>(handle), rest.data(), chunk, &written, nullptr) ||
        written == 0)
      return;  // the reader is gone; there is no one left to tell
    rest.remove_prefix(written);
  }
}

std::wstring CommandTail(std::wstring_view command_line, std::wstring_view program_name) {
  size_t at = 0;
  while (at < command_line.size() && (command_line[at] == L' ' || command_line[at] == L'\t')) ++at;
  if (at < command_line.size() && command_line[at] == L'"') {
    const size_t close = command_line.find(L'"', at + 1);
    return close == std::wstring_view::npos ? std::wstring()
                                            : Trimmed(command_line.substr(close + 1));
  }
  const size_t word_end = std::min(command_line.find_first_of(L" \t", at), command_line.size());
  std::wstring_view bare = program_name;
  if (bare.size() > 4 && SameIgnoringAsciiCase(bare.substr(bare.size() - 4), L".exe"))
    bare.remove_suffix(4);
  // A '/' ends the name only after the program's own name, so that a path
  // written with '/' ("D:/BIN/VACANT.EXE") is still one name.
  for (size_t slash = command_line.find(L'/', at); slash < word_end;
       slash = command_line.find(L'/', slash + 1)) {
    const std::wstring_view before = command_line.substr(at, slash - at);
    const size_t last = before.find_last_of(L"\\/:");
    const std::wstring_view base =
        last == std::wstring_view::npos ? before : before.substr(last + 1);
    if (SameIgnoringAsciiCase(base, program_name) || SameIgnoringAsciiCase(base, bare))
      return Trimmed(command_line.substr(slash));
  }
  return Trimmed(command_line.substr(word_end));
}

std::optional<std::wstring> EnvironmentWide(std::string_view name) {
  const std::wstring wide_name = DosToWide(name);
  DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(needed, L'\0');
  DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  // The size asked for counts the final null but a successful read does not, so got is below
  // needed. A value that grew between the calls gives an empty string.
  value.resize(got < needed ? got : 0);
  return value;
}

}  // namespace vacant
