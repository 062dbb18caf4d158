#pragma once
#include <string>
#include <string_view>

namespace tessarin {

// Code page 1252. Every byte maps to one Unicode code point; the five bytes
// the code page leaves unassigned (81 8D 8F 90 9D) map to the C1 controls of
// the same value, so every byte survives a round trip.
char16_t Cp1252ToUnicode(unsigned char byte);

// The byte for a code point, or -1 when code page 1252 has none.
int UnicodeToCp1252(char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to code page 1252; characters the code page lacks (and malformed
// UTF-8) become `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The letter in lower case; only A..Z change (an accented capital such as
// "\xC5" stays as it is, as the reader of the scripts has it).
constexpr char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names are one name: section, key, layer and block names match
// without regard to the case of a..z; every other byte must be equal.
constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The name with A..Z folded, as SameName compares it: a key for a set of names.
inline std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldCase(c);
  return out;
}

}  // namespace tessarin
