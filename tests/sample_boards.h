// Boards for the end-to-end tests of every build: vacant-mkboard's sample
// board, moved or damaged as a case needs it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "posix_support.h"
#include "wildcat/board_writer.h"

namespace vacant::testing {

// vacant-mkboard's DOSBox-shaped board: dir/name is the C: drive, the board
// in dir/name/wc30; "" when it could not be made.
inline std::string MakeBoard(const std::string& dir, const std::string& name = "dosc",
                             const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {VACANT_MKBOARD};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(name);
  return RunProgram(args, dir, std::chrono::seconds(60)).Status == 0 ? dir + "/" + name : "";
}

// Moves the board of drive/wc30 to drive/folder, its MAKEWILD.DAT then
// naming C:\FOLDER\ (folder a DOS name in upper case), so that several
// boards share one C: drive; false when it could not.
inline bool MoveBoard(const std::string& drive, const std::string& folder,
                      const std::string& name = "The Sample Board BBS") {
  std::error_code ec;
  std::filesystem::rename(drive + "/wc30", drive + "/" + folder, ec);
  return !ec && WriteFile(drive + "/" + folder + "/MAKEWILD.DAT",
                          MakewildBytes({name, "C:\\" + folder + "\\"}));
}

// ALLFILES.DAT's bytes with its header giving another record length.
inline std::string WithRecordLength(std::string allfiles, uint16_t length) {
  if (allfiles.size() < 14) return allfiles;
  allfiles[12] = static_cast<char>(length & 0xFF);
  allfiles[13] = static_cast<char>(length >> 8);
  return allfiles;
}

}  // namespace vacant::testing
