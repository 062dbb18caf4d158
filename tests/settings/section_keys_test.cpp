/*
 * Holds the table from SectionKeys() against itself, against the listing and against the help
 * page. Row order is part of the contract: a key that supplies another's default must come
 * earlier, and SettingsListing must print keys in table order.
 */
#include "settings/section_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fixtures/temp_folder.h"

namespace tessarin {
namespace {

// Folds A to Z only; bytes above 0x7F stay as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

TEST(SectionKeys, RowsAreWellFormed) {
  std::set<std::string> seen;
  int parents = 0;
  for (const SectionKey& row : SectionKeys()) {
    // Keys are read regardless of case: two rows must differ in more than case.
    EXPECT_TRUE(seen.insert(Lower(row.key)).second) << row.key;
    if (row.parent) ++parents;
    // The row's own key is already in seen here, so a row naming itself is caught only by the
    // second comparison.
    if (row.defaultFrom == KeyDefault::kKey) {
      // A row's default is another key's value, resolved before it.
      EXPECT_TRUE(seen.count(Lower(row.defaultText)) && Lower(row.defaultText) != Lower(row.key)) << row.key;
    }
    switch (row.kind) {
      case KeyKind::kInteger: EXPECT_TRUE(row.integer && !row.number && !row.text) << row.key; break;
      case KeyKind::kRegionalNumber:
      case KeyKind::kNumber: EXPECT_TRUE(row.number && !row.integer && !row.text) << row.key; break;
      case KeyKind::kText: EXPECT_TRUE(!row.number && !row.integer) << row.key; break;
    }
  }
  EXPECT_EQ(parents, 1);
}

TEST(SectionKeys, ListingFollowsTheTable) {
  std::string expected;
  for (const SectionKey& row : SectionKeys()) {
    if (row.HasMember()) expected.append(row.key).append("\n");
  }
  std::string keys;
  const std::string listing = SettingsListing(SectionSettings{});
  for (std::size_t begin = 0; begin < listing.size();) {
    const std::size_t end = listing.find('\n', begin);
    // Cuts at the first equals sign, so PrefixSX=X= yields PrefixSX.
    keys.append(listing.substr(begin, listing.find('=', begin) - begin)).append("\n");
    begin = end + 1;
  }
  EXPECT_EQ(keys, expected);
}

TEST(SectionKeys, HelpPageNamesEveryKey) {
  const std::string page = testing::ReadBytes(TESSARIN_FIXTURES "/../../src/window/help/index.html");
  ASSERT_FALSE(page.empty());
  // Without the heading, find gives npos and substr throws, which fails the test.
  const std::string table = page.substr(page.find("<h2>Input keys</h2>"));
  for (const SectionKey& row : SectionKeys()) {
    const std::string key(row.key);
    bool found = false;
    // Both neighbours must be a cell edge or a comma, so a key inside a longer name does not
    // count.
    for (const char* before : {"<td>", ", "}) {
      for (const char* after : {"</td>", ","}) found = found || table.find(before + key + after) != std::string::npos;
    }
    EXPECT_TRUE(found) << key;
  }
}

}  // namespace
}  // namespace tessarin
