#pragma once
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "uLib/byte_buffer.h"
#include "uLib/number_text.h"

namespace tessarin {

// Where a file's text goes, piece by piece.
using TextSink = std::function<void(std::string_view)>;

// Room enough for any one number written.
inline constexpr std::size_t kNumberRoom = kMaxNumberText;
// Room enough for the shortest text of any double that reads back the same
// ("-2.2250738585072014e-308").
inline constexpr std::size_t kShortestNumber = 24;

inline char* TextTo(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// A number as the shortest text that reads back the same, at most
// kShortestNumber bytes at p. Never "-0". Whole
// numbers (most of a script's) and those of up to six decimals at once: the
// digits r of v * 10^6 read back as r / 10^6, which is v when that quotient,
// rounded as a division is, equals v; the shortest text drops r's trailing
// zeros.
inline char* NumberTo(char* p, double v) {
  if (v > -1e9 && v < 1e9) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + 24, whole).ptr;
    const double size = v < 0 ? -v : v;
    // Rounded half up, and checked below: a size of a different rounding
    // fails the check and takes the general way.
    const auto digits = static_cast<std::int64_t>(size * 1e6 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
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
  return std::to_chars(p, p + kShortestNumber, v).ptr;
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

// The two kinds of number written into a room, each checked against it.
inline ByteRoom& PutNumber(ByteRoom& room, double v) {
  return room.Make(kShortestNumber, [v](char* p) { return NumberTo(p, v); });
}
inline ByteRoom& PutDecimals(ByteRoom& room, double v, std::uint8_t decimals = 255) {
  return room.Make(kNumberRoom, [v, decimals](char* p) { return DecimalsTo(p, v, decimals); });
}

// A file's text made in a buffer and handed on in pieces of about a megabyte:
// the SVG picture, the DXF drawing. Room(n) gives a place for n bytes, Done
// keeps what was written there.
class TextOut {
 public:
  static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

  explicit TextOut(TextSink sink) : sink_(std::move(sink)), bytes_(kFlushBytes, sink_) {}
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  ByteRoom Room(std::size_t n) { return bytes_.Room(n); }
  void Done(const ByteRoom& room) { bytes_.Done(room); }
  void Flush() { bytes_.Flush(); }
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
    bytes_.Append(s);
    return *this;
  }
  TextOut& operator<<(char c) {
    bytes_.Append(c);
    return *this;
  }
  TextOut& Num(double v) {
    ByteRoom room = Room(kShortestNumber);
    Done(room.Make(kShortestNumber, [v](char* p) { return NumberTo(p, v); }));
    return *this;
  }
  TextOut& Int(long long v) {
    ByteRoom room = Room(24);
    Done(room.Make(24, [v](char* p) { return std::to_chars(p, p + 24, v).ptr; }));
    return *this;
  }

 private:
  TextSink sink_;
  ByteBuffer bytes_;
};

}  // namespace tessarin
