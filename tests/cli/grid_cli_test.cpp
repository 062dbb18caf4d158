// The command line's "grid": the window's generator path, written to a file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/reasons.h"
#include "fixtures/sample_input.h"
#include "fixtures/version_text.h"

namespace {

using tessarin::testing::TempFolder;

using GridRun = tessarin::testing::CliRun;
using tessarin::testing::kDelimiter;
using tessarin::testing::ReadBytes;

// Checks the grid command from outside, by exit status, both output streams and the bytes of the
// script it leaves in scripts_. A test builds an argument list, runs it through RunGrid, then
// reads the named script back and splits it with CrLfLines, so that single lines can be compared
// by index. ScriptCount looks at the folder itself and catches a script too many, or one left by a
// refused run. Script names hold a time stamp, so the tests that expect a name pass a fixed
// --time.
GridRun RunGrid(std::vector<std::string> args, const TempFolder& work) {
  // The command word must come first. args is a copy, so the case table in the error test stays as
  // it was.
  args.insert(args.begin(), "grid");
  return tessarin::testing::RunCli(args, work);
}

// Only the pair CR LF ends a line; a lone LF stays inside its line and shows up in a comparison.
// Empty input gives no lines and passes the check on the rest.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // start now stands just past the last CR LF, so it equals the size only if the text ends with
  // one.
  EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
  return lines;
}

// Counts only files directly in the folder, with the extension in lower case; a missing folder
// throws.
std::size_t ScriptCount(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().extension() == ".scr";
  return count;
}

class CliGrid : public tessarin::testing::CliTest {};

TEST_F(CliGrid, WritesTheScriptAndPrintsItsName) {
  // The folder is completed with the delimiter, as the folder box completes it.
  GridRun run = RunGrid({"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", scripts_, "--time",
                         "2024-03-05 14:07:09", "--user", "tester"},
                        work_);
  // The colon of the section name is dropped, and the time becomes two digits each for year,
  // month, day, hour, minute and second: 2024-03-05 14:07:09 gives 240305140709.
  const std::string name = scripts_ + kDelimiter + "R-Test-1200_Blad_240305140709.scr";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, name + "\n");
  EXPECT_EQ(run.err, "");

  std::vector<std::string> lines = CrLfLines(ReadBytes(name));
  // Stops the test here on a wrong count, since the indexes below reach 586.
  ASSERT_EQ(lines.size(), 587u);
  EXPECT_EQ(lines[0], tessarin::testing::TitleLine());
  EXPECT_EQ(lines[1].substr(0, 2), "; ");
  // The regional date and time (24 or 12 hours), then the user.
  EXPECT_NE(lines[1].find(":07:09"), std::string::npos) << lines[1];
  // " / tester" is 9 characters long, so this compares the very end of the line.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 9), " / tester");
  EXPECT_EQ(lines[2], "; Skript sparat i filen: " + name);
  EXPECT_EQ(lines[3], "; Konnektionslinjer, rutn\xE4t");
  EXPECT_EQ(lines[6], "line 1650,2550 1650,3450 ");
  EXPECT_EQ(lines[300], "-text J BL 1650.1665,2550 0.5 0 R19");
  EXPECT_EQ(lines[586], "-layer M 0 ");
  EXPECT_EQ(ScriptCount(scripts_), 1u);
}

// A folder that ends in a delimiter gets none added; on Windows "/" is one too.
TEST_F(CliGrid, AFolderEndingInADelimiterIsTakenAsItStands) {
  std::vector<std::string> folders = {scripts_ + kDelimiter};
#ifdef _WIN32
  folders.push_back(scripts_ + "/");
#endif
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    // Both spellings of the folder lead to the same place on Windows, so a script left from the
    // first round could pass for the second one's.
    std::filesystem::remove_all(scripts_);
    std::filesystem::create_directory(scripts_);
    GridRun run = RunGrid({"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", folder, "--time",
                           "2024-03-05 14:07:09"},
                          work_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder + "R-Test-1200_Blad_240305140709.scr\n");
    EXPECT_EQ(ScriptCount(scripts_), 1u);
    // The header repeats the folder as it was typed, "/" included.
    EXPECT_EQ(CrLfLines(ReadBytes(folder + "R-Test-1200_Blad_240305140709.scr"))[2],
              "; Skript sparat i filen: " + folder + "R-Test-1200_Blad_240305140709.scr");
  }
}

TEST_F(CliGrid, AtMidnightTheHeaderShowsOnlyTheDate) {
  GridRun run = RunGrid({"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder",
                         scripts_ + kDelimiter, "--time", "2024-03-06 00:00:00", "--user", "tester"},
                        work_);
  // The name keeps its six zeros for midnight, though the header line leaves the time out.
  const std::string name = scripts_ + kDelimiter + "R-Test-1200_Blad_240306000000.scr";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, name + "\n");
  std::vector<std::string> lines = CrLfLines(ReadBytes(name));
  ASSERT_EQ(lines.size(), 587u);
  EXPECT_NE(lines[1].find("6"), std::string::npos) << lines[1];  // the day, in the regional format
  // The user name has no colon, so one found here could only come from a time.
  EXPECT_EQ(lines[1].find(':'), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 9), " / tester");
}

// The user's name as typed, whatever the system's ANSI code page (Windows reads
// the wide command line), in code page 1252 in the script.
TEST_F(CliGrid, TheUserNameComesAsTyped) {
  GridRun run = RunGrid({"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", scripts_, "--time",
                         "2024-03-05 14:07:09", "--user",
                         "\xC3\x85"
                         "sa \xC3\x96"
                         "berg"},
                        work_);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = CrLfLines(ReadBytes(scripts_ + kDelimiter + "R-Test-1200_Blad_240305140709.scr"));
  ASSERT_GT(lines.size(), 2u);
  // Å and Ö are two bytes each in the UTF-8 argument but one each here, so the tail is 3 + 9 = 12
  // bytes. The literal is split before "berg" because b and e would be read as more hex digits.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 12),
            " / \xC5"
            "sa \xD6"
            "berg");
}

TEST_F(CliGrid, ErrorsGoToStderrWithStatusOne) {
  // Both line counts expected below equal 8*Xn*Yn + 4*(Xn+Yn) + 19; for Big that is 56000000 +
  // 280400 + 19 = 56280419. The count for Huge is above 2^64, so a 64-bit integer could not hold
  // it. In Far each number fits a double, but their sum, 2.25e308, is past the largest, about
  // 1.8e308.
  const std::string big = work_.Write("big.ini",
                                      "[Big]\r\nXn=70000\r\nYn=100\r\n"
                                      "[Huge]\r\nXn=2147483647\r\nYn=2147483647\r\n"
                                      "[Far]\r\nYo=1.5e308\r\nTextR=1e308\r\n");
#ifdef _WIN32
  // Device names stand in every folder: never read from, never written to.
  const std::string device = "NUL";
  const std::string deviceFolder = "NUL";
#else
  const std::string device = work_.File("pipe.ini");
  // Opening a pipe for reading normally waits for a writer, and none comes here, so the command
  // has to refuse it without such a wait.
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
  const std::string deviceFolder = "/dev/null";
#endif
  struct Case {
    // Without "grid", which RunGrid adds.
    std::vector<std::string> args;
    std::string err;
  };
  // Where the expected message names the script, --time is fixed, because the stamp is part of
  // that name.
  const Case cases[] = {
      {{"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder",
        scripts_ + kDelimiter + "nosuchfolder", "--time", "2024-03-05 14:07:09"},
       "Cannot create file " + scripts_ + kDelimiter + "nosuchfolder" + kDelimiter +
           "R-Test-1200_Blad_240305140709.scr: " + tessarin::testing::NoSuchFolder() + ".\n"},
      // An empty folder would put the script in the root of the drive.
      {{"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", ""},
       "No folder for the script: the folder is empty.\n"},
      {{"--input", big, "--section", "Big", "--folder", scripts_, "--time", "2024-03-05 14:07:09"},
       "Script too large: 56280419 lines, at most 50000000.\n"},
      // Refused before the labels of two billion columns and rows are made.
      {{"--input", big, "--section", "Huge", "--folder", scripts_, "--time", "2024-03-05 14:07:09"},
       "Script too large: 36893488130239234067 lines, at most 50000000.\n"},
      // A heading above the grid at 1.5e308 + 0.75e308.
      {{"--input", big, "--section", "Far", "--folder", scripts_, "--time", "2024-03-05 14:07:09"},
       "Floating point overflow.\n"},
      {{"--input", device, "--section", "R-Test-1:200", "--folder", scripts_}, "Cannot open file " + device + ".\n"},
      {{"--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", deviceFolder, "--time",
        "2024-03-05 14:07:09"},
       "Cannot create file " + deviceFolder + kDelimiter +
           "R-Test-1200_Blad_240305140709.scr: " + tessarin::testing::FileAsFolder() + ".\n"},
  };
  for (const auto& c : cases) {
    GridRun run = RunGrid(c.args, work_);
    // Status 1 is for a command that was understood but could not be carried out; the expected
    // text labels the case that failed, and the loop goes on.
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(tessarin::testing::ErrorAfterWarnings(run.err), c.err);
    EXPECT_EQ(run.out, "");
  }
  // All cases share this folder, so one count at the end shows that none of them left a script
  // there.
  EXPECT_EQ(ScriptCount(scripts_), 0u);
}

}  // namespace
