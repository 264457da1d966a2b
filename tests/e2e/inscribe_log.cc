// INSCRIBE.EXE for the batch-file tests under Windows: appends its command
// tail (what follows its own name on the command line cmd gave it), in the
// OEM code page, and CR LF to INSCRIBE.LOG in the current directory, so a
// test can see exactly which calls a batch file made and with what text.
#include <windows.h>

int main() {
  const wchar_t* tail = GetCommandLineW();
  if (*tail == L'"') {
    for (++tail; *tail != L'\0' && *tail != L'"';) ++tail;
    if (*tail == L'"') ++tail;
  } else {
    while (*tail != L'\0' && *tail != L' ' && *tail != L'\t') ++tail;
  }
  static char bytes[8192];
  const int length =
      WideCharToMultiByte(CP_OEMCP, 0, tail, -1, bytes, sizeof bytes - 2, nullptr, nullptr);
  if (length <= 0) return 1;
  bytes[length - 1] = '\r';
  bytes[length] = '\n';
  // Shared for reading and writing: a call before that has not let go of
  // the log yet stands in no call's way.
  const HANDLE log =
      CreateFileW(L"INSCRIBE.LOG", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const BOOL ok = log != INVALID_HANDLE_VALUE &&
                  WriteFile(log, bytes, static_cast<DWORD>(length + 1), &written, nullptr);
  // Why a call went unlogged, for the test to show.
  const DWORD error = ok ? 0 : GetLastError();
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
  if (ok) return 0;
  char line[64] = "INSCRIBE.LOG not written: error ";
  char* end = line + lstrlenA(line);
  char digits[16];
  int count = 0;
  for (DWORD rest = error; count == 0 || rest != 0; rest /= 10) digits[count++] = '0' + rest % 10;
  while (count > 0) *end++ = digits[--count];
  *end++ = '\r';
  *end++ = '\n';
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(end - line), &written,
            nullptr);
  return 1;
}
