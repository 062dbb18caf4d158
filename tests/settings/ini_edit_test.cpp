// Keys set in one section of an input file: the file's other bytes stay.
#include "settings/ini_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "uLib/error.h"

namespace tessarin {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The whole file is compared, so a byte changed outside the named section fails too. A key already
// present keeps its line up to the "=", indentation and spelling included: "  xo = 5 " set to 1200
// becomes "  xo =1200". A key not yet there goes after the section's last key line, with the line
// end the file uses, as Xn=12 does after NrUrval and before the blank line.
TEST(WithSectionKeys, ChangesOnlyTheSectionsKeyLines) {
  struct Case {
    const char* what;
    std::string before;
    // Matched without regard to ASCII case, so "r" finds [R]. In the UTF-8 row the byte C5 finds
    // the pair C3 85.
    const char* section;
    Keys keys;
    std::string after;
  } cases[] = {
      {"CR LF, code page 1252, a parent, a blank line kept before the next section",
       "; Ritningar f\xF6r \xC5sa\r\n[Bas]\r\nXo=1\r\nLayL=V\xC4G\r\n[R]\r\nDefault=Bas\r\n  xo = 5 "
       "\r\nNrUrval=R11\r\n\r\n[S]\r\nXo=7\r\n",
       "r",
       {{"Xo", "1200"},
        {"Xn", "12"},
        {"NrUrval",
         "R\xC5"
         "11,R12"}},
       "; Ritningar f\xF6r \xC5sa\r\n[Bas]\r\nXo=1\r\nLayL=V\xC4G\r\n[R]\r\nDefault=Bas\r\n  xo "
       "=1200\r\nNrUrval=R\xC5"
       "11,R12\r\nXn=12\r\n\r\n[S]\r\nXo=7\r\n"},
      {"LF, the last section without an end to its last line",
       "[A]\nXd=5\n[R]\nXd=10",
       "R",
       {{"Yn", "3"}},
       "[A]\nXd=5\n[R]\nXd=10\nYn=3\n"},
      {"a section with no keys yet", "[R]\r\n[S]\r\n", "R", {{"Xo", "-5,5"}}, "[R]\r\nXo=-5,5\r\n[S]\r\n"},
      {"a key given twice: the first, the one read, changes",
       "[R]\nXn=1\nXn=2\n",
       "R",
       {{"Xn", "9"}},
       "[R]\nXn=9\nXn=2\n"},
      {"the section given twice: the first, the one read",
       "[R]\nXn=1\n[R]\nXn=2\n",
       "R",
       {{"Xn", "9"}},
       "[R]\nXn=9\n[R]\nXn=2\n"},
      {"a UTF-8 file gets UTF-8 values",
       "\xEF\xBB\xBF[\xC3\x85sa]\nNrUrval=\n",
       "\xC5sa",
       {{"NrUrval",
         "\xC5"
         "1"}},
       "\xEF\xBB\xBF[\xC3\x85sa]\nNrUrval=\xC3\x85"
       "1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithSectionKeys(c.before, c.section, c.keys), c.after) << c.what;
  }
}

TEST(WithSectionKeys, RefusesWhatWouldNotReadBack) {
  // A missing section is an error; it is not added to the file.
  EXPECT_THROW(WithSectionKeys("[R]\r\n", "S", {{"Xo", "1"}}), Error);
  // The leading blank would be trimmed on reading, giving "R11".
  EXPECT_THROW(WithSectionKeys("[R]\r\n", "R", {{"NrUrval", " R11"}}), Error);
  // One byte more than the 2047 that reading keeps of a value.
  EXPECT_THROW(WithSectionKeys("[R]\r\n", "R", {{"NrUrval", std::string(2048, 'R')}}), Error);
}

}  // namespace
}  // namespace tessarin
