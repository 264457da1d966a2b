// Text between the program's bytes and the Windows API's UTF-16: names and
// environment values are code page 437 bytes to the program, as on DOS.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vacant {

// Bytes below 0x80 stay as they are; the others are their code page 437
// characters.
std::wstring DosToWide(std::string_view bytes);
// The reverse; a character code page 437 lacks becomes '?'.
std::string WideToDos(std::wstring_view text);
// UTF-8, for messages on standard error. A lone surrogate is written as
// its own three bytes, so Utf8ToWide gives the text back exactly.
std::string WideToUtf8(std::wstring_view text);
// The reverse of WideToUtf8; a byte that starts no sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);

// The command tail as DOS hands it to a program: what follows the
// program's name in the command line as cmd.exe splits it off. A name in
// double quotes ends at the closing quote; an unquoted one at a blank or at
// a '/' that follows the program's own name (program_name, the file's name,
// with or without ".exe"): "VACANT/AUTO" and "D:\BIN\VACANT.EXE/PATH" give
// "/AUTO" and "/PATH". The blanks around the tail are taken off; its quotes
// stay, as DOS leaves them.
std::wstring CommandTail(std::wstring_view command_line, std::wstring_view program_name);

// Text in a Windows code page with CR LF line ends (a LF alone becomes
// CR LF); a character the code page lacks becomes '?'.
std::string WideToCodePage(std::wstring_view text, unsigned code_page);

// UTF-8 text as Windows console tools write it: to a console as characters
// (WriteConsoleW); to a file or pipe in the console's output code page (the
// OEM code page without a console), with CR LF line ends, as "type" and the
// other tools read it. A failure has no one left to tell.
void WriteConsoleText(void* handle, std::string_view utf8);

// An environment variable's value as the system holds it; nothing when unset.
std::optional<std::wstring> EnvironmentWide(std::string_view name);

}  // namespace vacant
