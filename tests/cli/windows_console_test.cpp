// tessarin-cli on Windows: what a console window shows, what a redirect
// receives, and cmd's trailing-backslash trap in a path argument.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::CommandLineQuoted;
using tessarin::testing::kDelimiter;
using tessarin::testing::RunCli;
using tessarin::testing::RunCliLine;
using tessarin::testing::SortedEntries;
using tessarin::testing::TempFolder;
using tessarin::testing::WideOf;

const std::string kAsa = "\xC3\x85sa";  // "Åsa" in UTF-8

// A folder named "Åsa" inside scratch (made with the wide call: the narrow
// ones speak the ANSI code page); its path in UTF-8.
std::string AsaFolder(const TempFolder& scratch) {
  const std::string path = scratch.Path() + kDelimiter + kAsa;
  EXPECT_TRUE(CreateDirectoryW(WideOf(path).c_str(), nullptr)) << GetLastError();
  return path;
}

// Everything a console's screen buffer holds, row after row (a long line
// wrapped over rows reads on unbroken).
std::wstring ScreenText() {
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return {};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    text.resize(static_cast<std::size_t>(info.dwSize.X) * static_cast<std::size_t>(info.dwSize.Y));
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
  }
  CloseHandle(screen);
  return text;
}

// Runs tessarin-cli in a console window of its own (this process's new
// console, which it inherits as its standard output and error) and returns
// what the window shows afterwards.
std::wstring RunInConsole(const std::vector<std::string>& args) {
  std::wstring command = CommandLineQuoted(WideOf(TESSARIN_CLI));
  for (const std::string& a : args) command += L" " + CommandLineQuoted(WideOf(a));
  FreeConsole();
  if (!AllocConsole()) return L"(no console: " + std::to_wstring(GetLastError()) + L")";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring shown;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    shown = ScreenText();
  }
  FreeConsole();
  return shown;
}

std::string Narrow(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The same commands in a console window and redirected to a pipe: the window
// shows the characters, whatever its code page; the pipe gets bytes (UTF-8,
// but show and sections copy the input file's code page 1252).
TEST(CliConsole, AConsoleShowsCharactersARedirectGetsBytes) {
  TempFolder scratch;
  const std::string folder = AsaFolder(scratch);
  const std::string input = scratch.Write("in.ini", "[\xC5sa]\r\n[R]\r\nXn=1\r\nYn=1\r\nXd=10\r\nYd=10\r\n");
  const std::string script = folder + kDelimiter + "R_Blad_240305140709.scr";
  const std::vector<std::string> grid = {"grid",    "--input", input, "--section", "R", "--time", "2024-03-05 14:07:09",
                                         "--folder"};
  auto with = [](std::vector<std::string> args, const std::string& last) {
    args.push_back(last);
    return args;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string shown;       // UTF-8 of what the console window shows
    std::string redirected;  // the bytes a pipe receives
  };
  const Case cases[] = {
      {"section names", {"sections", "--input", input}, kAsa + " ", "\xC5sa\nR\n"},
      // Made again in the same second, the script takes the next free name.
      {"the script's name", with(grid, folder), script, folder + kDelimiter + "R_Blad_240305140709-2.scr\n"},
      {"an error", with(grid, folder + kDelimiter + "no"), "Cannot create file " + folder, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = Narrow(RunInConsole(c.args));
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown.substr(0, shown.find_last_not_of(' ') + 1);
    const CliRun piped = RunCli(c.args, scratch);
    EXPECT_EQ(piped.out, c.redirected);
  }
}

// cmd keeps the quote of "C:\ut data\" in the argument (a \ before a closing
// quote escapes it) and may take what follows into it too. A path with a
// quote is refused with a message that names the trap; nothing is written.
TEST(CliConsole, APathWithAQuoteIsRefusedNamingCmdsTrap) {
  TempFolder scratch;
  const std::string scripts = scratch.Path() + kDelimiter + "ut data";
  ASSERT_TRUE(CreateDirectoryW(WideOf(scripts).c_str(), nullptr));
  const std::string common = "grid --input \"" + std::string(TESSARIN_SAMPLE_INPUT) +
                             "\" --section R-Test-1:200 --time \"2024-03-05 14:07:09\" ";
  const std::string advice = "Write \"" + scripts + "\" or \"" + scripts + "\\\\\"";
  struct Case {
    const char* what;
    std::string line;
    int status;
  };
  const Case cases[] = {
      {"trailing \\\" at the end", common + "--folder \"" + scripts + "\\\"", 2},
      {"trailing \\\" before more options", common + "--folder \"" + scripts + "\\\" --user tester", 2},
      {"a quote in --input", "sections --input \"" + scripts + "\\\"", 2},
      {"quoted without the \\", common + "--folder \"" + scripts + "\"", 0},
      {"quoted with \\\\", common + "--folder \"" + scripts + "\\\\\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = RunCliLine(c.line, scratch);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 2) {
      EXPECT_NE(run.err.find("a path cannot hold a quote"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(advice), std::string::npos) << run.err;
      EXPECT_TRUE(SortedEntries(scripts).empty());
    } else {
      EXPECT_EQ(run.out, scripts + "\\R-Test-1200_Blad_240305140709.scr\n");
      EXPECT_EQ(SortedEntries(scripts), std::vector<std::string>{"R-Test-1200_Blad_240305140709.scr"});
      DeleteFileW(WideOf(scripts + "\\R-Test-1200_Blad_240305140709.scr").c_str());
    }
  }
}

}  // namespace
