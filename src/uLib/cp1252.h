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

}  // namespace tessarin
