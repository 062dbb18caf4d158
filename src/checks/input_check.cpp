#include "checks/input_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "scripts/generators.h"
#include "scripts/sheet_format.h"
#include "scripts/sheet_plan.h"
#include "settings/ini_file.h"
#include "settings/section_keys.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Edits (insert, delete, change, swap of neighbours) from a to b, case ignored,
// when they are at most bound; otherwise some number above bound. Three rows
// of the table are enough, as a swap looks two rows back, and no row holds
// less than the one before, so the work stops at a row all above bound.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t bound) {
  const std::size_t width = b.size() + 1;
  std::size_t small[3 * 32];
  std::vector<std::size_t> large;
  std::size_t* rows = small;
  if (3 * width > std::size(small)) {
    large.resize(3 * width);
    rows = large.data();
  }
  std::size_t* before = rows;               // row i - 2
  std::size_t* previous = before + width;   // row i - 1
  std::size_t* current = previous + width;  // row i
  for (std::size_t j = 0; j < width; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t least = i;
    const char ai = FoldCase(a[i - 1]);
    for (std::size_t j = 1; j < width; ++j) {
      const std::size_t cost = ai == FoldCase(b[j - 1]) ? 0 : 1;
      std::size_t d = std::min(std::min(previous[j], current[j - 1]) + 1, previous[j - 1] + cost);
      if (i > 1 && j > 1 && ai == FoldCase(b[j - 2]) && FoldCase(a[i - 2]) == FoldCase(b[j - 1])) {
        d = std::min(d, before[j - 2] + 1);
      }
      current[j] = d;
      least = std::min(least, d);
    }
    if (least > bound) return bound + 1;
    std::size_t* const oldest = before;
    before = previous;
    previous = current;
    current = oldest;
  }
  return previous[b.size()];
}

// The decimal numbers Xo and Yo take, with the regional separator.
bool ReadsAsNumber(std::string_view s, char separator) {
  return ReadNumber(s, {.separators = std::string_view(&separator, 1), .trailingBlanks = true}).status ==
         NumberStatus::kValue;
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

std::string Quoted(std::string_view s) {
  std::string quoted;
  quoted.reserve(s.size() + 2);
  quoted.push_back('\'');
  quoted.append(s);
  quoted.push_back('\'');
  return quoted;
}

// A long text shown by its start.
std::string Shortened(std::string_view s) {
  constexpr std::size_t kShown = 40;
  return s.size() <= kShown ? std::string(s) : std::string(s.substr(0, kShown)) + "...";
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The label texts as a load completes them, known by their counts and
// characters without making them (Xn may be 2,147,483,647); their classes
// come from the sheet plan.
class Labels {
 public:
  Labels(const std::string& given, std::int32_t count)
      : given_(given), count_(std::max(count, 0)), completed_(given.size() < static_cast<std::size_t>(count_)) {}

  std::int32_t Count() const { return count_; }
  bool Completed() const { return completed_; }  // replaced by generated labels
  std::string Start() const {                    // the completed text's start, for messages
    const std::int32_t shown = std::min(count_, std::int32_t{41});
    return Shortened(completed_ ? CompletedLabels(std::string(), shown)
                                : given_.substr(0, static_cast<std::size_t>(shown)));
  }

 private:
  const std::string& given_;
  const std::int32_t count_;
  const bool completed_;
};

// How many columns (rows) carry that label.
std::uint64_t CountOf(const std::vector<SheetPlan::LabelClass>& classes, char label) {
  for (const SheetPlan::LabelClass& c : classes) {
    if (c.label == static_cast<unsigned char>(label)) return c.count;
  }
  return 0;
}

// The kind of a finding, from its message's own words: what stands before
// its first quote and after its last, each up to its first digit. Names and
// values are quoted, so the kind does not change with them, whatever quotes
// they hold themselves.
std::string KindOf(std::string_view message) {
  const auto upToDigit = [](std::string_view text) {
    const std::size_t digit = text.find_first_of("0123456789");
    return std::string(text.substr(0, digit));
  };
  const std::size_t first = message.find('\'');
  if (first == std::string_view::npos) return upToDigit(message);
  return upToDigit(message.substr(0, first)) + "'...'" + upToDigit(message.substr(message.rfind('\'') + 1));
}

// Findings capped as they come, in any order: of each kind (its words and
// severity) only the first perKind + 1 by line are held, the rest counted, so
// that a file of millions of lines of junk holds a few findings, not millions.
// Take gives what CapFindings gives for all of them in line order.
class FindingCap {
 public:
  explicit FindingCap(std::size_t perKind) : perKind_(perKind) {}

  void Add(Finding f) {
    Kind kind{f.severity, KindOf(f.message)};
    held_.push_back({std::move(f), std::move(kind)});
    if (held_.size() >= compactAt_) {
      Compact();
      compactAt_ = std::max(kCompactAt, 2 * held_.size());
    }
  }

  std::vector<Finding> Take() {
    Compact();
    struct Listed {
      std::size_t count = 0;
      std::size_t lastLine = 0;
    };
    std::map<Kind, Listed> listed;
    std::vector<Finding> kept;
    kept.reserve(held_.size());
    for (Held& h : held_) {
      Listed& l = listed[h.kind];
      if (++l.count <= perKind_) {
        l.lastLine = h.finding.line;
        kept.push_back(std::move(h.finding));
      } else {
        // The first not listed stands for every one not listed.
        const std::size_t more = dropped_[h.kind] + 1;
        kept.push_back({h.finding.line,
                        "and " + std::to_string(more) + " more like the one on line " + std::to_string(l.lastLine) +
                            ", not listed",
                        h.finding.severity});
      }
    }
    held_.clear();
    return kept;
  }

 private:
  using Kind = std::pair<Severity, std::string>;
  struct Held {
    Finding finding;
    Kind kind;
  };
  static constexpr std::size_t kCompactAt = 4096;

  // Into line order (the order of coming kept for a line), holding of each
  // kind its first perKind + 1 and counting the others.
  void Compact() {
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Held& a, const Held& b) { return a.finding.line < b.finding.line; });
    std::map<Kind, std::size_t> count;
    std::size_t to = 0;
    for (std::size_t from = 0; from < held_.size(); ++from) {
      if (++count[held_[from].kind] > perKind_ + 1) {
        ++dropped_[held_[from].kind];
        continue;
      }
      if (to != from) held_[to] = std::move(held_[from]);  // never onto itself
      ++to;
    }
    held_.resize(to);
  }

  std::size_t perKind_;
  std::vector<Held> held_;
  std::map<Kind, std::size_t> dropped_;
  std::size_t compactAt_ = kCompactAt;
};

class Checker {
 public:
  Checker(const CheckRequest& request, std::string_view bytes)
      : r_(request),
        own_(request.input ? std::nullopt : std::optional<IniFile>(std::in_place, bytes)),
        ini_(request.input ? request.input->ini : *own_) {
    Scan(bytes);
  }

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
      CheckLoaded(r_.section);
    } else if (!r_.sectionGiven) {
      for (const SectionBlock& s : sections_) {
        if (!s.repeated && !s.name.empty()) CheckLoaded(s.name);
      }
    }
    return findings_.Take();
  }

 private:
  void Add(std::size_t line, std::string message, Severity severity = Severity::kWarning) {
    findings_.Add({line, std::move(message), severity});
  }

  void Scan(std::string_view bytes) {
    IniLines lines(bytes);
    IniLine line;
    SectionBlock* current = nullptr;
    while (lines.Next(line)) {
      if (line.kind == IniLine::Kind::kBlank || line.comment) continue;
      if (line.kind == IniLine::Kind::kSection) {
        SectionBlock block{line.number, std::string(line.name), {}};
        const auto [first, isNew] = firstOf_.try_emplace(FoldedName(block.name), sections_.size());
        if (!isNew) {
          block.repeated = true;
          Add(line.number, "section " + Quoted(block.name) + " is given again; only the first, on line " +
                               std::to_string(sections_[first->second].line) + ", is read");
        }
        sections_.push_back(std::move(block));
        current = &sections_.back();
        continue;
      }
      if (line.kind == IniLine::Kind::kOther) {
        Add(line.number, line.text.front() == '['
                             ? "this line opens no section, as its ']' is missing; it is ignored"
                             : "this line is neither a section, a key, a comment nor blank; it is ignored");
        continue;
      }
      if (current == nullptr) {
        Add(line.number, "key " + Quoted(line.name) + " stands before the first section and is not read");
        continue;
      }
      current->keys.push_back({line.number, std::string(line.name), std::string(line.value), line.valueSize});
    }
  }

  bool Holds(std::string_view name) const { return Section(name) != nullptr; }

  const SectionBlock* Section(std::string_view name) const {
    const auto first = firstOf_.find(FoldedName(name));
    return first == firstOf_.end() ? nullptr : &sections_[first->second];
  }

  // The parent a load of that section reads.
  std::string ParentOf(std::string_view section) const {
    return ini_.Value(section, "Default").value_or(std::string("Default"));
  }

  // With a section asked for: it and its parent only.
  bool Wanted(const SectionBlock& s) const {
    if (!r_.sectionGiven) return true;
    if (SameName(s.name, r_.section)) return true;
    return SameName(s.name, Trim(ParentOf(r_.section), IsBlank));
  }

  // The line a section's value of key comes from: the key's own line when
  // the section gives it, else the section's line (inherited or a default),
  // or line 1 for a section the file does not hold.
  std::size_t LineOf(const std::string& section, std::string_view key) const {
    const SectionBlock* s = Section(section);
    if (s == nullptr) return 1;
    for (const KeyLine& k : s->keys) {
      if (SameName(k.key, key)) return k.line;
    }
    return s->line;
  }

  // The values a load of that section gives, with the label texts as they
  // stand: completing them could take gigabytes (Xn=2147483647), and only
  // their counts and a few characters are wanted here.
  SectionSettings Loaded(const std::string& section) const {
    return LoadSectionValues(ini_, section, r_.decimalSeparator);
  }

  // The value a key of that section ends with after a load, as "Key=value"
  // shows it; empty when the section does not load (CheckLoaded says why).
  std::string Resolved(const std::string& section, std::string_view key) {
    auto it = resolved_.find(section);
    if (it == resolved_.end()) {
      std::optional<SectionSettings> values;
      try {
        values = Loaded(section);
      } catch (const Error&) {
      }
      it = resolved_.emplace(section, std::move(values)).first;
    }
    if (!it->second) return std::string();
    return SettingValue(*it->second, key).value_or(std::string());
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
        Add(k.line, Quoted(k.key) + " is read as " + Quoted(known->key) + ": keys ignore case", Severity::kNote);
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
    const std::size_t limit = std::max<std::size_t>(1, k.key.size() / 3);
    for (const SectionKey& candidate : SectionKeys()) {
      // The distance is at least the lengths' difference: a key that far
      // from this one is never suggested, and junk lines stay quick.
      const std::size_t gap =
          std::max(k.key.size(), candidate.key.size()) - std::min(k.key.size(), candidate.key.size());
      if (gap > limit) continue;
      // Only a key nearer than the nearest so far is of interest.
      const std::size_t bound = nearest == nullptr ? limit : best - 1;
      const std::size_t d = Distance(k.key, candidate.key, bound);
      if (d <= bound) nearest = &candidate, best = d;
      if (best == 0 && nearest != nullptr) break;
    }
    std::string message = "unknown key " + Quoted(k.key);
    if (nearest != nullptr) {
      message += "; did you mean " + Quoted(nearest->key) + "? It is ignored";
    } else {
      message += "; it is ignored";
    }
    Add(k.line, message);
  }

  void CheckValue(const SectionBlock& s, const KeyLine& k, const SectionKey& known) {
    const std::string& v = k.value;
    if (k.fullSize > kMaxIniValueBytes) {
      std::string message = "the value of " + Quoted(k.key) + " is " + std::to_string(k.fullSize) +
                            " bytes long; only its first 2047 are read, ending in " + Quoted(v.substr(v.size() - 10));
      const bool columns = known.key == "Xl", rows = known.key == "Yl";
      if (columns || rows) {
        const std::string count = Resolved(s.name, columns ? "Xn" : "Yn");
        if (!count.empty() && std::stoll(count) > static_cast<long long>(kMaxIniValueBytes)) {
          message +=
              ", fewer than the " + count + (columns ? " columns" : " rows") + ", so generated labels are used instead";
        }
      }
      Add(k.line, message);
    }
    if (known.parent) {
      const std::string_view parent = Trim(v, IsBlank);
      if (parent.empty()) return;
      if (SameName(parent, s.name)) {
        Add(k.line, "Default names the section itself, so it takes nothing from another section", Severity::kNote);
      } else if (!Holds(parent)) {
        Add(k.line, "Default names section " + Quoted(parent) + ", which the file does not hold");
      }
      return;
    }
    const std::string keyValue = Quoted(k.key + "=" + v);
    if (known.kind == KeyKind::kInteger && !ReadInteger(v)) {
      Add(k.line, keyValue + " does not read as a whole number; " + std::string(known.key) + " is " +
                      Resolved(s.name, known.key) + " instead");
    } else if (known.kind == KeyKind::kRegionalNumber && !ReadsAsNumber(v, r_.decimalSeparator)) {
      const char other = r_.decimalSeparator == ',' ? '.' : ',';
      std::string message;
      if (v.find(other) != std::string::npos && ReadsAsNumber(v, other)) {
        message = keyValue + " has " + Quoted(std::string(1, other)) +
                  " as its decimal separator, which the regional separator " +
                  Quoted(std::string(1, r_.decimalSeparator)) + " does not take";
      } else {
        message = keyValue + " does not read as a number";
      }
      Add(k.line, message + "; " + std::string(known.key) + " is " + Resolved(s.name, known.key) + " instead");
    } else if (known.kind == KeyKind::kNumber &&
               ReadNumber(v, {.separators = ",.", .bareSeparator = true}).status == NumberStatus::kNotANumber) {
      Add(k.line, keyValue + " does not read as a number; " + std::string(known.key) + " is " +
                      std::string(known.defaultText) + " instead");
    } else if (!known.cadNumber.empty()) {
      CheckCadNumber(k, known);
    }
  }

  // A text the scripts hand to the CAD program where it expects a number.
  // In a script a blank ends an answer, as Enter does; "," parts a point's
  // coordinates.
  void CheckCadNumber(const KeyLine& k, const SectionKey& number) {
    const std::string& v = k.value;
    const std::string keyValue = Quoted(k.key + "=" + v);
    const std::string what(number.cadNumber);
    const NumberReading reading = ReadNumber(v, {.separators = "."});
    if (reading.status == NumberStatus::kValue) return;
    std::string message;
    if (v.empty()) {
      message = keyValue + " is empty, so the CAD program is given no " + what +
                ": it takes its own default or the script's next answer in its place";
    } else if (reading.status == NumberStatus::kOverflow) {
      message = keyValue + " is too large a number for the " + what;
    } else if (std::any_of(v.begin(), v.end(), IsControlOrBlank)) {
      message = keyValue + " holds a blank, which ends an answer in a script: the CAD program reads " +
                Quoted(v.substr(
                    0, static_cast<std::size_t>(std::find_if(v.begin(), v.end(), IsControlOrBlank) - v.begin()))) +
                " as the " + what + " and the rest as answers to the prompts that follow";
    } else if (ReadNumber(v, {.separators = ","}).status == NumberStatus::kValue) {
      std::string point = v;
      std::replace(point.begin(), point.end(), ',', '.');
      message = keyValue + " has a decimal comma: the CAD program reads " + Quoted(v) +
                (number.coordinate ? " as two coordinates of the point" : " as a point") + ", not as the " + what +
                " " + point + "; write " + Quoted(point);
    } else {
      message = keyValue + " is not a number: the CAD program refuses " + Quoted(v) + " as the " + what +
                " and takes the script's next answers for the wrong prompts";
    }
    Add(k.line, message);
  }

  // The findings about what a load of the section gives.
  void CheckLoaded(const std::string& section) {
    const ExtendedPrecision precision;  // the scripts' arithmetic
    SectionSettings s;
    try {
      s = Loaded(section);
    } catch (const Error& e) {
      Add(LineOf(section, "UCS-PS-Skala"),
          "every script of section " + Quoted(section) + " would stop with the error: " + e.Message());
      return;
    }
    bool refused[4] = {};
    constexpr std::pair<ScriptKind, const char*> kKinds[] = {{ScriptKind::kGrid, "grid"},
                                                             {ScriptKind::kCross, "cross"},
                                                             {ScriptKind::kSave, "save"},
                                                             {ScriptKind::kPlot, "plot"}};
    for (const auto& [kind, word] : kKinds) {
      try {
        CheckScriptRun(kind, s);
      } catch (const Error& e) {
        refused[static_cast<int>(kind)] = true;
        Add(SizeLine(section, s, kind),
            "the " + std::string(word) + " script of section " + Quoted(section) + " would be refused: " + e.Message());
      }
    }
    NeighbourBlockName(section, s);
    // The cells' names matter to the grid and the sheets, the drawing names
    // to the SAVE script; what is refused is never made.
    const bool grid = !refused[static_cast<int>(ScriptKind::kGrid)];
    const bool save = !refused[static_cast<int>(ScriptKind::kSave)];
    if (!grid && !save) return;
    const Labels columns(s.Xl, s.Xn), rows(s.Yl, s.Yn);
    CompletedLabelNote(section, "Xl", s.Xl, columns, "columns");
    CompletedLabelNote(section, "Yl", s.Yl, rows, "rows");
    if (columns.Count() == 0 || rows.Count() == 0) return;
    // The names are looked at once per pair of distinct labels, at most
    // 256 x 256 of them; long prefixes on that many would take hundreds of
    // megabytes, so such a section's names are left alone.
    const SheetPlan plan(s, SheetPlan::Labelling::kAsLoadCompletes);
    if (!NamesFit(s, plan)) return;
    const Sheets sheets(plan);
    UnnamedCells(section, s, plan, sheets);
    if (!save) return;
    Selection(section, s, sheets);
    DrawingNames(section, s, plan, sheets);
    NoNeighbours(section, s, plan);
  }

  // BlockNeighbour as the sheet script hands it to -INSERT: a name the CAD
  // program takes for a block, ended by nothing but the line's end.
  void NeighbourBlockName(const std::string& section, const SectionSettings& s) {
    const std::string& name = s.BlockNeighbour;
    if (name.empty()) return;
    constexpr std::size_t kLongest = 255;
    const std::string keyValue = Quoted("BlockNeighbour=" + Shortened(name));
    std::string message;
    const auto bad = std::find_if(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) < 32 ||
             std::string_view("<>/\\\":;?*|,=`").find(c) != std::string_view::npos;
    });
    const auto blank = std::find(name.begin(), name.end(), ' ');
    if (blank != name.end()) {
      message = keyValue + " holds a blank, which ends an answer in a script: the CAD program takes " +
                Quoted(name.substr(0, static_cast<std::size_t>(blank - name.begin()))) +
                " as the block's name and the rest as answers to the prompts that follow";
    } else if (bad != name.end()) {
      message = keyValue + " holds " + CharText(*bad) + ", which a block name may not hold: every neighbour mark fails";
    } else if (name.size() > kLongest) {
      message = keyValue + " is " + std::to_string(name.size()) +
                " characters long; a block name has at most 255: every neighbour mark fails";
    } else {
      return;
    }
    Add(LineOf(section, "BlockNeighbour"), message);
  }

  // BlockNeighbour set where no sheet has a neighbour the script saves.
  void NoNeighbours(const std::string& section, const SectionSettings& s, const SheetPlan& plan) {
    if (s.BlockNeighbour.empty() || plan.Count() == 0) return;
    bool any = false;
    plan.Visit([&](SheetCell cell) {
      for (Side side : {Side::kEast, Side::kNorth}) any = any || (!any && plan.Neighbour(cell, side).has_value());
    });
    if (any) return;
    Add(LineOf(section, "BlockNeighbour"),
        Quoted("BlockNeighbour=" + Shortened(s.BlockNeighbour)) +
            " is set, but no sheet of the SAVE script has a neighbour the script saves too, so no mark is inserted",
        Severity::kNote);
  }

  static bool NamesFit(const SectionSettings& s, const SheetPlan& plan) {
    const std::uint64_t perName = 2 * s.PrefixC.size() + s.DwgPrefix.size() + s.DwgSuffix.size() + 64;
    return plan.ColumnClasses().size() * plan.RowClasses().size() * perName <= (std::uint64_t{1} << 26);
  }

  // The count whose size makes the script too large: the largest of the
  // columns, the rows and (crosses) the crosses along a cell.
  std::size_t SizeLine(const std::string& section, const SectionSettings& s, ScriptKind kind) const {
    std::pair<long double, const char*> counts[] = {
        {static_cast<long double>(s.Xn), "Xn"}, {static_cast<long double>(s.Yn), "Yn"}, {0, "Xs"}, {0, "Ys"}};
    if (kind == ScriptKind::kCross) {
      if (s.Xs != 0) counts[2].first = static_cast<long double>(s.Xd) / s.Xs;
      if (s.Ys != 0) counts[3].first = static_cast<long double>(s.Yd) / s.Ys;
    }
    const auto* largest = std::max_element(std::begin(counts), std::end(counts),
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
    return LineOf(section, largest->second);
  }

  void CompletedLabelNote(const std::string& section, const char* key, const std::string& given, const Labels& labels,
                          const char* what) {
    // A text cut at the reader's limit is said so where it stands.
    if (!labels.Completed() || given.empty() || given.size() == kMaxIniValueBytes) return;
    Add(LineOf(section, key),
        Quoted(std::string(key) + "=" + Shortened(given)) + " has " + std::to_string(given.size()) + " labels for " +
            std::to_string(labels.Count()) + " " + what + ", so " + key + " is " + Quoted(labels.Start()) + " instead",
        Severity::kNote);
  }

  // The cells of a loaded section, by the characters of their labels: two
  // cells whose column and row labels are alike have the same name. The
  // names of all cells are known from at most 256 x 256 pairs, and the first
  // two cells of any set of pairs, in the scripts' order (column by column,
  // each bottom to top), from the first two columns and rows of each label.
  struct Pair {
    char column, row;
    std::uint64_t cells;
    std::string name;       // CellName
    bool selected = false;  // by NrUrval
  };
  struct Cell {
    std::int32_t column, row;
    std::size_t pair;
  };
  struct Sheets {
    explicit Sheets(const SheetPlan& plan) {
      const std::vector<SheetPlan::LabelClass>& columnClasses = plan.ColumnClasses();
      const std::vector<SheetPlan::LabelClass>& rowClasses = plan.RowClasses();
      std::vector<std::int32_t> firstColumns, firstRows;
      std::array<std::size_t, SheetPlan::kClasses> columnIndex{}, rowIndex{};
      for (std::size_t i = 0; i < columnClasses.size(); ++i) {
        const SheetPlan::LabelClass& c = columnClasses[i];
        columnIndex[static_cast<std::size_t>(c.label)] = i;
        firstColumns.push_back(c.first);
        if (c.second >= 0) firstColumns.push_back(c.second);
      }
      for (std::size_t i = 0; i < rowClasses.size(); ++i) {
        const SheetPlan::LabelClass& r = rowClasses[i];
        rowIndex[static_cast<std::size_t>(r.label)] = i;
        firstRows.push_back(r.first);
        if (r.second >= 0) firstRows.push_back(r.second);
      }
      for (const SheetPlan::LabelClass& c : columnClasses) {
        for (const SheetPlan::LabelClass& r : rowClasses) {
          Pair p{static_cast<char>(c.label), static_cast<char>(r.label), c.count * r.count,
                 plan.ClassName(c.label, r.label)};
          p.selected = plan.Chosen(c.label, r.label);
          if (p.selected) selected += p.cells;
          pairs.push_back(std::move(p));
        }
      }
      std::sort(firstColumns.begin(), firstColumns.end());
      std::sort(firstRows.begin(), firstRows.end());
      for (std::int32_t c : firstColumns) {
        for (std::int32_t r : firstRows) {
          const std::size_t pair = columnIndex[static_cast<std::size_t>(plan.ColumnClass(c))] * rowClasses.size() +
                                   rowIndex[static_cast<std::size_t>(plan.RowClass(r))];
          ordered.push_back({c, r, pair});
        }
      }
    }
    std::vector<Pair> pairs;
    std::vector<Cell> ordered;  // the cells that can be first or second of a set of pairs, in order
    std::uint64_t selected = 0;
  };

  static std::string CellText(const Pair& p, const Cell& c) {
    return Quoted(p.name) + " (column " + std::to_string(c.column + 1) + ", row " + std::to_string(c.row + 1) + ")";
  }

  // The key whose value a character of a cell's name or drawing name comes
  // from, by where it stands in the texts that make it.
  std::size_t LabelLine(const std::string& section, const char* labelsKey, const char* countKey,
                        const Labels& labels) const {
    return LineOf(section, labels.Completed() ? countKey : labelsKey);
  }

  void UnnamedCells(const std::string& section, const SectionSettings& s, const SheetPlan& plan, const Sheets& sheets) {
    const Labels columns(s.Xl, s.Xn), rows(s.Yl, s.Yn);
    const std::uint64_t qx = CountOf(plan.ColumnClasses(), '?'), qy = CountOf(plan.RowClasses(), '?');
    if (qx == 0 && qy == 0) return;
    const std::uint64_t cells =
        qx * static_cast<std::uint64_t>(rows.Count()) + qy * static_cast<std::uint64_t>(columns.Count()) - qx * qy;
    const Cell* first = nullptr;
    for (const Cell& c : sheets.ordered) {
      const Pair& p = sheets.pairs[c.pair];
      if (p.column == '?' || p.row == '?') {
        first = &c;
        break;
      }
    }
    const bool byColumns = first != nullptr && sheets.pairs[first->pair].column == '?';
    const std::size_t line = byColumns ? LabelLine(section, "Xl", "Xn", columns) : LabelLine(section, "Yl", "Yn", rows);
    std::string message = "the labels run out: " + Plural(cells, "cell is", "cells are") + " named with '?'";
    if (first != nullptr) message += ", the first " + CellText(sheets.pairs[first->pair], *first);
    message += "; give Xl and Yl a label for every column and row";
    Add(line, message);
  }

  void Selection(const std::string& section, const SectionSettings& s, const Sheets& sheets) {
    if (s.NrUrval.empty()) return;
    const std::size_t line = LineOf(section, "NrUrval");
    if (sheets.selected == 0) {
      Add(line, Quoted("NrUrval=" + Shortened(s.NrUrval)) +
                    " selects no cell of the grid, so the SAVE script saves no sheet (names are compared with "
                    "their case)");
      return;
    }
    // The names between separators; a name selects each cell whose name it holds.
    std::vector<std::string_view> unmatched;
    std::string_view rest = s.NrUrval;
    while (!rest.empty()) {
      const std::size_t start = rest.find_first_not_of(" \t,;");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t end = std::min(rest.find_first_of(" \t,;"), rest.size());
      const std::string_view name = rest.substr(0, end);
      rest.remove_prefix(end);
      const bool matches = std::any_of(sheets.pairs.begin(), sheets.pairs.end(),
                                       [&](const Pair& p) { return name.find(p.name) != std::string_view::npos; });
      if (!matches) unmatched.push_back(name);
    }
    if (unmatched.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < unmatched.size() && i < 5; ++i) names += (i ? ", " : "") + Quoted(unmatched[i]);
    if (unmatched.size() > 5) names += " and " + std::to_string(unmatched.size() - 5) + " more";
    Add(line, "NrUrval names " + names + (unmatched.size() == 1 ? ", which is" : ", which are") +
                  " no cell of the grid; the SAVE script saves no sheet for " +
                  (unmatched.size() == 1 ? "it" : "them"));
  }

  // The drawing name the SAVE script gives a cell; nullopt when a format
  // stops the script (said once) or would make a name too long to look at.
  std::optional<std::string> DrawingName(const std::string& section, const SectionSettings& s, const SheetPlan& plan,
                                         const std::string& cell) {
    constexpr std::uint64_t kLongest = 1 << 16;  // the size check has passed; this is only for messages
    for (const char* key : {"NrFormat", "DwgFormat"}) {
      const std::string& format = key[0] == 'N' ? s.NrFormat : s.DwgFormat;
      if (format.empty()) continue;
      if (FormattedCellLength(format, cell.size()) > kLongest) return std::nullopt;
      try {
        FormatCellName(format, cell);
      } catch (const Error& e) {
        if (!formatFailed_) {
          Add(LineOf(section, key), "the SAVE script of section " + Quoted(section) +
                                        " stops at its first sheet with the error: " + e.Message());
        }
        formatFailed_ = true;
        return std::nullopt;
      }
    }
    return plan.DrawingName(cell);
  }

  // The first character of name that Windows does not take in a file name
  // (a folder part before the last "\" or "/" may hold a drive's ":"), or
  // "." or " " when the name ends in one; 0 when the name is good.
  static char BadFileNameChar(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    for (std::size_t i = 0; i < folder.size(); ++i) {
      const char c = folder[i];
      if (static_cast<unsigned char>(c) < 32 || std::string_view("<>\"|?*").find(c) != std::string_view::npos ||
          (c == ':' && i != 1)) {
        return c;
      }
    }
    for (char c : file) {
      if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
        return c;
      }
    }
    if (!file.empty() && (file.back() == '.' || file.back() == ' ')) return file.back();
    return 0;
  }

  static std::string CharText(char c) {
    if (static_cast<unsigned char>(c) < 32) return "the control character " + std::to_string(static_cast<int>(c));
    return Quoted(std::string(1, c));
  }

  // The key a character of a drawing name comes from: the texts around the
  // cell's name first, then the cell's labels (a generated "?" from the count).
  std::size_t CharLine(const std::string& section, const SectionSettings& s, char c, const Pair& cell,
                       const Labels& columns, const Labels& rows) const {
    const std::pair<const char*, const std::string*> texts[] = {
        {"DwgPrefix", &s.DwgPrefix}, {"DwgSuffix", &s.DwgSuffix}, {"DwgFormat", &s.DwgFormat}, {"PrefixC", &s.PrefixC}};
    for (const auto& [key, text] : texts) {
      if (text->find(c) != std::string::npos) return LineOf(section, key);
    }
    return cell.column == c ? LabelLine(section, "Xl", "Xn", columns) : LabelLine(section, "Yl", "Yn", rows);
  }

  void DrawingNames(const std::string& section, const SectionSettings& s, const SheetPlan& plan, const Sheets& sheets) {
    if (sheets.selected == 0) return;
    formatFailed_ = false;
    const Labels columns(s.Xl, s.Xn), rows(s.Yl, s.Yn);
    // Windows takes names that differ in case as one file.
    std::vector<std::optional<std::string>> names(sheets.pairs.size());
    std::map<std::string, std::uint64_t> sharing;
    for (std::size_t i = 0; i < sheets.pairs.size(); ++i) {
      const Pair& p = sheets.pairs[i];
      if (!p.selected) continue;
      names[i] = DrawingName(section, s, plan, p.name);
      if (formatFailed_) return;
      if (names[i]) sharing[FoldedName(*names[i])] += p.cells;
    }
    std::uint64_t shared = 0, sharedNames = 0;
    for (const auto& [name, cells] : sharing) {
      if (cells > 1) shared += cells, ++sharedNames;
    }
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] && BadFileNameChar(*names[i]) != 0) bad += sheets.pairs[i].cells;
    }

    // The first sheet saved over another, and the first whose name Windows refuses.
    std::map<std::string, const Cell*> firstOf;
    const Cell *over = nullptr, *overFirst = nullptr, *refused = nullptr;
    for (const Cell& c : sheets.ordered) {
      if (!names[c.pair]) continue;
      if (refused == nullptr && BadFileNameChar(*names[c.pair]) != 0) refused = &c;
      if (over != nullptr) continue;
      auto [it, fresh] = firstOf.emplace(FoldedName(*names[c.pair]), &c);
      if (!fresh) over = &c, overFirst = it->second;
    }
    if (over != nullptr) {
      const Pair &a = sheets.pairs[overFirst->pair], &b = sheets.pairs[over->pair];
      std::size_t line;
      if (a.name != b.name) {
        line = LineOf(section, s.DwgFormat.empty() ? (a.column != b.column ? "Xl" : "Yl") : "DwgFormat");
      } else if (overFirst->column != over->column) {
        line = LabelLine(section, "Xl", "Xn", columns);
      } else {
        line = LabelLine(section, "Yl", "Yn", rows);
      }
      Add(line,
          std::to_string(shared) + " sheets of the SAVE script share " +
              (sharedNames == 1 ? std::string("one drawing name") : std::to_string(sharedNames) + " drawing names") +
              ", so each is saved over the one before: the first two are cells " + CellText(a, *overFirst) + " and " +
              CellText(b, *over) +
              (*names[overFirst->pair] == *names[over->pair]
                   ? ", both saved as " + Quoted(*names[over->pair])
                   : ", saved as " + Quoted(*names[overFirst->pair]) + " and " + Quoted(*names[over->pair]) +
                         ", one file on Windows"));
    }
    if (refused != nullptr) {
      const Pair& p = sheets.pairs[refused->pair];
      const std::string& name = *names[refused->pair];
      const char c = BadFileNameChar(name);
      const bool end = (c == '.' || c == ' ') && name.back() == c;
      std::string message = "the drawing name " + Quoted(name) + " of cell " + CellText(p, *refused);
      message +=
          end ? std::string(" ends in ") + (c == '.' ? "a dot" : "a blank") + ", which Windows drops from a file name"
              : " holds " + CharText(c) + ", which Windows does not allow in a file name";
      if (bad > 1) message += "; " + std::to_string(bad) + " sheets have such names";
      Add(CharLine(section, s, c, p, columns, rows), message);
    }
  }

  const CheckRequest& r_;
  const std::optional<IniFile> own_;  // parsed here when the request brings none
  const IniFile& ini_;
  std::vector<SectionBlock> sections_;
  // Each name's first section, by folded name: a file of thousands of
  // sections is checked in time that grows with it, not with its square.
  std::unordered_map<std::string, std::size_t> firstOf_;
  FindingCap findings_{kFindingsPerKind};
  std::map<std::string, std::optional<SectionSettings>> resolved_;
  bool formatFailed_ = false;
};

}  // namespace

namespace {

// Why bytes are no INI text, or nothing when they may be: a NUL byte, or
// control bytes (tab, line ends and form feed aside) making up more than a
// tenth of the file. Text has none of them; random bytes hold about 12 %.
std::optional<std::string> NotText(std::string_view bytes) {
  std::size_t control = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return "it holds a NUL byte (byte " + std::to_string(i + 1) + ")";
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++control;
  }
  if (control * 10 <= bytes.size()) return std::nullopt;
  return std::to_string(control) + " of its " + std::to_string(bytes.size()) + " bytes are control characters";
}

}  // namespace

std::vector<Finding> CapFindings(std::vector<Finding> findings, std::size_t perKind) {
  FindingCap cap(perKind);
  for (Finding& f : findings) cap.Add(std::move(f));
  return cap.Take();
}

CheckRequest SectionCheckRequest(const ScriptEnvironment& env) {
  CheckRequest request;
  request.inputFile = env.inputFile;
  if (!env.input) request.inputText = env.inputText;
  request.input = env.input;
  request.section = env.section;
  request.sectionGiven = true;
  request.decimalSeparator = env.decimalSeparator;
  return request;
}

std::vector<Finding> CheckInput(const CheckRequest& request) {
  std::optional<std::string> read;
  if (!request.input) read = request.inputText ? request.inputText : ReadWholeFile(request.inputFile);
  const std::optional<std::string>& bytes = request.input ? request.input->bytes : read;
  if (!bytes) {
    return {{1, "the file cannot be read, so every section takes its defaults"}};
  }
  // Random bytes would give a finding for nearly every line of them.
  if (std::optional<std::string> why = NotText(*bytes)) {
    return {{1, "the file is not text: " + *why + "; nothing in it is read as meant"}};
  }
  return Checker(request, *bytes).Run();
}

const char* SeverityWord(Severity severity) { return severity == Severity::kNote ? "note" : "warning"; }

bool AnyWarning(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::kWarning; });
}

std::string FindingLine(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ": " + SeverityWord(finding.severity) + ": " + finding.message;
}

}  // namespace tessarin
