#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "scripts/sheet_format.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

struct FormatCase {
  std::string format;
  std::string name;
  std::string expected;
};

class CellFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CellFormat, GivesText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatCellName(c.format, c.name), c.expected);
  EXPECT_EQ(FormattedCellLength(c.format, c.name.size()), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CellFormat,
                         ::testing::Values(FormatCase{"", "R36", ""},                 //
                                           FormatCase{"%s", "R36", "R36"},            //
                                           FormatCase{"%S", "R36", "R36"},            //
                                           FormatCase{"%s-A", "R36", "R36-A"},        //
                                           FormatCase{"A3-%s/1", "R36", "A3-R36/1"},  //
                                           FormatCase{"%.2s", "R36", "R3"},           //
                                           FormatCase{"%.10s", "R36", "R36"},         //
                                           FormatCase{"%.10001s", "R36", "R36"},  // a precision of any size only cuts
                                           FormatCase{"%.99999999999999999999s", "R36", "R36"},  //
                                           FormatCase{"%.0s|", "R36", "|"},                      //
                                           FormatCase{"%.s|", "R36", "|"},       // "." alone: precision 0
                                           FormatCase{"%6s", "R36", "   R36"},   //
                                           FormatCase{"%-6s", "R36", "R36   "},  //
                                           FormatCase{"%2s", "R36", "R36"},      // width never cuts
                                           FormatCase{"%06s", "R36", "   R36"},  // a leading 0 is a digit of the width
                                           FormatCase{"%-6.2s|", "R36", "R3    |"},    // cut first, then pad
                                           FormatCase{"%5.1S", "R36", "    R"},        //
                                           FormatCase{"%0:s", "R36", "R36"},           //
                                           FormatCase{"%0:s/%0:s", "R36", "R36/R36"},  // index 0 may be used again
                                           FormatCase{"%0:-5s|", "R36", "R36  |"},     //
                                           FormatCase{"100%%", "R36", "100%"},         //
                                           FormatCase{"%%s", "R36", "%s"},             //
                                           FormatCase{"%%%s%%", "R36", "%R36%"},       //
                                           FormatCase{"Blad utan nummer", "R36", "Blad utan nummer"},
                                           FormatCase{"K\xE4llare %s \xF6", "R\xC4",
                                                      "K\xE4llare R\xC4 \xF6"},  // bytes copied as they are
                                           FormatCase{"%s", "", ""},             //
                                           FormatCase{"%3s", "", "   "}));

TEST(CellFormat, WideWidthsAreHonoured) {
  // Widths have no cap of their own: the sheet script's size check bounds them.
  std::string text = FormatCellName("%10001s", "R36");
  ASSERT_EQ(text.size(), 10001u);
  EXPECT_EQ(text.substr(10001 - 4), " R36");
  EXPECT_EQ(FormattedCellLength("%10001s", 3), 10001u);
}

TEST(CellFormat, LengthWithoutMakingTheText) {
  const struct {
    const char* format;
    std::size_t nameLength;
    std::uint64_t length;
  } cases[] = {
      {"%99999999999s", 3, 99999999999u},
      {"[%-99999999999s]%s", 3, 100000000001u},  // up to the placeholder that fails
      {"%.2s%0:99999999999.1s", 3, 100000000001u},
      {"%99999999999999999999999s", 3, std::uint64_t{1} << 60},  // one field stops growing there
      {"a%db", 3, 1},
      {"a%s%!b", 3, 4},
      {"%%%s", 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FormattedCellLength(c.format, c.nameLength), c.length) << c.format;
  // Many huge fields saturate instead of wrapping.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "%0:99999999999999999999s";
  EXPECT_EQ(FormattedCellLength(many, 3), std::numeric_limits<std::uint64_t>::max());
}

struct FailCase {
  std::string format;
  std::string message;
};

class CellFormatFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(CellFormatFailure, RaisesMessage) {
  const FailCase& c = GetParam();
  std::string out = "kept";
  try {
    AppendCellFormat(out, c.format, "R36");
    FAIL() << "no error for " << c.format << ", got " << out;
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
  EXPECT_EQ(out, "kept");  // nothing half-formatted is left behind
}

// "%" and 40 zeros: a placeholder longer than the 31 characters a message quotes.
const std::string kPercentZeros = std::string("%").append(40, '0');
const std::string kQuotedZeros = kPercentZeros.substr(0, 31);

// Built with append: "literal" + std::string trips a false -Wrestrict in g++ 12.
std::string Quoted(std::string text, const std::string& placeholder, const char* tail) {
  text.append(placeholder).append(tail);
  return text;
}
std::string Invalid(const std::string& placeholder) {
  return Quoted("Format '", placeholder, "' invalid or incompatible with argument");
}
std::string NoArgument(const std::string& placeholder) { return Quoted("No argument for format '", placeholder, "'"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CellFormatFailure,
    ::testing::Values(FailCase{"%d", Invalid("%d")},            //
                      FailCase{"A-%5.2f-B", Invalid("%5.2f")},  //
                      FailCase{"%x%s", Invalid("%x")},          // the first failing placeholder
                      FailCase{"%s-%s", NoArgument("%s")},      //
                      FailCase{"%1:s", NoArgument("%1:s")},     //
                      FailCase{"%0:s%s", NoArgument("%s")},     // after index 0 comes argument 1
                      FailCase{"%s%-4s", NoArgument("%-4s")},   //
                      FailCase{"%1:d", NoArgument("%1:d")},     // the missing argument is named first...
                      FailCase{"%s%!", NoArgument("%!")},       // ...whatever else is wrong
                      FailCase{"%s%*s", NoArgument("%*s")},     //
                      FailCase{"%s%:s", NoArgument("%:s")},     //
                      FailCase{"%:s", Invalid("%:s")},          // ":" needs index digits before it
                      FailCase{"%:-5s", Invalid("%:-5s")},      //
                      FailCase{"%99999999999999999999:s", NoArgument("%99999999999999999999:s")},
                      FailCase{"100%", Invalid("%")},     // lone "%" at the end
                      FailCase{"%-", Invalid("%-")},      //
                      FailCase{"%5.", Invalid("%5.")},    //
                      FailCase{"%!s", Invalid("%!")},     // no conversion letter
                      FailCase{"%5-s", Invalid("%5-")},   // "-" must come before the width
                      FailCase{"%*s", Invalid("%*s")},    // width from an argument
                      FailCase{"%.*s", Invalid("%.*s")},  //
                      FailCase{"%*:s", Invalid("%*:s")},  //
                      FailCase{std::string("%\0s", 3), Invalid(std::string("%\0", 2))},  // a NUL is no letter
                      // Quoted placeholders are cut to 31 characters.
                      FailCase{kPercentZeros + "5d", Invalid(kQuotedZeros)},
                      FailCase{"%s" + kPercentZeros + "5s", NoArgument(kQuotedZeros)}));

}  // namespace
}  // namespace tessarin
