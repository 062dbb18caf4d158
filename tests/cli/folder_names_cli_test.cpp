// The command line with file and folder names as users spell them: letters
// inside code page 1252 and far outside it, blanks, an emoji, a name already
// decomposed (NFD). Every file lands under exactly the name given; only the
// script's own comment line spells it in code page 1252. On Windows a path
// made from a narrow string is read in the ANSI code page; every path here
// must go through the wide calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "fixtures/cli_run.h"
#include "fixtures/reasons.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::kDelimiter;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Text(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

// A path from UTF-8 text, whatever the system's ANSI code page.
std::filesystem::path Fs(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FileBytes(const std::string& utf8Path) {
  std::ifstream in(Fs(utf8Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Name {
  std::string utf8;
  std::string inScript;  // the script's comment line: code page 1252, "?" for the rest
};

const std::vector<Name>& Names() {
  static const std::vector<Name> names = {
      {Text(u8"\u00C5sa"), "\xC5sa"},
      {Text(u8"\u0420\u0430\u0431\u043E\u0442\u0430"), "??????"},
      {Text(u8"\u0141\u00F3d\u017A"),
       "?\xF3"
       "d?"},
      {Text(u8"\u65E5\u672C"), "??"},
      {Text(u8"\u03A9\u03BC\u03AD\u03B3\u03B1"), "?????"},
      {Text(u8"karta \U0001F5FA"), "karta ?"},
      {Text(u8"ut data"), "ut data"},
      {Text(u8"A\u030Asa"), "A?sa"},  // NFD: A and a combining ring
  };
  return names;
}

TEST(CliFolderNames, EveryFileLandsUnderTheNameGivenAndMessagesShowIt) {
  TempFolder work;
  const std::string input = Utf8Of(Fs(work.Path())) + kDelimiter;
  for (const Name& n : Names()) {
    SCOPED_TRACE(n.utf8);
    const std::string folder = input + n.utf8;
    std::filesystem::create_directory(Fs(folder));
    const std::string ini = folder + kDelimiter + n.utf8 + ".ini";
    std::filesystem::copy_file(TESSARIN_SAMPLE_INPUT, Fs(ini));
    const std::vector<std::string> section = {"--input", ini, "--section", "R-Test-1:200"};
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin() + 1, section.begin(), section.end());
      return RunCli(args, work);
    };

    const CliRun grid = run({"grid", "--folder", folder, "--time", "2024-03-05 14:07:09", "--user", "tester"});
    ASSERT_EQ(grid.status, 0) << grid.err;
    const std::string script = folder + kDelimiter + "R-Test-1200_Blad_240305140709.scr";
    EXPECT_EQ(grid.out, script + "\n");
    EXPECT_NE(FileBytes(script).find(kDelimiter + n.inScript + kDelimiter + "R-Test-1200_Blad_240305140709.scr\r\n"),
              std::string::npos);

    for (const auto& [command, option, ending] :
         {std::tuple{"preview", "--svg", ".svg"}, {"dxf", "--out", ".dxf"}, {"index", "--geojson", ".geojson"}}) {
      const std::string out = folder + kDelimiter + n.utf8 + ending;
      const CliRun made = run({command, option, out});
      EXPECT_EQ(made.status, 0) << command << ": " << made.err;
      EXPECT_TRUE(std::filesystem::is_regular_file(Fs(out))) << out;
    }
    EXPECT_EQ(run({"check"}).status, 0);

    // Messages name the real file, not its code page 1252 spelling.
    const std::string missing = folder + kDelimiter + "no " + n.utf8 + kDelimiter + n.utf8 + ".dxf";
    const CliRun refused = run({"dxf", "--out", missing});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Cannot create file " + missing + ": " + tessarin::testing::NoSuchFolder() + ".\n");
    const CliRun unread = RunCli({"sections", "--input", folder + kDelimiter + "no " + n.utf8 + ".ini"}, work);
    EXPECT_EQ(unread.err, "Cannot open file " + folder + kDelimiter + "no " + n.utf8 + ".ini.\n");
  }
  // Nothing was written under a name with "?" in place of a letter.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Fs(work.Path()))) {
    EXPECT_EQ(Utf8Of(entry.path()).find('?'), std::string::npos) << Utf8Of(entry.path());
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, Names().size() * 5 + 1);  // input, script, SVG, DXF, GeoJSON; and stderr.txt
}

TEST(CliFolderNames, FindsItsInputBesideItInAFolderNamedOutsideTheCodePage) {
  TempFolder work;
  const std::filesystem::path base(work.Path());
  const std::filesystem::path program =
      base / std::u8string(u8"\u0418\u043D\u0441\u0442\u0440\u0443\u043C\u0435\u043D\u0442\u044B");
  std::filesystem::create_directory(program);
  const std::filesystem::path cli = program / std::filesystem::path(TESSARIN_CLI).filename();
  std::filesystem::copy_file(TESSARIN_CLI, cli);
  std::filesystem::copy_file(TESSARIN_SAMPLE_INPUT, program / "Tessarin.ini");

  // No --input: Tessarin.ini beside the program.
  const CliRun sections = RunCli({"sections"}, work, Utf8Of(cli));
  ASSERT_EQ(sections.status, 0) << sections.err;
  EXPECT_EQ(sections.out.substr(0, 13), "R-Test-1:200\n") << sections.out;
  const CliRun help = RunCli({"--help"}, work, Utf8Of(cli));
  EXPECT_NE(help.out.find(Utf8Of(program / "Tessarin.ini")), std::string::npos) << help.out;
}

#ifdef __linux__
// Writing a script asks nothing of the program's own folder: the header's
// version strings come from the build, and with --input the input file's
// place is not looked for, so no file is made there to try it.
TEST(CliFolderNames, MakesNoFileBesideTheProgramWhenGivenItsInput) {
  TempFolder work;
  const std::filesystem::path program = std::filesystem::path(work.Path()) / "program";
  std::filesystem::create_directory(program);
  const std::filesystem::path cli = program / "tessarin-cli";
  std::filesystem::copy_file(TESSARIN_CLI, cli);
  const std::string scripts = work.File("scripts");
  std::filesystem::create_directory(scripts);

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, program.c_str(), IN_CREATE | IN_DELETE), 0);
  const std::vector<std::string> section = {"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200"};
  for (std::vector<std::string> args : {std::vector<std::string>{"grid", "--folder", scripts},
                                        {"preview", "--svg", work.File("p.svg")},
                                        {"dxf", "--out", work.File("p.dxf")}}) {
    args.insert(args.begin() + 1, section.begin(), section.end());
    const CliRun run = RunCli(args, work, cli.string());
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  }
  char events[4096];
  EXPECT_LE(read(watch, events, sizeof events), 0) << "a file was made or removed beside the program";
  close(watch);
}
#endif

}  // namespace
