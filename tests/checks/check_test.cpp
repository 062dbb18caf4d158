// The input checks: each small input gives the one finding it must give,
// and a clean one gives none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checks/input_check.h"
#include "fixtures/sample_input.h"
#include "fixtures/temp_folder.h"
#include "platform/platform.h"
#include "uLib/sample_input.h"

namespace tessarin {
namespace {

using testing::TempFolder;

constexpr Severity kNote = Severity::kNote;
constexpr Severity kWarning = Severity::kWarning;

// One row of the table below. The members from severity on have defaults, so a plain row gives
// four values; as the values go by position, a row that needs a later one spells out those before
// it, as in kWarning, nullptr, '.', 1.
struct Case {
  const char* what;
  std::string ini;
  std::size_t line;  // 0: no finding
  std::string message;
  Severity severity = kWarning;
  const char* section = nullptr;
  char separator = '.';
  std::size_t others = 0;  // further findings the input gives, of other rows
};

// Runs one row: writes its text to a temporary file, checks that file and compares the result with
// the row. The ASSERT macros return from this function only, so a row that fails does not keep the
// caller's loop from the next ones.
void ExpectOneFinding(const Case& c) {
  SCOPED_TRACE(c.what);
  TempFolder folder;
  CheckRequest request;
  request.inputFile = folder.Write("in.ini", c.ini);
  request.sectionGiven = c.section != nullptr;
  request.section = c.section ? c.section : "";
  request.decimalSeparator = c.separator;
  std::vector<Finding> findings = CheckInput(request);
  // The fixtures leave Xd at 0, so the border texts' height is 0, which the
  // check says on the section's line; the cases about heights say it.
  if (c.message.find("TextB text height") == std::string::npos) {
    // Taken out before the findings are counted, so a row without Xd can still ask for no finding
    // or for one. In the "border height" rows the expected message itself names the TextB text
    // height, and the finding stays.
    std::erase_if(findings, [](const Finding& f) { return f.message.starts_with("the TextB text height"); });
  }
  if (c.line == 0) {
    // GoogleTest evaluates the streamed text only on failure, so findings[0] is not touched when
    // the list is empty.
    EXPECT_TRUE(findings.empty()) << findings[0].message;
    return;
  }
  ASSERT_EQ(findings.size(), 1 + c.others)
      << (findings.empty() ? "" : findings[0].message + " | " + findings.back().message);
  // The wanted finding need not come first when the row has others. The whole message has to
  // match, so a change of wording in the checks shows here.
  auto found = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.message == c.message; });
  ASSERT_NE(found, findings.end()) << findings[0].message;
  EXPECT_EQ(found->line, c.line);
  EXPECT_EQ(found->severity, c.severity);
}

TEST(CheckInput, EachFixtureGivesItsOneFinding) {
  // Longer than the 2047 bytes that are read of a value: with Xn=3000 the 2047 labels left are
  // fewer than the columns, so the row expects generated labels. It allows for one more finding
  // through others.
  const std::string longLabels(3000, 'A');
  // Generated labels reach 35 cells a side: Xn=37 leaves columns 36 and 37 as '?', and Yn=40
  // leaves 5 rows. NrUrval=R11 in such rows keeps the SAVE script to one sheet, as cells that
  // share the label '?' would also share a drawing name. In the file name rows the longest name
  // adds 23 characters to the section's, so 300 give 323 and 232 give just 255; the three
  // characters after those 232 are not counted in, or that row would give a finding.
  const Case cases[] = {
      {"clean", "[R]\r\nXo=1650.5\r\nXn=7\r\n; a comment\r\n\r\nDefault=S\r\n[S]\r\nLayL=A\r\n", 0, ""},
      {"case of a key", "[R]\r\nxN=7\r\n", 2, "'xN' is read as 'Xn': keys ignore case", kNote},
      {"near miss", "[R]\r\nXdd=5\r\n", 2, "unknown key 'Xdd'; did you mean 'Xd'? It is ignored"},
      {"near miss by a swap", "[R]\r\nnX=5\r\n", 2, "unknown key 'nX'; did you mean 'Xn'? It is ignored"},
      {"near miss in another case", "[R]\r\nnrurvall=R11\r\n", 2,
       "unknown key 'nrurvall'; did you mean 'NrUrval'? It is ignored"},
      {"nothing near", "[R]\r\nColour=red\r\n", 2, "unknown key 'Colour'; it is ignored"},
      {"near miss of a drawing key", "[R]\r\nMargUU=5\r\n", 2,
       "unknown key 'MargUU'; did you mean 'MargU'? It is ignored"},
      {"drawing key not a number", "[R]\r\nSnapU=fem\r\n", 2,
       "'SnapU=fem' does not read as a number; SnapU is 0 instead"},
      {"drawing key beyond the doubles", "[R]\r\nMargU=1e999\r\n", 2,
       "'MargU=1e999' does not read as a number; MargU is 0 instead"},
      {"drawing keys clean", "[R]\r\nLayU=~RAM\r\nMargU=2,5\r\nSnapU=\r\n", 0, ""},
      {"key twice", "[R]\r\nXn=3\r\nXn=4\r\n", 3,
       "key 'Xn' is given again in section 'R'; the first, on line 2 (Xn=3), counts"},
      {"section twice", "[R]\r\nXn=3\r\n[r]\r\n", 3, "section 'r' is given again; only the first, on line 1, is read"},
      {"key before sections", "Xo=1\r\n[R]\r\n", 1, "key 'Xo' stands before the first section and is not read"},
      {"stray line", "[R]\r\nXn 7\r\n", 2, "this line is neither a section, a key, a comment nor blank; it is ignored"},
      {"unclosed section", "[R\r\n", 1, "this line opens no section, as its ']' is missing; it is ignored"},
      {"parent missing", "[R]\r\nDefault=Base\r\n", 2, "Default names section 'Base', which the file does not hold"},
      {"parent itself", "[R]\r\nDefault= r\r\n", 2,
       "Default names the section itself, so it takes nothing from another section", kNote},
      {"not a whole number", "[R]\r\nXn=abc\r\n", 2, "'Xn=abc' does not read as a whole number; Xn is 1 instead"},
      {"empty value takes the parent's", "[Default]\r\nXd=120\r\n[R]\r\nXd =\r\n", 4,
       "'Xd=' does not read as a whole number; Xd is 120 instead"},
      {"separator '.' under ','", "[R]\r\nXo=1650.5\r\n", 2,
       "'Xo=1650.5' has '.' as its decimal separator, which the regional separator ',' does not take; Xo is 0 instead",
       kWarning, nullptr, ','},
      {"separator ',' under '.'", "[R]\r\nYo=2550,5\r\n", 2,
       "'Yo=2550,5' has ',' as its decimal separator, which the regional separator '.' does not take; Yo is 0 instead"},
      {"not a number", "[R]\r\nXo=left\r\n", 2, "'Xo=left' does not read as a number; Xo is 0 instead"},
      {"section not in the file", "[R]\r\nXn=7\r\n[Default]\r\n", 1,
       "section 'Nope' is not in the file, so every value takes its default or the one of section 'Default'", kWarning,
       "Nope"},
      {"value cut", "[R]\r\nXn=3000\r\nXl=" + longLabels + "\r\nNrUrval=R11\r\n", 3,
       "the value of 'Xl' is 3000 bytes long; only its first 2047 are read, ending in 'AAAAAAAAAA', fewer than the "
       "3000 columns, so generated labels are used instead",
       kWarning, nullptr, '.', 1},

      // What the reader passes over without a word.
      {"keys after a section's ']'", "[R]Xn=5 Yn=5\r\nXd=10\r\n", 1,
       "the text after the ']' of section 'R' is ignored, keys included; each key goes on a line of its own: "
       "'Xn=5 Yn=5'"},
      {"a pasted section", "[Big]Default=R-Test-1:200Xn=300Yn=300\r\n", 1,
       "the text after the ']' of section 'Big' is ignored, keys included; each key goes on a line of its own: "
       "'Default=R-Test-1:200Xn=300Yn=300'"},
      {"words after a section's ']'", "[R] the grid\r\nXd=10\r\n", 1,
       "the text after the ']' of section 'R' is ignored: 'the grid'"},
      {"a comment after a section's ']'", "[R] ; the grid\r\nXd=10\r\n", 0, ""},
      {"border height from no Xd", "[Big]\r\nXn=3\r\n", 1,
       "the TextB text height of section 'Big' is 0 (four tenths of Xd=0): the CAD program refuses it and takes "
       "the grid script's next answers for the wrong prompts"},
      {"border height rounded to 0", "[R]\r\nXd=1\r\n", 2,
       "the TextB text height of section 'R' is 0 (four tenths of Xd=1): the CAD program refuses it and takes the "
       "grid script's next answers for the wrong prompts"},
      {"height 0 given", "[P]\r\nTextC=0\r\n[R]\r\nDefault=P\r\nXd=10\r\n", 3,
       "the TextC text height of section 'R' is 0: the CAD program refuses it and takes the grid script's next "
       "answers for the wrong prompts",
       kWarning, "R"},
      {"height below 0", "[R]\r\nXd=10\r\nTextR=-2.5\r\n", 3,
       "the TextR text height of section 'R' is -2.5: the CAD program refuses it and takes the grid script's next "
       "answers for the wrong prompts"},
      {"a section name no file name can hold", "[" + std::string(300, 'L') + "]\r\nXd=10\r\n", 1,
       "the scripts of section '" + std::string(40, 'L') +
           "...' would be named by files of up to 323 characters, and no system takes a file name of more than "
           "255: give the section a shorter name"},
      {"the longest section name a file name holds", "[" + std::string(232, 'L') + ":/\\]\r\nXd=10\r\n", 0, ""},

      // The neighbour mark's block.
      {"neighbour block with a blank", "[R]\r\nXn=2\r\nBlockNeighbour=PIL X\r\n", 3,
       "'BlockNeighbour=PIL X' holds a blank, which ends an answer in a script: the CAD program takes 'PIL' as the "
       "block's name and the rest as answers to the prompts that follow"},
      {"neighbour block no name can be", "[R]\r\nXn=2\r\nBlockNeighbour=PIL:2\r\n", 3,
       "'BlockNeighbour=PIL:2' holds ':', which a block name may not hold: every neighbour mark fails"},
      {"neighbour block without neighbours", "[R]\r\nXn=3\r\nNrUrval=R11 R31\r\nBlockNeighbour=PIL\r\n", 4,
       "'BlockNeighbour=PIL' is set, but no sheet of the SAVE script has a neighbour the script saves too, so no "
       "mark is inserted",
       kNote},
      {"neighbour block with neighbours", "[R]\r\nXn=3\r\nNrUrval=R11 R21\r\nBlockNeighbour=PIL\r\n", 0, ""},

      // Numbers the scripts hand to the CAD program.
      {"numbers it reads", "[R]\r\nTextC=2.5\r\nRotC=-90\r\nSkalaS=.5\r\nBlockStampY=3.50\r\nUCS-PS-Skala=0,25\r\n", 0,
       ""},
      {"height not a number", "[R]\r\nTextC=abc\r\n", 2,
       "'TextC=abc' is not a number: the CAD program refuses 'abc' as the text height and takes the script's next "
       "answers for the wrong prompts"},
      {"height with a decimal comma", "[R]\r\nTextH=0,5\r\n", 2,
       "'TextH=0,5' has a decimal comma: the CAD program reads '0,5' as a point, not as the text height 0.5; write "
       "'0.5'"},
      {"stamp point with a decimal comma", "[R]\r\nBlockStampX=354,5\r\n", 2,
       "'BlockStampX=354,5' has a decimal comma: the CAD program reads '354,5' as two coordinates of the point, not "
       "as the x of the stamp's insertion point 354.5; write '354.5'"},
      {"scale with a blank", "[R]\r\nSkalaS=2 5\r\n", 2,
       "'SkalaS=2 5' holds a blank, which ends an answer in a script: the CAD program reads '2' as the block scale "
       "and the rest as answers to the prompts that follow"},
      {"empty rotation", "[R]\r\nRotC=\r\n", 2,
       "'RotC=' is empty, so the CAD program is given no text rotation: it takes its own default or the script's "
       "next answer in its place"},
      {"general rotation", "[R]\r\nRot=9O\r\n", 2,
       "'Rot=9O' is not a number: the CAD program refuses '9O' as the text rotation and takes the script's next "
       "answers for the wrong prompts"},
      {"key-plan scale not a number", "[R]\r\nUCS-PS-Skala=abc\r\n", 2,
       "'UCS-PS-Skala=abc' does not read as a number; UCS-PS-Skala is 1 instead"},
      {"key-plan scale beyond a double", "[R]\r\nXn=2\r\nUCS-PS-Skala=1e999\r\n", 3,
       "every script of section 'R' would stop with the error: Floating point overflow"},

      // Labels.
      {"labels run out", "[R]\r\nXn=37\r\nNrUrval=R11\r\n", 2,
       "the labels run out: 2 cells are named with '?', the first 'R?1' (column 36, row 1); give Xl and Yl a label "
       "for every column and row"},
      {"labels run out, count inherited", "[P]\r\nYn=40\r\n[R]\r\nDefault=P\r\nNrUrval=R11\r\n", 3,
       "the labels run out: 5 cells are named with '?', the first 'R1?' (column 1, row 36); give Xl and Yl a label "
       "for every column and row",
       kWarning, "R"},
      {"label text completed", "[R]\r\nYn=5\r\nYl=ZYX\r\n", 3,
       "'Yl=ZYX' has 3 labels for 5 rows, so Yl is '12345' instead", kNote},
      {"label text completed, inherited", "[P]\r\nYl=ZYX\r\n[C]\r\nDefault=P\r\nYn=5\r\n", 3,
       "'Yl=ZYX' has 3 labels for 5 rows, so Yl is '12345' instead", kNote, "C"},

      // Drawing names of the SAVE script.
      {"a path before the name", "[R]\r\nDwgPrefix=C:\\Dwg\\R-\r\n", 0, ""},
      {"names cut short by the format", "[R]\r\nXn=2\r\nDwgFormat=%.1s\r\n", 3,
       "2 sheets of the SAVE script share one drawing name, so each is saved over the one before: the first two are "
       "cells 'R11' (column 1, row 1) and 'R21' (column 2, row 1), both saved as 'R'"},
      {"a label given twice", "[R]\r\nXn=3\r\nYn=2\r\nXl=ABA\r\n", 4,
       "4 sheets of the SAVE script share 2 drawing names, so each is saved over the one before: the first two are "
       "cells 'RA1' (column 1, row 1) and 'RA1' (column 3, row 1), both saved as 'RA1'"},
      {"labels differing in case", "[R]\r\nYn=2\r\nYl=bB\r\n", 3,
       "2 sheets of the SAVE script share one drawing name, so each is saved over the one before: the first two are "
       "cells 'R1b' (column 1, row 1) and 'R1B' (column 1, row 2), saved as 'R1b' and 'R1B', one file on Windows"},
      {"a character Windows refuses", "[R]\r\nDwgSuffix=<A3>\r\n", 2,
       "the drawing name 'R11<A3>' of cell 'R11' (column 1, row 1) holds '<', which Windows does not allow in a file "
       "name"},
      {"a control character", "[R]\r\nXn=2\r\nDwgPrefix=\"R\tS\"\r\n", 3,
       "the drawing name 'R\tSR11' of cell 'R11' (column 1, row 1) holds the control character 9, which Windows does "
       "not allow in a file name; 2 sheets have such names"},
      {"a name ending in a dot", "[R]\r\nDwgSuffix=.\r\n", 2,
       "the drawing name 'R11.' of cell 'R11' (column 1, row 1) ends in a dot, which Windows drops from a file name"},
      {"a sheet format that fails", "[R]\r\nNrFormat=%d\r\n", 2,
       "the SAVE script of section 'R' stops at its first sheet with the error: Format '%d' invalid or incompatible "
       "with argument"},

      // Selections.
      {"a name that is no cell", "[R]\r\nNrUrval=R11,R99\r\n", 2,
       "NrUrval names 'R99', which is no cell of the grid; the SAVE script saves no sheet for it"},
      {"a selection of nothing", "[R]\r\nNrUrval=r11\r\n", 2,
       "'NrUrval=r11' selects no cell of the grid, so the SAVE script saves no sheet (names are compared with their "
       "case)"},

      // Sizes, on the line of the count.
      // (The labels of so many cells run out as well.)
      {"grid script too large", "[R]\r\nXn=4000\r\nYn=2000\r\nNrUrval=R11\r\n", 2,
       "the grid script of section 'R' would be refused: Script too large: 64024019 lines, at most 50000000", kWarning,
       nullptr, '.', 1},
      {"more rows than columns", "[R]\r\nXn=2000\r\nYn=4000\r\nNrUrval=R11\r\n", 3,
       "the grid script of section 'R' would be refused: Script too large: 64024019 lines, at most 50000000", kWarning,
       nullptr, '.', 1},
      {"counts inherited", "[Default]\r\nXn=4000\r\nYn=2000\r\nNrUrval=R11\r\n[R]\r\n", 5,
       "the grid script of section 'R' would be refused: Script too large: 64024019 lines, at most 50000000", kWarning,
       "R", '.', 1},
      {"crosses too close", "[R]\r\nXd=100000\r\nYd=200\r\nXs=1\r\nYs=1\r\n", 4,
       "the cross script of section 'R' would be refused: Script too large: 80400777 lines, at most 50000000"},
  };
  for (const Case& c : cases) ExpectOneFinding(c);
}

// Each finding names the scripts it concerns: those that read its key, or
// every one; a refused script is its own, with the refusal's error.
TEST(CheckInput, FindingsNameTheScriptsTheyConcern) {
  constexpr ScriptKinds kGrid = KindBit(ScriptKind::kGrid), kCross = KindBit(ScriptKind::kCross);
  // ScriptKinds is a set of bits, one for each kind, so kinds combine with |. The rows below name
  // the SAVE and PLOT bits only together.
  constexpr ScriptKinds kSheets = KindBit(ScriptKind::kSave) | KindBit(ScriptKind::kPlot);
  // Messages are given by their start only, as the table above holds whole wordings. Xd=10 in each
  // row keeps the border text height off 0 (four tenths of 10 is 4), since nothing filters that
  // finding here. A misspelt key belongs to the scripts of the key it resembles: NrUrvall goes
  // with NrUrval to the sheet scripts, while Colour, near to no key, goes to all. A section name
  // of 233 characters makes 256 with the crosses' 23, one over 255, and the other kinds' names
  // still fit.
  struct {
    const char* what;
    std::string ini;
    std::string start;  // of the finding's message
    ScriptKinds scripts;
  } const cases[] = {
      {"a key every script reads", "[R]\r\nXd=10\r\nXn=x\r\n", "'Xn=x'", kEveryScript},
      {"a sheet key", "[R]\r\nXd=10\r\nNrUrval=Q\r\n", "'NrUrval=Q' selects no cell", kSheets},
      {"a grid height", "[R]\r\nXd=10\r\nTextH=0,5\r\n", "'TextH=0,5'", kGrid},
      {"a cross scale", "[R]\r\nXd=10\r\nSkalaT=x\r\n", "'SkalaT=x'", kCross},
      {"the cells' names", "[R]\r\nXd=10\r\nXn=37\r\nNrUrval=R11\r\n", "the labels run out", kGrid | kSheets},
      {"a misspelt sheet key", "[R]\r\nXd=10\r\nNrUrvall=R11\r\n", "unknown key 'NrUrvall'", kSheets},
      {"a key like none", "[R]\r\nXd=10\r\nColour=red\r\n", "unknown key 'Colour'", kEveryScript},
      {"a line", "[R]x\r\nXd=10\r\n", "the text after", kEveryScript},
      {"a file name only the crosses' tag makes too long", "[" + std::string(233, 'L') + "]\r\nXd=10\r\n",
       "the scripts of section", kCross},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckRequest request;
    request.inputFile = "in.ini";
    request.inputText = c.ini;
    const std::vector<Finding> findings = CheckInput(request);
    // Unlike in ExpectOneFinding, a failed ASSERT here ends the whole test, with the rows after it
    // unrun.
    ASSERT_EQ(findings.size(), 1u) << findings[0].message;
    EXPECT_EQ(findings[0].message.rfind(c.start, 0), 0u) << findings[0].message;
    EXPECT_EQ(findings[0].scripts, c.scripts);
    EXPECT_EQ(findings[0].refusal, "");
  }
  // A refused script: 80400777 lines pass the limit of 50000000, for the crosses alone. The
  // finding has a single bit in scripts, and refusal holds the bare error, without the sentence
  // that message puts around it.
  CheckRequest request;
  request.inputFile = "in.ini";
  request.inputText = "[R]\r\nXd=100000\r\nYd=200\r\nXs=1\r\nYs=1\r\n";
  const std::vector<Finding> findings = CheckInput(request);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].scripts, kCross);
  EXPECT_EQ(findings[0].refusal, "Script too large: 80400777 lines, at most 50000000");
  EXPECT_TRUE(MattersTo(findings[0], ScriptKind::kCross));
  EXPECT_FALSE(MattersTo(findings[0], ScriptKind::kGrid));
}

// Where the scripts' folder is known, a path longer than the system takes
// is found before anything is built; the folder alone is no finding.
TEST(CheckInput, AScriptPathTooLongForTheSystemIsFound) {
  CheckRequest request;
  request.inputFile = "in.ini";
  request.inputText = "[R]\r\nXd=10\r\n";
  const std::size_t most = platform::LongestPath();
  const std::string delimiter(1, platform::kPathDelimiter);
  const std::string root = platform::CurrentFolder() + delimiter;
  // "R_Kryss_yymmddhhnnss.scr" is the longest name: 24 characters.
  const std::size_t room = most - platform::PathLength(root + "R_Kryss_000000000000.scr");
  // over is the number of characters by which the longest path passes the limit. At 1 only the
  // crosses' script is too long; the other kinds' longest names are one character shorter, so they
  // follow at 2. The message quotes the longest path in both runs, most + over.
  for (const std::size_t over : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(over);
    // room is what root and the longest name leave free, and the folder's name has to share it
    // with its delimiter: room - 1 + over letters and one delimiter bring the path to most + over.
    // If the limit were 259 and root and name took 60, room would be 199; over = 1 then gives 199
    // letters, the delimiter and 60, which is 260. The folder is only named here, not created.
    request.scriptFolder = NativePath(root + std::string(room - 1 + over, 'd') + delimiter);
    const std::vector<Finding> findings = CheckInput(request);
    if (over == 0) {
      EXPECT_TRUE(findings.empty()) << findings[0].message;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 1u);
    EXPECT_EQ(findings[0].message.rfind(
                  "the scripts of section 'R' would be written as paths of up to " + std::to_string(most + over), 0),
              0u)
        << findings[0].message;
    EXPECT_NE(findings[0].message.find(", and this system takes at most " + std::to_string(most) +
                                       ": give the section a shorter name or choose a shorter folder"),
              std::string::npos)
        << findings[0].message;
    // Only the crosses' tag is that long, at first.
    EXPECT_EQ(findings[0].scripts, over == 1 ? KindBit(ScriptKind::kCross) : kEveryScript);
  }
}

TEST(CheckInput, HugeCountsAreFoundWithoutCompletingTheirLabels) {
  // Completing 2,147,483,647 labels would take gigabytes; each kind of script says why it is refused.
  TempFolder folder;
  CheckRequest request;
  // The largest 32-bit signed count. Xd=10 again keeps the border text height from adding a
  // finding.
  request.inputFile = folder.Write("in.ini", "[R]\r\nXn=2147483647\r\nXd=10\r\n");
  std::vector<Finding> findings = CheckInput(request);
  // One refusal for each kind of script and nothing else: no finding about labels running out
  // comes with them, though so many columns far exceed the labels there are.
  ASSERT_EQ(findings.size(), 4u);
  for (const Finding& f : findings) {
    EXPECT_EQ(f.line, 2u);  // the line of Xn
    EXPECT_NE(f.message.find("script of section 'R' would be refused: "), std::string::npos) << f.message;
  }
  EXPECT_EQ(findings[0].message.rfind("the grid script", 0), 0u);
}

TEST(CheckInput, TheSampleInputIsClean) {
  CheckRequest request;
  request.inputFile = TESSARIN_SAMPLE_INPUT;
  // This check names no section and the next one does; an empty result rules out notes as well as
  // warnings.
  EXPECT_TRUE(CheckInput(request).empty());
  request.sectionGiven = true;
  request.section = "S-Test-1:500";
  EXPECT_TRUE(CheckInput(request).empty());
}

// The sample the window shows, kept in the program for a new user's command
// line, is the sample input file byte for byte.
TEST(CheckInput, TheSampleInTheProgramIsTheSampleInputFile) {
  CheckRequest request;
  request.inputFile = "(sample)";
  request.inputText = std::string(SampleInput());
  // Compared as bytes, so even a changed line end fails here: whoever edits the sample file has to
  // bring the program's copy along.
  EXPECT_EQ(*request.inputText, testing::ReadBytes(TESSARIN_SAMPLE_INPUT));
  EXPECT_TRUE(CheckInput(request).empty());
  // The same request with another text. Its one finding, for Xdd, shows that the check reads
  // inputText, which the empty result above could not show alone.
  request.inputText = "[R]\r\nXd=10\r\nXdd=5\r\n";
  ASSERT_EQ(CheckInput(request).size(), 1u);
}

// Bytes that are no INI text are one finding, not one a line.
TEST(CheckInput, AFileThatIsNotTextIsOneFinding) {
  // The NUL row gives its length, as a std::string made from the literal alone would end at the
  // NUL: 5 bytes for [R] and its line end, 6 for Xn=3, the NUL as byte 12, and 6 more make 18. The
  // control row has 3 printable bytes and 12 control ones, 0x7f among them. In the third row the
  // literal is closed after the escape 1b, since the letter B is a hex digit and would be drawn
  // into it if written there directly.
  struct {
    const char* what;
    std::string bytes;
    std::string message;  // empty: read as text
  } const cases[] = {
      {"a NUL byte", std::string("[R]\r\nXn=3\r\n\0Yn=2\r\n", 18),
       "the file is not text: it holds a NUL byte (byte 12); nothing in it is read as meant"},
      {"mostly control bytes", "[R]\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0e\x1b\x7f",
       "the file is not text: 12 of its 15 bytes are control characters; nothing in it is read as meant"},
      {"one control byte in a line of text", "[R]\r\nLayB=A\x1b" + std::string(20, 'B') + "\r\n", ""},
      {"tabs, form feeds and line ends", "[R]\t\r\n\f\n\r\nXn=\t3\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckRequest request;
    request.inputText = c.bytes;
    request.inputFile = "in.ini";
    std::vector<Finding> findings = CheckInput(request);
    // The rows that are text may have other findings, such as the border text height where Xd is
    // missing; just the not-text finding is ruled out for them.
    const bool notText = !findings.empty() && findings[0].message.rfind("the file is not text", 0) == 0;
    if (c.message.empty()) {
      EXPECT_FALSE(notText);
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 1u);
    EXPECT_EQ(findings[0].severity, kWarning);
    EXPECT_EQ(findings[0].message, c.message);
  }
}

// Of each kind the first kFindingsPerKind, then one line for the rest, in
// line order; names holding quotes or digits are still of their kind.
TEST(CheckInput, FindingsAreCappedPerKind) {
  std::string ini = "[R]\r\n";
  for (int i = 0; i < 50; ++i) ini += "Q'" + std::to_string(i) + "' x=1\r\n";  // unknown keys
  for (int i = 0; i < 25; ++i) ini += "stray line " + std::to_string(i) + "\r\n";
  ini += "xN=3\r\n";  // one note of its own kind
  ini += "Xd=10\r\n";
  CheckRequest request;
  request.inputFile = "in.ini";
  request.inputText = ini;
  std::vector<Finding> findings = CheckInput(request);
  ASSERT_EQ(findings.size(), 2 * kFindingsPerKind + 3);
  EXPECT_EQ(findings[kFindingsPerKind - 1].message, "unknown key 'Q'19' x'; it is ignored");
  EXPECT_EQ(findings[kFindingsPerKind].line, 22u);
  EXPECT_EQ(findings[kFindingsPerKind].message, "and 30 more like the one on line 21, not listed");
  EXPECT_EQ(findings[kFindingsPerKind + 1].line, 52u);
  EXPECT_EQ(findings[2 * kFindingsPerKind + 1].message, "and 5 more like the one on line 71, not listed");
  EXPECT_EQ(findings.back().message, "'xN' is read as 'Xn': keys ignore case");
  EXPECT_TRUE(std::is_sorted(findings.begin(), findings.end(),
                             [](const Finding& a, const Finding& b) { return a.line < b.line; }));
}

// A file of junk gives a finding for nearly every line: they are capped as
// they come, in any order, and those kept are still the first of each kind.
TEST(CapFindings, KeepsTheFirstOfEachKindByLineHoweverManyComeInAnyOrder) {
  std::vector<Finding> findings;
  // Lines come from last to first, so the 20 keys to be kept arrive after the 9980 that have to
  // go. The counter is unsigned and stops at 0, which fails line >= 1 without wrapping round. The
  // note goes in halfway, as a second kind that stays under the cap.
  for (std::size_t line = 10000; line >= 1; --line) {
    findings.push_back({line, "key 'k" + std::to_string(line) + "' stands before the first section and is not read"});
    if (line == 5000) findings.push_back({line, "'xN' is read as 'Xn': keys ignore case", kNote});
  }
  // findings is passed as it is, not moved, because the loop below reads the expected messages
  // from it.
  const std::vector<Finding> capped = CapFindings(findings, kFindingsPerKind);
  ASSERT_EQ(capped.size(), kFindingsPerKind + 2);
  for (std::size_t i = 0; i < kFindingsPerKind; ++i) {
    EXPECT_EQ(capped[i].line, i + 1);
    EXPECT_EQ(capped[i].message, findings[findings.size() - 1 - i].message);
  }
  EXPECT_EQ(capped[kFindingsPerKind].line, kFindingsPerKind + 1);
  EXPECT_EQ(capped[kFindingsPerKind].message, "and 9980 more like the one on line 20, not listed");
  EXPECT_EQ(capped.back().line, 5000u);
  EXPECT_EQ(capped.back().severity, kNote);
}

}  // namespace
}  // namespace tessarin
