// A board with every byte 0 to 255 once in a file name and once in an area
// directory, for running its VACANT.BAT in a real shell (DOSBox's COMMAND.COM,
// Wine's cmd) with a stand-in INSCRIBE that logs the tail it is given.
#pragma once

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "wildcat/board_writer.h"

namespace vacant::testing {

// Bytes that leave an entry out of VACANT.BAT: in both a name and a
// directory, and in a name only (a name is one file, never a path or a
// wildcard).
inline bool LeftOutOfBatch(unsigned char byte, bool in_name) {
  if (byte < 32 || byte == 127) return true;
  if (std::string_view("|<>&^\" /").find(static_cast<char>(byte)) != std::string_view::npos)
    return true;
  return in_name && (byte == '\\' || byte == ':' || byte == '*' || byte == '?');
}

struct ByteBoard {
  std::vector<AreaContent> Areas;
  std::vector<FileRecordContent> Records;
  std::vector<std::string> ExpectedTails;  // sorted: a blank, then the argument, '%' once
  int LeftOut = 0;
};

// Area 1 is C:\F1\; area 2 + b is C:\D<b>X\. Record "N<b>X.ZIP" stands in
// area 1, record "OK.ZIP" in area 2 + b.
inline ByteBoard MakeByteBoard() {
  ByteBoard board;
  board.Areas.push_back({"C:\\F1\\"});
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    board.Areas.push_back({std::string("C:\\D") + byte + "X\\"});
    board.Records.push_back({std::string("N") + byte + "X.ZIP", "", 1});
    board.Records.push_back({"OK.ZIP", "", static_cast<uint32_t>(2 + b)});
    const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
    if (LeftOutOfBatch(static_cast<unsigned char>(b), true))
      ++board.LeftOut;
    else
      board.ExpectedTails.push_back(std::string(" C:\\F1\\N") + byte + "X.ZIP");
    if (LeftOutOfBatch(static_cast<unsigned char>(b), false))
      ++board.LeftOut;
    else
      board.ExpectedTails.push_back(std::string(" C:\\D") + upper + "X\\OK.ZIP");
  }
  std::sort(board.ExpectedTails.begin(), board.ExpectedTails.end());
  return board;
}

// What an INSCRIBE log differs in from the tails expected of it, each line
// with its bytes shown readably; "" when the two hold the same lines.
inline std::string TailsNotAsExpected(const std::vector<std::string>& expected,
                                      std::vector<std::string> logged) {
  std::sort(logged.begin(), logged.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), logged.begin(), logged.end(),
                      std::back_inserter(missing));
  std::set_difference(logged.begin(), logged.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  if (missing.empty() && extra.empty()) return "";
  auto shown = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
      out += "  ";
      for (unsigned char c : line) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
        out += hex;
      }
      out += "\n";
    }
    return out;
  };
  return "not logged:\n" + shown(missing) + "logged but not expected:\n" + shown(extra);
}

}  // namespace vacant::testing
