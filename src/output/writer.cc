#include "output/writer.h"

#include "platform/dos_path.h"

namespace vacant {

namespace {

constexpr int kSlots = 300;
constexpr size_t kNameWidth = 12;
// COMMAND.COM reads at most this many characters of a batch line.
constexpr size_t kLongestBatchLine = 127;
constexpr std::string_view kInscribe = "INSCRIBE ";

void WriteReportHeading(Platform& host, const std::string& BoardName) {
  const std::string name = ReportSafe(BoardName);
  const std::string indent((80 - name.size()) / 2, ' ');
  const std::string date = host.DateText();
  const std::string short_date =
      date.substr(0, 6) + (date.size() >= 2 ? date.substr(date.size() - 2) : "");
  host.FileWriteLine("");
  host.FileWriteLine(indent + name);
  host.FileWriteLine(indent + std::string(name.size(), '-'));
  host.FileWriteLine("");
  host.FileWriteLine("                REPORT OF FILES WITH NO DESCRIPTIONS - " + short_date);
  host.FileWriteLine(std::string(79, '='));
  host.FileWriteLine("");
}

// The line has been built in slot LineIndex: it takes its place in the batch.
void PutLine(Platform& host, WriterState& s) {
  ++s.LineIndex;
  if (s.LineIndex > kFlushThreshold) FlushLineBuffer(host, s);
}

}  // namespace

namespace {

// Appends text with each control byte written as '?'.
void AppendReportSafe(std::string& out, std::string_view text) {
  const size_t at = out.size();
  out.append(text);
  // Without a branch, so the compiler can test many bytes at once.
  for (size_t k = at; k < out.size(); ++k) {
    const unsigned char b = static_cast<unsigned char>(out[k]);
    out[k] = b < 32 || b == 127 ? '?' : out[k];
  }
}

}  // namespace

std::string ReportSafe(std::string_view text) {
  std::string out;
  AppendReportSafe(out, text);
  return out;
}

bool BatchSafe(std::string_view text, std::string& escaped) {
  escaped.clear();
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // A blank splits INSCRIBE's argument; cmd.exe takes '^' as its escape
    // and '"' as the start of a quoted part.
    if (b < 32 || b == 127 || c == '|' || c == '<' || c == '>' || c == '&' || c == '^' ||
        c == '"' || c == ' ')
      return false;
    if (c == '%') escaped.push_back('%');
    escaped.push_back(c);
  }
  return true;
}

bool DosDeviceName(std::string_view name) {
  // DOS opens the device whatever the extension: NUL.ZIP is NUL.
  const std::string base = AsciiUpper(name.substr(0, name.find('.')));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$")
    return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool BatchNameSafe(std::string_view name) {
  // INSCRIBE would be given a directory, a drive, another path, a wildcard
  // or a device instead of one file.
  const std::string_view trimmed = TrimBlanks(name);
  return !trimmed.empty() && trimmed != "." && trimmed != ".." &&
         name.find_first_of("\\/:*?") == std::string_view::npos && !DosDeviceName(trimmed);
}

namespace {

// What a byte does to a batch line, or "" for one that does nothing.
std::string ByteReason(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  if (b < 32 || b == 127) return "a control byte could add a line";
  if (c == '|' || c == '<' || c == '>' || c == '&')
    return std::string(1, c) + " could add a command";
  if (c == '^') return "^ is cmd.exe's escape";
  if (c == '"') return "\" is cmd.exe's quote";
  if (c == ' ') return "a blank splits INSCRIBE's argument";
  return "";
}

}  // namespace

std::string UnsafeReason(std::string_view directory, std::string_view name, size_t line_length) {
  for (std::string_view part : {directory, name})
    for (char c : part)
      if (std::string reason = ByteReason(c); !reason.empty()) return reason;
  if (directory.find('/') != std::string_view::npos)
    return "/ in the directory is a switch to COMMAND.COM";
  if (TrimBlanks(name).empty()) return "a name of blanks only";
  if (const size_t at = name.find_first_of("\\/:"); at != std::string_view::npos)
    return std::string(1, name[at]) + " in the name makes it another path";
  if (line_length > kLongestBatchLine) return "line over 127 characters";
  return "";
}

void ReserveLineBuffer(WriterState& s) {
  for (int i = 1; i <= kSlots; ++i) s.LineBuffer[i].assign(80, ' ');
  s.LineIndex = 1;
}

void ClearLineBuffer(WriterState& s) {
  for (int i = 1; i <= kSlots; ++i) s.LineBuffer[i].clear();
  s.LineIndex = 1;
}

void FlushLineBuffer(Platform& host, WriterState& s) {
  for (int i = 1; i <= kSlots; ++i) {
    if (s.LineBuffer[i].empty()) continue;
    host.FileWriteLine(s.LineBuffer[i]);
    s.LineBuffer[i].clear();
  }
  s.LineIndex = 1;
}

void WriteOutputFile(Platform& host, const OutputRequest& request, const DataFilesState& files,
                     RecordStoreState& records, const ScanState& scan, WriterState& writer) {
  // Every data file the run found, opened or not, is never the output.
  for (const std::string* path : {&files.MakewildPath, &files.FileareaPath, &files.AllfilesPath})
    if (!path->empty()) host.Files().NoteDataFile(*path);
  host.OpenTextFile(request.OutputName);
  if (request.AutoOption) {
    host.FileWriteLine("ECHO OFF");
  } else {
    WriteReportHeading(host, request.BoardName);
  }
  if (!records.AnyStored) {
    host.FileWriteLine(request.AutoOption
                           ? "echo   ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **"
                           : "               ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **");
  } else {
    std::string entry, name, directory;
    for (records.Element = 1; records.Element <= scan.EntryCount; ++records.Element) {
      // Each line is built in its slot, which keeps its room from batch to batch.
      std::string& line = writer.LineBuffer[writer.LineIndex];
      entry.assign(scan.LongestEntry, ' ');
      int16_t length = 0, ECode = 0;
      records.Store.StoreGet(length, 1, records.Element, entry, ECode);
      if (ECode > 0) throw ECodeFailure{ECode, ""};
      std::string_view view(entry);
      const std::string_view raw_name = TrimTrailingBlanks(view.substr(0, kNameWidth));
      const std::string_view raw_directory = request.PathOption && view.size() > kNameWidth
                                                 ? TrimTrailingBlanks(view.substr(kNameWidth))
                                                 : std::string_view();
      if (request.AutoOption) {
        // Batch lines are run: a byte that could add a command, or a name
        // that is no single file, leaves the entry out.
        // COMMAND.COM reads "/X" in a directory as a switch, and a longer
        // line than it reads would lose its end.
        const bool safe = BatchSafe(raw_directory, directory) && BatchSafe(raw_name, name) &&
                          BatchNameSafe(raw_name) &&
                          raw_directory.find('/') == std::string_view::npos &&
                          kInscribe.size() + directory.size() + name.size() <= kLongestBatchLine;
        if (!safe) {
          ++writer.UnsafeEntries;
          if (writer.UnsafeNames.size() < kUnsafeNamesKept) {
            writer.UnsafeNames.push_back(ReportSafe(raw_directory) + ReportSafe(raw_name));
            writer.UnsafeReasons.push_back(UnsafeReason(
                raw_directory, raw_name, kInscribe.size() + directory.size() + name.size()));
          }
          continue;
        }
        // Built in place: the strings keep their room from entry to entry.
        line.assign(kInscribe).append(directory).append(name);
      } else {
        line.clear();
        AppendReportSafe(line, raw_directory);
        AppendReportSafe(line, raw_name);
      }
      PutLine(host, writer);
    }
    FlushLineBuffer(host, writer);
  }
  host.CloseFiles();
  writer.OutputInPlace = true;
}

}  // namespace vacant
