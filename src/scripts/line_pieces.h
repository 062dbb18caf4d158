#pragma once
// Ready-made parts of lines, made once by a generator and copied into the
// lines many times. Internal to the generators and the line sink.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uLib/byte_buffer.h"
#include "uLib/number_text.h"

namespace tessarin {

// Bytes a piece may be read past its end: LineSink::Append(LinePiece) copies
// a short piece in one fixed-size move of this many bytes.
inline constexpr std::size_t kPieceSlack = 64;

// A part of a line whose kPieceSlack bytes from data on can all be read. Only
// the two holders below make one, and both keep that many bytes behind it.
class LinePiece {
 public:
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view View() const { return {data_, size_}; }

 private:
  friend class LinePieces;
  friend class ShortPiece;
  LinePiece(const char* data, std::size_t size) : data_(data), size_(size) {}

  const char* data_;
  std::size_t size_;
};

// Texts made once and looked up by index: a generator's recurring parts of
// lines (a column's "-text J BC 1650,", a row's "2550 0.7 90 ") and tables of
// number texts. They share one buffer; while pieces are read it holds
// kPieceSlack spare bytes behind the last. Appending moves the buffer, so
// pieces and views taken before it are invalid after it.
class LinePieces {
 public:
  // The current piece grows at the end; End closes it.
  LinePieces& Append(std::string_view text) {
    Open().Append(text);
    return *this;
  }
  LinePieces& Append(char c) {
    Open().Append(c);
    return *this;
  }
  LinePieces& AppendNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    ByteRoom room = Open().Room(kMaxNumberText);
    room.Make(kMaxNumberText, [&](char* p) { return FormatNumberTo(p, value, maxDecimals, minDecimals); });
    text_.Done(room);
    return *this;
  }
  void End() { ends_.push_back(Open().Size()); }
  // A number as a piece of its own.
  void AddNumber(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    AppendNumber(value, maxDecimals, minDecimals).End();
  }

  void Reserve(std::size_t pieces) { ends_.reserve(pieces); }
  void Clear() {
    text_.Clear();
    ends_.clear();
    slack_ = false;
  }

  // Piece k as text (no slack needed).
  std::string_view View(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return text_.View().substr(begin, ends_[k] - begin);
  }
  // Piece k with its slack: the spare bytes are added on the first call.
  LinePiece operator[](std::size_t k) {
    if (!slack_) {
      static constexpr char kSlack[kPieceSlack] = {};
      text_.Append(std::string_view(kSlack, kPieceSlack));
      slack_ = true;
    }
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return LinePiece(text_.Data() + begin, ends_[k] - begin);
  }

 private:
  ByteBuffer& Open() {
    if (slack_) {
      text_.DropBack(kPieceSlack);
      slack_ = false;
    }
    return text_;
  }

  ByteBuffer text_;
  std::vector<std::size_t> ends_;
  bool slack_ = false;  // the spare bytes are in place behind the last piece
};

// A piece of at most kPieceSlack bytes made in place (a cell's label
// characters and line end), with its slack inside.
class ShortPiece {
 public:
  void Clear() { size_ = 0; }
  void Push(char c) {
    assert(size_ < kPieceSlack);
    if (size_ < kPieceSlack) text_[size_++] = c;
  }
  LinePiece Piece() const { return LinePiece(text_, size_); }

 private:
  char text_[kPieceSlack] = {};
  std::size_t size_ = 0;
};

}  // namespace tessarin
