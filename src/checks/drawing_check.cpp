/*
 * Compares two views of one section: the sheets a SheetPlan derives from its settings, and the
 * cells that hold entities of the drawing. The plan is walked first, giving a note for each sheet
 * without content; the content's cells follow, giving a warning for each one outside the plan.
 * Every finding carries the same line, found by scanning the input text once.
 */
#include "checks/drawing_check.h"

#include <string>

#include "scripts/sheet_plan.h"
#include "settings/ini_file.h"
#include "uLib/cp1252.h"

namespace tessarin {

namespace {

// The line of the section's NrUrval key, else of the section itself.
std::size_t SelectionLine(std::string_view input, std::string_view section) {
  IniLines lines(input);
  IniLine line;
  // Stays 0 until the section's line is met, so it also tells whether keys now belong to that
  // section.
  std::size_t head = 0;
  while (lines.Next(line)) {
    if (line.kind == IniLine::Kind::kSection) {
      if (head != 0) break;  // past the section: only the first of its name is read
      if (SameName(line.name, section)) head = line.number;
    } else if (head != 0 && line.kind == IniLine::Kind::kKey && SameName(line.name, "NrUrval")) {
      return line.number;
    }
  }
  return head != 0 ? head : 1;
}

// Cells count from 0 and messages from 1, so column 0, row 2 reads "(column 1, row 3)". Widening
// before the addition keeps the largest index from overflowing.
std::string Where(const SheetPlan& plan, SheetCell cell) {
  std::string out = "'";
  out.append(plan.Name(cell)).append("' (column ").append(std::to_string(std::int64_t{cell.column} + 1));
  out.append(", row ").append(std::to_string(std::int64_t{cell.row} + 1)).append(")");
  return out;
}

}  // namespace

std::vector<Finding> DrawingFindings(std::string_view input, std::string_view section, const SectionSettings& settings,
                                     const fit::DrawingContent& content) {
  std::vector<Finding> findings;
  const std::size_t line = SelectionLine(input, section);
  const SheetPlan plan(settings);
  plan.Visit([&](SheetCell cell) {
    if (content.EntitiesIn(cell) != 0) return;
    findings.push_back({line,
                        "sheet " + Where(plan, cell) +
                            ", which the SAVE script saves, holds nothing of the drawing on the layers that count",
                        Severity::kNote});
  });
  for (const fit::CellContent& c : content.cells) {
    if (plan.IsSheet(c.cell)) continue;
    findings.push_back({line,
                        "cell " + Where(plan, c.cell) + " holds " + std::to_string(c.entities) +
                            (c.entities == 1 ? " entity" : " entities") +
                            " of the drawing, but no sheet of the SAVE script saves it",
                        Severity::kWarning});
  }
  // Kinds end at the first digit after the last quote, so "1 entity" and "2 entities" are capped
  // together; 25 empty sheets give 20 notes and one "and 5 more".
  return CapFindings(std::move(findings), kFindingsPerKind);
}

}  // namespace tessarin
