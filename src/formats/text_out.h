#pragma once
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "uLib/number_text.h"

namespace tessarin {

// Where a file's text goes, piece by piece.
using TextSink = std::function<void(std::string_view)>;

// Room enough for any one number written.
inline constexpr std::size_t kNumberRoom = kMaxNumberText;

inline char* TextTo(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// A number as the shortest text that reads back the same. Never "-0". Whole
// numbers (most of a script's) and those of up to six decimals at once: the
// digits r of v * 10^6 read back as r / 10^6, which is v when that quotient,
// rounded as a division is, equals v; the shortest text drops r's trailing
// zeros.
inline char* NumberTo(char* p, double v) {
  if (v > -1e9 && v < 1e9) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + 24, whole).ptr;
    const double size = v < 0 ? -v : v;
    const auto digits = static_cast<std::int64_t>(size * 1e6 + 0.5);
    if (size >= 1e-3 && static_cast<double>(digits) / 1e6 == size) {
      if (v < 0) *p++ = '-';
      p = std::to_chars(p, p + 24, digits / 1000000).ptr;
      *p++ = '.';
      std::int64_t fraction = digits % 1000000;
      int k = 6;
      while (fraction % 10 == 0) fraction /= 10, --k;
      for (int d = k - 1; d >= 0; --d) {
        p[d] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      return p + k;
    }
  } else if (v > -1e15 && v < 1e15) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + 24, whole).ptr;
  }
  return std::to_chars(p, p + kNumberRoom, v).ptr;
}

// A number with at most `decimals` decimals (255: 12), as the scripts write
// them; whole numbers at once. Never "-0".
inline char* DecimalsTo(char* p, double v, std::uint8_t decimals = 255) {
  if (v > -1e15 && v < 1e15) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + 24, whole).ptr;
  }
  return FormatNumberTo(p, v, decimals, 0);
}

// A file's text made in a buffer and handed on in pieces of about a megabyte:
// the SVG picture, the DXF drawing. Room(n) gives a place for n bytes, Done
// keeps what was written there.
class TextOut {
 public:
  static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

  explicit TextOut(TextSink sink) : sink_(std::move(sink)) {}
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  char* Room(std::size_t n) {
    if (buf_.size() - used_ < n) Grow(n);
    return buf_.data() + used_;
  }
  void Done(char* end) {
    assert(end >= buf_.data() + used_ && end <= buf_.data() + buf_.size());
    used_ = static_cast<std::size_t>(end - buf_.data());
    if (used_ >= kFlushBytes) Flush();
  }
  void Flush() {
    if (used_ > 0) sink_(std::string_view(buf_.data(), used_));
    used_ = 0;
  }
  // Text made elsewhere, handed on after what is buffered.
  void Pass(std::string_view text) {
    Flush();
    if (!text.empty()) sink_(text);
  }
  const TextSink& FlushedSink() {
    Flush();
    return sink_;
  }

  TextOut& operator<<(std::string_view s) {
    Done(TextTo(Room(s.size()), s));
    return *this;
  }
  TextOut& operator<<(char c) {
    char* p = Room(1);
    *p = c;
    Done(p + 1);
    return *this;
  }
  TextOut& Num(double v) {
    Done(NumberTo(Room(kNumberRoom), v));
    return *this;
  }
  TextOut& Int(long long v) {
    char* p = Room(24);
    Done(std::to_chars(p, p + 24, v).ptr);
    return *this;
  }

 private:
  // The buffer grows to a megabyte as it is used (small texts stay small),
  // then is handed on whenever it is full.
  void Grow(std::size_t n) {
    if (buf_.size() < kFlushBytes) {
      buf_.resize(std::min(std::max({buf_.size() * 2, used_ + n, std::size_t{16384}}), kFlushBytes + n));
      if (buf_.size() - used_ >= n) return;
    }
    Flush();
    if (buf_.size() < n) buf_.resize(n);
  }

  TextSink sink_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
};

}  // namespace tessarin
