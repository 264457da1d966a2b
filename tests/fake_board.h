// A fake platform holding a board: the helpers the run tests share.
#pragma once

#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "platform/fake/fake_platform.h"
#include "wildcat/board_writer.h"

namespace vacant::testing {

// A board in C:\WC with its database in C:\WC\, the current directory C:\WC.
struct FakeBoard {
  FakePlatform Host;
  BoardConfig Config{"Test Board", "C:\\WC\\"};
  std::vector<AreaContent> Areas{{"C:\\FILES\\ONE\\"}, {"c:\\files\\two\\"}};
  std::vector<FileRecordContent> Records;
  uint16_t RecordLength = 400;

  FakeBoard() { Host.Memory().SetCurrent('C', "WC"); }

  // Writes the three files into C:\WC.
  void Install() {
    Host.Memory().AddFile("C:\\WC\\MAKEWILD.DAT", MakewildBytes(Config));
    Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", FileareaBytes(Areas));
    Host.Memory().AddFile("C:\\WC\\ALLFILES.DAT", AllfilesBytes(RecordLength, Records));
  }

  int Run(const std::string& command_line = "") {
    Host.CommandLine = command_line;
    return RunVacant(Host);
  }

  std::string Row(int row) const { return Host.Display().RowBytes(row); }
  // The row's text with outer blanks and the frame's borders removed.
  std::string RowText(int row) const {
    std::string text = Host.Display().Text(row, 2, 78);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  std::string Output(const std::string& name) {
    return Host.Memory().FileBytes("C:\\WC\\" + name).value_or("<missing>");
  }
};

// Lines of a CR LF text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The entry lines of the board's report: what follows its seven heading
// lines; "<short report>" when it has fewer.
inline std::vector<std::string> EntryLines(FakeBoard& board) {
  std::vector<std::string> lines = Lines(board.Output("VACANT.RPT"));
  if (lines.size() < 7) return {"<short report>"};
  return {lines.begin() + 7, lines.end()};
}

}  // namespace vacant::testing
