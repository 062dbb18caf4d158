#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarin {

// A set over the 256 byte values.
using CharSet = std::bitset<256>;

// "-", "0".."9", "A".."Z", "_", "a".."z": the characters allowed in a script
// file name's section part.
extern const CharSet FileNameChars;

// Longest text FormatNumber can produce (sign, 309 whole digits, point, 255 decimals).
inline constexpr std::size_t kMaxNumberText = 600;

// Number to script text: "." as decimal point, no grouping, independent of
// any locale. maxDecimals 128..255 means 12; minDecimals is read as a signed
// byte (128..255: no lower bound for trimming).
std::string FormatNumber(double value, std::uint8_t maxDecimals, std::uint8_t minDecimals);

// Same, appended to out without a temporary string (the generators' hot path).
void AppendNumber(std::string& out, double value, std::uint8_t maxDecimals, std::uint8_t minDecimals);

// Writes the text at buf (at least kMaxNumberText bytes) and returns its end.
char* FormatNumberTo(char* buf, double value, std::uint8_t maxDecimals, std::uint8_t minDecimals);

// A value of the script arithmetic (extended precision) rounded to the double
// it is written as. Raises Error "Floating point overflow", as ParseNumber
// does, when it rounds beyond the double range: such a value has no text a
// script could use.
double RoundToDouble(long double value);

// Text to number, "," or "." as decimal separator; the default for anything
// that is not wholly a number. Raises Error on a number beyond the double range.
double ParseNumber(std::string_view text, double defaultValue);

// Strips bytes <= 32 from both ends, then drops every byte not in the set.
std::string KeepChars(std::string_view text, const CharSet& keep);

// Every `from` in text replaced by `to`.
std::string ReplaceChar(char from, char to, std::string_view text);

}  // namespace tessarin
