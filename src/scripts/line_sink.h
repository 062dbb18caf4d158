#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "scripts/line_pieces.h"
#include "uLib/number_text.h"

namespace tessarin {

class AtomicFileWriter;

// Where a script's lines go: the file's bytes, every line followed by CR LF,
// built in a buffer by moving a pointer. What happens when the buffer is full
// is the implementation's: ScriptLines keeps every line, ScriptFileLines
// sends them on to the file.
class LineSink {
 public:
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;
  virtual ~LineSink();

  // A whole line.
  void Add(std::string_view line) {
    Append(line);
    EndLine();
  }

  // Building the current line piece by piece; EndLine closes it.
  LineSink& Append(std::string_view piece) {
    if (static_cast<std::size_t>(limit_ - end_) < piece.size()) MakeRoom(piece.size());
    if (!piece.empty()) std::memcpy(end_, piece.data(), piece.size());
    end_ += piece.size();
    return *this;
  }
  LineSink& Append(LinePiece piece) {
    if (piece.size() <= kPieceSlack && static_cast<std::size_t>(limit_ - end_) >= kPieceSlack) {
      // The type guarantees the bytes past the piece; they are overwritten later.
      std::memcpy(end_, piece.data(), kPieceSlack);
      end_ += piece.size();
      return *this;
    }
    return Append(piece.View());
  }
  LineSink& Append(char c) {
    if (limit_ == end_) MakeRoom(1);
    *end_++ = c;
    return *this;
  }
  LineSink& AppendNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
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
    if (lineEnds_) lineEnds_->push_back(static_cast<std::size_t>(end_ - begin_));
  }
  // Ready-made text holding lineEnds whole CR LF line ends (the first may
  // close a line begun before): a generator's recurring pieces in one copy.
  // The pieces hold no CR LF of their own, as no setting can.
  void AddLines(LinePiece text, std::size_t lineEnds) {
    const std::size_t from = static_cast<std::size_t>(end_ - begin_);
    Append(text);
    count_ += lineEnds;
    if (lineEnds_) IndexLineEnds(from);
  }

  // Lines so far.
  std::size_t Count() const { return count_; }

  // A hint that the script will come to about this many bytes and lines. A
  // sink that keeps the lines makes room for them at once (growing a buffer
  // of tens of megabytes by doubling costs several times the build); one
  // that sends them on needs no more than its piece and ignores it.
  virtual void Reserve(std::size_t bytes, std::size_t lines) {
    (void)bytes;
    (void)lines;
  }

 protected:
  LineSink() = default;
  // Room for at least `bytes` more behind end_.
  virtual void MakeRoom(std::size_t bytes) = 0;
  // Grows the buffer to hold `bytes` more behind its first `keep` bytes.
  void Grow(std::size_t keep, std::size_t bytes);
  void SwapBuffer(LineSink& other) noexcept;

  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
  std::size_t count_ = 0;
  // Where each line's end offset is recorded, when the sink keeps them.
  std::vector<std::size_t>* lineEnds_ = nullptr;

 private:
  void IndexLineEnds(std::size_t from);
};

// The lines kept in one buffer with the end offset of each line: millions of
// lines without one heap string per line, shown by the window and written to
// the file in one piece.
class ScriptLines final : public LineSink {
 public:
  ScriptLines() { lineEnds_ = &ends_; }
  ScriptLines(ScriptLines&& other) noexcept;
  ScriptLines& operator=(ScriptLines&& other) noexcept;

  void Reserve(std::size_t bytes, std::size_t lines) override;
  // Before the first line: no index of where each line ends is kept, for a
  // caller that finds its lines in Bytes() itself. The index is a fifth of
  // the memory and most of the time of a script kept in memory.
  void SkipLineIndex() {
    assert(count_ == 0);
    lineEnds_ = nullptr;
    ends_ = {};
  }
  bool Indexed() const { return lineEnds_ != nullptr; }

  // Line i without its line end (only with the index).
  std::string_view Line(std::size_t i) const {
    assert(Indexed());
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(begin_ + begin, ends_[i] - 2 - begin);
  }
  // The file content: every line followed by CR LF.
  std::string_view Bytes() const { return std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)); }

 private:
  void MakeRoom(std::size_t bytes) override;

  std::vector<std::size_t> ends_;
};

// The lines sent to the file at path while they are built, through a
// temporary file as WriteFileAtomically does: a script of any size needs only
// a small buffer. Finish completes the file; without it nothing is replaced,
// and a script never replaces a file that stands under its name.
class ScriptFileLines final : public LineSink {
 public:
  explicit ScriptFileLines(const NativePath& path, platform::FileSystem& files = platform::SystemFiles());
  ~ScriptFileLines() override;

  // Raises Error as WriteFileAtomically does.
  void Finish();

 private:
  void MakeRoom(std::size_t bytes) override;

  std::unique_ptr<AtomicFileWriter> file_;
};

// The lines handed to take in pieces while they are built, for a caller that
// reads them as they come and keeps nothing (the preview): a script of any
// size needs only a small buffer. A piece may end inside a line. Finish hands
// over the last piece.
class ScriptPieceLines final : public LineSink {
 public:
  explicit ScriptPieceLines(std::function<void(std::string_view)> take);
  ~ScriptPieceLines() override;

  void Finish();

 private:
  void MakeRoom(std::size_t bytes) override;

  std::function<void(std::string_view)> take_;
};

}  // namespace tessarin
