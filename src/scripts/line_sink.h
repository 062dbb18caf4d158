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
#include "uLib/byte_buffer.h"
#include "uLib/number_text.h"

namespace tessarin {

class AtomicFileWriter;

// Where a script's lines go: the file's bytes, every line followed by CR LF,
// built in a byte buffer. What happens when the buffer is full is the
// implementation's: ScriptLines keeps every line, ScriptFileLines sends them
// on to the file.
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
    bytes_.Append(piece);
    return *this;
  }
  LineSink& Append(LinePiece piece) {
    // The type guarantees the bytes past the piece.
    bytes_.AppendPadded(piece.data(), piece.size(), kPieceSlack);
    return *this;
  }
  LineSink& Append(char c) {
    bytes_.Append(c);
    return *this;
  }
  LineSink& AppendNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    ByteRoom room = bytes_.Room(kMaxNumberText);
    room.Make(kMaxNumberText, [&](char* p) { return FormatNumberTo(p, value, maxDecimals, minDecimals); });
    bytes_.Done(room);
    return *this;
  }
  void EndLine() {
    bytes_.Append(std::string_view("\r\n", 2));
    ++count_;
    if (lineEnds_) lineEnds_->push_back(bytes_.Size());
    if (count_ >= watchAt_) [[unlikely]]
      Watched();
  }
  // Ready-made text holding lineEnds whole CR LF line ends (the first may
  // close a line begun before): a generator's recurring pieces in one copy.
  // The pieces hold no CR LF of their own, as no setting can.
  void AddLines(LinePiece text, std::size_t lineEnds) {
    const std::size_t from = bytes_.Size();
    Append(text);
    count_ += lineEnds;
    if (lineEnds_) IndexLineEnds(from);
    if (count_ >= watchAt_) [[unlikely]]
      Watched();
  }

  // Lines so far.
  std::size_t Count() const { return count_; }

  // Calls watch with the count of lines each time about `every` more lines
  // are made, for a caller that shows how far a large script has come (and
  // may raise to stop it there). An empty watch ends it.
  void Watch(std::size_t every, std::function<void(std::size_t lines)> watch) {
    watch_ = std::move(watch);
    every_ = every > 0 ? every : 1;
    watchAt_ = watch_ ? count_ + every_ : SIZE_MAX;
  }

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
  explicit LineSink(ByteBuffer bytes) : bytes_(std::move(bytes)) {}

  ByteBuffer bytes_;
  std::size_t count_ = 0;
  // Where each line's end offset is recorded, when the sink keeps them.
  std::vector<std::size_t>* lineEnds_ = nullptr;

 private:
  void IndexLineEnds(std::size_t from);
  void Watched();

  std::size_t watchAt_ = SIZE_MAX;
  std::size_t every_ = 0;
  std::function<void(std::size_t)> watch_;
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
    return std::string_view(bytes_.Data() + begin, ends_[i] - 2 - begin);
  }
  // The file content: every line followed by CR LF.
  std::string_view Bytes() const { return bytes_.View(); }

 private:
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
  std::unique_ptr<AtomicFileWriter> file_;
};

// The lines counted and let go: a size check counts what a generator's own
// code writes, through that code.
class CountedLines final : public LineSink {
 public:
  CountedLines() : LineSink(ByteBuffer(kPiece, [this](std::string_view piece) { gone_ += piece.size(); })) {}
  // Bytes so far.
  std::uint64_t Bytes() const { return gone_ + bytes_.Size(); }

 private:
  static constexpr std::size_t kPiece = 4096;
  std::uint64_t gone_ = 0;
};

// The lines handed to take in pieces while they are built, for a caller that
// reads them as they come and keeps nothing (the preview): a script of any
// size needs only a small buffer. A piece may end inside a line. Finish hands
// over the last piece.
class ScriptPieceLines final : public LineSink {
 public:
  explicit ScriptPieceLines(std::function<void(std::string_view)> take);

  void Finish();
};

}  // namespace tessarin
