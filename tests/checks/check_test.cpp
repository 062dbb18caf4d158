// The input checks: each small input gives the one finding it must give,
// and a clean one gives none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/input_check.h"
#include "fixtures/sample_input.h"
#include "fixtures/temp_folder.h"

namespace tessarin {
namespace {

using testing::TempFolder;

struct Case {
  const char* what;
  std::string ini;
  std::size_t line;  // 0: no finding
  std::string message;
  const char* section = nullptr;
  char separator = '.';
};

TEST(CheckInput, EachFixtureGivesItsOneFinding) {
  const std::string longLabels(3000, 'A');
  const Case cases[] = {
      {"clean", "[R]\r\nXo=1650.5\r\nXn=7\r\n; a comment\r\n\r\nDefault=S\r\n[S]\r\nLayL=A\r\n", 0, ""},
      {"case of a key", "[R]\r\nxN=7\r\n", 2,
       "unknown key 'xN'; did you mean 'Xn'? It is read as 'Xn' all the same, as keys are read regardless of case"},
      {"near miss", "[R]\r\nXdd=5\r\n", 2, "unknown key 'Xdd'; did you mean 'Xd'? It is ignored"},
      {"nothing near", "[R]\r\nColour=red\r\n", 2, "unknown key 'Colour'; it is ignored"},
      {"key twice", "[R]\r\nXn=3\r\nXn=4\r\n", 3,
       "key 'Xn' is given again in section 'R'; the first, on line 2 (Xn=3), counts"},
      {"section twice", "[R]\r\nXn=3\r\n[r]\r\n", 3, "section 'r' is given again; only the first, on line 1, is read"},
      {"key before sections", "Xo=1\r\n[R]\r\n", 1, "key 'Xo' stands before the first section and is not read"},
      {"stray line", "[R]\r\nXn 7\r\n", 2, "this line is neither a section, a key, a comment nor blank; it is ignored"},
      {"unclosed section", "[R\r\n", 1, "this line opens no section, as its ']' is missing; it is ignored"},
      {"parent missing", "[R]\r\nDefault=Base\r\n", 2, "Default names section 'Base', which the file does not hold"},
      {"parent itself", "[R]\r\nDefault= r\r\n", 2,
       "Default names the section itself, so it takes nothing from another section"},
      {"not a whole number", "[R]\r\nXn=abc\r\n", 2, "'Xn=abc' does not read as a whole number; Xn is 1 instead"},
      {"empty value takes the parent's", "[Default]\r\nXd=120\r\n[R]\r\nXd =\r\n", 4,
       "'Xd=' does not read as a whole number; Xd is 120 instead"},
      {"separator '.' under ','", "[R]\r\nXo=1650.5\r\n", 2,
       "'Xo=1650.5' has '.' as its decimal separator, which the regional separator ',' does not take; Xo is 0 instead",
       nullptr, ','},
      {"separator ',' under '.'", "[R]\r\nYo=2550,5\r\n", 2,
       "'Yo=2550,5' has ',' as its decimal separator, which the regional separator '.' does not take; Yo is 0 instead"},
      {"not a number", "[R]\r\nXo=left\r\n", 2, "'Xo=left' does not read as a number; Xo is 0 instead"},
      {"section not in the file", "[R]\r\nXn=7\r\n[Default]\r\n", 1,
       "section 'Nope' is not in the file, so every value takes its default or the one of section 'Default'", "Nope"},
      {"value cut", "[R]\r\nXn=3000\r\nXl=" + longLabels + "\r\n", 3,
       "the value of 'Xl' is 3000 bytes long; only its first 2047 are read, ending in 'AAAAAAAAAA', fewer than the "
       "3000 columns, so generated labels are used instead"},
      {"plot script too large", "[R]\r\nXn=2000\r\nYn=1500\r\n", 1,
       "the plot script of section 'R' would be refused: Script too large: 54000010 lines, at most 50000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    CheckRequest request;
    request.inputFile = folder.Write("in.ini", c.ini);
    request.sectionGiven = c.section != nullptr;
    request.section = c.section ? c.section : "";
    request.decimalSeparator = c.separator;
    std::vector<Finding> findings = CheckInput(request);
    if (c.line == 0) {
      EXPECT_TRUE(findings.empty()) << findings[0].message;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "" : findings[0].message + " | " + findings.back().message);
    EXPECT_EQ(findings[0].line, c.line);
    EXPECT_EQ(findings[0].message, c.message);
  }
}

TEST(CheckInput, HugeCountsAreFoundWithoutCompletingTheirLabels) {
  // Completing 2,147,483,647 labels would take gigabytes; each kind of script says why it is refused.
  TempFolder folder;
  CheckRequest request;
  request.inputFile = folder.Write("in.ini", "[R]\r\nXn=2147483647\r\n");
  std::vector<Finding> findings = CheckInput(request);
  ASSERT_EQ(findings.size(), 4u);
  for (const Finding& f : findings) {
    EXPECT_EQ(f.line, 1u);
    EXPECT_NE(f.message.find("script of section 'R' would be refused: "), std::string::npos) << f.message;
  }
  EXPECT_EQ(findings[0].message.rfind("the grid script", 0), 0u);
}

TEST(CheckInput, TheSampleInputIsClean) {
  CheckRequest request;
  request.inputFile = TESSARIN_SAMPLE_INPUT;
  EXPECT_TRUE(CheckInput(request).empty());
  request.sectionGiven = true;
  request.section = "S-Test-1:500";
  EXPECT_TRUE(CheckInput(request).empty());
}

}  // namespace
}  // namespace tessarin
