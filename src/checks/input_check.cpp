#include "checks/input_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "scripts/generators.h"
#include "settings/section_keys.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// What the INI reading keeps of one value.
constexpr std::size_t kMaxValueBytes = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insert, delete, change, swap of neighbours) from a to b, case ignored.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole numbers the integer keys take: blanks, a sign, decimal digits or
// hexadecimal ones after "$" or "0x", in the signed 32-bit range.
bool ReadsAsInteger(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t magnitude = 0;
  const std::size_t first = i;
  for (; i < s.size(); ++i) {
    char c = Fold(s[i]);
    int digit = IsDigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > limit) return false;
  }
  return i != first;
}

// The decimal numbers Xo and Yo take, with the regional separator.
bool ReadsAsNumber(std::string_view s, char separator) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == separator) {
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && IsDigit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  while (i < n && s[i] == ' ') ++i;
  return i == n;
}

struct KeyLine {
  std::size_t line;
  std::string key;
  std::string value;  // as read: trimmed, unquoted, cut
  std::size_t fullSize;
};

struct SectionBlock {
  std::size_t line;
  std::string name;
  std::vector<KeyLine> keys;
  bool repeated = false;  // a section of that name stands earlier
};

const SectionKey* KnownKey(std::string_view key) {
  for (const SectionKey& k : SectionKeys()) {
    if (SameName(k.key, key)) return &k;
  }
  return nullptr;
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

class Checker {
 public:
  Checker(const CheckRequest& request, std::string_view bytes) : r_(request) { Scan(bytes); }

  std::vector<Finding> Run() {
    for (const SectionBlock& s : sections_) {
      if (!Wanted(s)) continue;
      CheckSection(s);
    }
    if (r_.sectionGiven && !r_.section.empty() && !Holds(r_.section)) {
      std::string message = "section " + Quoted(r_.section) + " is not in the file, so every value takes its ";
      message += Holds("Default") ? "default or the one of section 'Default'" : "default";
      Add(1, message);
    }
    if (r_.sectionGiven && !r_.section.empty()) {
      CheckSizes(r_.section, 1);
    } else if (!r_.sectionGiven) {
      for (const SectionBlock& s : sections_) {
        if (!s.repeated && !s.name.empty()) CheckSizes(s.name, s.line);
      }
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Add(std::size_t line, std::string message) { findings_.push_back({line, std::move(message)}); }

  void Scan(std::string_view bytes) {
    std::string converted;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      converted = Utf8ToCp1252(bytes.substr(3));
      bytes = converted;
    }
    std::size_t pos = 0, number = 0;
    SectionBlock* current = nullptr;
    while (pos < bytes.size()) {
      std::size_t end = bytes.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = Trim(bytes.substr(pos, end - pos));
      pos = end;
      if (pos < bytes.size()) {
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
        ++pos;
      }
      ++number;
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        std::size_t close = line.find(']');
        if (close != std::string_view::npos) {
          SectionBlock block{number, std::string(Trim(line.substr(1, close - 1))), {}};
          for (const SectionBlock& s : sections_) {
            if (SameName(s.name, block.name) && !block.repeated) {
              block.repeated = true;
              Add(number, "section " + Quoted(block.name) + " is given again; only the first, on line " +
                              std::to_string(s.line) + ", is read");
            }
          }
          sections_.push_back(std::move(block));
          current = &sections_.back();
          continue;
        }
      }
      std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        Add(number, line.front() == '[' ? "this line opens no section, as its ']' is missing; it is ignored"
                                        : "this line is neither a section, a key, a comment nor blank; it is ignored");
        continue;
      }
      std::string_view key = Trim(line.substr(0, eq));
      if (current == nullptr) {
        Add(number, "key " + Quoted(key) + " stands before the first section and is not read");
        continue;
      }
      std::string_view value = Unquote(Trim(line.substr(eq + 1)));
      current->keys.push_back({number, std::string(key), std::string(value.substr(0, kMaxValueBytes)), value.size()});
    }
  }

  bool Holds(std::string_view name) const {
    return std::any_of(sections_.begin(), sections_.end(),
                       [&](const SectionBlock& s) { return SameName(s.name, name); });
  }

  const SectionBlock* Section(std::string_view name) const {
    for (const SectionBlock& s : sections_) {
      if (SameName(s.name, name)) return &s;
    }
    return nullptr;
  }

  // With a section asked for: it and its parent only.
  bool Wanted(const SectionBlock& s) const {
    if (!r_.sectionGiven) return true;
    if (SameName(s.name, r_.section)) return true;
    std::string parent = "Default";
    if (const SectionBlock* chosen = Section(r_.section)) {
      for (const KeyLine& k : chosen->keys) {
        if (SameName(k.key, "Default")) {
          parent = k.value;
          break;
        }
      }
    }
    return SameName(s.name, Trim(parent));
  }

  // The values a load of that section gives, with the label texts as they
  // stand: completing them could take gigabytes (Xn=2147483647), and only
  // the counts are wanted here.
  SectionSettings Loaded(const std::string& section) const {
    struct Loaded {
      SectionSettings settings;
    };
    if (section.empty()) return {};  // an empty section name: nothing is loaded
    try {
      LoadSectionSettings(r_.inputFile, section, r_.decimalSeparator,
                          [](const SectionSettings& values) { throw Loaded{values}; });
    } catch (const Loaded& loaded) {
      return loaded.settings;
    }
    return {};
  }

  // The value a key of that section ends with after a load, as "Key=value" shows it.
  std::string Resolved(const std::string& section, std::string_view key) {
    auto it = resolved_.find(section);
    if (it == resolved_.end()) {
      std::map<std::string, std::string> values;
      std::string listing = SettingsListing(Loaded(section));
      std::size_t pos = 0;
      while (pos < listing.size()) {
        std::size_t end = listing.find('\n', pos);
        std::string line = listing.substr(pos, end - pos);
        pos = end + 1;
        std::size_t eq = line.find('=');
        values[line.substr(0, eq)] = line.substr(eq + 1);
      }
      it = resolved_.emplace(section, std::move(values)).first;
    }
    auto value = it->second.find(std::string(key));
    return value == it->second.end() ? std::string() : value->second;
  }

  void CheckSection(const SectionBlock& s) {
    std::vector<const KeyLine*> seen;
    for (const KeyLine& k : s.keys) {
      const SectionKey* known = KnownKey(k.key);
      if (known == nullptr) {
        UnknownKey(k);
        continue;
      }
      if (known->key != k.key) {
        Add(k.line, "unknown key " + Quoted(k.key) + "; did you mean " + Quoted(known->key) + "? It is read as " +
                        Quoted(known->key) + " all the same, as keys are read regardless of case");
      }
      const KeyLine* first = nullptr;
      for (const KeyLine* other : seen) {
        if (SameName(other->key, k.key)) first = other;
      }
      if (first != nullptr) {
        if (!s.repeated) {
          Add(k.line, "key " + Quoted(k.key) + " is given again in section " + Quoted(s.name) +
                          "; the first, on line " + std::to_string(first->line) + " (" + first->key + "=" +
                          first->value + "), counts");
        }
        continue;
      }
      seen.push_back(&k);
      if (s.repeated) continue;  // never read
      CheckValue(s, k, *known);
    }
  }

  void UnknownKey(const KeyLine& k) {
    const SectionKey* nearest = nullptr;
    std::size_t best = 0;
    for (const SectionKey& candidate : SectionKeys()) {
      std::size_t d = Distance(k.key, candidate.key);
      if (nearest == nullptr || d < best) nearest = &candidate, best = d;
    }
    std::string message = "unknown key " + Quoted(k.key);
    if (nearest != nullptr && best <= std::max<std::size_t>(1, k.key.size() / 3)) {
      message += "; did you mean " + Quoted(nearest->key) + "? It is ignored";
    } else {
      message += "; it is ignored";
    }
    Add(k.line, message);
  }

  void CheckValue(const SectionBlock& s, const KeyLine& k, const SectionKey& known) {
    const std::string& v = k.value;
    if (k.fullSize > kMaxValueBytes) {
      std::string message = "the value of " + Quoted(k.key) + " is " + std::to_string(k.fullSize) +
                            " bytes long; only its first 2047 are read, ending in " + Quoted(v.substr(v.size() - 10));
      const bool columns = known.key == "Xl", rows = known.key == "Yl";
      if (columns || rows) {
        const std::string count = Resolved(s.name, columns ? "Xn" : "Yn");
        if (std::stoll(count) > static_cast<long long>(kMaxValueBytes)) {
          message +=
              ", fewer than the " + count + (columns ? " columns" : " rows") + ", so generated labels are used instead";
        }
      }
      Add(k.line, message);
    }
    if (known.key == "Default") {
      const std::string_view parent = Trim(v);
      if (parent.empty()) return;
      if (SameName(parent, s.name)) {
        Add(k.line, "Default names the section itself, so it takes nothing from another section");
      } else if (!Holds(parent)) {
        Add(k.line, "Default names section " + Quoted(parent) + ", which the file does not hold");
      }
      return;
    }
    if (known.kind == KeyKind::kInteger && !ReadsAsInteger(v)) {
      Add(k.line, Quoted(k.key + "=" + v) + " does not read as a whole number; " + std::string(known.key) + " is " +
                      Resolved(s.name, known.key) + " instead");
    } else if (known.kind == KeyKind::kRegionalNumber && !ReadsAsNumber(v, r_.decimalSeparator)) {
      const char other = r_.decimalSeparator == ',' ? '.' : ',';
      std::string message;
      if (v.find(other) != std::string::npos && ReadsAsNumber(v, other)) {
        message = Quoted(k.key + "=" + v) + " has " + Quoted(std::string(1, other)) +
                  " as its decimal separator, which the regional separator " +
                  Quoted(std::string(1, r_.decimalSeparator)) + " does not take";
      } else {
        message = Quoted(k.key + "=" + v) + " does not read as a number";
      }
      Add(k.line, message + "; " + std::string(known.key) + " is " + Resolved(s.name, known.key) + " instead");
    }
  }

  // Each kind of script built to nowhere: the generators refuse one that is
  // too large before they build anything; one they would build is dropped.
  void CheckSizes(const std::string& section, std::size_t line) {
    const SectionSettings s = Loaded(section);
    auto cells = static_cast<long double>(std::max(s.Xn, 0)) * std::max(s.Yn, 0);
    // Upper bounds of each script's lines; only beyond the limit is the generator asked.
    auto crossesAlong = [](std::int32_t d, std::int32_t step) {
      return step == 0 ? 0.0L : std::fabs(static_cast<long double>(d) / step) + 2;
    };
    const long double limit = static_cast<long double>(kMaxScriptLines);
    const struct {
      const char* kind;
      long double bound;
    } kinds[] = {
        {"grid", 19 + 8 * cells +
                     4.0L * (std::abs(static_cast<long double>(s.Xn)) + std::abs(static_cast<long double>(s.Yn)) + 2)},
        {"cross", 5 + 8 * cells * crossesAlong(s.Xd, s.Xs) * crossesAlong(s.Yd, s.Ys)},
        {"save", 10 + 15 * cells},
        {"plot", 10 + 20 * cells},
    };
    for (const auto& k : kinds) {
      if (k.bound <= limit) continue;
      std::string message;
      try {
        ScriptEnvironment env;
        env.section = section;
        env.inputFile = r_.inputFile;
        env.decimalSeparator = r_.decimalSeparator;
        env.folder = TemporaryFolder();
        env.writeWhileBuilding = true;  // never completed: the temporary file goes
        SectionSettings settings;
        const std::string kind = k.kind;
        MakeScript(kind == "grid"    ? ScriptKind::kGrid
                   : kind == "cross" ? ScriptKind::kCross
                   : kind == "plot"  ? ScriptKind::kPlot
                                     : ScriptKind::kSave,
                   settings, env);
      } catch (const Error& e) {
        message = e.what();
      }
      if (!message.empty()) {
        Add(line,
            "the " + std::string(k.kind) + " script of section " + Quoted(section) + " would be refused: " + message);
      }
    }
  }

  // Where a script that is not refused would go while it is built; it is
  // never completed, so nothing stays there.
  static std::string TemporaryFolder() { return (std::filesystem::temp_directory_path() / "").string(); }

  const CheckRequest& r_;
  std::vector<SectionBlock> sections_;
  std::vector<Finding> findings_;
  std::map<std::string, std::map<std::string, std::string>> resolved_;
};

}  // namespace

std::vector<Finding> CheckInput(const CheckRequest& request) {
  std::optional<std::string> bytes = ReadWholeFile(request.inputFile);
  if (!bytes) {
    return {{1, "the file cannot be read, so every section takes its defaults"}};
  }
  return Checker(request, *bytes).Run();
}

std::string FindingLine(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ": warning: " + finding.message;
}

}  // namespace tessarin
