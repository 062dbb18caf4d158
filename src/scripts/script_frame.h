#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uLib/number_text.h"

namespace tessarin {

// The lines of one script, kept as the file's bytes (every line followed by
// CR LF) in one buffer with the start offset of each line: millions of lines
// without one heap string per line, and the file is written in one piece.
class ScriptLines {
 public:
  void Reserve(std::size_t bytes, std::size_t lines) {
    text_.reserve(bytes);
    starts_.reserve(lines);
  }

  // A whole line.
  void Add(std::string_view line) {
    Append(line);
    EndLine();
  }

  // Building the current line piece by piece; EndLine closes it.
  ScriptLines& Append(std::string_view piece) {
    OpenLine();
    text_.append(piece);
    return *this;
  }
  ScriptLines& Append(char c) {
    OpenLine();
    text_.push_back(c);
    return *this;
  }
  ScriptLines& AppendNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    OpenLine();
    tessarin::AppendNumber(text_, value, maxDecimals, minDecimals);
    return *this;
  }
  void EndLine() {
    OpenLine();
    text_.append("\r\n", 2);
    open_ = false;
  }

  std::size_t Count() const { return starts_.size(); }
  // Line i without its line end.
  std::string_view Line(std::size_t i) const {
    std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    return std::string_view(text_).substr(starts_[i], end - 2 - starts_[i]);
  }
  // The file content: every line followed by CR LF.
  const std::string& Bytes() const { return text_; }

 private:
  void OpenLine() {
    if (!open_) {
      starts_.push_back(text_.size());
      open_ = true;
    }
  }
  std::string text_;
  std::vector<std::size_t> starts_;
  bool open_ = false;
};

// Scripts above this many lines are refused before anything is built.
inline constexpr std::uint64_t kMaxScriptLines = 50'000'000;

// Line counts are worked out before building, wide enough for any pair of
// 32-bit column and row counts.
using LineCount = unsigned __int128;

// Raises Error naming the count when it exceeds kMaxScriptLines.
void CheckScriptSize(LineCount lineCount);

struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// What a generator run needs from outside the core. Texts are code page 1252.
struct ScriptEnvironment {
  std::string folder;       // the folder box's text, as it stands
  std::string section;      // the section box's text, as it stands
  std::string inputFile;    // where the sections are read from
  char decimalSeparator = '.';  // regional, for Xo and Yo
  std::function<DateTime()> clock;
  // Regional short date, then (unless exactly midnight) " " and the long time.
  std::function<std::string(const DateTime&)> dateTimeText;
  std::function<std::string()> userName;
  std::string fileDescription;
  std::string fileVersion;
};

struct Script {
  std::string fileName;
  ScriptLines lines;
};

// folder + KeepChars(section, FileNameChars) + tag + "yymmddhhnnss" + ".scr"
std::string ScriptFileName(const std::string& folder, const std::string& section, std::string_view tag,
                           const DateTime& now);

// The three comment lines that open every script; reads the clock.
void ScriptHeader(ScriptLines& lines, const std::string& fileName, const ScriptEnvironment& env);

// "-layer M " + layer + " "
std::string LayerLine(std::string_view layer);

// Shows the lines (show may be empty), then writes them to the file safely.
void OutputScript(const Script& script, const std::function<void(const ScriptLines&)>& show);

}  // namespace tessarin
