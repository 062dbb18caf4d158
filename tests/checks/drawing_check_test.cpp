// What the user's drawing says about a section's sheets.
#include "checks/drawing_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_file.h"

namespace tessarin {
namespace {

// The parts of a finding the tests compare, in the order the braced lists below give them: line in
// the ini text, severity, whole message.
struct Expected {
  std::size_t line;
  Severity severity;
  std::string message;
};

// The same ini text goes to the loader and to DrawingFindings, so the expected lines are lines of
// that text. The section must be called R. Cells are given as {{column, row}, entities}, counted
// from 0, while the messages count from 1: {{2, 1}, 1} is reported as 'R32', column 3, row 2.
void ExpectFindings(const std::string& ini, const std::vector<fit::CellContent>& cells,
                    const std::vector<Expected>& expected) {
  SCOPED_TRACE(ini);
  const SectionSettings s = LoadSectionSettings(IniFile(ini), "R", '.');
  fit::DrawingContent content;
  content.cells = cells;
  const std::vector<Finding> findings = DrawingFindings(ini, "R", s, content);
  // The loop below indexes findings by the expected count, so a different size has to end the
  // helper here. It ends only the helper: the calling test goes on with its next case.
  ASSERT_EQ(findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(findings[i].line, expected[i].line) << i;
    EXPECT_EQ(findings[i].severity, expected[i].severity) << i;
    EXPECT_EQ(findings[i].message, expected[i].message) << i;
  }
}

// The order is part of what is tested: the note on the empty sheet comes before the warning on the
// unsaved cell, though both stand on the same line.
TEST(DrawingFindings, EmptySheetsAreNotesAndUnsavedContentWarnings) {
  // A 3 x 2 grid: R11 R21 R31 in the bottom row, R12 R22 R32 above.
  ExpectFindings("[Base]\r\nXn=3\r\n[R]\r\nDefault=Base\r\nYn=2\r\nNrUrval=R11 R21\r\n", {{{0, 0}, 2}, {{2, 1}, 1}},
                 {{6, Severity::kNote,
                   "sheet 'R21' (column 2, row 1), which the SAVE script saves, holds nothing of the drawing on the "
                   "layers that count"},
                  {6, Severity::kWarning,
                   "cell 'R32' (column 3, row 2) holds 1 entity of the drawing, but no sheet of the SAVE script saves "
                   "it"}});
  // Every sheet saved, all with content: nothing to say.
  ExpectFindings("[R]\r\nXn=2\r\n", {{{0, 0}, 1}, {{1, 0}, 5}}, {});
  // NrUrval inherited: the section's own line.
  ExpectFindings("[Base]\r\nNrUrval=R11\r\n[R]\r\nDefault=Base\r\nXn=2\r\n", {{{1, 0}, 3}},
                 {{3, Severity::kNote,
                   "sheet 'R11' (column 1, row 1), which the SAVE script saves, holds nothing of the drawing on the "
                   "layers that count"},
                  {3, Severity::kWarning,
                   "cell 'R21' (column 2, row 1) holds 3 entities of the drawing, but no sheet of the SAVE script "
                   "saves it"}});
}

// 30 x 30 gives 900 sheets, all saved and all empty, so each would earn a note. The list stops at
// kFindingsPerKind and one closing finding counts the rest: 900 - 20 = 880. The limit is written
// into the 880, so changing the constant means changing this text too.
TEST(DrawingFindings, ManyEmptySheetsAreCounted) {
  const SectionSettings s = LoadSectionSettings(IniFile("[R]\r\nXn=30\r\nYn=30\r\n"), "R", '.');
  const std::vector<Finding> findings = DrawingFindings("[R]\r\nXn=30\r\nYn=30\r\n", "R", s, fit::DrawingContent{});
  ASSERT_EQ(findings.size(), kFindingsPerKind + 1);
  EXPECT_NE(findings.back().message.find("880 more"), std::string::npos) << findings.back().message;
}

}  // namespace
}  // namespace tessarin
