// The command line in folders whose names the ANSI code page may not hold
// ("\u00C5sa"): the program's own folder, where its input file is found,
// and the scripts folder. On Windows a path made from a narrow string is read
// in the ANSI code page; every path here must go through the wide calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(CliFolderNames, FindsItsInputBesideItAndWritesIntoFoldersNamedWithNonAsciiLetters) {
  TempFolder work;
  const std::filesystem::path base(work.Path());
  const std::filesystem::path program = base / std::u8string(u8"\u00C5sa program");
  const std::filesystem::path scripts = base / std::u8string(u8"\u00C5sa skript");
  std::filesystem::create_directory(program);
  std::filesystem::create_directory(scripts);
  const std::filesystem::path cli = program / std::filesystem::path(TESSARIN_CLI).filename();
  std::filesystem::copy_file(TESSARIN_CLI, cli);
  std::filesystem::copy_file(TESSARIN_SAMPLE_INPUT, program / "Tessarin.ini");

  // No --input: Tessarin.ini beside the program.
  const CliRun sections = RunCli({"sections"}, work, Utf8Of(cli));
  ASSERT_EQ(sections.status, 0) << sections.err;
  EXPECT_EQ(sections.out.substr(0, 13), "R-Test-1:200\n") << sections.out;

  const CliRun grid = RunCli({"grid", "--section", "R-Test-1:200", "--folder", Utf8Of(scripts), "--time",
                              "2024-03-05 14:07:09", "--user", "tester"},
                             work, Utf8Of(cli));
  ASSERT_EQ(grid.status, 0) << grid.err;
  const std::filesystem::path script = scripts / "R-Test-1200_Blad_240305140709.scr";
  EXPECT_EQ(grid.out, Utf8Of(script) + "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(script));
  // The file's own header names it in code page 1252, as the script is written.
  std::ifstream in(script, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("\xC5sa skript"), std::string::npos);
}

}  // namespace
