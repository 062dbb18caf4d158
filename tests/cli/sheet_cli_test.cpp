// The command line's "save" and "plot": the sheet scripts written to a folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::kDelimiter;
using tessarin::testing::ReadBytes;
using tessarin::testing::TempFolder;

// Runs save and plot and compares the printed name, the script's bytes and the folder's contents.
// The fixture writes the sample settings followed by faulty sections, and Sheet runs one command
// on one section of that file. LineCount counts CR LF pairs, so a lone line feed or an unended
// last line adds nothing. One test follows three successful runs that compete for the same file
// name; the other expects failing runs to leave no script behind.
std::size_t LineCount(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++count;
  return count;
}

class SheetCli : public tessarin::testing::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    input_ = work_.Write("Tessarin.ini", ReadBytes(TESSARIN_SAMPLE_INPUT) +
                                             "[R-Bad]\r\nDefault=R-Test-1:200\r\nNrFormat=%d\r\n"
                                             "[R-Two]\r\nDefault=R-Test-1:200\r\nNrFormat=%s-%s\r\n"
                                             "[R-Far]\r\nDefault=R-Test-1:200\r\nXo=1e10\r\nUCS-PS-Skala=1e308\r\n"
                                             "[R-Wide]\r\nDefault=R-Test-1:200\r\nDwgFormat=%99999999999s\r\n"
                                             "[R-Huge]\r\nXn=2147483647\r\nYn=2147483647\r\n");
  }
  CliRun Sheet(const std::string& command, const std::string& section) { return RunScript(command, input_, section); }

  // Assigned in SetUp, whereas nulInput_ is written while the fixture is constructed. That works
  // because work_ belongs to the base class and so exists before this class's members.
  std::string input_;
  // A NUL byte makes a file no text to the check, so it has a file of its own.
  const std::string nulInput_ =
      work_.Write("nul-byte.ini", ReadBytes(TESSARIN_SAMPLE_INPUT) + "[R-Nul]\r\nDefault=R-Test-1:200\r\nNrFormat=%" +
                                      std::string(1, '\0') + "\r\n");
};

TEST_F(SheetCli, SaveAndPlotWriteTheScriptAndPrintItsName) {
  // The colon of the section name is dropped, and the digits are the time as yymmddhhmmss.
  const std::string file = scripts_ + kDelimiter + "R-Test-1200_Save_240305140709.scr";

  CliRun save = Sheet("save", "R-Test-1:200");
  ASSERT_EQ(save.status, 0) << save.err;
  EXPECT_EQ(save.out, file + "\n");
  EXPECT_EQ(save.err, "");
  std::string bytes = ReadBytes(file);
  EXPECT_EQ(LineCount(bytes), 100u);
  EXPECT_NE(bytes.find(" / tester\r\n; Skript sparat i filen: " + file + "\r\n"), std::string::npos);
  // The stamp goes in before SAVEAS so that the saved drawing has it; UNDO Back then clears the
  // way for the next sheet, R35.
  EXPECT_NE(bytes.find("\r\nUCS World\r\n-INSERT S-STAMP-A3-NR\r\n354,3.5 1 1 0 R36\r\nSAVEAS  R0-11-R36(A3)\r\n"
                       "UNDO Back\r\n;\r\n; RUTA: R35\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.find("-PLOT"), std::string::npos);
  // Two lines of 11 bytes each, CR LF included, make the 22. FILEDIA 1 has to come last, as it
  // turns file dialogs on again.
  EXPECT_EQ(bytes.substr(bytes.size() - 22), "UNDO Back\r\nFILEDIA 1\r\n");

  // Same kind tag, same second: the plot script takes the next free name,
  // and its header names that file; the save script stays as it was.
  const std::string saved = bytes;
  const std::string second = scripts_ + kDelimiter + "R-Test-1200_Save_240305140709-2.scr";
  CliRun plot = Sheet("plot", "R-Test-1:200");
  ASSERT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(plot.out, second + "\n");
  bytes = ReadBytes(second);
  // Plotting adds five lines per sheet, three of them empty: 100 + 6 x 5 = 130.
  EXPECT_EQ(LineCount(bytes), 130u);
  EXPECT_NE(bytes.find(" / tester\r\n; Skript sparat i filen: " + second + "\r\n"), std::string::npos);
  // The plot has to come before UNDO Back, while the sheet's stamp is still in the drawing.
  EXPECT_NE(bytes.find("\r\nSAVEAS  R0-11-R36(A3)\r\n-PLOT No\r\n\r\n\r\n\r\nN N Y\r\nUNDO Back\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(file), saved);
  // Taken twice: "-3".
  CliRun again = Sheet("save", "R-Test-1:200");
  EXPECT_EQ(again.out, scripts_ + kDelimiter + "R-Test-1200_Save_240305140709-3.scr\n");
  // A hyphen sorts before a full stop, so the numbered names stand ahead of the first script's.
  EXPECT_EQ(Scripts(),
            (std::vector<std::string>{"R-Test-1200_Save_240305140709-2.scr", "R-Test-1200_Save_240305140709-3.scr",
                                      "R-Test-1200_Save_240305140709.scr"}));
}

TEST_F(SheetCli, BadSettingsFailAndWriteNothing) {
  struct Case {
    const char* command;
    const char* section;
    std::string message;
  };
  // R-Far: 1e10 x 1e308 passes the largest double, about 1.8e308. R-Wide: six names of
  // 99,999,999,999 characters make 599,999,999,994 bytes, and the other text 1,628 more. R-Huge:
  // 2147483647 squared, times 13 lines, plus 10; that exceeds 64 bits, so a wrapped count would
  // print another number.
  const Case cases[] = {
      {"save", "R-Bad", "Format '%d' invalid or incompatible with argument.\n"},
      {"plot", "R-Bad", "Format '%d' invalid or incompatible with argument.\n"},
      {"save", "R-Two", "No argument for format '%s'\n"},  // ends in "'": no full stop
      // The whole message, the NUL byte quoted.
      {"save", "R-Nul", "Format '%\\x00' invalid or incompatible with argument.\n"},
      {"save", "R-Far", "Floating point overflow.\n"},
      {"plot", "R-Wide", "Script too large: at least 600000001622 bytes, at most 2000000000.\n"},
      {"save", "R-Huge", "Script too large: 59951918183721467927 lines, at most 50000000.\n"},
  };
  for (const Case& c : cases) {
    // The section is a char pointer; wrapping it in a string compares the text instead of the
    // address.
    CliRun run =
        std::string(c.section) == "R-Nul" ? RunScript(c.command, nulInput_, c.section) : Sheet(c.command, c.section);
    EXPECT_EQ(run.status, 1) << c.command << " " << c.section;
    EXPECT_EQ(tessarin::testing::ErrorAfterWarnings(run.err), c.message);
    EXPECT_EQ(run.out, "");
  }
  // Checked after the loop, so one script left by any of the cases is enough to fail.
  EXPECT_TRUE(Scripts().empty());
}

}  // namespace
