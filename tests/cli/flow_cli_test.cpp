// What the command line says before it writes: a section the file does not
// hold is refused, and the section's warnings come first (--strict refuses).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

namespace fs = std::filesystem;
using tessarin::testing::CliRun;
using tessarin::testing::CliTest;
using tessarin::testing::ReadBytes;
using tessarin::testing::RunCli;

using FlowCliTest = CliTest;

// Every command that takes --section but show: status 1, the message naming
// the file's sections, nothing written.
TEST_F(FlowCliTest, ASectionTheFileDoesNotHoldIsRefusedWithTheFilesSections) {
  const std::string sample = work_.Write("in.ini", ReadBytes(TESSARIN_SAMPLE_INPUT));
  const std::string empty = work_.Write("empty.ini", "; nothing yet\r\n");
  const std::string out = work_.File("out");
  const std::vector<std::vector<std::string>> commands = {
      {"grid", "--folder", scripts_}, {"cross", "--folder", scripts_},
      {"save", "--folder", scripts_}, {"plot", "--folder", scripts_, "--strict"},
      {"preview", "--svg", out},      {"dxf", "--out", out},
      {"index", "--geojson", out},    {"check"},
  };
  struct {
    std::string input;
    std::string section;
    std::string message;
  } const cases[] = {
      {sample, "R-Tset-1:200",
       "Section 'R-Tset-1:200' is not in " + sample + "; its sections are R-Test-1:200, S-Test-1:500.\n"},
      {sample, "", "Section '' is not in " + sample + "; its sections are R-Test-1:200, S-Test-1:500.\n"},
      {empty, "R", "Section 'R' is not in " + empty + ", which holds no section.\n"},
  };
  for (const auto& c : cases) {
    for (std::vector<std::string> args : commands) {
      args.insert(args.begin() + 1, {"--input", c.input, "--section", c.section});
      SCOPED_TRACE(args[0] + " --section '" + c.section + "'");
      CliRun run = RunCli(args, work_);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.message);
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_TRUE(Scripts().empty());
  EXPECT_FALSE(fs::exists(out));
  // show lists what a section of that name would take: every default.
  CliRun show = RunCli({"show", "--input", sample, "--section", "R-Tset-1:200"}, work_);
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Xn=1\n"), std::string::npos);
  // Names are compared as the reader compares them.
  EXPECT_EQ(RunScript("grid", sample, " r-test-1:200 ").status, 0);
}

// The check's warnings (not its notes) on stderr, in its own form, and the
// script written; with --strict the warnings and nothing written.
TEST_F(FlowCliTest, WarningsComeBeforeTheScriptAndStrictRefuses) {
  const std::string input = work_.Write("in.ini", "[R]\r\nXn=37\r\nxN=37\r\nXd=100\r\n[Notes]\r\nyN=2\r\nXd=100\r\n");
  CliRun check = RunCli({"check", "--input", input, "--section", "R"}, work_);
  ASSERT_EQ(check.status, 1);
  std::string warnings;  // the check's warning lines
  for (std::size_t at = 0, end; (end = check.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = check.out.substr(at, end + 1 - at);
    if (line.find(": warning: ") != std::string::npos) warnings += line;
  }
  ASSERT_NE(warnings.find(input + ":2: warning: the labels run out: 2 cells are named with '?'"), std::string::npos)
      << check.out;

  // Each script is told what concerns it: the crosses print no cell names,
  // and only the sheet scripts save drawings.
  const auto without = [](std::string text, const std::string& words) {
    for (std::size_t at; (at = text.find(words)) != std::string::npos;) {
      const std::size_t start = text.rfind('\n', at) + 1;  // npos + 1 is 0
      text.erase(start, text.find('\n', at) + 1 - start);
    }
    return text;
  };
  const std::string gridWarnings = without(without(warnings, "SAVE script"), "the drawing name");
  ASSERT_NE(gridWarnings, warnings);
  const std::string crossWarnings = without(gridWarnings, "the labels run out");
  for (const char* command : {"grid", "cross", "save", "plot"}) {
    SCOPED_TRACE(command);
    CliRun run = RunScript(command, input, "R");
    EXPECT_EQ(run.status, 0);
    const std::string c = command;
    EXPECT_EQ(run.err, c == "grid" ? gridWarnings : c == "cross" ? crossWarnings : warnings);
    EXPECT_NE(run.out, "");
  }
  const std::size_t written = Scripts().size();
  EXPECT_EQ(written, 4u);  // save and plot share their name, and plot's takes "-2"

  const std::size_t count = std::count(gridWarnings.begin(), gridWarnings.end(), '\n');
  CliRun strict = RunCli(
      {"grid", "--input", input, "--section", "R", "--folder", scripts_, "--strict", "--time", "2024-03-05 14:07:10"},
      work_);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, gridWarnings + std::to_string(count) + " warnings, so with --strict no script is written.\n");
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(Scripts().size(), written);

  // Notes never hold a script back, --strict or not.
  CliRun notes = RunCli({"grid", "--input", input, "--section", "Notes", "--folder", scripts_, "--strict"}, work_);
  EXPECT_EQ(notes.status, 0) << notes.err;
  EXPECT_EQ(notes.err, "");
  EXPECT_EQ(Scripts().size(), written + 1);
  EXPECT_EQ(RunCli({"grid", "--strict=yes", "--section", "R"}, work_).status, 2);
}

// The commands that draw or list a section's sheets say the warnings of the
// scripts they come from as the script commands do, and --strict refuses:
// a misread Xo moves every outline, and the register's x_min would be 0.
TEST_F(FlowCliTest, EveryCommandThatReadsASectionSaysItsWarnings) {
  const std::string input =
      work_.Write("in.ini", "[R]\r\nXo=10.5\r\nXn=2\r\nYn=2\r\nXd=10\r\nYd=10\r\nNrUrval=R11 Q\r\n");
  const std::string xo = input + ":2: warning: 'Xo=10.5' has '.' as its decimal separator";
  const std::string nrUrval = input + ":7: warning: NrUrval names 'Q'";
  const std::string out = work_.File("out");
  struct {
    std::vector<std::string> args;
    bool warnsOfNrUrval;  // only the sheet scripts read it
  } const cases[] = {
      {{"preview", "--svg", out}, true},       {{"preview", "--kind", "grid", "--svg", out}, false},
      {{"dxf", "--out", out}, true},           {{"dxf", "--kind", "cross", "--out", out}, false},
      {{"index", "--geojson", out}, true},     {{"register", "--csv", out}, true},
      {{"grid", "--folder", scripts_}, false}, {{"save", "--folder", scripts_}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--input", input, "--section", "R", "--decimal-separator", ","});
    SCOPED_TRACE(args[0] + " " + args[7]);
    for (const bool strict : {false, true}) {
      std::filesystem::remove_all(scripts_);
      std::filesystem::create_directory(scripts_);
      std::filesystem::remove(out);
      std::vector<std::string> run = args;
      if (strict) run.push_back("--strict");
      const CliRun result = RunCli(run, work_);
      const std::size_t count = c.warnsOfNrUrval ? 2 : 1;
      std::size_t lines = 0;
      for (char ch : result.err) lines += ch == '\n';
      EXPECT_EQ(result.err.rfind(xo, 0), 0u) << result.err;
      EXPECT_EQ(result.err.find(nrUrval) != std::string::npos, c.warnsOfNrUrval) << result.err;
      const bool written = fs::exists(out) || !Scripts().empty();
      if (strict) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lines, count + 1);
        EXPECT_NE(
            result.err.find(std::to_string(count) + (count == 1 ? " warning" : " warnings") + ", so with --strict "),
            std::string::npos)
            << result.err;
        EXPECT_FALSE(written);
      } else {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(lines, count);
        EXPECT_TRUE(written);
      }
    }
  }
  EXPECT_EQ(RunCli({"preview", "--script", out, "--strict", "--svg", out}, work_).status, 2);
}

}  // namespace
