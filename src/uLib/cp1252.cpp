/*
 * Converts between code page 1252 bytes and UTF-8, with kHigh as the one table both directions
 * read. Bytes go one by one through Cp1252ToUnicode; UTF-8 is decoded and checked here by hand,
 * and UnicodeToCp1252 then finds the byte. PathText applies the second direction to a path, so
 * letters may be lost.
 */
#include "uLib/cp1252.h"

#include "platform/utf8.h"

namespace tessarin {
namespace {

// Bytes 80..9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  // Searches kHigh from value to index: U+20AC is in slot 0 and gives 0x80, while U+0080 is in no
  // slot and gives -1.
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == codePoint) return 0x80 + i;
  }
  return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(out, Cp1252ToUnicode(b));
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // F5..FF also pass the b >= 0xE0 test above and would count as three-byte leads.
    if (b >= 0xF5) extra = -1;
    char32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The last continuation byte is at i + extra, so a sequence cut off by the end of the text
    // fails before it is read.
    bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      out.push_back(replacement);
      // Only one byte is skipped, so a good character after a broken one is kept: E2 82 41 gives
      // two replacements, then "A".
      ++i;
      continue;
    }
    int byte = UnicodeToCp1252(cp);
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string PathText(const NativePath& path) { return Utf8ToCp1252(path.Spelling()); }

}  // namespace tessarin
