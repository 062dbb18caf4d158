// The command line's "cross": the window's coordinate-cross path, written to a file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"
#include "fixtures/version_text.h"

namespace {

using tessarin::testing::TempFolder;

using CrossRun = tessarin::testing::CliRun;
using tessarin::testing::kDelimiter;
using tessarin::testing::ReadBytes;

// The base class supplies the folders work_ and scripts_, the list Scripts() and the runner. A
// fixed time makes the script's file name predictable.
class CliCross : public tessarin::testing::CliTest {
 protected:
  // tessarin-cli cross into the scripts folder at a fixed time, with a fixed locale.
  CrossRun Run(const std::string& input, const std::string& section, const std::string& time = "2024-03-05 14:07:09") {
    return RunScript("cross", input, section, time);
  }
};

TEST_F(CliCross, WritesTheScriptAndPrintsItsName) {
  CrossRun run = Run(TESSARIN_SAMPLE_INPUT, "R-Test-1:200");
  // The section name goes into the file name without its colon, and the time follows as
  // yymmddhhmmss: 2024-03-05 14:07:09 becomes 240305140709.
  const std::string name = scripts_ + kDelimiter + "R-Test-1200_Kryss_240305140709.scr";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, name + "\n");
  EXPECT_EQ(run.err, "");

  const std::string bytes = ReadBytes(name);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits at CR LF only, so a bare LF would stay inside a line and fail a comparison. After the
  // loop start stands just behind the last CR LF, which equals the size only if the file ends with
  // one.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
  ASSERT_EQ(lines.size(), 12101u);
  EXPECT_EQ(lines[0], tessarin::testing::TitleLine());
  // The regional date and time (24 or 12 hours), then the user.
  EXPECT_NE(lines[1].find(":07:09"), std::string::npos) << lines[1];
  // 9 is the length of " / tester". The time before it is checked only in part, because its form
  // depends on the regional settings.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 9), " / tester");
  EXPECT_EQ(lines[2], "; Skript sparat i filen: " + name);
  // The four comment lines end at index 3. From there the first cross is inserted twice at the
  // same point, as KK on layer AFR11 and as KKLB on layer 0, with its coordinates as the attribute
  // values.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 12),
            (std::vector<std::string>{"; Koordinatkryss", "-layer M AFR11 ", "-insert KK", "1660,2560 1 1 0 Y=2560",
                                      "X=1660", "-layer M 0 ", "-insert KKLB", "1660,2560 1 1 0 Y=2560", "X=1660"}));
  EXPECT_EQ(lines[12097], "-insert KKRT");
  EXPECT_EQ(lines[12098], "2480,3440 1 1 0 Y=3440");
  EXPECT_EQ(lines[12100], "-layer M 0 ");
}

// One spacing of 0 is enough to leave no crosses. Each of the two sections inherits the rest from
// Gott and clears one direction, and such a run counts as a success with no output.
TEST_F(CliCross, NoSpacingWritesAndPrintsNothing) {
  const std::string input = work_.Write("input.ini",
                                        "[Gott]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\n"
                                        "[TomtX]\r\nDefault=Gott\r\nXs=0\r\n"
                                        "[TomtY]\r\nDefault=Gott\r\nYs=0\r\n");
  // A good script is written first, so that the later runs have something they could damage. They
  // use another time, so a script of theirs would also show up as a second name in the folder.
  CrossRun earlier = Run(input, "Gott");
  ASSERT_EQ(earlier.status, 0) << earlier.err;
  const std::string earlierBytes = ReadBytes(scripts_ + kDelimiter + "Gott_Kryss_240305140709.scr");
  // Five lines that do not depend on the grid, and 192 for the crosses of one sheet. The size
  // limit in the next test builds on the same count.
  EXPECT_EQ(std::count(earlierBytes.begin(), earlierBytes.end(), '\n'), 5 + 192);

  for (const char* section : {"TomtX", "TomtY"}) {
    CrossRun run = Run(input, section, "2024-03-05 14:08:00");
    EXPECT_EQ(run.status, 0) << section;
    EXPECT_EQ(run.out, "") << section;
    EXPECT_EQ(run.err, "") << section;
  }
  EXPECT_EQ(Scripts(), std::vector<std::string>{"Gott_Kryss_240305140709.scr"});
  EXPECT_EQ(ReadBytes(scripts_ + kDelimiter + "Gott_Kryss_240305140709.scr"), earlierBytes);
}

TEST_F(CliCross, ErrorsGoToStderrAndNothingIsWritten) {
  const std::string input = work_.Write("input.ini",
                                        "[Fjarran]\r\nXo=1.0e300\r\nXd=120\r\nYd=100\r\nXs=1\r\nYs=20\r\n"
                                        "[Stor]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\n"
                                        "Xn=1000\r\nYn=1000\r\n"
                                        "[Jatte]\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\n"
                                        "Xn=2147483647\r\nYn=2147483647\r\n"
                                        "[Tom]\r\nXs=0\r\nXn=2147483647\r\n");
  // The counts follow from the grid. Stor has the sheet of Gott 1000 x 1000 times: 192 * 1000000 +
  // 5 = 192000005. Jatte has 136 lines a sheet, as its origin differs: 136 * 2147483647 *
  // 2147483647 + 5. That is more than 64 bits hold, so the expected digits also show that the
  // count does not wrap round and slip under the limit.
  const struct {
    const char* section;
    const char* err;
  } cases[] = {
      {"Fjarran", "Invalid floating point operation.\n"},
      {"Stor", "Script too large: 192000005 lines, at most 50000000.\n"},
      // Refused before the labels of two billion columns and rows are made.
      {"Jatte", "Script too large: 627189297922009202829 lines, at most 50000000.\n"},
      // No crosses, so no script; but a load would still complete the labels.
      {"Tom", "Value of Xl too long: 2147483647 characters, at most 2000000000.\n"},
  };
  for (const auto& c : cases) {
    CrossRun run = Run(input, c.section);
    EXPECT_EQ(run.status, 1) << c.section;
    EXPECT_EQ(tessarin::testing::ErrorAfterWarnings(run.err), c.err) << c.section;
    EXPECT_EQ(run.out, "") << c.section;
  }
  // Checked once after all the cases, so a script left by any one of them fails the test.
  EXPECT_EQ(Scripts(), std::vector<std::string>{});
}

}  // namespace
