/*
 * Pins how a named ini section becomes a SectionSettings record and what is then read from it. A
 * load looks a key up in the chosen section, then in one parent, then falls back to another key or
 * a built-in default. Unreadable integers and corner coordinates fall through to the parent, while
 * text hides the parent's even when empty. An optional check sees the resolved values before the
 * labels are completed to their counts. CellName, SettingValue and SettingsListing then work on
 * the record alone, without going back to the file.
 */
#include "settings/section_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/sample_input.h"
#include "fixtures/temp_folder.h"
#include "settings/ini_file.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

// Loads section from an input file holding exactly `ini`.
SectionSettings Load(const std::string& ini, const std::string& section, char separator = '.') {
  // The IniFile is built from the text itself, so nothing is written to disk. The separator is the
  // decimal mark for Xo and Yo.
  return LoadSectionSettings(IniFile(ini), section, separator);
}

TEST(SectionSettingsSample, WorkedExample) {
  SectionSettings s = LoadSectionSettings(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", '.');
  EXPECT_EQ(s.Xo, 1650);
  EXPECT_EQ(s.Yo, 2550);
  EXPECT_EQ(s.Xd, 120);
  EXPECT_EQ(s.Xn, 7);
  EXPECT_EQ(s.Yn, 9);
  EXPECT_EQ(s.Xl, "1234567");
  EXPECT_EQ(s.Yl, "987654321");
  EXPECT_EQ(s.Labels, "XY");
  EXPECT_EQ(s.PrefixC, "R");
  EXPECT_EQ(s.PrefixH, "R");
  EXPECT_EQ(s.DivK, 1);
  EXPECT_EQ(s.DivS, 1);
  EXPECT_EQ(s.DecK, 0);
  EXPECT_EQ(s.DecS, 0);
  EXPECT_EQ(s.SkalaS, "1");
  EXPECT_EQ(s.SkalaT, "1");
  EXPECT_EQ(s.UCS_PS_Skala, 0.1);
  // This has to be a given TextB: one derived from Xd=120 would be 48.
  EXPECT_EQ(s.TextB, "35");
  EXPECT_EQ(s.UCS_PS, "KEYPLAN");
  EXPECT_EQ(s.BlockStampY, "3.5");
  EXPECT_EQ(s.NrUrval, "R34,R35,R36,R44,R45,R46");
  // Indices count from zero. Column 2 of Xl is 3 and row 5 of Yl is 4, so XY gives R34 and, once
  // Labels is changed below, YX gives R43.
  EXPECT_EQ(CellName(s, "R", 0, 0), "R19");
  EXPECT_EQ(CellName(s, "R", 2, 5), "R34");
  s.Labels = "YX";
  EXPECT_EQ(CellName(s, "R", 2, 5), "R43");
}

TEST(SectionSettingsSample, SecondSectionIsReadOnItsOwn) {
  SectionSettings s = LoadSectionSettings(TESSARIN_SAMPLE_INPUT, "S-Test-1:500", '.');
  EXPECT_EQ(s.Xd, 300);
  EXPECT_EQ(s.Xl, "123");
  EXPECT_EQ(s.Yl, "4321");
  EXPECT_EQ(s.SkalaS, "2.5");
  EXPECT_EQ(s.SkalaT, "2.5");
  EXPECT_EQ(s.PrefixC, "S");
}

// A file that does not exist is no error. Several defaults here are derived: PrefixC=Q is the
// first byte of the section name, PrefixH follows PrefixC, TextB=0 comes from Xd=0, and Xl=1 is
// completed to Xn=1. In PrefixSX=X= the value itself ends in an equals sign.
TEST(SectionSettingsDefaults, MissingFileGivesEveryBuiltInDefaultInFieldOrder) {
  testing::TempFolder folder;
  SectionSettings s = LoadSectionSettings(folder.File("absent.ini"), "Q-grid", ',');
  EXPECT_EQ(SettingsListing(s),
            "Xo=0\nYo=0\nXd=0\nYd=0\nXs=1\nYs=1\nXn=1\nYn=1\nXl=1\nYl=1\nLabels=XY\n"
            "LayL=0\nLayC=0\nTextC=2\nRotC=0\nPrefixC=Q\nLayB=0\nTextB=0\nLayK=0\nTextK=1\n"
            "RotK=0\nPrefixK=KL\nDivK=1\nDecK=0\nDivS=1\nDecS=0\nLayH=0\nTextH=1\nRotH=0\n"
            "PrefixH=Q\nLayR=0\nTextR=5\nRotR=0\nLayS=0\nRotS=0\nSkalaS=1\nLayT=0\nSkalaT=1\n"
            "PrefixSX=X=\nPrefixSY=Y=\nUCS=\nUCS-PS=\nUCS-PS-Skala=1\n"
            "BlockKeyplanNr=S-KEYPLAN-NR\nBlockStamp=S-STAMP-NR\nBlockStampX=413\nBlockStampY=0\nBlockNeighbour=\n"
            "KK=KK\nKKLB=KKLB\nKKLT=KKLT\nKKRB=KKRB\nKKRT=KKRT\n"
            "DwgPrefix=\nDwgSuffix=\nDwgFormat=\nNrPrefix=\nNrSuffix=\nNrFormat=\nNrUrval=\n"
            "LayU=\nMargU=0\nSnapU=0\n");
}

TEST(SectionSettingsDefaults, EveryLoadRewritesEveryField) {
  testing::TempFolder folder;
  std::string path = folder.Write("in.ini", "[A]\nLayL=L1\nXn=3\nXl=ABC\nUCS=U\n[B]\n");
  SectionSettings s = LoadSectionSettings(path, "A", '.');
  EXPECT_EQ(s.LayL, "L1");
  // [B] exists but is empty, and the file has no [Default], so whatever survived from section A
  // would show up here.
  s = LoadSectionSettings(path, "B", '.');
  EXPECT_EQ(s.LayL, "0");
  EXPECT_EQ(s.Xn, 1);
  EXPECT_EQ(s.Xl, "1");
  EXPECT_EQ(s.UCS, "");
}

// The name asked for still counts although no such section exists: PrefixC is N, from Nowhere, not
// D from Default.
TEST(SectionSettingsParent, UnknownSectionTakesTheDefaultSection) {
  const std::string ini = "[Default]\nLayL=DL\nXn=4\n[Other]\nLayC=OC\n";
  SectionSettings s = Load(ini, "Nowhere");
  EXPECT_EQ(s.LayL, "DL");
  EXPECT_EQ(s.Xn, 4);
  EXPECT_EQ(s.LayC, "0");
  EXPECT_EQ(s.PrefixC, "N");
}

TEST(SectionSettingsParent, OneLevelDeepThroughTheChosenSectionOnly) {
  const std::string ini =
      "[Default]\nLayS=FromDefault\n"
      "[Grand]\nLayL=FromGrand\n"
      "[Base]\nDefault=Grand\nLayC=FromBase\nLayH=BaseH\n"
      "[Chosen]\ndefault = Base\nLayH=ChosenH\n";
  SectionSettings s = Load(ini, "chosen");
  EXPECT_EQ(s.LayC, "FromBase");
  EXPECT_EQ(s.LayH, "ChosenH");
  EXPECT_EQ(s.LayL, "0");  // Base's own parent is not followed
  EXPECT_EQ(s.LayS, "0");  // nor is [Default] when a parent is named
}

// An empty Default= still names a parent, so [Default] is not used. Nor may the empty name match
// keys before the first section or those under []. In all three loads LayL ends at its built-in 0.
TEST(SectionSettingsParent, ParentThatIsMissingOrEmptyGivesNothing) {
  EXPECT_EQ(Load("[Default]\nLayL=D\n[S]\nDefault=Absent\n", "S").LayL, "0");
  EXPECT_EQ(Load("LayL=Before\n[Default]\nLayL=D\n[S]\nDefault=\n", "S").LayL, "0");
  EXPECT_EQ(Load("[]\nLayL=Unnamed\n[S]\nDefault=\n", "S").LayL, "0");
}

struct ResolveCase {
  const char* what;
  std::string ini;  // section [C] is loaded; [P] is its parent
  // A pointer to a text member, so that one test body can read whichever field the case is about.
  std::string SectionSettings::*field;
  std::string expected;
};

class SectionSettingsResolve : public ::testing::TestWithParam<ResolveCase> {};

// A key's own value is sought in both sections before the key that feeds it. With RotC=90 in the
// parent and Rot=0 in the chosen section, RotC is 90 and RotK, given nowhere, takes 0. Likewise a
// parent's SkalaT=3 beats a chosen SkalaS=2.
TEST_P(SectionSettingsResolve, TakesTheRightLevel) {
  const ResolveCase& c = GetParam();
  // "LayL=P|LayL=C" puts LayL=P under [P] and LayL=C under [C]. Every case needs its bar: without
  // one, both substr calls return the whole text and the lines land in both sections.
  SectionSettings s =
      Load("[P]\n" + c.ini.substr(0, c.ini.find('|')) + "\n[C]\nDefault=P\n" + c.ini.substr(c.ini.find('|') + 1) + "\n",
           "C");
  EXPECT_EQ(s.*c.field, c.expected) << c.what;
}

// "parent lines|chosen lines"
INSTANTIATE_TEST_SUITE_P(
    Precedence, SectionSettingsResolve,
    ::testing::Values(ResolveCase{"chosen over parent", "LayL=P|LayL=C", &SectionSettings::LayL, "C"},
                      ResolveCase{"parent over default", "LayL=P|", &SectionSettings::LayL, "P"},
                      ResolveCase{"empty text hides the parent's", "LayL=A|LayL=", &SectionSettings::LayL, ""},
                      ResolveCase{"quoted empty text hides too", "LayL=A|LayL=\"\"", &SectionSettings::LayL, ""},
                      ResolveCase{"specific parent over general chosen", "RotC=90|Rot=0", &SectionSettings::RotC, "90"},
                      ResolveCase{"general chosen over default", "RotC=90|Rot=0", &SectionSettings::RotK, "0"},
                      ResolveCase{"general parent feeds every rotation", "Rot=45|", &SectionSettings::RotS, "45"},
                      ResolveCase{"general chosen over general parent", "Rot=45|Rot=30", &SectionSettings::RotR, "30"},
                      ResolveCase{"specific chosen wins", "Rot=45|RotH=15", &SectionSettings::RotH, "15"},
                      ResolveCase{"parent Prefix gives PrefixC", "Prefix=P|", &SectionSettings::PrefixC, "P"},
                      ResolveCase{"parent Prefix gives PrefixH", "Prefix=P|", &SectionSettings::PrefixH, "P"},
                      ResolveCase{"chosen PrefixC gives PrefixH", "|PrefixC=Q", &SectionSettings::PrefixH, "Q"},
                      ResolveCase{"PrefixH given", "|PrefixC=Q\nPrefixH=H", &SectionSettings::PrefixH, "H"},
                      ResolveCase{"Prefix default is the name's first byte", "|", &SectionSettings::PrefixH, "C"},
                      ResolveCase{"SkalaT from chosen SkalaS", "SkalaT=3|SkalaS=2", &SectionSettings::SkalaT, "3"},
                      ResolveCase{"SkalaT from parent SkalaS", "SkalaS=2|", &SectionSettings::SkalaT, "2"},
                      ResolveCase{"TextB from parent Xd", "Xd=300|", &SectionSettings::TextB, "120"},
                      ResolveCase{"TextB from chosen Xd", "Xd=300|Xd=4", &SectionSettings::TextB, "2"},
                      ResolveCase{"TextB given in parent", "TextB=7|Xd=300", &SectionSettings::TextB, "7"},
                      ResolveCase{"Labels upper-cased a..z only", "|Labels=x\xE4y", &SectionSettings::Labels, "X\xE4Y"},
                      ResolveCase{"block names", "KKLT=PL|KK=CK", &SectionSettings::KKLT, "PL"},
                      ResolveCase{"keys named in any case", "|ucs-ps=Paper", &SectionSettings::UCS_PS, "Paper"},
                      ResolveCase{"Default is no field but names the parent", "BlockStamp=B|",
                                  &SectionSettings::BlockStamp, "B"}));

struct IntegerCase {
  std::optional<std::string> chosen;  // value of DecK in the chosen section; nullopt: no key
  std::optional<std::string> parent;  // the same in the parent
  std::int32_t expected;
};

// The parent's 5 marks a chosen value that was refused, and 0 one that was refused in both places.
// Hexadecimal is written with $ or 0x, after the sign if there is one. The range is that of the
// signed result, so $80000000 is refused while -$80000000 gives the smallest 32-bit integer.
TEST(SectionSettingsInteger, ReadableValuesOnly) {
  const std::nullopt_t none = std::nullopt;
  const IntegerCase cases[] = {
      {"12", none, 12},
      {none, "12", 12},
      {none, none, 0},
      {"", "5", 5},  // an empty integer does not hide the parent's
      {"abc", "5", 5},
      {"2.5", "5", 5},
      {"12x", "5", 5},
      {"\"12 \"", "5", 5},    // trailing blank kept by the quotes
      {"\"  12\"", "5", 12},  // leading blanks allowed
      {"+7", "5", 7},
      {"-7", "5", -7},
      {"- 7", "5", 5},
      {"-", "5", 5},
      {"0x10", "5", 16},
      {"0X1f", "5", 31},
      {"$10", "5", 16},
      {"$fF", "5", 255},
      {"-$10", "5", -16},
      {"+0x10", "5", 16},
      {"$", "5", 5},
      {"0x", "5", 5},
      {"$1g", "5", 5},
      {"x10", "5", 5},
      {"2147483647", "5", 2147483647},
      {"2147483648", "5", 5},
      {"-2147483648", "5", std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", "5", 5},
      {"$7FFFFFFF", "5", 2147483647},
      {"$80000000", "5", 5},
      {"$FFFFFFFF", "5", 5},
      {"-$80000000", "5", std::numeric_limits<std::int32_t>::min()},
      {"99999999999999999999999", "5", 5},
      {"007", "5", 7},
      {"abc", "abc", 0},
  };
  for (const IntegerCase& c : cases) {
    // A missing value leaves the line out, while an empty one writes a bare "DecK=", so absent and
    // empty are tested apart.
    std::string parent = c.parent ? "DecK=" + *c.parent + "\n" : "";
    std::string chosen = c.chosen ? "DecK=" + *c.chosen + "\n" : "";
    SectionSettings s = Load("[P]\n" + parent + "[C]\nDefault=P\n" + chosen, "C");
    EXPECT_EQ(s.DecK, c.expected) << "chosen " << c.chosen.value_or("(none)") << ", parent "
                                  << c.parent.value_or("(none)");
    // DecS is in neither section, so it takes the resolved DecK: for "$10" both are 16.
    EXPECT_EQ(s.DecS, c.expected) << "DecS follows DecK";
  }
}

// The fallback for a count is 1, not 0, and the label is then completed to that one character. An
// empty Xn= counts as unreadable too and lets the parent's 5 through.
TEST(SectionSettingsInteger, CountsUnreadableInBothSectionsGiveOne) {
  for (const char* value : {"abc", "2.5"}) {
    std::string v = value;
    SectionSettings s = Load("[P]\nXn=" + v + "\n[C]\nDefault=P\nXn=" + v + "\n", "C");
    EXPECT_EQ(s.Xn, 1) << value;
    EXPECT_EQ(s.Xl, "1") << value;
  }
  EXPECT_EQ(Load("[C]\nXn=0x10\nYn=$10\n", "C").Xn, 16);
  EXPECT_EQ(Load("[C]\nXn=0x10\nYn=$10\n", "C").Yn, 16);
  EXPECT_EQ(Load("[P]\nXn=5\n[C]\nDefault=P\nXn=\n", "C").Xn, 5);
}

// A zero becomes 1 and a negative divisor is kept. A missing DivS follows DivK, but a DivS given
// as 0 does not: DivK=5 with DivS=0 gives 5 and 1.
TEST(SectionSettingsInteger, DivisorsNeverZero) {
  struct Case {
    std::string lines;
    std::int32_t divK, divS;
  } cases[] = {
      {"DivK=0", 1, 1}, {"DivK=-2", -2, -2},        {"DivK=5\nDivS=0", 5, 1},
      {"DivS=0", 1, 1}, {"DivK=0x0\nDivS=3", 1, 3}, {"", 1, 1},
  };
  for (const Case& c : cases) {
    SectionSettings s = Load("[C]\n" + c.lines + "\n", "C");
    EXPECT_EQ(s.DivK, c.divK) << c.lines;
    EXPECT_EQ(s.DivS, c.divS) << c.lines;
  }
}

TEST(SectionSettingsNumber, RegionalSeparatorForTheCorner) {
  struct Case {
    std::string value;
    char separator;
    double expected;  // 7 is the parent's: the chosen value was unreadable
  } cases[] = {
      {"1650", '.', 1650},
      {"1650.5", '.', 1650.5},
      {"1650,5", '.', 7},
      {"1650,5", ',', 1650.5},
      {"1650.5", ',', 7},
      {"-2,5E1", ',', -25},
      {"2e-1", '.', 0.2},
      {"+1E+2", '.', 100},
      {",5", ',', 0.5},
      {"5,", ',', 5},
      {",", ',', 7},
      {"", '.', 7},
      {"1e", '.', 7},
      {"1e+", '.', 7},
      {"abc", '.', 7},
      {"1 000", '.', 7},
      {"1,000.5", '.', 7},
      {"\" 12.5 \"", '.', 12.5},  // blanks around the number are allowed
      {"0x10", '.', 7},
      {"1e308", '.', 1e308},
      {"1e309", '.', 7},  // well-formed but beyond the double range
      {"-1e99999999999999999999", '.', 7},
      {"0.0001e312", '.', 1e308},
      {"1e-400", '.', 0},  // too small for a double: zero
      {"000000.000e99999", '.', 0},
  };
  for (const Case& c : cases) {
    SectionSettings s = Load("[P]\nXo=7\nYo=" + c.value + "\n[C]\nDefault=P\nXo=" + c.value + "\n", "C", c.separator);
    // Doubles are compared exactly, so the reader must round 2e-1 to the same double as the
    // literal 0.2.
    EXPECT_EQ(s.Xo, c.expected) << c.value << " with " << c.separator;
  }
  // Yo: the same reading; unreadable in the parent falls to the default 0.
  EXPECT_EQ(Load("[C]\nYo=12,25\n", "C", ',').Yo, 12.25);
  EXPECT_EQ(Load("[P]\nYo=x\n[C]\nDefault=P\n", "C").Yo, 0);
}

// Comma and point are both accepted here, whatever separator the load was given. The text is
// resolved first and read as a number afterwards, so an unreadable value ends at 1 without a
// second look at the parent, unlike Xo.
TEST(SectionSettingsNumber, PaperSpaceScaleIsTextThenParseNumber) {
  struct Case {
    std::string lines;
    double expected;
  } cases[] = {
      {"[C]\nUCS-PS-Skala=0,25", 0.25},
      {"[C]\nUCS-PS-Skala=0.25", 0.25},
      {"[C]\nUCS-PS-Skala=", 1},
      {"[C]\nUCS-PS-Skala=x", 1},
      {"[P]\nUCS-PS-Skala=0,5\n[C]\nDefault=P\nUCS-PS-Skala=x", 1},  // text hides the parent's
      {"[P]\nUCS-PS-Skala=0,5\n[C]\nDefault=P", 0.5},
      {"[C]\nUCS-PS-Skala=1e3", 1000},
      {"[C]\nUCS-PS-Skala= 0.5", 0.5},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.lines + "\n", "C").UCS_PS_Skala, c.expected) << c.lines;
}

TEST(SectionSettingsNumber, PaperSpaceScaleOverflowRaisesAndKeepsTheRecord) {
  testing::TempFolder folder;
  std::string good = folder.Write("good.ini", "[C]\nLayL=Good\n");
  std::string bad = folder.Write("bad.ini", "[C]\nLayL=Bad\nUCS-PS-Skala=1e999\n");
  SectionSettings s = LoadSectionSettings(good, "C", '.');
  // The exception leaves the call before its result is assigned, so s still holds all of
  // good.ini's values.
  EXPECT_THROW(s = LoadSectionSettings(bad, "C", '.'), Error);
  EXPECT_EQ(s.LayL, "Good");
}

// The keys of the grid's fit to the user's drawing, inherited as every key;
// a number no script reads never stops one.
TEST(SectionSettingsDrawingKeys, InheritAndReadWithEitherSeparator) {
  // These are resolved as text as well: a chosen MargU=x hides the parent's 3 and gives 0. A value
  // beyond the double range also gives 0, where the same text in UCS-PS-Skala raises.
  struct Case {
    std::string lines;
    std::string layU;
    double margU, snapU;
  } cases[] = {
      {"[C]", "", 0, 0},
      {"[C]\nLayU=~RAM,~TITEL*\nMargU=12,5\nSnapU=500", "~RAM,~TITEL*", 12.5, 500},
      {"[P]\nLayU=A*\nMargU=3\nSnapU=50\n[C]\nDefault=P", "A*", 3, 50},
      {"[P]\nLayU=A*\nMargU=3\nSnapU=50\n[C]\nDefault=P\nLayU=\nMargU=x\nSnapU=", "", 0, 0},
      {"[C]\nMargU=1e999\nSnapU=-1e999\nUCS-PS-Skala=0.5", "", 0, 0},
      {"[C]\nmargu=0.25\nSNAPU=2.5e2", "", 0.25, 250},
  };
  for (const Case& c : cases) {
    // Declared ahead of the macro, which runs its statement in a block of its own, so that the
    // checks below can see it.
    SectionSettings s;
    ASSERT_NO_THROW(s = Load(c.lines + "\n", "C")) << c.lines;
    EXPECT_EQ(s.LayU, c.layU) << c.lines;
    EXPECT_EQ(s.MargU, c.margU) << c.lines;
    EXPECT_EQ(s.SnapU, c.snapU) << c.lines;
  }
}

// Xd=4 gives 1.6 and so 2; Xd=-3 gives -1.2 and so -1. Four tenths of an integer never end in
// exactly one half, so no rule for ties is needed. At the ends of the range, four times Xd no
// longer fits 32 bits, though the result does. An unreadable Xd counts as its default 0.
TEST(SectionSettingsDerived, TextBIsFourTenthsOfXdRounded) {
  const std::pair<std::string, std::string> cases[] = {
      {"120", "48"},
      {"300", "120"},
      {"3", "1"},
      {"4", "2"},
      {"0", "0"},
      {"-120", "-48"},
      {"-3", "-1"},
      {"2147483647", "858993459"},
      {"-2147483648", "-858993459"},
      {"x", "0"},
  };
  for (const auto& [xd, textB] : cases) {
    EXPECT_EQ(Load("[C]\nXd=" + xd + "\n", "C").TextB, textB) << xd;
  }
}

// Labels shorter than the count are replaced, not extended: ABC with Xn=5 becomes 12345. Labels as
// long as the count or longer stay whole. The sequence has 35 characters, 1 to 9 and A to Z, and
// is filled up with question marks, five of them for Xn=40. A count of zero or less completes
// nothing.
TEST(SectionSettingsLabels, CompletedToTheCount) {
  struct Case {
    std::string lines;
    std::string xl, yl;
  } cases[] = {
      {"Xn=5\nXl=ABC", "12345", "1"},
      {"Xn=3\nXl=ABCD", "ABCD", "1"},
      {"Xn=3\nXl=ABC\nYn=2\nYl=", "ABC", "12"},
      {"Xn=40", "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?????", "1"},
      {"Xn=35\nYn=36", "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?"},
      {"Xn=0\nYn=-4", "", ""},
      {"Xn=0\nXl=AB\nYn=-4\nYl=CD", "AB", "CD"},
      {"Yn=9\nYl=987654321", "1", "987654321"},
  };
  for (const Case& c : cases) {
    SectionSettings s = Load("[C]\n" + c.lines + "\n", "C");
    EXPECT_EQ(s.Xl, c.xl) << c.lines;
    EXPECT_EQ(s.Yl, c.yl) << c.lines;
  }
}

TEST(SectionSettingsLabels, ACheckSeesThemBeforeTheyAreCompleted) {
  testing::TempFolder folder;
  const std::string input =
      folder.Write("Tessarin.ini", "[Good]\nXn=5\nXl=AB\n[Huge]\nXn=2147483647\nYn=2147483647\nLayL=Huge\n");
  // One entry for each run of the check, so the comparison at the end also shows that it ran
  // exactly once in each load.
  std::vector<std::string> seen;
  auto check = [&](const SectionSettings& s) {
    seen.push_back(s.Xl + "/" + std::to_string(s.Xn));
    // The limit belongs to this test. An Error thrown by the check comes out of the load unchanged
    // in type.
    if (s.Xn > 1000) throw Error("too many");
  };
  SectionSettings settings = LoadSectionSettings(input, "Good", '.', check);
  EXPECT_EQ(settings.Xl, "12345");
  // Refused before labels of two billion characters are made; nothing is taken.
  EXPECT_THROW(settings = LoadSectionSettings(input, "Huge", '.', check), Error);
  EXPECT_EQ(settings.Xl, "12345");
  EXPECT_EQ(settings.LayL, "0");
  // An empty section name is the front ends' to keep the last load (MakeScript).
  EXPECT_EQ(seen, (std::vector<std::string>{"AB/5", "/2147483647"}));
}

// The check's way in: the values as resolved, labels as given, and one field
// by its key as the listing writes it.
TEST(SectionSettingsLabels, ValuesWithoutCompletingAndAFieldByKey) {
  const IniFile ini("[Huge]\nXn=2147483647\nXl=AB\nUCS-PS-Skala=0,25\nDivK=0\n");
  const SectionSettings s = LoadSectionValues(ini, "Huge", '.');
  EXPECT_EQ(s.Xl, "AB");
  EXPECT_EQ(s.Xn, 2147483647);
  EXPECT_EQ(SettingValue(s, "xn"), "2147483647");
  // The comma of the input is gone: the field holds a number, and the listing form writes it with
  // a point.
  EXPECT_EQ(SettingValue(s, "UCS-PS-Skala"), "0.25");
  // The zero from the file was already replaced when the values were resolved, so a caller that
  // skips the completing still sees a usable divisor.
  EXPECT_EQ(SettingValue(s, "DivK"), "1");
  EXPECT_EQ(SettingValue(s, "Prefix"), std::nullopt);  // feeds other keys, fills no field
  EXPECT_EQ(SettingValue(s, "Xdd"), std::nullopt);
  EXPECT_THROW(LoadSectionValues(IniFile("[R]\nUCS-PS-Skala=1e999\n"), "R", '.'), Error);
}

TEST(SectionSettingsLabels, CompletedWithoutALoad) {
  EXPECT_EQ(CompletedLabels("ABC", 5), "12345");
  EXPECT_EQ(CompletedLabels("ABC", 2), "ABC");
  EXPECT_EQ(CompletedLabels("ABC", -1), "ABC");
  EXPECT_EQ(CompletedLabels("", 37), "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ??");
  // The length is worked out from two numbers alone, so a caller can learn that a count of
  // 2147483647 would need that many characters without making them. It is the larger of length and
  // count, and a negative count changes nothing.
  const struct {
    std::size_t length;
    std::int32_t count;
    std::size_t completed;
  } lengths[] = {{3, 5, 5}, {3, 2, 3}, {3, 0, 3}, {3, -7, 3}, {0, 2147483647, 2147483647}};
  for (const auto& c : lengths) EXPECT_EQ(CompletedLabelLength(c.length, c.count), c.completed) << c.count;
}

TEST(SectionSettingsLabels, NextLabelChar) {
  // Starting from 1, 34 steps reach Z; the last two show that a question mark is followed by
  // another.
  std::string sequence = "1";
  while (sequence.size() < 37) sequence += NextLabelChar(sequence.back());
  EXPECT_EQ(sequence, "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ??");
  // 0 and the lower-case letters are not part of the sequence, so they lead to a question mark
  // just as Z does.
  for (char c : {'Z', '?', '0', 'a', 'z', ' ', '\xC4'}) EXPECT_EQ(NextLabelChar(c), '?') << c;
}

TEST(SectionSettingsLabels, CellNameOrderFollowsLabels) {
  struct Case {
    std::string labels;
    std::string expected;  // CellName("P", 2, 1) with Xl "ABC", Yl "xyz" after the load
  } cases[] = {
      {"XY", "PCy"}, {"xy", "PCy"}, {"Xy", "PCy"}, {"YX", "PyC"}, {"X", "PyC"}, {"", "PyC"}, {" XY", "PyC"},
  };
  for (const Case& c : cases) {
    // The quotes keep the leading blank of " XY" in the value, and that blank is enough to stop it
    // counting as XY. The counts of 3 match the given labels, so these are not replaced.
    SectionSettings s = Load("[C]\nXn=3\nYn=3\nXl=ABC\nYl=xyz\nLabels='" + c.labels + "'\n", "C");
    EXPECT_EQ(CellName(s, "P", 2, 1), c.expected) << "Labels=" << c.labels;
  }
}

// An index outside the labels, negative ones included, adds nothing for its axis and leaves the
// other alone: column 2 of AB is missing, so P and row 0 give P1.
TEST(SectionSettingsLabels, CellNameBeyondTheLabelsGivesNoCharacter) {
  SectionSettings s;
  s.Labels = "XY";
  s.Xl = "AB";
  s.Yl = "1";
  EXPECT_EQ(CellName(s, "P", 1, 0), "PB1");
  EXPECT_EQ(CellName(s, "P", 2, 0), "P1");
  EXPECT_EQ(CellName(s, "P", -1, 1), "P");
  EXPECT_EQ(CellName(s, "", std::numeric_limits<int>::max(), std::numeric_limits<int>::min()), "");
  EXPECT_EQ(CellName(SectionSettings{}, "KL", 0, 0), "KL");
}

TEST(SectionSettingsListing, SampleSectionSpellsKeysAsTheFileDoes) {
  SectionSettings s = LoadSectionSettings(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", '.');
  std::string listing = SettingsListing(s);
  // Strings of several lines also pin the order, since they match only where those keys stand next
  // to each other.
  for (const char* line : {"Xo=1650\n", "Xl=1234567\n", "TextH=0.5\n", "DivK=1\nDecK=0\nDivS=1\nDecS=0\n",
                           "UCS-PS=KEYPLAN\nUCS-PS-Skala=0.1\n", "KKRT=KKRT\nDwgPrefix=R0-11-\n"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(listing.rfind("Xo=", 0), 0u);
  // 54 is the length of the expected tail, newlines included: 32 + 6 + 8 + 8. It has to change
  // along with the last keys of the table.
  EXPECT_EQ(listing.substr(listing.size() - 54), "NrUrval=R34,R35,R36,R44,R45,R46\nLayU=\nMargU=0\nSnapU=0\n");
  s.Xo = -1710.25;
  s.DecK = -3;
  // A third has no finite decimal form; the listing stops after twelve digits, so its text does
  // not hold the full double.
  s.UCS_PS_Skala = 1.0 / 3;
  listing = SettingsListing(s);
  EXPECT_NE(listing.find("Xo=-1710.25\n"), std::string::npos);
  EXPECT_NE(listing.find("DecK=-3\n"), std::string::npos);
  EXPECT_NE(listing.find("UCS-PS-Skala=0.333333333333\n"), std::string::npos);
}

}  // namespace
}  // namespace tessarin
