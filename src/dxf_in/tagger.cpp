/*
 * Cuts a DXF byte stream into tags. The first call of Next runs Start, which looks at the first
 * bytes, refuses what is no DXF and settles whether NextAscii or NextBinary serves the calls from
 * then on. Both read from one window of buffer_, pos_ to end_, which Have refills by moving the
 * unread bytes to the front. That move makes earlier pointers and views into the buffer stale, so
 * a view is taken only after the bytes it needs are there. An end between two tags gives false,
 * while an end inside a tag raises Error.
 */
#include "dxf_in/tagger.h"

#include <charconv>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "uLib/error.h"

namespace tessarin::dxf_in {

namespace {

// The length is given because the text ends in a NUL of its own: measured as a C string it would
// come out as 21 bytes.
constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

enum class ValueKind { kText, kBinaryChunk, kDouble, kInt16, kInt32, kInt64, kByte };

// Needed for binary files, where the code alone tells how many bytes the value takes; a code put
// in the wrong range would throw off the tags after it. Codes outside the ranges, such as 0, 330
// or 1000, are read as text that ends in a NUL.
ValueKind KindOf(int code) {
  if ((code >= 310 && code <= 319) || code == 1004) return ValueKind::kBinaryChunk;
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return ValueKind::kDouble;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
    return ValueKind::kInt16;
  if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
    return ValueKind::kInt32;
  if (code >= 160 && code <= 169) return ValueKind::kInt64;
  if (code >= 290 && code <= 299) return ValueKind::kByte;
  return ValueKind::kText;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// What a file's first bytes say it is, when that is not DXF; empty for DXF.
std::string NotDxf(std::string_view head) {
  if (head.size() >= 6 && head.substr(0, 4) == "AC10" && head[4] >= '0' && head[4] <= '9') {
    // A text could begin with these letters too, so a control byte among the 64 bytes after the
    // sixth has to confirm it.
    bool text = true;
    for (unsigned char c : head.substr(6, 64)) {
      if (c < 0x09 || (c > 0x0D && c < 0x20)) text = false;
    }
    if (!text) {
      return " is a DWG drawing, which Tessarin does not read: AutoCAD's DXFOUT command, or Save As with a DXF "
             "file type, makes a DXF file of it that Tessarin reads";
    }
  }
  // One such byte is enough, so UTF-16 text fails by its NULs. 0x1A passes as the old DOS
  // end-of-file mark, and bytes from 0x80 on pass because code page letters lie there.
  std::size_t controls = 0;
  for (unsigned char c : head.substr(0, 512)) {
    if (c < 0x09 || (c > 0x0D && c < 0x20 && c != 0x1A)) ++controls;
  }
  if (controls > 0) return " is no DXF drawing: it holds bytes that no text file has";
  return {};
}

// The first line end in [p, e), or e: sixteen bytes at a time where the
// processor has SSE2 (every x86-64 does).
const char* LineEnd(const char* p, const char* e) {
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n');
  // Only full blocks are loaded, so no read goes past e; the byte loop takes the last 15 or fewer.
  while (e - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, nl));
    // Bit k of the mask stands for byte k, so the lowest set bit is the first line end: a mask of
    // 0x48 gives p + 3.
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < e && *p != '\n') ++p;
  return p;
}

}  // namespace

// The view shrinks from the front, so once it is used up n is 0, which Have takes as the end. The
// bytes are not copied and must outlive the source.
std::size_t MemorySource::Read(char* buffer, std::size_t size) {
  std::size_t n = size < bytes_.size() ? size : bytes_.size();
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

// The floor of 4096 leaves room for the 512 bytes Start asks for and for the longest binary chunk
// with its length byte, 256 bytes; Have cannot supply more than the buffer holds.
Tagger::Tagger(ByteSource& source, const NativePath& name, std::size_t bufferSize)
    : source_(source), name_(name), buffer_(bufferSize < 4096 ? 4096 : bufferSize) {}

std::string Tagger::Where(std::uint64_t line) const { return (binary_ ? "byte " : "line ") + std::to_string(line); }

void Tagger::Fail(const std::string& why) const { throw Error("The DXF file ", name_, why); }

bool Tagger::Have(std::size_t n) {
  if (end_ - pos_ >= n) return true;
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    // What pos_ loses consumed_ gains, so consumed_ + pos_ stays the offset in the file, which
    // NextBinary reports.
    consumed_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  // A source may give fewer bytes than asked for, so reading goes on until n are there; only a
  // read of 0 means the end.
  while (end_ < buffer_.size()) {
    std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      eof_ = true;
      break;
    }
    end_ += got;
    if (end_ - pos_ >= n) break;
  }
  return end_ - pos_ >= n;
}

void Tagger::Start() {
  started_ = true;
  Have(512);
  std::string_view head(buffer_.data(), end_);
  // Tested before NotDxf, which would refuse a binary file for the NUL in its sentinel.
  if (head.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    binary_ = true;
    pos_ = kBinarySentinel.size();
    // The first tag is (0, "SECTION"): its code is one byte in R12, two later.
    twoByteCodes_ = head.size() > 23 && head[22] == '\0' && head[23] == '\0';
    return;
  }
  // A UTF-8 byte order mark is skipped, or the first code line would not start with a digit.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  std::string why = NotDxf(head.substr(pos_));
  if (!why.empty()) throw Error("The file ", name_, why);
}

bool Tagger::Line(std::string_view& line) {
  for (;;) {
    const char* from = buffer_.data() + pos_;
    const void* nl = std::memchr(from, '\n', end_ - pos_);
    if (nl != nullptr) {
      const char* at = static_cast<const char*>(nl);
      std::size_t length = static_cast<std::size_t>(at - from);
      line = std::string_view(from, length);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos_ += length + 1;
      ++line_;
      return true;
    }
    if (eof_) {
      if (pos_ == end_) return false;
      line = std::string_view(from, end_ - pos_);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos_ = end_;
      ++line_;
      return true;
    }
    const std::size_t had = end_ - pos_;
    // The window fills the whole buffer only when pos_ is 0, so there is nothing left to move out
    // and the line can never fit.
    if (had == buffer_.size()) {
      Fail(" has a line longer than " + std::to_string(buffer_.size()) + " bytes at line " + std::to_string(line_ + 1) +
           ": it is no DXF drawing");
    }
    // Asking for one byte more than there is forces a read. If none comes, eof_ is set and the
    // next round takes the rest as a last line without a line end.
    Have(had + 1);
  }
}

bool Tagger::NextAscii(Tag& tag) {
  // The common case at the speed of the bytes: a code line of digits (spaces
  // before, CR after) and a value line, both within the buffer. Anything else
  // takes the general way below, from the same place.
  {
    const char* p = buffer_.data() + pos_;
    const char* const e = buffer_.data() + end_;
    while (p < e && *p == ' ') ++p;
    const char* const digits = p;
    // Four digits at most, so code cannot overflow. A longer run such as 00010 stops short of the
    // line end and goes the general way, which reads it as 10.
    int code = 0;
    while (p < e && static_cast<unsigned>(*p - '0') < 10 && p - digits < 4) code = code * 10 + (*p++ - '0');
    if (p > digits && code <= 1071) {
      while (p < e && *p == ' ') ++p;
      if (p < e && *p == '\r') ++p;
      if (p < e && *p == '\n') {
        const char* const value = ++p;
        p = LineEnd(p, e);
        // The value's line end must be in the buffer too. Until here no member has changed, so the
        // general way can start over from pos_.
        if (p < e) {
          std::size_t length = static_cast<std::size_t>(p - value);
          if (length > 0 && value[length - 1] == '\r') --length;
          tag.code = code;
          tag.text = std::string_view(value, length);
          tag.isNumber = false;
          line_ += 2;
          tag.line = line_;
          pos_ = static_cast<std::size_t>(p + 1 - buffer_.data());
          return true;
        }
      }
    }
  }
  std::string_view codeLine;
  // Blank lines between tags are no tags (some writers end with one).
  do {
    if (!Line(codeLine)) return false;
    codeLine = Trimmed(codeLine);
  } while (codeLine.empty());
  int code = 0;
  auto [ptr, ec] = std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
  // The number must fill the whole line: 10a stops before its end and -5 is below 0, so both are
  // refused.
  if (ec != std::errc() || ptr != codeLine.data() + codeLine.size() || code < 0 || code > 1071) {
    std::string shown(codeLine.substr(0, 40));
    Fail(" has no group code on line " + std::to_string(line_) + " but \"" + shown +
         "\": it is no DXF drawing, or it is damaged");
  }
  std::string_view value;
  // This call may move the buffer under codeLine, which must not be used after it; code is already
  // parsed.
  if (!Line(value)) Fail(" ends after the group code on line " + std::to_string(line_) + ": it is cut short");
  tag.code = code;
  tag.text = value;
  tag.isNumber = false;
  tag.line = line_;
  return true;
}

bool Tagger::NextBinary(Tag& tag) {
  if (!Have(1)) return false;
  const std::uint64_t at = consumed_ + pos_;
  auto byte = [this](std::size_t i) { return static_cast<unsigned char>(buffer_[pos_ + i]); };
  int code;
  if (twoByteCodes_) {
    if (!Have(2)) Fail(" ends inside a group code at byte " + std::to_string(at) + ": it is cut short");
    code = byte(0) | (byte(1) << 8);
    pos_ += 2;
  } else {
    code = byte(0);
    pos_ += 1;
    // In the one-byte form 255 announces a code of two bytes, low byte first: FF E8 03 is 1000.
    if (code == 255) {
      if (!Have(2)) Fail(" ends inside a group code at byte " + std::to_string(at) + ": it is cut short");
      code = byte(0) | (byte(1) << 8);
      pos_ += 2;
    }
  }
  tag.code = code;
  tag.line = at;
  tag.isNumber = false;
  tag.text = {};
  auto need = [&](std::size_t n) {
    if (!Have(n)) Fail(" ends inside the value at byte " + std::to_string(at) + ": it is cut short");
  };
  // Puts the value together low byte first, whatever the processor's own order: 34 12 gives
  // 0x1234. The bytes are read before pos_ moves past them.
  auto little = [&](std::size_t n) {
    need(n);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{byte(i)} << (8 * i);
    pos_ += n;
    return v;
  };
  switch (KindOf(code)) {
    case ValueKind::kBinaryChunk: {
      need(1);
      std::size_t n = byte(0);
      // May move the buffer, so the view is made only afterwards; n was copied out before.
      need(1 + n);
      tag.text = std::string_view(buffer_.data() + pos_ + 1, n);
      pos_ += 1 + n;
      return true;
    }
    case ValueKind::kDouble: {
      std::uint64_t bits = little(8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      tag.number = d;
      tag.isNumber = true;
      return true;
    }
    case ValueKind::kInt16:
      // The cast to a signed type brings the sign back: FF FF is 65535 from little and -1 here.
      tag.number = static_cast<std::int16_t>(little(2));
      tag.isNumber = true;
      return true;
    case ValueKind::kInt32:
      tag.number = static_cast<std::int32_t>(little(4));
      tag.isNumber = true;
      return true;
    case ValueKind::kInt64:
      tag.number = static_cast<double>(static_cast<std::int64_t>(little(8)));
      tag.isNumber = true;
      return true;
    case ValueKind::kByte:
      tag.number = static_cast<double>(little(1));
      tag.isNumber = true;
      return true;
    case ValueKind::kText: break;
  }
  // scanned counts from pos_, so it stays right when Have moves the bytes, while from is taken
  // anew each round. Bytes already searched for the NUL are not searched again.
  for (std::size_t scanned = 0;;) {
    const char* from = buffer_.data() + pos_;
    const void* nul = std::memchr(from + scanned, '\0', end_ - pos_ - scanned);
    if (nul != nullptr) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - from);
      tag.text = std::string_view(from, length);
      pos_ += length + 1;
      return true;
    }
    scanned = end_ - pos_;
    if (eof_) Fail(" ends inside the text at byte " + std::to_string(at) + ": it is cut short");
    if (scanned == buffer_.size()) {
      Fail(" has a text longer than " + std::to_string(buffer_.size()) + " bytes at byte " + std::to_string(at) +
           ": it is no DXF drawing");
    }
    Have(scanned + 1);
  }
}

bool Tagger::Next(Tag& tag) {
  if (!started_) Start();
  return binary_ ? NextBinary(tag) : NextAscii(tag);
}

}  // namespace tessarin::dxf_in
