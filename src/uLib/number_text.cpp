#include "uLib/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "uLib/error.h"

namespace tessarin {
namespace {

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

CharSet MakeFileNameChars() {
  CharSet set;
  set.set('-');
  set.set('_');
  for (int c = '0'; c <= '9'; ++c) set.set(c);
  for (int c = 'A'; c <= 'Z'; ++c) set.set(c);
  for (int c = 'a'; c <= 'z'; ++c) set.set(c);
  return set;
}

// x * 2^-shift, rounded to the nearest integer, ties to even.
std::uint64_t ShiftRoundHalfEven(unsigned __int128 x, int shift) {
  if (shift <= 0) return static_cast<std::uint64_t>(x << -shift);
  if (shift >= 128) return 0;  // x < 2^110, so the quotient is below one half
  unsigned __int128 q = x >> shift;
  unsigned __int128 rem = x - (q << shift);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rem > half || (rem == half && (q & 1))) ++q;
  return static_cast<std::uint64_t>(q);
}

// The magnitude taken to 18 significant digits (17 decimals below 10), ties to
// even, as n * 10^-p. Exact: the double is m * 2^e and the product with the
// power of ten is formed in 128-bit integers.
struct Decimal {
  std::uint64_t n;
  int p;
};

Decimal EighteenDigits(double magnitude) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((1ULL << 52) - 1);
  int e;
  if (biased == 0) {
    e = -1074;
  } else {
    m |= 1ULL << 52;
    e = biased - 1075;
  }

  if (magnitude < 1e18) {
    int p = 17;
    if (magnitude >= 10) {
      int E = 1;
      while (magnitude >= static_cast<double>(kPow10[E + 1])) ++E;
      p = 17 - E;
    }
    unsigned __int128 x = static_cast<unsigned __int128>(m) * kPow10[p];
    return {ShiftRoundHalfEven(x, -e), p};
  }

  // 10^18 and beyond: rare, the library's exact digits.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
  std::uint64_t n = 0;
  const char* q = buf;
  for (; q < res.ptr && *q != 'e'; ++q) {
    if (*q != '.') n = n * 10 + static_cast<std::uint64_t>(*q - '0');
  }
  int exponent = 0;
  std::from_chars(q + 1 + (q[1] == '+'), res.ptr, exponent);
  return {n, 17 - exponent};
}

char* WriteDigits(char* out, std::uint64_t v) { return std::to_chars(out, out + 20, v).ptr; }

// Takes trailing zeros off q, kStep at a time (a constant divisor, so no
// division instruction), while trims allows.
template <int kStep>
void StripZeros(std::uint64_t& q, int& d, int& trims) {
  constexpr std::uint64_t kPower = kPow10[kStep];
  while (trims >= kStep && q % kPower == 0) {
    q /= kPower;
    d -= kStep;
    trims -= kStep;
  }
}

// Exactly width digits of v (v < 10^width), leading zeros included.
char* WritePadded(char* out, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return out + width;
}

char* FillZeros(char* out, int count) {
  if (count > 0) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    out += count;
  }
  return out;
}

}  // namespace

const CharSet FileNameChars = MakeFileNameChars();

char* FormatNumberTo(char* buf, double value, std::uint8_t maxDecimals, std::uint8_t minDecimals) {
  char* out = buf;
  if (std::isnan(value)) return std::copy_n("NAN", 3, out);
  if (std::signbit(value)) *out++ = '-';
  if (std::isinf(value)) return std::copy_n("INF", 3, out);

  int d = maxDecimals <= 127 ? maxDecimals : 12;
  const double magnitude = std::fabs(value);
  // The common coordinate, a whole number below 10^17 (all its digits among
  // the 18 kept), is just its digits: when decimals are asked and all of them
  // trimmed, or none are asked and none trimmed.
  const int lower = minDecimals <= 127 ? minDecimals : minDecimals - 256;  // as a signed byte
  if (magnitude < 1e17 && (d == 0 ? lower >= 0 : lower <= 0)) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) return WriteDigits(out, whole);
  }
  Decimal dec = EighteenDigits(magnitude);

  // Round at the last written decimal, halves away from zero.
  std::uint64_t q = dec.n;
  int zerosAfter = 0;
  if (d >= dec.p) {
    zerosAfter = d - dec.p;
  } else {
    int k = dec.p - d;  // 1..17
    const std::uint64_t withRoundingDigit = dec.n / kPow10[k - 1];
    q = withRoundingDigit / 10;
    if (withRoundingDigit % 10 >= 5) ++q;
  }

  // Digits of q followed by zerosAfter zeros carry d decimals.
  if (d > 0 && zerosAfter <= d) {
    // The trailing zeros the trimming below would take (while more than the
    // smallest count of decimals are left) are counted off instead: the
    // appended ones first, then those of q.
    int trims = std::max(0, d - std::max(lower, 0));
    const int appended = std::min(zerosAfter, trims);
    zerosAfter -= appended;
    d -= appended;
    trims -= appended;
    if (zerosAfter == 0) {
      // Eight, four, two, then one at a time: a coordinate's twelve
      // decimals are mostly zeros.
      StripZeros<8>(q, d, trims);
      StripZeros<4>(q, d, trims);
      StripZeros<2>(q, d, trims);
      StripZeros<1>(q, d, trims);
    }
    if (d == 0) return WriteDigits(out, q);
    const int decimalsOfQ = d - zerosAfter;  // at most 17
    out = WriteDigits(out, q / kPow10[decimalsOfQ]);
    *out++ = '.';
    out = WritePadded(out, q % kPow10[decimalsOfQ], decimalsOfQ);
    return FillZeros(out, zerosAfter);
  }

  // Left: no decimals (where a smallest count below zero trims zeros off the
  // whole number too) and values from 10^18 on.
  char digits[24];
  int qLen = static_cast<int>(WriteDigits(digits, q) - digits);
  int total = qLen + zerosAfter;
  int lead = total <= d ? d + 1 - total : 0;  // "0" for a value below 1
  int wholeLen = lead + total - d;

  char* p = out;
  char* end;
  // Lay out lead zeros, q, zeros; then open a gap for the point.
  p = FillZeros(p, lead);
  std::memcpy(p, digits, static_cast<std::size_t>(qLen));
  p += qLen;
  p = FillZeros(p, zerosAfter);
  end = p;
  if (d > 0) {
    char* point = out + wholeLen;
    std::memmove(point + 1, point, static_cast<std::size_t>(end - point));
    *point = '.';
    ++end;
  }

  // Trim trailing zeros down to the smallest count (a signed byte).
  while (d > lower && end - buf > 2 && end[-1] == '0') {
    --end;
    --d;
  }
  if (end - buf > 1 && end[-1] == '.') --end;
  return end;
}

void AppendNumber(std::string& out, double value, std::uint8_t maxDecimals, std::uint8_t minDecimals) {
  char buf[kMaxNumberText];
  char* end = FormatNumberTo(buf, value, maxDecimals, minDecimals);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

std::string FormatNumber(double value, std::uint8_t maxDecimals, std::uint8_t minDecimals) {
  std::string text;
  AppendNumber(text, value, maxDecimals, minDecimals);
  return text;
}

double RoundToDouble(long double value) {
  // Halfway between the largest double and 2^1024: from there on the value
  // rounds to infinity.
  constexpr long double kOverflow = 0x1.fffffffffffff8p+1023L;
  if (std::fabs(value) >= kOverflow) throw Error("Floating point overflow");
  return static_cast<double>(value);
}

NumberReading ReadNumber(std::string_view s, const NumberGrammar& grammar) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const NumberReading notANumber;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t begin = i;
  while (i < n && isDigit(s[i])) ++i;
  const std::string_view whole = s.substr(begin, i - begin);
  std::string_view fraction;
  bool separator = false;
  if (i < n && grammar.separators.find(s[i]) != std::string_view::npos) {
    separator = true;
    begin = ++i;
    while (i < n && isDigit(s[i])) ++i;
    fraction = s.substr(begin, i - begin);
  }
  if (whole.empty() && fraction.empty() && !(separator && grammar.bareSeparator)) return notANumber;
  bool exponentNegative = false;
  std::string_view exponent;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponentNegative = s[i++] == '-';
    begin = i;
    while (i < n && isDigit(s[i])) ++i;
    exponent = s.substr(begin, i - begin);
    if (exponent.empty()) return notANumber;
  }
  if (grammar.trailingBlanks) {
    while (i < n && s[i] == ' ') ++i;
  }
  if (i != n) return notANumber;

  // The magnitude in the one form from_chars reads.
  std::string normal;
  normal.reserve(whole.size() + fraction.size() + exponent.size() + 4);
  normal.append(whole.empty() ? std::string_view("0") : whole);
  normal.push_back('.');
  normal.append(fraction.empty() ? std::string_view("0") : fraction);
  if (!exponent.empty()) {
    normal.push_back('e');
    if (exponentNegative) normal.push_back('-');
    normal.append(exponent);
  }
  double magnitude = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double, or too close to zero for it: the decimal
    // position of the first significant digit, moved by the exponent, tells which.
    long long lead = 0;
    if (std::size_t k = whole.find_first_not_of('0'); k != std::string_view::npos) {
      lead = static_cast<long long>(whole.size() - k);
    } else if (k = fraction.find_first_not_of('0'); k != std::string_view::npos) {
      lead = -static_cast<long long>(k);
    }
    long long shift = 0;
    for (char c : exponent) shift = std::min(shift * 10 + (c - '0'), 1'000'000'000LL);
    if (exponentNegative) shift = -shift;
    if (lead + shift > 0) return {NumberStatus::kOverflow, 0};
    magnitude = 0;
  } else if (ec != std::errc()) {
    return notANumber;
  }
  return {NumberStatus::kValue, negative ? -magnitude : magnitude};
}

double ParseNumber(std::string_view text, double defaultValue) {
  const NumberReading r = ReadNumber(text, {.separators = ",.", .bareSeparator = true});
  if (r.status == NumberStatus::kOverflow) throw Error("Floating point overflow");
  return r.status == NumberStatus::kValue ? r.value : defaultValue;
}

std::string KeepChars(std::string_view text, const CharSet& keep) {
  const std::string_view kept = Trim(text, IsControlOrBlank);
  std::string out;
  out.reserve(kept.size());
  for (char c : kept) {
    if (keep.test(static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

std::string ReplaceChar(char from, char to, std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == from) c = to;
  }
  return out;
}

}  // namespace tessarin
