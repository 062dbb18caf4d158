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
  std::string input = folder.Write("in.ini", "[R]\r\nXo=1650.5\r\nxN=7\r\nXd=100\r\n");
  CliRun run = RunCli({"check", "--input", input, "--decimal-separator", ","}, folder);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, input +
                         ":2: warning: 'Xo=1650.5' has '.' as its decimal separator, which the regional "
                         "separator ',' does not take; Xo is 0 instead\n" +
                         input + ":3: note: 'xN' is read as 'Xn': keys ignore case\n");

  // Notes alone: printed, status 0.
  std::string noted = folder.Write("noted.ini", "[R]\r\nxN=7\r\nYn=5\r\nYl=ZYX\r\nXd=100\r\n");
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

namespace {

// What reaches a terminal, as bytes: every control character but the line end.
std::string ControlBytes(const std::string& text) {
  std::string found;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n') || b == 0x7F) found += c;
  }
  return found;
}

// A binary file, or a value holding control characters, is quoted in every
// message ("\x1b"), so nothing it holds can steer the terminal.
TEST(CliMessages, QuoteTheControlCharactersAnInputHolds) {
  TempFolder folder;
  // Text with a few control characters in a section name and a value: read
  // as meant, and quoted where the findings echo it.
  const std::string text = folder.Write("text.ini",
                                        "; a file of text with a few control characters in it\r\n"
                                        "[R\x1b[2J]\r\nXn=\x07\x07\r\nNrFormat=%d\r\n");
  const CliRun check = RunCli({"check", "--input", text, "--decimal-separator", "."}, folder);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(ControlBytes(check.out), "");
  EXPECT_NE(check.out.find("'Xn=\\x07\\x07'"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("section 'R\\x1b[2J'"), std::string::npos) << check.out;

  // A binary file: its one finding on stderr, then the script's own error,
  // both without a raw control character.
  static const char kBinary[] = "[R\x1b[2J]\r\nXn=\x07\x07\r\n\x00\x00\x1b]0;title\x07\r\nNrFormat=%\x00\r\n";
  std::string binary(kBinary, sizeof kBinary - 1);
  binary.append(256, '\0');
  const std::string input = folder.Write("binary.ini", binary);
  const CliRun save = RunCli({"save", "--input", input, "--section", "R\x1b[2J", "--folder", folder.Path()}, folder);
  EXPECT_EQ(save.status, 1);
  EXPECT_EQ(ControlBytes(save.err), "");
  EXPECT_NE(save.err.find("warning: the file is not text"), std::string::npos) << save.err;
  EXPECT_TRUE(save.err.ends_with("\nFormat '%\\x00' invalid or incompatible with argument.\n")) << save.err;

  const CliRun usage = RunCli({"\x1b[31mgrid"}, folder);
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(ControlBytes(usage.err), "");
  EXPECT_NE(usage.err.find("unknown command '\\x1b[31mgrid'"), std::string::npos) << usage.err;
}

}  // namespace
