// The command line's "show" and "sections" on an input file written for the test.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::RunCli;

// Checks what show and sections print: a section's settings with defaults filled in, and the
// section names in file order. SampleCopy reads the sample in binary, so its line ends stay as
// they are, and returns the path of a copy in the test's temporary folder for use with --input.
// Other tests write a few lines of their own to isolate one rule. Status 1 marks a refused value,
// 2 a usage error.
std::string SampleCopy(const tessarin::testing::TempFolder& folder) {
  std::ifstream in(TESSARIN_SAMPLE_INPUT, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return folder.Write("Tessarin.ini", bytes);
}

TEST(CliShow, ListsTheResolvedSampleSection) {
  tessarin::testing::TempFolder folder;
  CliRun run = RunCli({"show", "--section", "R-Test-1:200", "--input", SampleCopy(folder)}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(run.out.rfind("Xo=1650\nYo=2550\nXd=120\n", 0), 0u);
  // The line feeds at both ends make these match whole lines: Xl=1234567 would not pass as part of
  // a longer value.
  for (const char* line : {"\nXl=1234567\n", "\nYl=987654321\n", "\nTextB=35\n", "\nPrefixC=R\n",
                           "\nUCS-PS-Skala=0.1\n", "\nKK=KK\nKKLB=KKLB\n", "\nDwgSuffix=(A3)\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 63);
  // The last four lines are 32 + 6 + 8 + 8 = 54 bytes, line feeds included. LayU shows that an
  // empty value is still listed.
  EXPECT_EQ(run.out.substr(run.out.size() - 54), "NrUrval=R34,R35,R36,R44,R45,R46\nLayU=\nMargU=0\nSnapU=0\n");
}

TEST(CliShow, DecimalSeparatorAppliesToTheCorner) {
  tessarin::testing::TempFolder folder;
  // One number per notation: with a comma as separator 12,5 is read and 7.5 falls to 0, with a
  // point the other way round. The output uses a point in both cases.
  std::string input = folder.Write("in.ini", "[D]\r\nXo=12,5\r\nYo=7.5\r\n");
  CliRun comma = RunCli({"show", "--section=D", "--input=" + input, "--decimal-separator", ","}, folder);
  ASSERT_EQ(comma.status, 0) << comma.err;
  EXPECT_EQ(comma.out.rfind("Xo=12.5\nYo=0\n", 0), 0u);
  CliRun point = RunCli({"show", "--section", "D", "--input", input, "--decimal-separator", "."}, folder);
  ASSERT_EQ(point.status, 0) << point.err;
  EXPECT_EQ(point.out.rfind("Xo=0\nYo=7.5\n", 0), 0u);
}

TEST(CliShow, NonAsciiSectionNameAndMissingSection) {
  tessarin::testing::TempFolder folder;
  // The file is code page 1252; the argument comes in as UTF-8.
  std::string input = folder.Write("in.ini", "[\xC4ngen]\nLayL=\xE5\n");
  CliRun run = RunCli({"show", "--section", "\xC3\x84ngen", "--input", input}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // The value comes out as the file's own byte, not converted to UTF-8.
  EXPECT_NE(run.out.find("\nLayL=\xE5\n"), std::string::npos);
  // The file sets no PrefixC; the default is the first letter of the section's name, here the
  // single byte C4.
  EXPECT_NE(run.out.find("\nPrefixC=\xC4\n"), std::string::npos);

  // A section the file lacks lists the defaults.
  CliRun absent = RunCli({"show", "--section", "Q", "--input", input}, folder);
  ASSERT_EQ(absent.status, 0) << absent.err;
  EXPECT_NE(absent.out.find("\nXl=1\nYl=1\n"), std::string::npos);
  EXPECT_NE(absent.out.find("\nPrefixH=Q\n"), std::string::npos);
}

TEST(CliShow, RefusesALabelTextOfGigabytesNamingTheKey) {
  tessarin::testing::TempFolder folder;
  // The default label text has one character per column or row, so these counts pass the limit of
  // 2000000000. In Huge both texts are too long and Xl is the one reported; Rows leaves Xn at its
  // default to reach Yl.
  std::string input = folder.Write("in.ini",
                                   "[Huge]\r\nXn=2147483647\r\nYn=2147483647\r\n"
                                   "[Rows]\r\nYn=2147483647\r\n");
  const struct {
    const char* section;
    const char* err;
  } cases[] = {
      {"Huge", "Value of Xl too long: 2147483647 characters, at most 2000000000.\n"},
      {"Rows", "Value of Yl too long: 2147483647 characters, at most 2000000000.\n"},
  };
  for (const auto& c : cases) {
    CliRun run = RunCli({"show", "--section", c.section, "--input", input}, folder);
    EXPECT_EQ(run.status, 1) << c.section;
    EXPECT_EQ(run.err, c.err) << c.section;
    // Xo heads the list, so empty output shows that the refusal comes before the first line is
    // printed.
    EXPECT_EQ(run.out, "") << c.section;
  }
}

TEST(CliSections, ListsSectionsInFileOrder) {
  tessarin::testing::TempFolder folder;
  CliRun sample = RunCli({"sections", "--input", SampleCopy(folder)}, folder);
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_EQ(sample.out, "R-Test-1:200\nS-Test-1:500\n");

  // Blanks inside the brackets are trimmed, text after the closing bracket is ignored, and a
  // repeated section is listed again rather than merged.
  std::string input = folder.Write("in.ini", "[B]\n[ a ] x\n[B]\n");
  CliRun repeated = RunCli({"sections", "--input", input}, folder);
  EXPECT_EQ(repeated.status, 0);
  EXPECT_EQ(repeated.out, "B\na\nB\n");
}

TEST(CliShowSections, UsageErrorsGiveStatusTwo) {
  tessarin::testing::TempFolder folder;
  std::string input = SampleCopy(folder);
  // A missing section, an unknown option, an option that sections does not take, an option without
  // its value, and a separator of two characters. The input file exists, so the status must come
  // from the arguments.
  const std::vector<std::vector<std::string>> cases = {
      {"show", "--input", input},
      {"show", "--section", "R-Test-1:200", "--bogus", "x"},
      {"sections", "--input", input, "--section", "R-Test-1:200"},
      {"show", "--section"},
      {"show", "--section", "R-Test-1:200", "--decimal-separator", ",,"},
  };
  for (const auto& args : cases) {
    CliRun run = RunCli(args, folder);
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.out, "") << args[1];
    EXPECT_NE(run.err.find("see tessarin-cli --help"), std::string::npos) << args[1];
  }
}

}  // namespace
