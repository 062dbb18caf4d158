// The command line's check: findings in the form editors read, and its exit status.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::ReadBytes;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;

TEST(CliCheck, PrintsFindingsAsFileLineSeverityAndExitsOneOnlyForWarnings) {
  TempFolder folder;
  std::string input = folder.Write("in.ini", "[R]\r\nXo=1650.5\r\nxN=7\r\n");
  CliRun run = RunCli({"check", "--input", input, "--decimal-separator", ","}, folder);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, input +
                         ":2: warning: 'Xo=1650.5' has '.' as its decimal separator, which the regional "
                         "separator ',' does not take; Xo is 0 instead\n" +
                         input + ":3: note: 'xN' is read as 'Xn': keys ignore case\n");

  // Notes alone: printed, status 0.
  std::string noted = folder.Write("noted.ini", "[R]\r\nxN=7\r\nYn=5\r\nYl=ZYX\r\n");
  CliRun notes = RunCli({"check", "--input", noted, "--decimal-separator", "."}, folder);
  EXPECT_EQ(notes.status, 0) << notes.err;
  EXPECT_EQ(notes.out, noted + ":2: note: 'xN' is read as 'Xn': keys ignore case\n" + noted +
                           ":4: note: 'Yl=ZYX' has 3 labels for 5 rows, so Yl is '12345' instead\n");

  std::string sample = folder.Write("Tessarin.ini", ReadBytes(TESSARIN_SAMPLE_INPUT));
  CliRun clean = RunCli({"check", "--input", sample, "--section", "R-Test-1:200", "--decimal-separator", "."}, folder);
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");

  EXPECT_EQ(RunCli({"check", "--input", input, "--kind", "grid"}, folder).status, 2);
  EXPECT_EQ(RunCli({"check", "--decimal-separator", "ab", "--input", input}, folder).status, 2);
}

}  // namespace
