#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

// A part of a line made once and copied into the lines many times. Its
// bytes can be read kPieceSlack bytes past data (see LinePieces).
struct LinePiece {
  const char* data;
  std::size_t size;
};
inline constexpr std::size_t kPieceSlack = 64;

// A generator's recurring parts of lines (a column's "-text J BC 1650,", a
// row's "2550 0.7 90 "): made once, copied for every cell. They share one
// buffer with kPieceSlack spare bytes behind the last, so a short one is
// copied in one fixed-size move instead of a call with a length.
class LinePieces {
 public:
  // The next piece's text is appended to Text(); End closes it.
  std::string& Text() { return text_; }
  void End() { ends_.push_back(text_.size()); }
  // After the last End; the pieces then stay put until Clear.
  void Finish() {
    text_.append(kPieceSlack, '\0');
    finished_ = true;
  }
  void Clear() {
    text_.clear();
    ends_.clear();
    finished_ = false;
  }
  LinePiece operator[](std::size_t k) const {
    assert(finished_);
    std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return {text_.data() + begin, ends_[k] - begin};
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  bool finished_ = false;
};

// The lines of one script, kept as the file's bytes (every line followed by
// CR LF) in one buffer with the end offset of each line: millions of lines
// without one heap string per line, and the file is written in one piece.
// A caller that shows nothing can have the bytes go to the file while they
// are built instead (WriteTo): then only a small buffer is ever held.
class ScriptLines {
 public:
  ScriptLines() = default;
  ScriptLines(ScriptLines&& other) noexcept;
  ScriptLines& operator=(ScriptLines&& other) noexcept;
  ScriptLines(const ScriptLines&) = delete;
  ScriptLines& operator=(const ScriptLines&) = delete;
  ~ScriptLines();

  // A hint: room for this many bytes and lines (ignored while writing).
  void Reserve(std::size_t bytes, std::size_t lines);

  // A whole line.
  void Add(std::string_view line) {
    Append(line);
    EndLine();
  }

  // Building the current line piece by piece; EndLine closes it.
  ScriptLines& Append(std::string_view piece) {
    if (static_cast<std::size_t>(limit_ - end_) < piece.size()) MakeRoom(piece.size());
    if (!piece.empty()) std::memcpy(end_, piece.data(), piece.size());
    end_ += piece.size();
    return *this;
  }
  ScriptLines& Append(LinePiece piece) {
    if (piece.size <= kPieceSlack && static_cast<std::size_t>(limit_ - end_) >= kPieceSlack) {
      std::memcpy(end_, piece.data, kPieceSlack);  // the bytes past the piece are overwritten later
      end_ += piece.size;
      return *this;
    }
    return Append(std::string_view(piece.data, piece.size));
  }
  ScriptLines& Append(char c) {
    if (limit_ == end_) MakeRoom(1);
    *end_++ = c;
    return *this;
  }
  ScriptLines& AppendNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    if (static_cast<std::size_t>(limit_ - end_) < kMaxNumberText) MakeRoom(kMaxNumberText);
    end_ = FormatNumberTo(end_, value, maxDecimals, minDecimals);
    return *this;
  }
  void EndLine() {
    if (static_cast<std::size_t>(limit_ - end_) < 2) MakeRoom(2);
    end_[0] = '\r';
    end_[1] = '\n';
    end_ += 2;
    ++count_;
    if (!file_ && indexed_) ends_.push_back(static_cast<std::size_t>(end_ - begin_));
  }
  // Ready-made text holding lineEnds whole CR LF line ends (the first may
  // close a line begun before): a generator's recurring pieces in one copy.
  // The pieces hold no CR LF of their own, as no setting can.
  void AddLines(LinePiece text, std::size_t lineEnds) {
    const std::size_t from = static_cast<std::size_t>(end_ - begin_);
    Append(text);
    count_ += lineEnds;
    if (!file_ && indexed_) KeepLineEnds(from);
  }

  std::size_t Count() const { return count_; }
  // Line i without its line end (only while the lines are kept, with their
  // index).
  std::string_view Line(std::size_t i) const {
    assert(indexed_);
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(begin_ + begin, ends_[i] - 2 - begin);
  }
  // The file content: every line followed by CR LF (only while the lines are
  // kept; while writing, the bytes not yet sent).
  std::string_view Bytes() const { return std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)); }

  // Before the first line: no index of where each line ends is kept, for a
  // caller that finds its lines in Bytes() itself. The index is a fifth of
  // the memory and most of the time of a script kept in memory.
  void SkipLineIndex() {
    assert(count_ == 0);
    indexed_ = false;
    ends_ = {};
  }
  bool Indexed() const { return indexed_; }

  // From here on the bytes go to the file at path as they are built, through
  // a temporary file as WriteFileAtomically does; Count still counts every
  // line. FinishFile completes the file; without it nothing is replaced.
  void WriteTo(const std::string& path);
  bool Writing() const { return file_ != nullptr; }
  // Raises Error as WriteFileAtomically does.
  void FinishFile();

 private:
  void MakeRoom(std::size_t bytes);
  void KeepLineEnds(std::size_t from);
  void Release();

  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
  std::size_t count_ = 0;
  std::vector<std::size_t> ends_;
  bool indexed_ = true;
  std::unique_ptr<AtomicFileWriter> file_;
};

// Scripts above this many lines, or bytes, are refused before anything is
// built.
inline constexpr std::uint64_t kMaxScriptLines = 50'000'000;
inline constexpr std::uint64_t kMaxScriptBytes = 2'000'000'000;

// Line counts are worked out before building, wide enough for any pair of
// 32-bit column and row counts.
using LineCount = unsigned __int128;

// Raises Error naming the count when lineCount exceeds kMaxScriptLines, or
// when byteCount exceeds kMaxScriptBytes. byteCount is a lower bound of the
// script's size where a generator counts bytes (0 where it does not).
void CheckScriptSize(LineCount lineCount, LineCount byteCount = 0);

// Raises Error naming the key when a value of that many bytes would pass
// kMaxScriptBytes: a label text completed for Xn=2147483647 is a typo, not
// something to list.
void CheckValueSize(std::string_view key, std::uint64_t length);

struct SectionSettings;

// CheckValueSize for Xl and Yl as a load will complete them. Every generator
// that loads a section runs it, after its script size check, before the load
// completes the labels, so no button press spends gigabytes on them; so does
// the settings listing.
void CheckLabelSizes(const SectionSettings& settings);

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
  // For a caller that shows nothing: the generators send the lines to the
  // file while they build them (ScriptLines::WriteTo), so a script of any
  // size needs only a small buffer. OutputScript completes the file.
  bool writeWhileBuilding = false;
  // False: the lines are kept without an index of where each ends
  // (ScriptLines::SkipLineIndex), for a caller that finds them itself.
  bool lineIndex = true;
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
// Lines that went to the file while they were built (WriteTo) are only
// completed there; show must then be empty.
void OutputScript(Script& script, const std::function<void(const ScriptLines&)>& show);

// The same, handing the lines over to show to keep: a window can hold a
// large script without a copy of it.
void OutputScript(Script&& script, const std::function<void(std::shared_ptr<const ScriptLines>)>& show);

}  // namespace tessarin
