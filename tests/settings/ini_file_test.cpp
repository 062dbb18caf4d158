/*
 * Checks how INI text is read, mostly from bytes held in memory: looking up a value by section and
 * key, listing the section names, loading from a path, and walking the lines one at a time. A
 * table of small files drives the lookups. The last test works one level lower, where line
 * numbers, kinds and uncut lengths can be seen that a lookup does not show. Text is expected in
 * code page 1252 when a UTF-8 file starts with a byte-order mark; without the mark its bytes stay
 * as they are.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"

namespace tessarin {
namespace {

struct LookupCase {
  // Shown when the row fails. It cannot serve as the test's name, because gtest allows only
  // letters, digits and underscores there; the names come from the row's index instead, so a row
  // inserted in the middle renumbers those after it.
  const char* what;
  std::string file;
  std::string section;
  std::string key;
  std::optional<std::string> expected;  // nullopt: the key is not found
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsWhatTheProfileReaderFinds) {
  const LookupCase& c = GetParam();
  // The optional is compared as a whole, so a key that is absent (nullopt) and a key with an empty
  // value ("") cannot pass for each other.
  EXPECT_EQ(IniFile(c.file).Value(c.section, c.key), c.expected) << c.what;
}

// Longer than the 2047 bytes kept of a value, so the rows using it show where the cut falls.
const std::string kLongValue(3000, 'v');

// Several rows fix an order of steps. Outer blanks go first, then one matching pair of quotes,
// then the cut: the quoted long value is 3002 bytes, 3000 without its quotes, and 2047 after the
// cut. Cutting first would lose the closing quote and leave the opening one in the value. A lookup
// also stops at the first section of the asked name, so a key that stands only in a repeat of that
// section is not found.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniLookup,
    ::testing::Values(
        LookupCase{"plain", "[S]\nk=v\n", "S", "k", "v"},
        LookupCase{"case of a..z ignored", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
        LookupCase{"other bytes compared exactly", "[\xC4]\nk=v\n", "\xE4", "k", std::nullopt},
        LookupCase{"non-ASCII name found as written", "[\xC4x]\n\xD6=v\n", "\xC4X", "\xD6", "v"},
        LookupCase{"non-ASCII key case matters", "[S]\n\xD6=v\n", "S", "\xF6", std::nullopt},
        LookupCase{"blanks and tabs around names and values", " \t[ \tSec \t] \n \tKey\t =\t a b \t\n", "Sec", "Key",
                   "a b"},
        LookupCase{"blanks around asked names", "[Sec]\nKey=v\n", " Sec\t", "\tKey ", "v"},
        LookupCase{"empty value is present", "[S]\nk=\n", "S", "k", ""},
        LookupCase{"split at the first =", "[S]\na=b=c\n", "S", "a", "b=c"},
        LookupCase{"double quotes removed, blanks inside kept", "[S]\nk= \"  x y \" \n", "S", "k", "  x y "},
        LookupCase{"single quotes removed", "[S]\nk='x'\n", "S", "k", "x"},
        LookupCase{"only one pair removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        LookupCase{"empty quotes give empty text", "[S]\nk=''\n", "S", "k", ""},
        LookupCase{"unmatched quotes stay", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        LookupCase{"lone leading quote stays", "[S]\nk=\"x\n", "S", "k", "\"x"},
        LookupCase{"a quote alone stays", "[S]\nk=\"\n", "S", "k", "\""},
        LookupCase{"quotes inside stay", "[S]\nk=a \"b\" c\n", "S", "k", "a \"b\" c"},
        LookupCase{"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        LookupCase{"first section is searched", "[S]\na=1\n[T]\nb=2\n[s]\na=3\nc=4\n", "S", "a", "1"},
        LookupCase{"repeated section not merged", "[S]\na=1\n[T]\n[S]\nc=4\n", "S", "c", std::nullopt},
        LookupCase{"text after ] ignored", "[name] text\nk=v\n", "name", "k", "v"},
        LookupCase{"name ends at the first ]", "[a]b]\nk=v\n", "a", "k", "v"},
        LookupCase{"line without ] opens no section", "[S]\n[broken\nk=v\n", "S", "k", "v"},
        LookupCase{"nor is it a section", "[S]\n[broken\nk=v\n", "[broken", "k", std::nullopt},
        LookupCase{"line without ] but with = is a key", "[S]\n[x=v\n", "S", "[x", "v"},
        LookupCase{"keys before the first section: no section", "k=v\n[S]\n", "", "k", std::nullopt},
        LookupCase{"keys before the first section: not in the first", "k=v\n[S]\n", "S", "k", std::nullopt},
        LookupCase{"unnamed section never found", "[]\nk=v\n", "", "k", std::nullopt},
        LookupCase{"unnamed key never found", "[S]\n=v\n", "S", "", std::nullopt},
        LookupCase{"comment ; no key", "[S]\n;k=v\n", "S", "k", std::nullopt},
        LookupCase{"comment # no key", "[S]\n#k=v\n", "S", "k", std::nullopt},
        LookupCase{"indented comment no key", "[S]\n  ;k=v\n", "S", "k", std::nullopt},
        LookupCase{"line without = gives no key", "[S]\nk\n", "S", "k", std::nullopt},
        LookupCase{"section missing", "[S]\nk=v\n", "T", "k", std::nullopt},
        LookupCase{"key missing", "[S]\nk=v\n", "S", "x", std::nullopt},
        LookupCase{"CR LF ends", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
        LookupCase{"CR ends", "[S]\ra=1\rb=2\r", "S", "a", "1"}, LookupCase{"LF ends", "[S]\na=1\nb=2", "S", "b", "2"},
        LookupCase{"mixed ends", "[S]\ra=1\r\n[T]\nb=2\rc=3", "T", "c", "3"},
        LookupCase{"empty lines between", "\r\n\r\n[S]\r\n\r\n\r\nk=v\r\n", "S", "k", "v"},
        LookupCase{"value cut at 2047 bytes", "[S]\nk=" + kLongValue + "\n", "S", "k", kLongValue.substr(0, 2047)},
        LookupCase{"cut after quote removal", "[S]\nk=\"" + kLongValue + "\"\n", "S", "k", kLongValue.substr(0, 2047)},
        LookupCase{"UTF-8 with byte-order mark converted", "\xEF\xBB\xBF[S\xC3\xA4]\nk=\xC3\xB6 \xE2\x82\xAC\n",
                   "S\xE4", "k", "\xF6 \x80"},
        LookupCase{"UTF-8 without byte-order mark kept as bytes", "[S]\nk=\xC3\xB6\n", "S", "k", "\xC3\xB6"},
        LookupCase{"code page 1252 kept", "[S]\nk=\xE5\xE4\xF6\n", "S", "k", "\xE5\xE4\xF6"},
        LookupCase{"empty file", "", "S", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return "Case" + std::to_string(info.index); });

TEST(IniFileSections, ListsNamedSectionsInFileOrderRepeatsIncluded) {
  // Names are trimmed and keep their case, so "[ B ] x" gives "B", and "A" and "a" are both listed
  // although a lookup treats them as the same section. "[]" and the unclosed "[broken" add
  // nothing.
  IniFile ini("a=1\n[A]\n[ B ] x\n[a]\n[]\n[broken\n\xEF\xBB\xBF[C]\r[A]\r\n");
  // A byte-order mark counts only at the very start of the file.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "B", "a", "A"}));
}

// The mark itself must not hide the bracket after it, and C3 A5 becomes the single byte E5.
TEST(IniFileSections, ByteOrderMarkAtStartConvertsSectionNames) {
  IniFile ini("\xEF\xBB\xBF[\xC3\xA5]\n[b]\n");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"\xE5", "b"}));
}

// An input that cannot be read as a file raises no error: it acts like an empty one, so a caller
// cannot tell the two apart from these results.
TEST(IniFileLoad, MissingFileOrFolderReadsAsNoSections) {
  testing::TempFolder folder;
  EXPECT_TRUE(IniFile::Load(folder.File("absent.ini")).Sections().empty());
  // Tests that no value is present, not that the value is empty.
  EXPECT_FALSE(IniFile::Load(folder.File("absent.ini")).Value("S", "k"));
  // An empty name gives the path of the folder itself.
  EXPECT_TRUE(IniFile::Load(folder.File("")).Sections().empty());
}

TEST(IniFileLoad, ReadsTheFileFromDisk) {
  testing::TempFolder folder;
  std::string path = folder.Write("in.ini", "[S]\r\nk=v\r\n[T]\r\n");
  IniFile ini = IniFile::Load(path);
  // Exact equality also shows that the CR of the line end is not left on the value.
  EXPECT_EQ(ini.Value("S", "k"), "v");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"S", "T"}));
}

}  // namespace
}  // namespace tessarin

namespace tessarin {
namespace {

// The lines the reader and the input check both go by: numbered across CR LF,
// LF and CR ends, each with its kind and, for a key, the value as read and
// its length before the cut.
TEST(IniLines, NumbersAndSortsEveryLineAsTheReaderReadsIt) {
  const std::string file =
      "\xEF\xBB\xBF[S\xC3\x85] x\r\n; c=1\n\r  Xn = \" 7 \"\rXl=" + std::string(3000, 'a') + "\r\n[open\nstray\n=v";
  struct Line {
    std::size_t number;
    IniLine::Kind kind;
    std::string name, value;
    // Counted after the quotes are removed but before the cut: " 7 " gives 3, and the long Xl
    // gives 3000 though only 2047 bytes of it are returned. Comparing it with the value's own
    // length reveals a cut.
    std::size_t valueSize;
    // A comment line holding "=" is still of kind kKey, with the ";" in its name, so code that
    // looks for keys must test this flag as well.
    bool comment;
  };
  const Line expected[] = {
      {1, IniLine::Kind::kSection, "S\xC5", "", 0, false},  // UTF-8 after a byte-order mark
      {2, IniLine::Kind::kKey, "; c", "1", 1, true},
      {3, IniLine::Kind::kBlank, "", "", 0, false},
      {4, IniLine::Kind::kKey, "Xn", " 7 ", 3, false},
      {5, IniLine::Kind::kKey, "Xl", std::string(kMaxIniValueBytes, 'a'), 3000, false},
      {6, IniLine::Kind::kOther, "", "", 0, false},
      {7, IniLine::Kind::kOther, "", "", 0, false},
      {8, IniLine::Kind::kKey, "", "v", 1, false},
  };
  IniLines lines(file);
  IniLine line;
  for (const Line& e : expected) {
    SCOPED_TRACE(e.number);
    // Stops the test if the lines run out early; otherwise the checks below would compare the
    // previous line's fields.
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line.number, e.number);
    EXPECT_EQ(line.kind, e.kind);
    EXPECT_EQ(line.name, e.name);
    EXPECT_EQ(line.value, e.value);
    EXPECT_EQ(line.valueSize, e.valueSize);
    EXPECT_EQ(line.comment, e.comment);
  }
  EXPECT_FALSE(lines.Next(line));
}

}  // namespace
}  // namespace tessarin
