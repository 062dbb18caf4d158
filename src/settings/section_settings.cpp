#include "settings/section_settings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_file.h"
#include "settings/section_keys.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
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

// A decimal number with the regional separator, blanks allowed around it. A
// number beyond the double range is unreadable; one too small for it reads as zero.
std::optional<double> ReadRegionalNumber(std::string_view s, char separator) {
  const NumberReading r = ReadNumber(s, {.separators = std::string_view(&separator, 1), .trailingBlanks = true});
  if (r.status != NumberStatus::kValue) return std::nullopt;
  return r.value;
}

// One key resolved the one way for every row: the chosen section's readable
// value, else the parent's, else the row's default.
class KeyReader {
 public:
  KeyReader(const IniFile& ini, std::string_view section, std::string_view parent, char separator)
      : sections_{ini.Find(section), ini.Find(parent)}, separator_(separator) {}

  std::string Text(std::string_view key, std::string fallback) const {
    for (const IniFile::Section* s : sections_) {
      if (s == nullptr) continue;
      if (auto v = s->Value(key)) return std::string(*v);
    }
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
    for (const IniFile::Section* s : sections_) {
      if (s == nullptr) continue;
      if (auto text = s->Value(key)) {
        if (auto value = parse(*text)) return *value;
      }
    }
    return fallback;
  }

  // The chosen section, then its parent; either may be missing.
  const IniFile::Section* sections_[2];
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

namespace {

SectionSettings ResolveSection(const IniFile& ini, std::string_view section, char decimalSeparator) {
  const std::span<const SectionKey> keys = SectionKeys();
  // Only the chosen section names the parent: one level of inheritance.
  std::string parent = "Default";
  for (const SectionKey& row : keys) {
    if (row.parent) parent = ini.Value(section, row.key).value_or(std::string(row.defaultText));
  }
  const KeyReader r(ini, section, parent, decimalSeparator);

  // Each row's resolved value, for the later rows whose default it is.
  std::vector<std::string> texts(keys.size());
  std::vector<std::int32_t> integers(keys.size());
  auto earlier = [&keys](std::string_view key) {
    std::size_t k = 0;
    while (keys[k].key != key) ++k;
    return k;
  };

  SectionSettings s;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const SectionKey& row = keys[k];
    if (row.parent) continue;
    switch (row.kind) {
      case KeyKind::kInteger: {
        std::int32_t fallback = 0;
        if (row.defaultFrom == KeyDefault::kKey) {
          fallback = integers[earlier(row.defaultText)];
        } else {
          fallback = ReadInteger(row.defaultText).value_or(0);
        }
        std::int32_t value = r.Integer(row.key, fallback);
        if (row.fix == KeyFix::kZeroIsOne && value == 0) value = 1;  // the generators divide by it
        integers[k] = value;
        if (row.integer) s.*row.integer = value;
        break;
      }
      case KeyKind::kRegionalNumber:
        s.*row.number = r.Number(row.key, ReadRegionalNumber(row.defaultText, '.').value_or(0));
        break;
      case KeyKind::kNumber: {
        // Resolved as text first: an unreadable value in the chosen section
        // gives the default even when the parent's would read.
        const double fallback = ParseNumber(row.defaultText, 0);
        const std::string text = r.Text(row.key, std::string(row.defaultText));
        if (row.drawingOnly) {
          const NumberReading reading = ReadNumber(text, {.separators = ",.", .bareSeparator = true});
          s.*row.number = reading.status == NumberStatus::kValue ? reading.value : fallback;
        } else {
          s.*row.number = ParseNumber(text, fallback);
        }
        break;
      }
      case KeyKind::kText: {
        std::string fallback;
        switch (row.defaultFrom) {
          case KeyDefault::kLiteral: fallback = row.defaultText; break;
          case KeyDefault::kKey: fallback = texts[earlier(row.defaultText)]; break;
          case KeyDefault::kSectionInitial:
            if (!section.empty()) fallback.push_back(section.front());
            break;
          case KeyDefault::kFourTenthsOfXd: fallback = RoundedFourTenths(s.Xd); break;
        }
        std::string value = r.Text(row.key, std::move(fallback));
        if (row.fix == KeyFix::kUpperCase) value = UpperCaseAZ(std::move(value));
        if (row.text) s.*row.text = value;
        texts[k] = std::move(value);
        break;
      }
    }
  }
  return s;
}

}  // namespace

SectionSettings LoadSectionValues(const IniFile& ini, std::string_view section, char decimalSeparator) {
  return ResolveSection(ini, section, decimalSeparator);
}

SectionSettings LoadSectionSettings(const IniFile& ini, std::string_view section, char decimalSeparator,
                                    const SettingsCheck& check) {
  SectionSettings s = ResolveSection(ini, section, decimalSeparator);
  if (check) check(s);
  s.Xl = CompletedLabels(std::move(s.Xl), s.Xn);
  s.Yl = CompletedLabels(std::move(s.Yl), s.Yn);
  return s;
}

SectionSettings LoadSectionSettings(const NativePath& inputFile, std::string_view section, char decimalSeparator,
                                    const SettingsCheck& check) {
  return LoadSectionSettings(IniFile::Load(inputFile), section, decimalSeparator, check);
}

void RequireSection(const IniFile& ini, std::string_view section, const NativePath& fileName) {
  if (ini.HasSection(section)) return;
  // A few names are enough to see a typo; a file of thousands is not listed whole.
  constexpr std::size_t kListed = 20;
  const std::vector<std::string> names = ini.Sections();
  const std::string before = "Section '" + std::string(section) + "' is not in ";
  if (names.empty()) throw Error(before, fileName, ", which holds no section");
  std::string after = "; its sections are ";
  for (std::size_t i = 0; i < names.size() && i < kListed; ++i) after += (i ? ", " : "") + names[i];
  if (names.size() > kListed) after += " and " + std::to_string(names.size() - kListed) + " more";
  throw Error(before, fileName, after);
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

namespace {

void AppendValue(std::string& out, const SectionSettings& s, const SectionKey& row) {
  if (row.integer) {
    out.append(std::to_string(s.*row.integer));
  } else if (row.number) {
    AppendNumber(out, s.*row.number, 255, 0);
  } else {
    out.append(s.*row.text);
  }
}

}  // namespace

std::optional<std::string> SettingValue(const SectionSettings& s, std::string_view key) {
  for (const SectionKey& row : SectionKeys()) {
    if (!row.HasMember() || !SameName(row.key, key)) continue;
    std::string value;
    AppendValue(value, s, row);
    return value;
  }
  return std::nullopt;
}

std::string SettingsListing(const SectionSettings& s) {
  std::string out;
  // The label texts may be long (one character per column or row).
  out.reserve(s.Xl.size() + s.Yl.size() + 4096);
  for (const SectionKey& row : SectionKeys()) {
    if (!row.HasMember()) continue;
    out.append(row.key).append("=");
    AppendValue(out, s, row);
    out.append("\n");
  }
  return out;
}

}  // namespace tessarin
