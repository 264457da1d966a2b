// vacant-mkboard DIR: writes a sample Wildcat board into DIR (MAKEWILD.DAT,
// FILEAREA.DAT, ALLFILES.DAT) whose database directory is DIR seen as Z:
// (on Windows, DIR as written: C:\BBS).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vacant-mkboard DIR\n");
    return 2;
  }
  std::string dir = argv[1];
#ifdef _WIN32
  // A Windows path is already the DOS one: C:\BBS gives C:\BBS\.
  for (char& c : dir)
    if (c == '/') c = '\\';
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  const bool absolute = dir.size() >= 3 && std::isalpha(static_cast<unsigned char>(dir[0])) &&
                        dir[1] == ':' && dir[2] == '\\';
  std::string dos = dir.size() == 3 ? dir : dir + "\\";
#else
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const bool absolute = !dir.empty() && dir[0] == '/';
  std::string dos = "Z:" + dir + "/";
#endif
  if (!absolute) {
    std::fprintf(stderr, "vacant-mkboard: give DIR as an absolute path\n");
    return 2;
  }
  for (char& c : dos)
    if (c == '/') c = '\\';
  if (dos.size() > vacant::layout::kDatabaseDirMax) {
    std::fprintf(stderr,
                 "vacant-mkboard: %s is %zu characters as a DOS path; MAKEWILD.DAT holds %zu\n",
                 dos.c_str(), dos.size(), vacant::layout::kDatabaseDirMax);
    return 2;
  }
  vacant::BoardConfig config{"The Sample Board BBS", dos};
  std::vector<vacant::AreaContent> areas = {{"C:\\BBS\\FILES\\UTIL\\"},
                                            {"c:\\bbs\\files\\games\\"},
                                            {"C:\\BBS\\FILES\\COMM\\"},
                                            {""},
                                            {"C:\\BBS\\FILES\\NEW\\"}};
  const bool ok = WriteFile(dir + "/MAKEWILD.DAT", vacant::MakewildBytes(config)) &&
                  WriteFile(dir + "/FILEAREA.DAT", vacant::FileareaBytes(areas)) &&
                  WriteFile(dir + "/ALLFILES.DAT", vacant::AllfilesBytes(400, SampleRecords()));
  if (!ok) {
    std::fprintf(stderr, "vacant-mkboard: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("sample board written to %s (database directory %s)\n", dir.c_str(), dos.c_str());
  return 0;
}
