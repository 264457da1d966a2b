// vacant-mkboard DIR: writes DIR as a DOS C: drive holding a sample Wildcat
// board in C:\WC30 (DIR/wc30: MAKEWILD.DAT, filearea.dat, allfiles.dat and
// the area folders under files/), as a board inside DOSBox is laid out. On
// Windows DIR is a Windows path (C:\BBS, or Z:\... under Wine), any name the
// system takes, and the text goes out as the console tools write it. A
// board already in DIR/wc30 is left alone unless --force is given.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "wildcat/board_writer.h"
#include "wildcat/layout.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/host_text.h"
#endif

namespace {

namespace fs = std::filesystem;

// Paths from and to UTF-8 text: on Windows through the system's own wide
// names, so that any folder's name is written and read back whole.
#ifdef _WIN32
fs::path PathOf(const std::string& utf8) { return fs::path(vacant::Utf8ToWide(utf8)); }
std::string TextOf(const fs::path& path) { return vacant::WideToUtf8(path.wstring()); }
#else
fs::path PathOf(const std::string& utf8) { return fs::path(utf8); }
std::string TextOf(const fs::path& path) { return path.string(); }
#endif

// UTF-8 text on standard output or error, as the console shows it.
void Say(FILE* stream, const std::string& utf8) {
#ifdef _WIN32
  vacant::WriteConsoleText(GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE),
                           utf8);
#else
  std::fputs(utf8.c_str(), stream);
#endif
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A small deterministic generator, so every sample board is the same.
uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return (state >> 16) & 0x7FFF;
}

std::vector<vacant::FileRecordContent> SampleRecords() {
  static const char* const kStems[] = {"QMODEM", "PKZIP", "DOOM", "TETRIS", "ANSI",   "BWAVE",
                                       "TELIX",  "LHA",   "ARJ",  "FDOOR",  "WCPRO",  "QEDIT",
                                       "4DOS",   "SCAN",  "NUKE", "LORD",   "TW2002", "BRE"};
  static const char* const kExts[] = {".ZIP", ".ARJ", ".LZH", ".EXE", ".TXT"};
  static const char* const kDescriptions[] = {"Terminal program with Zmodem",
                                              "",
                                              "   ",
                                              "DROPPED CARRIER",
                                              "dropped carrier",
                                              "Upload aborted - Dropped Carrier at 2400 bps",
                                              "Shareware door game",
                                              "Archive utility, registered",
                                              "Virus scanner update",
                                              "BBS list for area code 555"};
  // Records that show each rule once: name, description, area, status,
  // name length byte, description length byte.
  std::vector<vacant::FileRecordContent> records = {
      {"README.TXT", "Start here: what this board offers", 1},
      {"NEWUSER.TXT", "", 1},
      {"100%FUN.ZIP", "dropped carrier", 2},  // '%' is doubled in VACANT.BAT
      {"ARJ1.ZIP", "   ", 3},                 // blanks only
      {"ARJ10.ZIP", "", 3},                   // sorts after ARJ1.ZIP: '.' < '0'
      {"GAMEPACK1995", "", 2},                // a name of all 12 characters
      {"NOAREA.ZIP", "", 0},                  // area 0: no directory
      {"FARAREA.ZIP", "", 9},                 // beyond the end of FILEAREA.DAT
      {"AREA4.ZIP", "", 4},                   // an area without a directory
      {"KILLED.ZIP", "", 1, 1},               // deleted records are passed over
      {"GONE.ZIP", "", 1, -1},
      {"", "", 1},                                          // no file in this record
      {"CARRIER.ZIP", "Dropped  Carrier", 5},               // not the words: described
      {"BADLEN.ZIP", "Length byte too big", 5, 0, -1, 61},  // reads as no description
  };
  std::set<std::string> names;
  for (const auto& r : records) names.insert(r.Name);
  // Then a mix of the usual kinds, each name once, so the listing's order
  // depends on the names alone.
  uint32_t state = 1994;
  for (int i = 0; i < 300; ++i) {
    vacant::FileRecordContent r;
    r.Name = std::string(kStems[Next(state) % 18]) + std::to_string(Next(state) % 100) +
             kExts[Next(state) % 5];
    if (r.Name.size() > 12) r.Name.resize(12);
    r.Description = kDescriptions[Next(state) % 10];
    r.Area = 1 + Next(state) % 5;
    r.Status = (Next(state) % 12 == 0) ? 1 : 0;  // now and then a deleted record
    if (names.insert(r.Name).second) records.push_back(r);
  }
  return records;
}

// A large board for trying the store's limits: records named F0000001.ZIP
// on, the first `undescribed` of them without a description.
std::vector<vacant::FileRecordContent> LargeRecords(long records, long undescribed) {
  std::vector<vacant::FileRecordContent> out;
  out.reserve(static_cast<size_t>(records));
  static const uint32_t kAreas[] = {1, 2, 3, 5};
  for (long i = 1; i <= records; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "F%07ld.ZIP", i);
    out.push_back({name, i <= undescribed ? "" : "Described file", kAreas[i % 4]});
  }
  return out;
}

#ifdef _WIN32
#define VACANT_BOARD_FOLDER "DIR\\wc30"
#define VACANT_HELP_OPTIONS "  --help, -h, /?    this text\n  --version         the version\n"
#else
#define VACANT_BOARD_FOLDER "DIR/wc30"
#define VACANT_HELP_OPTIONS "  --help, --version this text; the version\n"
#endif
constexpr char kUsage[] =
    "usage: vacant-mkboard [--force] [--name NAME] [--records N [--undescribed M]] DIR\n"
    "Writes DIR as a DOS C: drive holding a sample Wildcat board in C:\\WC30\\\n"
    "(" VACANT_BOARD_FOLDER
    "), and prints the command that runs VACANT on it.\n"
    "\n"
    "  --name NAME       the board's name (at most 30 characters)\n"
    "  --records N       N records named F0000001.ZIP on instead of the sample\n"
    "  --undescribed M   of them, the first M without a description (default: all)\n"
    "  --force           write over the data files of a board already in " VACANT_BOARD_FOLDER
    "\n" VACANT_HELP_OPTIONS;

int Usage() {
  Say(stderr, kUsage);
  return 2;
}

bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0 && value <= 10000000;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The name a data file already has in the board folder, whatever its case;
// "" when there is none.
std::string ExistingName(const fs::path& board, const std::string& name) {
  std::error_code error;
  for (fs::directory_iterator it(board, error), end; !error && it != end; it.increment(error)) {
    const std::string found = TextOf(it->path().filename());
    if (SameNoCase(found, name)) return found;
  }
  return "";
}

#ifdef _WIN32
// cmd's quoting: a Windows path holds no '"'.
std::string ShellQuoted(const std::string& text) { return "\"" + text + "\""; }

// VACANT.EXE as the printed command names it: "vacant" when cmd finds it on
// PATH, else the full path of the one beside this program.
std::string VacantCommand() {
  const std::optional<std::wstring> path = vacant::EnvironmentWide("PATH");
  std::wstring rest = path ? *path : std::wstring();
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(L';'), rest.size());
    std::wstring entry = rest.substr(0, end);
    rest.erase(0, end + 1);
    entry.erase(std::remove(entry.begin(), entry.end(), L'"'), entry.end());
    std::error_code error;
    if (!entry.empty() && fs::is_regular_file(fs::path(entry) / L"vacant.exe", error))
      return "vacant";
  }
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  const fs::path beside = fs::path(self).parent_path() / L"vacant.exe";
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return ShellQuoted(TextOf(beside));
  return "vacant";
}
#else
// POSIX sh's quoting, as the hints on standard error have it.
std::string ShellQuoted(const std::string& text) { return vacant::PosixShellWord(text); }
#endif

// The arguments as UTF-8 text, the program's name first.
int Run(const std::vector<std::string>& argv) {
  const int argc = static_cast<int>(argv.size());
  std::string name = "The Sample Board BBS";
  long records = -1, undescribed = -1;
  bool force = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      Say(stdout, kUsage);
      return 0;
    } else if (arg == "--version" || arg == "-V") {
      Say(stdout, std::string("vacant-mkboard ") + VACANT_VERSION + "\n");
      return 0;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--name" && has_value) {
      name = argv[++i];
    } else if (arg == "--records" && has_value) {
      if (!ParseCount(argv[++i].c_str(), records)) return Usage();
    } else if (arg == "--undescribed" && has_value) {
      if (!ParseCount(argv[++i].c_str(), undescribed)) return Usage();
    } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
      dir = arg;
    } else {
      return Usage();
    }
  }
  if (dir.empty() || (undescribed >= 0 && records < 0)) return Usage();
  if (name.size() > vacant::layout::kBoardNameMax) {
    Say(stderr, "vacant-mkboard: a board name holds at most " +
                    std::to_string(vacant::layout::kBoardNameMax) + " characters\n");
    return 2;
  }
  if (undescribed < 0) undescribed = records;
  if (undescribed > records) undescribed = records;

  std::error_code error;
  const fs::path drive = fs::absolute(PathOf(dir), error);
  // The board as most live today: C:\WC30 inside DOSBox, lower-case host
  // names for some of its files and folders.
  const fs::path board = drive / "wc30";
  // DIR is often a sysop's real DOSBox drive: a board already there is
  // never written over, whatever the case of its files' names, unless asked.
  std::string file_names[] = {"MAKEWILD.DAT", "filearea.dat", "allfiles.dat"};
  for (std::string& file : file_names) {
    const std::string existing = ExistingName(board, file);
    if (existing.empty()) continue;
    if (!force) {
      Say(stderr, "vacant-mkboard: " + TextOf(board / PathOf(existing)) +
                      " is there already: nothing written (--force writes the sample board "
                      "over it)\n");
      return 2;
    }
    file = existing;  // written over under its own name, so no sibling in another case
  }
  for (const char* area : {"files/util", "files/games", "files/comm", "files/new"})
    if (!error) fs::create_directories(board / area, error);
  // UTF-8 text of the paths, for messages (a Windows path is wide).
  const std::string drive_text = TextOf(drive), board_text = TextOf(board);
  if (error) {
    Say(stderr, "vacant-mkboard: cannot make " + board_text + ": " + error.message() + "\n");
    return 1;
  }
  vacant::BoardConfig config{name, "C:\\WC30\\"};
  std::vector<vacant::AreaContent> areas = {{"C:\\WC30\\FILES\\UTIL\\"},
                                            {"c:\\wc30\\files\\games\\"},
                                            {"C:\\WC30\\FILES\\COMM\\"},
                                            {""},
                                            {"C:\\WC30\\FILES\\NEW\\"}};
  const std::vector<vacant::FileRecordContent> content =
      records < 0 ? SampleRecords() : LargeRecords(records, undescribed);
  const bool ok = WriteFile(board / PathOf(file_names[0]), vacant::MakewildBytes(config)) &&
                  WriteFile(board / PathOf(file_names[1]), vacant::FileareaBytes(areas)) &&
                  WriteFile(board / PathOf(file_names[2]), vacant::AllfilesBytes(400, content));
  if (!ok) {
    Say(stderr, "vacant-mkboard: cannot write into " + board_text + "\n");
    return 1;
  }
  const std::string board_quoted = ShellQuoted(board_text), drive_quoted = ShellQuoted(drive_text);
  const std::string written = "sample board written to " + board_text +
                              " (C:\\WC30\\ with C: = " + drive_text + "); run it with\n";
#ifdef _WIN32
  Say(stdout, written + "  cd /d " + board_quoted + " && set \"VACANT_DRIVE_C=" + drive_text +
                  "\" && " + VacantCommand() + " /PATH\n");
#else
  Say(stdout,
      written + "  cd " + board_quoted + " && VACANT_DRIVE_C=" + drive_quoted + " vacant /PATH\n");
#endif
  return 0;
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, not in the ANSI code page, which
// cannot write every folder's name.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(vacant::WideToUtf8(argv[i]));
  return Run(words);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
