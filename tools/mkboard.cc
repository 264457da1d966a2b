// vacant-mkboard DIR: writes DIR as a DOS C: drive holding a sample Wildcat
// board in C:\WC30 (DIR/wc30: MAKEWILD.DAT, filearea.dat, allfiles.dat and
// the area folders under files/), as a board inside DOSBox is laid out. On
// Windows DIR is a Windows path (C:\BBS, or Z:\... under Wine). A board
// already in DIR/wc30 is left alone unless --force is given.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "wildcat/board_writer.h"
#include "wildcat/layout.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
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

constexpr char kUsage[] =
    "usage: vacant-mkboard [--force] [--name NAME] [--records N [--undescribed M]] DIR\n"
    "Writes DIR as a DOS C: drive holding a sample Wildcat board in C:\\WC30\\\n"
    "(DIR/wc30), and prints the command that runs VACANT on it.\n"
    "\n"
    "  --name NAME       the board's name (at most 30 characters)\n"
    "  --records N       N records named F0000001.ZIP on instead of the sample\n"
    "  --undescribed M   of them, the first M without a description (default: all)\n"
    "  --force           write over the data files of a board already in DIR/wc30\n"
    "  --help, --version this text; the version\n";

int Usage() {
  std::fputs(kUsage, stderr);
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
std::string ExistingName(const std::filesystem::path& board, const std::string& name) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(board, error), end; !error && it != end;
       it.increment(error)) {
    const std::string found = it->path().filename().string();
    if (SameNoCase(found, name)) return found;
  }
  return "";
}

#ifdef _WIN32
// cmd's quoting: a Windows path holds no '"'.
std::string ShellQuoted(const std::string& text) { return "\"" + text + "\""; }
#else
// POSIX sh's quoting, as the hints on standard error have it.
std::string ShellQuoted(const std::string& text) { return vacant::PosixShellWord(text); }
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string name = "The Sample Board BBS";
  long records = -1, undescribed = -1;
  bool force = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version" || arg == "-V") {
      std::printf("vacant-mkboard %s\n", VACANT_VERSION);
      return 0;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--name" && has_value) {
      name = argv[++i];
    } else if (arg == "--records" && has_value) {
      if (!ParseCount(argv[++i], records)) return Usage();
    } else if (arg == "--undescribed" && has_value) {
      if (!ParseCount(argv[++i], undescribed)) return Usage();
    } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
      dir = arg;
    } else {
      return Usage();
    }
  }
  if (dir.empty() || (undescribed >= 0 && records < 0)) return Usage();
  if (name.size() > vacant::layout::kBoardNameMax) {
    std::fprintf(stderr, "vacant-mkboard: a board name holds at most %zu characters\n",
                 vacant::layout::kBoardNameMax);
    return 2;
  }
  if (undescribed < 0) undescribed = records;
  if (undescribed > records) undescribed = records;

  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path drive = fs::absolute(dir, error);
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
      std::fprintf(stderr,
                   "vacant-mkboard: %s is there already: nothing written (--force writes the "
                   "sample board over it)\n",
                   (board / existing).string().c_str());
      return 2;
    }
    file = existing;  // written over under its own name, so no sibling in another case
  }
  for (const char* area : {"files/util", "files/games", "files/comm", "files/new"})
    if (!error) fs::create_directories(board / area, error);
  // Narrow text of the paths, for messages (a Windows path is wide).
  const std::string drive_text = drive.string(), board_text = board.string();
  if (error) {
    std::fprintf(stderr, "vacant-mkboard: cannot make %s: %s\n", board_text.c_str(),
                 error.message().c_str());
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
  const std::string at = board_text + "/";
  const bool ok = WriteFile(at + file_names[0], vacant::MakewildBytes(config)) &&
                  WriteFile(at + file_names[1], vacant::FileareaBytes(areas)) &&
                  WriteFile(at + file_names[2], vacant::AllfilesBytes(400, content));
  if (!ok) {
    std::fprintf(stderr, "vacant-mkboard: cannot write into %s\n", board_text.c_str());
    return 1;
  }
  const std::string board_quoted = ShellQuoted(board_text), drive_quoted = ShellQuoted(drive_text);
#ifdef _WIN32
  std::printf(
      "sample board written to %s (C:\\WC30\\ with C: = %s); run it with\n"
      "  cd /d %s && set \"VACANT_DRIVE_C=%s\" && vacant /PATH\n",
      board_text.c_str(), drive_text.c_str(), board_quoted.c_str(), drive_text.c_str());
#else
  std::printf(
      "sample board written to %s (C:\\WC30\\ with C: = %s); run it with\n"
      "  cd %s && VACANT_DRIVE_C=%s vacant /PATH\n",
      board_text.c_str(), drive_text.c_str(), board_quoted.c_str(), drive_quoted.c_str());
#endif
  return 0;
}
