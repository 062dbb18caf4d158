// The command line's option rules: each option once, a --time of the
// calendar, a --kind it knows. A refused command line writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::CliTest;
using tessarin::testing::kDelimiter;
using tessarin::testing::RunCli;

class CliOptions : public CliTest {
 protected:
  void ExpectUsageError(const CliRun& run, const std::string& says, const std::string& label) const {
    EXPECT_EQ(run.status, 2) << label << "\n" << run.err;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_NE(run.err.find(says), std::string::npos) << label << "\n" << run.err;
    // Short: the error and where to read more, not the whole usage text.
    EXPECT_NE(run.err.find("\nsee tessarin-cli --help\n"), std::string::npos) << label;
    EXPECT_EQ(run.err.find("Usage: tessarin-cli"), std::string::npos) << label;
    EXPECT_TRUE(Scripts().empty()) << label;
  }
};

// Two values for one option: which was meant is not guessed, whichever form
// (separate or "=") each takes, and a switch given twice is refused as well.
TEST_F(CliOptions, AnOptionGivenTwiceIsAUsageError) {
  const std::string svg = work_.File("out.svg");
  const std::vector<std::vector<std::string>> cases = {
      {"grid", "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--section", "R-Test-1:200", "--folder",
       scripts_},
      {"cross", "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", scripts_, "--time",
       "2024-03-05 14:07:09", "--time=2024-03-05 14:07:10"},
      {"save", "--input=" TESSARIN_SAMPLE_INPUT, "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200",
       "--folder", scripts_},
      {"plot", "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--folder", scripts_, "--user", "a",
       "--user", "a"},
      {"preview", "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--svg", svg, "--all-values",
       "--all-values"},
      {"sections", "--input", TESSARIN_SAMPLE_INPUT, "--input", TESSARIN_SAMPLE_INPUT},
  };
  for (const auto& args : cases) {
    const CliRun run = RunCli(args, work_);
    ExpectUsageError(run, "given more than once", args[0]);
  }
  EXPECT_FALSE(std::filesystem::exists(svg));
}

// A --time is a moment of the calendar: days past the month's end, 29
// February outside leap years, hours past 23 and anything beside the six
// numbers are refused before anything is made.
TEST_F(CliOptions, TimeMustBeARealDateAndTime) {
  struct Case {
    const char* time;
    const char* stamp;  // in the file name; nullptr: refused
  } const cases[] = {
      {"2024-02-29 00:00:00", "240229000000"},  // leap year
      {"2000-02-29 12:30:00", "000229123000"},  // every 400 years
      {"2023-12-31 23:59:59", "231231235959"},
      {"2024-3-5 7:08:09", "240305070809"},  // one digit where the number needs no more
      {"2024-02-31 00:00:00", nullptr},
      {"2023-02-29 00:00:00", nullptr},
      {"1900-02-29 00:00:00", nullptr},  // a century that is no leap year
      {"2024-04-31 10:00:00", nullptr},
      {"2024-13-01 10:00:00", nullptr},
      {"2024-00-10 10:00:00", nullptr},
      {"2024-01-00 10:00:00", nullptr},
      {"0000-01-01 10:00:00", nullptr},
      {"2024-01-01 24:00:00", nullptr},
      {"2024-01-01 23:60:00", nullptr},
      {"2024-01-01 23:59:60", nullptr},
      {"2024-01-01  23:59:59", nullptr},
      {"2024-01-01 23:59:59 ", nullptr},
      {"2024-01-01 +1:59:59", nullptr},
      {"2024-01-01 -1:59:59", nullptr},
      {"2024-01-01T23:59:59", nullptr},
      {"2024-01-01", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const CliRun run = RunScript("grid", TESSARIN_SAMPLE_INPUT, "R-Test-1:200", c.time);
    if (c.stamp == nullptr) {
      ExpectUsageError(run, "--time wants a date and time", c.time);
      continue;
    }
    EXPECT_EQ(run.status, 0) << c.time << "\n" << run.err;
    EXPECT_EQ(run.out, scripts_ + kDelimiter + "R-Test-1200_Blad_" + c.stamp + ".scr\n") << c.time;
    for (const std::string& name : Scripts()) std::filesystem::remove(scripts_ + kDelimiter + name);
  }
}

TEST_F(CliOptions, AnUnknownKindNamesTheKindsThereAre) {
  const std::string svg = work_.File("out.svg");
  for (const char* kind : {"Grid", "crosses", "", "sheet"}) {
    const CliRun run =
        RunCli({"preview", "--input", TESSARIN_SAMPLE_INPUT, "--section", "R-Test-1:200", "--kind", kind, "--svg", svg},
               work_);
    ExpectUsageError(run, "--kind wants grid, cross, save, plot or all, not '" + std::string(kind) + "'", kind);
  }
  EXPECT_FALSE(std::filesystem::exists(svg));
}

}  // namespace
