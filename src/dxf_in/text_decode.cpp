/*
 * Turns the raw bytes of DXF texts into UTF-8. UseCodePage picks the tables for bytes from 0x80
 * on, either one single-byte table or a double-byte set, and UseUtf8 overrides that choice. Append
 * then goes through a text from left to right, trying an escape first, then plain ASCII, then the
 * chosen encoding. The choice has to be made before the texts are decoded, since Append only reads
 * it.
 */
#include "dxf_in/text_decode.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf8.h"

namespace tessarin::dxf_in {

namespace {
#include "dxf_in/code_page_tables.inc"

constexpr char32_t kReplacement = 0xFFFD;

struct SingleByte {
  int number;
  const char16_t* high;
};
constexpr SingleByte kSingle[] = {
    {874, kCp874High},   {1250, kCp1250High}, {1251, kCp1251High}, {1252, kCp1252High}, {1253, kCp1253High},
    {1254, kCp1254High}, {1255, kCp1255High}, {1256, kCp1256High}, {1257, kCp1257High}, {1258, kCp1258High},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at text[at..], or -1.
int Hex4(std::string_view text, std::size_t at) {
  // Checked before a digit is read, so an escape cut off by the end of the text gives -1.
  if (at + 4 > text.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// One UTF-8 character at text[i..]: its code point and length, or
// kReplacement with length 1 for a byte that starts no valid character.
char32_t NextUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  length = 1;
  if (b0 < 0x80) return b0;
  int n = 0;
  char32_t cp = 0;
  // The smallest code point that needs this many bytes. C0 80 would spell 0 in two bytes; 0 is
  // below 0x80, so it is refused as overlong.
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, cp = b0 & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  if (i + static_cast<std::size_t>(n) >= text.size()) return kReplacement;
  for (int k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Surrogate halves and values past 0x10FFFF are no characters in UTF-8, even when their bytes
  // are well formed.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  // Set only on success; after a failure length is still 1, so the caller goes on at the very next
  // byte.
  length = static_cast<std::size_t>(n) + 1;
  return cp;
}

}  // namespace

struct TextDecoder::DoubleByte {
  int number;
  const char16_t* high;
  const unsigned char* leads;
  std::size_t leadCount;
  const char16_t* trails;  // 192 a lead, trail bytes 0x40..0xFF

  // The binary search needs leads in ascending order. The lead at index 2 has its row at trails +
  // 384. Null means the byte is no lead; in a row, the index is the trail byte less 0x40, so
  // callers must check for smaller trails first.
  const char16_t* Row(unsigned char lead) const {
    const unsigned char* end = leads + leadCount;
    const unsigned char* at = std::lower_bound(leads, end, lead);
    return at != end && *at == lead ? trails + (at - leads) * 192 : nullptr;
  }
};

namespace {
const TextDecoder::DoubleByte kDouble[] = {
    {932, kCp932High, kCp932Leads, sizeof kCp932Leads, kCp932Trails},
    {936, kCp936High, kCp936Leads, sizeof kCp936Leads, kCp936Trails},
    {949, kCp949High, kCp949Leads, sizeof kCp949Leads, kCp949Trails},
    {950, kCp950High, kCp950Leads, sizeof kCp950Leads, kCp950Trails},
};
}  // namespace

TextDecoder::TextDecoder() : high_(kCp1252High) {}

bool TextDecoder::UseCodePage(std::string_view name) {
  // "ANSI_1252" as AutoCAD writes it; the digits are what count.
  std::size_t i = 0;
  while (i < name.size() && !(name[i] >= '0' && name[i] <= '9')) ++i;
  std::string_view prefix = name.substr(0, i);
  int number = 0;
  std::size_t digits = 0;
  // Six digits at most, so number cannot overflow; a seventh leaves i short of the end and the
  // name is refused, as is one with anything after its digits.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 6; ++i, ++digits) {
    number = number * 10 + (name[i] - '0');
  }
  if (digits == 0 || i != name.size()) return false;
  // "ANSI_1252"; the DOS names of the Asian code pages are the same tables.
  bool ansi = prefix.size() == 5 && (prefix[0] == 'A' || prefix[0] == 'a');
  // Only the length and first letter of the prefix are tested. DOS932 passes, DOS850 does not, and
  // a bare number passes the check below. Where the result is false, the tables chosen before stay
  // in use.
  bool dos = prefix.size() == 3 && (prefix[0] == 'D' || prefix[0] == 'd') &&
             (number == 932 || number == 936 || number == 949 || number == 950);
  if (!ansi && !dos && !prefix.empty()) return false;
  for (const SingleByte& s : kSingle) {
    if (s.number == number) {
      high_ = s.high, double_ = nullptr, codePage_ = number;
      return true;
    }
  }
  for (const DoubleByte& d : kDouble) {
    if (d.number == number) {
      high_ = d.high, double_ = &d, codePage_ = number;
      return true;
    }
  }
  return false;
}

void TextDecoder::Append(std::string_view raw, std::string& out) const {
  std::size_t i = 0;
  while (i < raw.size()) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b == '\\' && i + 2 < raw.size() && raw[i + 2] == '+') {
      const char kind = raw[i + 1];
      if (kind == 'U' || kind == 'u') {
        // When the digits are bad, nothing is consumed and the backslash is copied below as an
        // ordinary character.
        int v = Hex4(raw, i + 3);
        if (v >= 0) {
          // A pair of escapes may spell a letter beyond the first plane.
          char32_t cp = static_cast<char32_t>(v);
          std::size_t used = 7;
          if (v >= 0xD800 && v <= 0xDBFF && i + 14 <= raw.size() && raw.substr(i + 7, 3) == "\\U+") {
            int low = Hex4(raw, i + 10);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              // The two escapes take 14 bytes.
              cp = 0x10000 + ((static_cast<char32_t>(v) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
              used = 14;
            }
          }
          // A half without its partner cannot be written as UTF-8. The line after it keeps a NUL
          // out of the result.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
          AppendUtf8(out, cp == 0 ? kReplacement : cp);
          i += used;
          continue;
        }
      } else if ((kind == 'M' || kind == 'm') && i + 8 <= raw.size() && raw[i + 3] >= '1' && raw[i + 3] <= '5') {
        // \M+nxxxx: a double-byte letter of code page n (1: 932, 2: 950,
        // 3: 949, 4: 1361, 5: 936), written by releases before Unicode.
        int v = Hex4(raw, i + 4);
        if (v >= 0) {
          // Page 1361 has no entry in kDouble, so its letters become U+FFFD, yet the eight bytes
          // of the escape are still consumed.
          static constexpr int kPages[] = {932, 950, 949, 1361, 936};
          const int page = kPages[raw[i + 3] - '1'];
          char32_t cp = kReplacement;
          for (const DoubleByte& d : kDouble) {
            if (d.number != page) continue;
            const char16_t* row = d.Row(static_cast<unsigned char>(v >> 8));
            const int trail = v & 0xFF;
            if (row != nullptr && trail >= 0x40 && row[trail - 0x40] != 0) cp = row[trail - 0x40];
          }
          AppendUtf8(out, cp);
          i += 8;
          continue;
        }
      }
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (utf8_) {
      std::size_t length;
      char32_t cp = NextUtf8(raw, i, length);
      // A U+FFFD properly spelled in the text also comes here, with length 3, and is written once.
      if (cp == kReplacement) {
        AppendUtf8(out, kReplacement);
      } else {
        out.append(raw.substr(i, length));
      }
      i += length;
    } else if (double_ != nullptr) {
      // Lead and trail are taken together, so a trail byte of 0x5C is not mistaken for the
      // backslash of an escape: in page 932 the bytes 83 5C are one letter.
      const char16_t* row = double_->Row(b);
      if (row != nullptr) {
        char32_t cp = kReplacement;
        if (i + 1 < raw.size()) {
          const auto trail = static_cast<unsigned char>(raw[i + 1]);
          if (trail >= 0x40 && row[trail - 0x40] != 0) cp = row[trail - 0x40];
        }
        AppendUtf8(out, cp);
        // A lead that is the text's last byte has no trail to skip.
        i += i + 1 < raw.size() ? 2 : 1;
      } else {
        char16_t u = high_[b - 0x80];
        AppendUtf8(out, u == 0 ? kReplacement : u);
        ++i;
      }
    } else {
      AppendUtf8(out, high_[b - 0x80]);
      ++i;
    }
  }
}

}  // namespace tessarin::dxf_in
