#include "settings/section_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/ini_file.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole number in the signed 32-bit range: leading blanks, an optional sign,
// then decimal digits or hexadecimal digits after "$", "0x" or "0X". The sign
// applies to hexadecimal digits too ("-$10" is -16), and the signed result must
// fit: "$FFFFFFFF" is out of range rather than -1. Nothing may follow.
std::optional<std::int32_t> ReadInteger(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t magnitude = 0;
  const std::size_t first = i;
  for (; i < n; ++i) {
    int d = base == 16 ? HexDigit(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * base + static_cast<unsigned>(d);
    if (magnitude > limit) return std::nullopt;  // also keeps the product small
  }
  if (i == first) return std::nullopt;
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  return static_cast<std::int32_t>(magnitude);
}

// A decimal number with the regional separator: blanks, an optional sign,
// digits with an optional separator and fraction (at least one digit in all),
// an optional exponent ("E"/"e", optional sign, digits), blanks. A number
// beyond the double range is unreadable; one too small for it reads as zero.
std::optional<double> ReadRegionalNumber(std::string_view s, char separator) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t begin = i;
  while (i < n && IsDigit(s[i])) ++i;
  std::string_view whole = s.substr(begin, i - begin);
  std::string_view fraction;
  if (i < n && s[i] == separator) {
    begin = ++i;
    while (i < n && IsDigit(s[i])) ++i;
    fraction = s.substr(begin, i - begin);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  bool exponentNegative = false;
  std::string_view exponent;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponentNegative = s[i++] == '-';
    begin = i;
    while (i < n && IsDigit(s[i])) ++i;
    exponent = s.substr(begin, i - begin);
    if (exponent.empty()) return std::nullopt;
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return std::nullopt;

  // The same number in the one form from_chars reads, whatever the locale.
  std::string normal;
  normal.reserve(whole.size() + fraction.size() + exponent.size() + 5);
  if (negative) normal.push_back('-');
  normal.append(whole.empty() ? std::string_view("0") : whole);
  normal.push_back('.');
  normal.append(fraction.empty() ? std::string_view("0") : fraction);
  if (!exponent.empty()) {
    normal.push_back('e');
    if (exponentNegative) normal.push_back('-');
    normal.append(exponent);
  }
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec == std::errc()) return value;
  if (ec != std::errc::result_out_of_range) return std::nullopt;

  // Out of range: too large when the first significant digit's decimal
  // position, moved by the exponent, lies above the units.
  long long lead = 0;
  if (std::size_t k = whole.find_first_not_of('0'); k != std::string_view::npos) {
    lead = static_cast<long long>(whole.size() - k);
  } else if (k = fraction.find_first_not_of('0'); k != std::string_view::npos) {
    lead = -static_cast<long long>(k);
  }
  long long shift = 0;
  for (char c : exponent) shift = std::min(shift * 10 + (c - '0'), 1'000'000'000LL);
  if (exponentNegative) shift = -shift;
  if (lead + shift > 0) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

// One key resolved the one way for every row: the chosen section's readable
// value, else the parent's, else the row's default.
class KeyReader {
 public:
  KeyReader(const IniFile& ini, std::string_view section, std::string_view parent, char separator)
      : ini_(ini), section_(section), parent_(parent), separator_(separator) {}

  std::string Text(std::string_view key, std::string fallback) const {
    if (auto v = ini_.Value(section_, key)) return std::move(*v);
    if (auto v = ini_.Value(parent_, key)) return std::move(*v);
    return fallback;
  }

  std::int32_t Integer(std::string_view key, std::int32_t fallback) const {
    return Read(key, fallback, [](std::string_view s) { return ReadInteger(s); });
  }

  double Number(std::string_view key, double fallback) const {
    return Read(key, fallback, [this](std::string_view s) { return ReadRegionalNumber(s, separator_); });
  }

 private:
  template <typename T, typename Parse>
  T Read(std::string_view key, T fallback, Parse parse) const {
    for (std::string_view name : {section_, parent_}) {
      if (auto text = ini_.Value(name, key)) {
        if (auto value = parse(*text)) return *value;
      }
    }
    return fallback;
  }

  const IniFile& ini_;
  std::string_view section_;
  std::string_view parent_;
  char separator_;
};

// Xd * 0.4, rounded, as integer text; Xd's range keeps the product well
// inside 64 bits.
std::string RoundedFourTenths(std::int32_t xd) {
  return std::to_string(std::llroundl(static_cast<long double>(xd) * 0.4L));
}

std::string UpperCaseAZ(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// Too short a label text is replaced by the first count characters of
// "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ???...".
std::string CompletedLabels(std::string labels, std::int32_t count) {
  if (count <= 0 || labels.size() >= static_cast<std::size_t>(count)) return labels;
  std::string generated(static_cast<std::size_t>(count), '?');
  char c = '1';
  for (std::size_t i = 0; i < generated.size() && c != '?'; ++i) {
    generated[i] = c;
    c = NextLabelChar(c);
  }
  return generated;
}

std::size_t CompletedLabelLength(std::size_t labelsLength, std::int32_t count) {
  return count > 0 ? std::max(labelsLength, static_cast<std::size_t>(count)) : labelsLength;
}

void LoadSectionSettings(SectionSettings& settings, const std::string& inputFile,
                         const std::string& section, char decimalSeparator,
                         const std::function<void(const SectionSettings&)>& check) {
  if (section.empty()) {
    if (check) check(settings);
    return;
  }
  const IniFile ini = IniFile::Load(inputFile);
  // Only the chosen section names the parent: one level of inheritance.
  const std::string parent = ini.Value(section, "Default").value_or("Default");
  const KeyReader r(ini, section, parent, decimalSeparator);

  // Filled aside and taken over whole, so a failure leaves the old values.
  SectionSettings s;
  s.Xo = r.Number("Xo", 0);
  s.Yo = r.Number("Yo", 0);
  s.Xd = r.Integer("Xd", 0);
  s.Yd = r.Integer("Yd", 0);
  s.Xs = r.Integer("Xs", 1);
  s.Ys = r.Integer("Ys", 1);
  s.Xn = r.Integer("Xn", 1);
  s.Yn = r.Integer("Yn", 1);
  s.Xl = r.Text("Xl", "");
  s.Yl = r.Text("Yl", "");
  s.Labels = UpperCaseAZ(r.Text("Labels", "XY"));
  s.LayL = r.Text("LayL", "0");
  s.LayC = r.Text("LayC", "0");
  s.TextC = r.Text("TextC", "2");
  const std::string rot = r.Text("Rot", "0");
  s.RotC = r.Text("RotC", rot);
  const std::string prefix = r.Text("Prefix", section.substr(0, 1));
  s.PrefixC = r.Text("PrefixC", prefix);
  s.LayB = r.Text("LayB", "0");
  s.TextB = r.Text("TextB", RoundedFourTenths(s.Xd));
  s.LayK = r.Text("LayK", "0");
  s.TextK = r.Text("TextK", "1");
  s.RotK = r.Text("RotK", rot);
  s.PrefixK = r.Text("PrefixK", "KL");
  s.DecK = r.Integer("DecK", 0);
  s.DivK = r.Integer("DivK", 1);
  if (s.DivK == 0) s.DivK = 1;  // the generators divide by it
  s.LayH = r.Text("LayH", "0");
  s.TextH = r.Text("TextH", "1");
  s.RotH = r.Text("RotH", rot);
  s.PrefixH = r.Text("PrefixH", s.PrefixC);
  s.LayR = r.Text("LayR", "0");
  s.TextR = r.Text("TextR", "5");
  s.RotR = r.Text("RotR", rot);
  s.RotS = r.Text("RotS", rot);
  s.LayS = r.Text("LayS", "0");
  s.SkalaS = r.Text("SkalaS", "1");
  s.PrefixSX = r.Text("PrefixSX", "X=");
  s.PrefixSY = r.Text("PrefixSY", "Y=");
  s.LayT = r.Text("LayT", "0");
  s.SkalaT = r.Text("SkalaT", s.SkalaS);
  s.DecS = r.Integer("DecS", s.DecK);
  s.DivS = r.Integer("DivS", s.DivK);
  if (s.DivS == 0) s.DivS = 1;
  s.UCS = r.Text("UCS", "");
  s.UCS_PS = r.Text("UCS-PS", "");
  // Resolved as text first: an unreadable value in the chosen section gives 1
  // even when the parent's would read.
  s.UCS_PS_Skala = ParseNumber(r.Text("UCS-PS-Skala", "1"), 1);
  s.BlockKeyplanNr = r.Text("BlockKeyplanNr", "S-KEYPLAN-NR");
  s.BlockStamp = r.Text("BlockStamp", "S-STAMP-NR");
  s.BlockStampX = r.Text("BlockStampX", "413");
  s.BlockStampY = r.Text("BlockStampY", "0");
  s.DwgPrefix = r.Text("DwgPrefix", "");
  s.DwgSuffix = r.Text("DwgSuffix", "");
  s.DwgFormat = r.Text("DwgFormat", "");
  s.NrPrefix = r.Text("NrPrefix", "");
  s.NrSuffix = r.Text("NrSuffix", "");
  s.NrFormat = r.Text("NrFormat", "");
  s.NrUrval = r.Text("NrUrval", "");
  s.KK = r.Text("KK", "KK");
  s.KKLB = r.Text("KKLB", "KKLB");
  s.KKLT = r.Text("KKLT", "KKLT");
  s.KKRB = r.Text("KKRB", "KKRB");
  s.KKRT = r.Text("KKRT", "KKRT");

  if (check) check(s);
  s.Xl = CompletedLabels(std::move(s.Xl), s.Xn);
  s.Yl = CompletedLabels(std::move(s.Yl), s.Yn);
  settings = std::move(s);
}

std::string CellName(const SectionSettings& settings, const std::string& prefix, int column, int row) {
  // A position outside a label text contributes no character.
  auto at = [](const std::string& labels, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < labels.size() ? std::string_view(labels).substr(i, 1)
                                                                  : std::string_view();
  };
  std::string_view x = at(settings.Xl, column);
  std::string_view y = at(settings.Yl, row);
  std::string name = prefix;
  if (settings.Labels == "XY") {
    name.append(x).append(y);
  } else {
    name.append(y).append(x);
  }
  return name;
}

char NextLabelChar(char c) {
  if (c >= '1' && c <= '8') return static_cast<char>(c + 1);
  if (c == '9') return 'A';
  if (c >= 'A' && c <= 'Y') return static_cast<char>(c + 1);
  return '?';
}

std::string SettingsListing(const SectionSettings& s) {
  std::string out;
  // The label texts may be long (one character per column or row).
  out.reserve(s.Xl.size() + s.Yl.size() + 4096);
  auto text = [&out](const char* key, const std::string& value) {
    out.append(key).append("=").append(value).append("\n");
  };
  auto integer = [&text](const char* key, std::int32_t value) { text(key, std::to_string(value)); };
  auto number = [&text](const char* key, double value) { text(key, FormatNumber(value, 255, 0)); };
  number("Xo", s.Xo);
  number("Yo", s.Yo);
  integer("Xd", s.Xd);
  integer("Yd", s.Yd);
  integer("Xs", s.Xs);
  integer("Ys", s.Ys);
  integer("Xn", s.Xn);
  integer("Yn", s.Yn);
  text("Xl", s.Xl);
  text("Yl", s.Yl);
  text("Labels", s.Labels);
  text("LayL", s.LayL);
  text("LayC", s.LayC);
  text("TextC", s.TextC);
  text("RotC", s.RotC);
  text("PrefixC", s.PrefixC);
  text("LayB", s.LayB);
  text("TextB", s.TextB);
  text("LayK", s.LayK);
  text("TextK", s.TextK);
  text("RotK", s.RotK);
  text("PrefixK", s.PrefixK);
  integer("DivK", s.DivK);
  integer("DecK", s.DecK);
  integer("DivS", s.DivS);
  integer("DecS", s.DecS);
  text("LayH", s.LayH);
  text("TextH", s.TextH);
  text("RotH", s.RotH);
  text("PrefixH", s.PrefixH);
  text("LayR", s.LayR);
  text("TextR", s.TextR);
  text("RotR", s.RotR);
  text("LayS", s.LayS);
  text("RotS", s.RotS);
  text("SkalaS", s.SkalaS);
  text("LayT", s.LayT);
  text("SkalaT", s.SkalaT);
  text("PrefixSX", s.PrefixSX);
  text("PrefixSY", s.PrefixSY);
  text("UCS", s.UCS);
  text("UCS-PS", s.UCS_PS);
  number("UCS-PS-Skala", s.UCS_PS_Skala);
  text("BlockKeyplanNr", s.BlockKeyplanNr);
  text("BlockStamp", s.BlockStamp);
  text("BlockStampX", s.BlockStampX);
  text("BlockStampY", s.BlockStampY);
  text("KK", s.KK);
  text("KKLB", s.KKLB);
  text("KKLT", s.KKLT);
  text("KKRB", s.KKRB);
  text("KKRT", s.KKRT);
  text("DwgPrefix", s.DwgPrefix);
  text("DwgSuffix", s.DwgSuffix);
  text("DwgFormat", s.DwgFormat);
  text("NrPrefix", s.NrPrefix);
  text("NrSuffix", s.NrSuffix);
  text("NrFormat", s.NrFormat);
  text("NrUrval", s.NrUrval);
  return out;
}

}  // namespace tessarin
