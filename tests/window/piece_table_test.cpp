#include "window/piece_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tessarin {
namespace {

using Table = PieceTable<std::string>;
using Position = Table::Position;

// The base's rows read as "b0", "b1", ...
std::string LineOf(const Table::Row& row) { return row.edited ? *row.edited : "b" + std::to_string(row.baseRow); }

std::vector<std::string> Content(const Table& table) {
  std::vector<std::string> lines;
  for (std::uint64_t r = 0; r < table.RowCount(); ++r) lines.push_back(LineOf(table.At(r)));
  return lines;
}

std::vector<std::string> ContentOf(const std::vector<Table::Piece>& pieces) {
  std::vector<std::string> lines;
  for (const Table::Piece& p : pieces) {
    for (std::uint64_t k = p.first; k < p.first + p.count; ++k) {
      lines.push_back(p.edited ? (*p.edited)[k] : "b" + std::to_string(k));
    }
  }
  return lines;
}

// Rows from..to replaced by lines, on the table and on a plain model of it.
void Edit(Table& table, std::vector<std::string>& model, std::ptrdiff_t from, std::ptrdiff_t to,
          std::vector<std::string> lines, bool typing = false) {
  model.erase(model.begin() + from, model.begin() + to + 1);
  model.insert(model.begin() + from, lines.begin(), lines.end());
  table.Replace({from, 0}, {to, 0}, std::move(lines), {}, typing);
}

// Random edits anywhere in a base of many rows and in what earlier edits put
// in: every state comes back by undo, in order, and again by redo.
TEST(PieceTableTest, UndoAndRedoWalkBackAndForthThroughEveryState) {
  std::mt19937 random(7);
  Table table;
  table.Reset(1000, {});
  std::vector<std::string> model;
  for (int k = 0; k < 1000; ++k) model.push_back("b" + std::to_string(k));
  std::vector<std::vector<std::string>> states{model};
  for (int step = 0; step < 300; ++step) {
    const auto rows = static_cast<std::ptrdiff_t>(model.size());
    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(random() % rows);
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(rows - 1, from + static_cast<std::ptrdiff_t>(random() % 4));
    std::vector<std::string> lines(1 + random() % 3);
    for (std::string& line : lines) line = "e" + std::to_string(step) + "." + std::to_string(random() % 100);
    Edit(table, model, from, to, lines);
    ASSERT_EQ(Content(table), model) << "step " << step;
    states.push_back(model);
  }
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(table.Undo());
    ASSERT_EQ(Content(table), states[i - 1]) << "undone to state " << i - 1;
  }
  EXPECT_FALSE(table.Undo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(table.Redo());
    ASSERT_EQ(Content(table), states[i]) << "redone to state " << i;
  }
  EXPECT_FALSE(table.Redo());
}

// Letters typed on in one line are one step; one typed elsewhere, or after
// an undo and redo, starts a step of its own. Each step brings back the
// cursors it was made with.
TEST(PieceTableTest, TypingOnInOneLineIsOneStep) {
  Table table;
  table.Reset(0, {"ab", "cd"});
  const Position start{0, 2};
  table.Replace(start, start, {"abX"}, {start, start, {0, 3}}, true);
  table.Replace({0, 3}, {0, 3}, {"abXY"}, {{0, 3}, {0, 3}, {0, 4}}, true);
  table.Replace({1, 0}, {1, 0}, {"Zcd"}, {{1, 0}, {1, 0}, {1, 1}}, true);      // another line
  table.Replace({1, 1}, {1, 1}, {"Z", "cd"}, {{1, 1}, {1, 1}, {2, 0}}, true);  // a line break
  EXPECT_EQ(table.UndoSteps(), 3u);
  EXPECT_EQ(Content(table), (std::vector<std::string>{"abXY", "Z", "cd"}));

  ASSERT_TRUE(table.Undo());
  ASSERT_TRUE(table.Undo());
  const std::optional<Table::Cursors> typed = table.Undo();
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->cursorBefore, start);
  EXPECT_EQ(typed->cursorAfter, (Position{0, 4}));
  EXPECT_EQ(Content(table), (std::vector<std::string>{"ab", "cd"}));

  ASSERT_TRUE(table.Redo());
  table.Replace({0, 4}, {0, 4}, {"abXYW"}, {{0, 4}, {0, 4}, {0, 5}}, true);
  EXPECT_EQ(table.UndoSteps(), 2u) << "a redone step takes no more letters";
  EXPECT_FALSE(table.CanRedo());
}

// Each letter typed makes its line anew; the lines of the letters before go,
// so typing on in a long line keeps the log at about two copies of it.
TEST(PieceTableTest, TypingInALongLineKeepsTheLogSmall) {
  Table table;
  std::string line(20000, 'x');
  table.Reset(0, {line});
  std::weak_ptr<const Table::Lines> first;
  for (int k = 0; k < 2000; ++k) {
    const Position at{0, static_cast<std::ptrdiff_t>(k)};
    line.insert(line.begin() + k, 'a');
    table.Replace(at, at, {line}, {at, at, {0, at.column + 1}}, true);
    if (k == 0) first = table.Pieces()[0].edited;
  }
  EXPECT_TRUE(first.expired()) << "the line the first letter made is still held";
  EXPECT_LT(table.LogBytes(), 3 * line.size());
  ASSERT_TRUE(table.Undo());
  EXPECT_EQ(Content(table), std::vector<std::string>{std::string(20000, 'x')});
}

// Many edits in many places: the log keeps to its budget by dropping the
// oldest steps; what is left is undone to the state of the oldest one kept,
// and the newest step is kept even when it alone is over the budget.
TEST(PieceTableTest, TheLogKeepsToItsBudgetDroppingTheOldestSteps) {
  const std::size_t budget = 30000;
  Table table(budget);
  table.Reset(100, {});
  std::vector<std::string> model;
  for (int k = 0; k < 100; ++k) model.push_back("b" + std::to_string(k));
  std::vector<std::vector<std::string>> states{model};
  for (int step = 0; step < 400; ++step) {
    // Rows edited before are edited again: a step names the lines it took out too.
    const std::ptrdiff_t row = step % 100;
    Edit(table, model, row, row, {std::string(300, static_cast<char>('a' + step % 26))});
    states.push_back(model);
    ASSERT_LE(table.LogBytes(), budget);
  }
  const std::size_t kept = table.UndoSteps();
  EXPECT_LT(kept, 400u);
  EXPECT_GT(kept, 10u);
  while (table.Undo()) {
  }
  EXPECT_EQ(Content(table), states[states.size() - 1 - kept]);

  Edit(table, model, 0, 0, {std::string(3 * budget, 'z')});
  EXPECT_EQ(table.UndoSteps(), 1u);
  EXPECT_TRUE(table.Undo());
}

// A copy handed out keeps the rows it was made of, whatever is edited,
// undone or dropped from the log after it.
TEST(PieceTableTest, ACopyKeepsItsRowsThroughLaterEdits) {
  Table table(10000);
  table.Reset(10, {});
  std::vector<std::string> model;
  for (int k = 0; k < 10; ++k) model.push_back("b" + std::to_string(k));
  Edit(table, model, 3, 4, {"x", "y", "z"});
  const std::vector<Table::Piece> copy = table.PiecesOf(2, 5);
  EXPECT_EQ(ContentOf(copy), (std::vector<std::string>{"b2", "x", "y", "z"}));
  for (int k = 0; k < 50; ++k) Edit(table, model, 3, 3, {std::string(1000, 'q')});
  while (table.Undo()) {
  }
  EXPECT_EQ(ContentOf(copy), (std::vector<std::string>{"b2", "x", "y", "z"}));
}

}  // namespace
}  // namespace tessarin
