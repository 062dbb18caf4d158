#include "checks/section_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "scripts/generators.h"
#include "scripts/sheet_format.h"
#include "scripts/sheet_plan.h"
#include "settings/section_keys.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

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

class SectionRules {
 public:
  SectionRules(const CheckRequest& request, const CheckedInput& input, FindingCap& findings)
      : r_(request), input_(input), findings_(findings) {}

  void Run() {
    if (r_.sectionGiven && !r_.section.empty() && !input_.Holds(r_.section)) {
      std::string message = "section " + Quoted(r_.section) + " is not in the file, so every value takes its ";
      message += input_.Holds("Default") ? "default or the one of section 'Default'" : "default";
      findings_.Add(1, message);
    }
    if (r_.sectionGiven && !r_.section.empty()) {
      CheckLoaded(r_.section);
    } else if (!r_.sectionGiven) {
      for (const SectionBlock& s : input_.Sections()) {
        if (!s.repeated && !s.name.empty()) CheckLoaded(s.name);
      }
    }
  }

 private:
  // The findings about what a load of the section gives.
  void CheckLoaded(const std::string& section) {
    const ExtendedPrecision precision;  // the scripts' arithmetic
    SectionSettings s;
    try {
      s = input_.Loaded(section);
    } catch (const Error& e) {
      findings_.Add(input_.LineOf(section, "UCS-PS-Skala"),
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
        findings_.Add({.line = SizeLine(section, s, kind),
                       .message = "the " + std::string(word) + " script of section " + Quoted(section) +
                                  " would be refused: " + e.Message(),
                       .scripts = KindBit(kind),
                       .refusal = e.Message()});
      }
    }
    NeighbourBlockName(section, s);
    TextHeights(section, s);
    ScriptNames(section);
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
    const ClassPairs pairs(plan);
    UnnamedCells(section, s, plan);
    if (!save) return;
    Selection(section, s, plan, pairs);
    DrawingNames(section, s, plan, pairs);
    NoNeighbours(section, s, plan);
  }

  // The CAD program refuses a text height that is not above 0 and takes the
  // script's next answers for the wrong prompts. A height that does not read
  // as a number is said where it is given.
  void TextHeights(const std::string& section, const SectionSettings& s) {
    for (const SectionKey& key : SectionKeys()) {
      if (key.cadNumber != "text height" || key.text == nullptr) continue;
      const std::string& value = s.*key.text;
      const NumberReading reading = ReadNumber(value, {.separators = "."});
      if (reading.status != NumberStatus::kValue || reading.value > 0) continue;
      const bool fromXd = key.defaultFrom == KeyDefault::kFourTenthsOfXd && !input_.Gives(section, key.key);
      std::string message = "the " + std::string(key.key) + " text height of section " + Quoted(section) + " is " +
                            value + (fromXd ? " (four tenths of Xd=" + std::to_string(s.Xd) + ")" : "") +
                            ": the CAD program refuses it and takes the grid script's next answers for the wrong "
                            "prompts";
      findings_.Add(fromXd ? input_.LineOf(section, "Xd") : input_.LineOf(section, key.key), message,
                    Severity::kWarning, ScriptsReading(key.key));
    }
  }

  // A script's file name from a long section name: more than a file name
  // may hold, so no script of it can be written.
  void ScriptNames(const std::string& section) {
    constexpr std::size_t kLongestFileName = 255;
    static constexpr std::pair<ScriptKind, std::string_view> kTags[] = {{ScriptKind::kGrid, "_Blad_"},
                                                                        {ScriptKind::kCross, "_Kryss_"},
                                                                        {ScriptKind::kSave, "_Save_"},
                                                                        {ScriptKind::kPlot, "_Save_"}};
    ScriptKinds refused = 0;
    std::size_t longest = 0;
    for (const auto& [kind, tag] : kTags) {
      const std::size_t size = PathText(ScriptFileName(NativePath(), section, tag, DateTime{})).size();
      if (size <= kLongestFileName) continue;
      refused |= KindBit(kind);
      longest = std::max(longest, size);
    }
    const SectionBlock* block = input_.Section(section);
    const std::size_t line = block == nullptr ? 1 : block->line;
    if (refused != 0) {
      findings_.Add(line,
                    "the scripts of section " + Quoted(Shortened(section)) + " would be named by files of up to " +
                        std::to_string(longest) + " characters, and no system takes a file name of more than " +
                        std::to_string(kLongestFileName) + ": give the section a shorter name",
                    Severity::kWarning, refused);
      return;
    }
    if (!r_.scriptFolder) return;
    // The whole path, where the folder is known.
    const std::size_t most = platform::LongestPath();
    for (const auto& [kind, tag] : kTags) {
      const std::size_t size =
          platform::PathLength(ScriptFileName(*r_.scriptFolder, section, tag, DateTime{}).Spelling());
      if (size <= most) continue;
      refused |= KindBit(kind);
      longest = std::max(longest, size);
    }
    if (refused == 0) return;
    findings_.Add(line,
                  "the scripts of section " + Quoted(Shortened(section)) + " would be written as paths of up to " +
                      std::to_string(longest) + " characters in the folder " +
                      Quoted(Shortened(PathText(*r_.scriptFolder))) + ", and this system takes at most " +
                      std::to_string(most) + ": give the section a shorter name or choose a shorter folder",
                  Severity::kWarning, refused);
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
    findings_.Add(input_.LineOf(section, "BlockNeighbour"), message, Severity::kWarning, kSheetScripts);
  }

  // BlockNeighbour set where no sheet has a neighbour the script saves.
  void NoNeighbours(const std::string& section, const SectionSettings& s, const SheetPlan& plan) {
    if (s.BlockNeighbour.empty() || plan.Count() == 0) return;
    bool any = false;
    plan.Visit([&](SheetCell cell) {
      for (Side side : {Side::kEast, Side::kNorth}) any = any || (!any && plan.Neighbour(cell, side).has_value());
    });
    if (any) return;
    findings_.Add(
        input_.LineOf(section, "BlockNeighbour"),
        Quoted("BlockNeighbour=" + Shortened(s.BlockNeighbour)) +
            " is set, but no sheet of the SAVE script has a neighbour the script saves too, so no mark is inserted",
        Severity::kNote, kSheetScripts);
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
    return input_.LineOf(section, largest->second);
  }

  void CompletedLabelNote(const std::string& section, const char* key, const std::string& given, const Labels& labels,
                          const char* what) {
    // A text cut at the reader's limit is said so where it stands.
    if (!labels.Completed() || given.empty() || given.size() == kMaxIniValueBytes) return;
    findings_.Add(input_.LineOf(section, key),
                  Quoted(std::string(key) + "=" + Shortened(given)) + " has " + std::to_string(given.size()) +
                      " labels for " + std::to_string(labels.Count()) + " " + what + ", so " + key + " is " +
                      Quoted(labels.Start()) + " instead",
                  Severity::kNote, kNamingScripts);
  }

  // The cells of a loaded section by the characters of their labels: two
  // cells whose column and row labels are alike have the same name, so the
  // names of all cells are known from at most 256 x 256 pairs of classes.
  struct ClassPair {
    char column, row;
    std::uint64_t cells;
    std::string name;       // CellName
    bool selected = false;  // by NrUrval
  };
  struct ClassPairs {
    explicit ClassPairs(const SheetPlan& plan) : plan_(plan), rows_(plan.RowClasses().size()) {
      for (std::size_t i = 0; i < plan.ColumnClasses().size(); ++i) {
        columnIndex_[static_cast<std::size_t>(plan.ColumnClasses()[i].label)] = i;
      }
      for (std::size_t i = 0; i < plan.RowClasses().size(); ++i) {
        rowIndex_[static_cast<std::size_t>(plan.RowClasses()[i].label)] = i;
      }
      for (const SheetPlan::LabelClass& c : plan.ColumnClasses()) {
        for (const SheetPlan::LabelClass& r : plan.RowClasses()) {
          all.push_back({static_cast<char>(c.label), static_cast<char>(r.label), c.count * r.count,
                         plan.ClassName(c.label, r.label), plan.Chosen(c.label, r.label)});
        }
      }
    }
    // The pair a cell is of.
    std::size_t Of(SheetCell cell) const {
      return columnIndex_[static_cast<std::size_t>(plan_.ColumnClass(cell.column))] * rows_ +
             rowIndex_[static_cast<std::size_t>(plan_.RowClass(cell.row))];
    }
    std::vector<ClassPair> all;

   private:
    const SheetPlan& plan_;
    const std::size_t rows_;
    std::array<std::size_t, SheetPlan::kClasses> columnIndex_{}, rowIndex_{};
  };

  static std::string CellText(const SheetPlan& plan, SheetCell cell) {
    return Quoted(plan.ClassName(plan.ColumnClass(cell.column), plan.RowClass(cell.row))) + " (column " +
           std::to_string(std::int64_t{cell.column} + 1) + ", row " + std::to_string(std::int64_t{cell.row} + 1) + ")";
  }

  // The key whose value a character of a cell's name or drawing name comes
  // from, by where it stands in the texts that make it.
  std::size_t LabelLine(const std::string& section, const char* labelsKey, const char* countKey,
                        const Labels& labels) const {
    return input_.LineOf(section, labels.Completed() ? countKey : labelsKey);
  }

  // The first cell named with '?' in the grid's order (column by column,
  // each bottom to top): in the first column, unless no row is a '?' one.
  static std::optional<SheetCell> FirstUnnamed(const SheetPlan& plan) {
    const auto first = [](const std::vector<SheetPlan::LabelClass>& classes) -> std::optional<std::int32_t> {
      for (const SheetPlan::LabelClass& c : classes) {
        if (c.label == '?') return c.first;
      }
      return std::nullopt;
    };
    const std::optional<std::int32_t> column = first(plan.ColumnClasses()), row = first(plan.RowClasses());
    if (row) return SheetCell{0, column == 0 ? 0 : *row};
    if (column) return SheetCell{*column, 0};
    return std::nullopt;
  }

  void UnnamedCells(const std::string& section, const SectionSettings& s, const SheetPlan& plan) {
    const Labels columns(s.Xl, s.Xn), rows(s.Yl, s.Yn);
    const std::uint64_t qx = CountOf(plan.ColumnClasses(), '?'), qy = CountOf(plan.RowClasses(), '?');
    if (qx == 0 && qy == 0) return;
    const std::uint64_t cells =
        qx * static_cast<std::uint64_t>(rows.Count()) + qy * static_cast<std::uint64_t>(columns.Count()) - qx * qy;
    const std::optional<SheetCell> first = FirstUnnamed(plan);
    const bool byColumns = first && plan.ColumnClass(first->column) == '?';
    const std::size_t line = byColumns ? LabelLine(section, "Xl", "Xn", columns) : LabelLine(section, "Yl", "Yn", rows);
    std::string message = "the labels run out: " + Plural(cells, "cell is", "cells are") + " named with '?'";
    if (first) message += ", the first " + CellText(plan, *first);
    message += "; give Xl and Yl a label for every column and row";
    findings_.Add(line, message, Severity::kWarning, kNamingScripts);
  }

  void Selection(const std::string& section, const SectionSettings& s, const SheetPlan& plan, const ClassPairs& pairs) {
    if (s.NrUrval.empty()) return;
    const std::size_t line = input_.LineOf(section, "NrUrval");
    if (plan.Count() == 0) {
      findings_.Add(line,
                    Quoted("NrUrval=" + Shortened(s.NrUrval)) +
                        " selects no cell of the grid, so the SAVE script saves no sheet (names are compared with "
                        "their case)",
                    Severity::kWarning, kSheetScripts);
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
      const bool matches = std::any_of(pairs.all.begin(), pairs.all.end(),
                                       [&](const ClassPair& p) { return name.find(p.name) != std::string_view::npos; });
      if (!matches) unmatched.push_back(name);
    }
    if (unmatched.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < unmatched.size() && i < 5; ++i) names += (i ? ", " : "") + Quoted(unmatched[i]);
    if (unmatched.size() > 5) names += " and " + std::to_string(unmatched.size() - 5) + " more";
    findings_.Add(line,
                  "NrUrval names " + names + (unmatched.size() == 1 ? ", which is" : ", which are") +
                      " no cell of the grid; the SAVE script saves no sheet for " +
                      (unmatched.size() == 1 ? "it" : "them"),
                  Severity::kWarning, kSheetScripts);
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
          findings_.Add(input_.LineOf(section, key),
                        "the SAVE script of section " + Quoted(section) +
                            " stops at its first sheet with the error: " + e.Message(),
                        Severity::kWarning, kSheetScripts);
        }
        formatFailed_ = true;
        return std::nullopt;
      }
    }
    return plan.DrawingName(cell);
  }

  // The first character of name that Windows does not take in a file name
  // (a folder part before the last "\" or "/" may hold a drive's ":"), or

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

  // The key a character of a drawing name comes from: the texts around the
  // cell's name first, then the cell's labels (a generated "?" from the count).
  std::size_t CharLine(const std::string& section, const SectionSettings& s, char c, const ClassPair& cell,
                       const Labels& columns, const Labels& rows) const {
    const std::pair<const char*, const std::string*> texts[] = {
        {"DwgPrefix", &s.DwgPrefix}, {"DwgSuffix", &s.DwgSuffix}, {"DwgFormat", &s.DwgFormat}, {"PrefixC", &s.PrefixC}};
    for (const auto& [key, text] : texts) {
      if (text->find(c) != std::string::npos) return input_.LineOf(section, key);
    }
    return cell.column == c ? LabelLine(section, "Xl", "Xn", columns) : LabelLine(section, "Yl", "Yn", rows);
  }

  void DrawingNames(const std::string& section, const SectionSettings& s, const SheetPlan& plan,
                    const ClassPairs& pairs) {
    if (plan.Count() == 0) return;
    formatFailed_ = false;
    const Labels columns(s.Xl, s.Xn), rows(s.Yl, s.Yn);
    // Windows takes names that differ in case as one file.
    std::vector<std::optional<std::string>> names(pairs.all.size());
    std::map<std::string, std::uint64_t> sharing;
    for (std::size_t i = 0; i < pairs.all.size(); ++i) {
      const ClassPair& p = pairs.all[i];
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
      if (names[i] && BadFileNameChar(*names[i]) != 0) bad += pairs.all[i].cells;
    }
    if (shared == 0 && bad == 0) return;

    // The first sheet saved over another, and the first whose name Windows
    // refuses, in the script's order.
    std::map<std::string, std::size_t> groupOf;  // by folded name
    std::vector<std::size_t> group(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i]) group[i] = groupOf.emplace(FoldedName(*names[i]), groupOf.size()).first->second;
    }
    std::vector<std::optional<SheetCell>> firstOf(groupOf.size());
    std::optional<SheetCell> over, overFirst, refused;
    plan.VisitWhile([&](SheetCell cell) {
      const std::size_t i = pairs.Of(cell);
      if (!names[i]) return true;
      if (!refused && BadFileNameChar(*names[i]) != 0) refused = cell;
      if (!over) {
        std::optional<SheetCell>& first = firstOf[group[i]];
        if (first) {
          over = cell, overFirst = first;
        } else {
          first = cell;
        }
      }
      return (shared != 0 && !over) || (bad != 0 && !refused);
    });
    if (over) {
      const ClassPair &a = pairs.all[pairs.Of(*overFirst)], &b = pairs.all[pairs.Of(*over)];
      const std::string &nameA = *names[pairs.Of(*overFirst)], &nameB = *names[pairs.Of(*over)];
      std::size_t line;
      if (a.name != b.name) {
        line = input_.LineOf(section, s.DwgFormat.empty() ? (a.column != b.column ? "Xl" : "Yl") : "DwgFormat");
      } else if (overFirst->column != over->column) {
        line = LabelLine(section, "Xl", "Xn", columns);
      } else {
        line = LabelLine(section, "Yl", "Yn", rows);
      }
      findings_.Add(
          line,
          std::to_string(shared) + " sheets of the SAVE script share " +
              (sharedNames == 1 ? std::string("one drawing name") : std::to_string(sharedNames) + " drawing names") +
              ", so each is saved over the one before: the first two are cells " + CellText(plan, *overFirst) +
              " and " + CellText(plan, *over) +
              (nameA == nameB ? ", both saved as " + Quoted(nameB)
                              : ", saved as " + Quoted(nameA) + " and " + Quoted(nameB) + ", one file on Windows"),
          Severity::kWarning, kSheetScripts);
    }
    if (refused) {
      const ClassPair& p = pairs.all[pairs.Of(*refused)];
      const std::string& name = *names[pairs.Of(*refused)];
      const char c = BadFileNameChar(name);
      const bool end = (c == '.' || c == ' ') && name.back() == c;
      std::string message = "the drawing name " + Quoted(name) + " of cell " + CellText(plan, *refused);
      message +=
          end ? std::string(" ends in ") + (c == '.' ? "a dot" : "a blank") + ", which Windows drops from a file name"
              : " holds " + CharText(c) + ", which Windows does not allow in a file name";
      if (bad > 1) message += "; " + std::to_string(bad) + " sheets have such names";
      findings_.Add(CharLine(section, s, c, p, columns, rows), message, Severity::kWarning, kSheetScripts);
    }
  }

  const CheckRequest& r_;
  const CheckedInput& input_;
  FindingCap& findings_;
  bool formatFailed_ = false;
};

}  // namespace

void CheckSections(const CheckRequest& request, const CheckedInput& input, FindingCap& findings) {
  SectionRules(request, input, findings).Run();
}

}  // namespace tessarin
