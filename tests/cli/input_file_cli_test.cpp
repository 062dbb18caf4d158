// The command line never builds from an input file that is not there, and
// its default input file is the window's.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using tessarin::testing::CliRun;
using tessarin::testing::CliTest;
using tessarin::testing::kDelimiter;
using tessarin::testing::RunCli;

using InputFileCliTest = CliTest;

// Every command that reads an input file, each given one that is not there
// (or is no file): the same message, status 1, nothing written.
TEST_F(InputFileCliTest, AnInputThatIsNotThereEndsEveryCommandWithNothingWritten) {
  const std::string svg = work_.File("picture.svg");
  const std::vector<std::vector<std::string>> commands = {
      {"show", "--section", "R-Test-1:200"},
      {"sections"},
      {"grid", "--section", "R-Test-1:200", "--folder", scripts_},
      {"cross", "--section", "R-Test-1:200", "--folder", scripts_},
      {"save", "--section", "R-Test-1:200", "--folder", scripts_},
      {"plot", "--section", "R-Test-1:200", "--folder", scripts_},
      {"preview", "--section", "R-Test-1:200", "--svg", svg},
      {"check"},
      {"check", "--section", "R-Test-1:200"},
  };
  std::vector<std::string> inputs = {work_.File("absent.ini"), work_.File("no-folder") + kDelimiter + "in.ini",
                                     scripts_};  // a folder
#ifndef _WIN32
  // A file without read rights (root reads it all the same).
  if (geteuid() != 0) {
    const std::string locked = work_.Write("locked.ini", "[R-Test-1:200]\r\nXn=2\r\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    inputs.push_back(locked);
  }
#endif
  for (const std::string& input : inputs) {
    for (std::vector<std::string> args : commands) {
      args.insert(args.begin() + 1, {"--input", input});
      CliRun run = RunCli(args, work_);
      SCOPED_TRACE(args[0] + " --input " + input);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "Cannot open file " + input + ".\n");
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_TRUE(Scripts().empty());
  EXPECT_FALSE(fs::exists(svg));
}

TEST_F(InputFileCliTest, VersionAndHelp) {
  CliRun version = RunCli({"--version"}, work_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tessarin-cli (") + TESSARIN_PRODUCT_NAME + ") " + TESSARIN_FILE_VERSION + "\n");
  CliRun help = RunCli({"--help"}, work_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_NE(help.out.find("--input defaults to the window's input file"), std::string::npos);
  // The whole text, every command in it.
  for (const char* command : {"show ", "sections ", "grid|cross|save|plot ", "preview ", "dxf ", "index ", "check "}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + command), std::string::npos) << command;
  }
  EXPECT_NE(help.out.find("--strict"), std::string::npos);
}

#ifndef _WIN32
// A copy of tessarin-cli in a folder of its own, run with a settings folder
// of its own: which input file it takes when none is given.
class DefaultInputTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directory(program_);
    fs::copy_file(TESSARIN_CLI, program_ + "/tessarin-cli");
  }
  void TearDown() override {
    if (immutable_) (void)std::system(("chattr -i '" + program_ + "'").c_str());
  }
  CliRun Run(const std::vector<std::string>& args) const {
    std::string command =
        "cd '" + work_.Path() + "' && LC_ALL=C XDG_CONFIG_HOME='" + config_ + "' '" + program_ + "/tessarin-cli'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + work_.File("stderr.txt") + "'";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
    int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = tessarin::testing::ReadBytes(work_.File("stderr.txt"));
    return run;
  }
  const std::string program_ = work_.File("program");
  const std::string config_ = work_.File("config");
  bool immutable_ = false;
};

TEST_F(DefaultInputTest, TheWindowsFileBesideTheProgramElseTheUsersOwn) {
  const std::string beside = program_ + "/Tessarin.ini";
  // Before the window first saves it, what the window shows: the sample.
  CliRun missing = Run({"sections"});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(missing.out, "R-Test-1:200\nS-Test-1:500\n");
  EXPECT_EQ(missing.err,
            "tessarin-cli: reading the sample input: your own input file " + beside + " does not exist yet\n");
  CliRun sampleCheck = Run({"check", "--section", "S-Test-1:500"});
  EXPECT_EQ(sampleCheck.status, 0) << sampleCheck.out;
  EXPECT_EQ(Scripts().size(), 0u);
  EXPECT_FALSE(fs::exists(beside));  // reading writes nothing
  // Nor does --apply, into what is not the user's own file yet.
  const std::string dxf =
      work_.Write("r.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\n20\n1\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n");
  CliRun apply = Run({"fit", "--section", "R-Test-1:200", "--dxf", dxf, "--apply"});
  EXPECT_EQ(apply.status, 1);
  EXPECT_NE(apply.err.find("--apply writes into the input file, and yours does not exist yet"), std::string::npos)
      << apply.err;
  EXPECT_FALSE(fs::exists(beside));
  EXPECT_NE(Run({"--help"}).out.find("\n    " + beside + "\n"), std::string::npos);

  fs::copy_file(TESSARIN_SAMPLE_INPUT, beside);
  CliRun found = Run({"sections"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "R-Test-1:200\nS-Test-1:500\n");
  EXPECT_EQ(found.err, "");

  // A program folder nobody may write, root included: the user's own file,
  // which does not exist yet, even though a file stands beside the program.
  if (std::system(("chattr +i '" + program_ + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is refused here (no CAP_LINUX_IMMUTABLE, or a file system without it)";
  }
  immutable_ = true;
  // Until the user's own file exists, the file beside the program (a
  // firm's template) is what the window shows and the command line reads.
  const std::string user = config_ + "/Nordvinkel/Tessarin.ini";
  CliRun immutable = Run({"grid", "--section", "R-Test-1:200", "--folder", scripts_});
  EXPECT_EQ(immutable.status, 0) << immutable.err;
  EXPECT_EQ(immutable.err,
            "tessarin-cli: reading " + beside + ": your own input file " + user + " does not exist yet\n");
  EXPECT_EQ(Scripts().size(), 1u);
  EXPECT_FALSE(fs::exists(user));
  const std::string template_ = tessarin::testing::ReadBytes(beside);
  EXPECT_EQ(Run({"fit", "--section", "R-Test-1:200", "--dxf", dxf, "--apply"}).status, 1);
  EXPECT_EQ(tessarin::testing::ReadBytes(beside), template_);
  EXPECT_NE(Run({"--help"}).out.find("\n    " + user + "\n"), std::string::npos);
  fs::create_directories(config_ + "/Nordvinkel");
  fs::copy_file(TESSARIN_SAMPLE_INPUT, user);
  CliRun grid = Run({"grid", "--section", "R-Test-1:200", "--folder", scripts_, "--time", "2024-01-01 00:00:01"});
  EXPECT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(grid.err, "");
  EXPECT_EQ(Scripts().size(), 2u);
}
#endif

}  // namespace
