// The grid fitted round a drawing's content and the selection of the sheets
// that hold content.
#include "fit/proposals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uLib/error.h"

namespace tessarin::fit {
namespace {

// Only the settings the fit is tested on. A snap of 0 stands for the cell size of each axis: cells
// of 120 by 50 put the corner (123, 456) at (120, 450).
SectionSettings Cells(std::int32_t xd, std::int32_t yd, double margin = 0, double snap = 0) {
  SectionSettings s;
  s.Xd = xd;
  s.Yd = yd;
  s.MargU = margin;
  s.SnapU = snap;
  return s;
}

dxf_in::Box Extent(double x0, double y0, double x1, double y1) {
  dxf_in::Box b;
  b.Add(dxf_in::Point{x0, y0});
  b.Add(dxf_in::Point{x1, y1});
  return b;
}

// The corner is rounded outwards to a multiple of the snap, then cells are added until the far
// edge is covered. For x from 123 to 1234 in cells of 100 that is 100 and 12 columns, ending at
// 1300. A margin of 50 widens it to 73 and 1284, which gives 0 and 13 columns. With a negative Xd
// the right edge is the start: 1300, and 12 columns down to 100.
TEST(FitGrid, CoversTheWidenedExtentFromASnappedCorner) {
  struct Case {
    const char* what;
    dxf_in::Box extent;
    SectionSettings s;
    GridProposal expected;
  } cases[] = {
      {"cells of 100", Extent(123, 456, 1234, 987), Cells(100, 100), {100, 400, 12, 6}},
      {"a margin", Extent(123, 456, 1234, 987), Cells(100, 100, 50), {0, 400, 13, 7}},
      {"a snap coarser than the cells", Extent(123, 456, 1234, 987), Cells(100, 100, 0, 500), {0, 0, 13, 10}},
      {"a snap finer than the cells", Extent(123, 456, 1234, 987), Cells(100, 100, 0, 10), {120, 450, 12, 6}},
      {"cells of other sizes", Extent(123, 456, 1234, 987), Cells(120, 50), {120, 450, 10, 11}},
      {"extent on whole cells", Extent(0, 0, 1000, 500), Cells(100, 100), {0, 0, 10, 5}},
      {"negative Xd grows leftwards from the right edge",
       Extent(123, 456, 1234, 987),
       Cells(-100, 100),
       {1300, 400, 12, 6}},
      {"negative Yd grows down from the top", Extent(123, 456, 1234, 987), Cells(100, -100), {100, 1000, 12, 6}},
      {"negative coordinates", Extent(-1234, -987, -123, -456), Cells(100, 100), {-1300, -1000, 12, 6}},
      {"one point", Extent(5, 5, 5, 5), Cells(10, 10), {0, 0, 1, 1}},
      {"a margin that turns the extent inside out", Extent(0, 0, 10, 10), Cells(10, 10, -20), {0, 0, 1, 1}},
      {"a snap of a fraction", Extent(0.3, 0.3, 1.2, 1.2), Cells(1, 1, 0, 0.25), {0.25, 0.25, 1, 1}},
  };
  for (const Case& c : cases) {
    const GridProposal g = FitGrid(c.extent, c.s);
    // Compared exactly, which works because the expected origins, 0.25 among them, have exact
    // doubles.
    EXPECT_EQ(g.Xo, c.expected.Xo) << c.what;
    EXPECT_EQ(g.Yo, c.expected.Yo) << c.what;
    EXPECT_EQ(g.Xn, c.expected.Xn) << c.what;
    EXPECT_EQ(g.Yn, c.expected.Yn) << c.what;
  }
}

TEST(FitGrid, RefusesWhatNoGridFits) {
  // Returns the text of the error. When nothing is thrown it returns a text of its own, so a fit
  // that wrongly succeeds fails the comparison.
  auto message = [](const dxf_in::Box& extent, const SectionSettings& s) {
    try {
      FitGrid(extent, s);
    } catch (const Error& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(Extent(0, 0, 1, 1), Cells(0, 10)), "Xd is 0, so no grid can be fitted to the drawing");
  EXPECT_EQ(message(Extent(0, 0, 1, 1), Cells(10, 0)), "Yd is 0, so no grid can be fitted to the drawing");
  EXPECT_EQ(message(dxf_in::Box{}, Cells(10, 10)),
            "no entity of the drawing lies on a layer that counts, so there is nothing to fit the grid to");
  // Cells of 1 would need 1e12 columns here; the fit must refuse, not give a wrapped or shortened
  // count.
  EXPECT_EQ(message(Extent(0, 0, 1e12, 1), Cells(1, 1)),
            "the drawing's content spans more cells of Xd=1 than Xn can hold");
  // Rounding at such a distance is coarser than a cell: the corner would not cover the content.
  EXPECT_EQ(message(Extent(-5.78559e293, 0, -5.78559e293, 1), Cells(-105, 100)),
            "the drawing's content lies too far out for a grid of Xd=-105 to be laid on whole multiples of its snap");
}

TEST(GridKeys, AsTheInputFileHoldsThem) {
  // The second argument is the decimal sign: -1250.5 becomes "-1250,5", while whole numbers are
  // written without one.
  const auto keys = GridKeys({-1250.5, 300, 12, 6}, ',');
  // The indexing below needs all four keys, hence the ASSERT.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"Xo", "-1250,5"}));
  EXPECT_EQ(keys[1], (std::pair<std::string, std::string>{"Yo", "300"}));
  EXPECT_EQ(keys[2], (std::pair<std::string, std::string>{"Xn", "12"}));
  EXPECT_EQ(keys[3], (std::pair<std::string, std::string>{"Yn", "6"}));
}

// The sample grid: 7 x 9, prefix R, Yl "987654321".
SectionSettings Sample() {
  SectionSettings s;
  s.Xd = 120;
  s.Yd = 100;
  s.Xn = 7;
  s.Yn = 9;
  // One character for each column, and Yl one for each row. A name is the prefix, the column's
  // character, then the row's.
  s.Xl = "1234567";
  s.Yl = "987654321";
  s.Labels = "XY";
  s.PrefixC = "R";
  return s;
}

// Gives each cell a count of one entity and keeps the order of the list.
std::vector<CellContent> At(std::initializer_list<SheetCell> cells) {
  std::vector<CellContent> out;
  for (SheetCell c : cells) out.push_back({c, 1});
  return out;
}

TEST(ProposeSelection, NamesTheCellsInTheSaveScriptsOrder) {
  const SelectionProposal p = ProposeSelection(Sample(), At({{2, 4}, {2, 5}, {3, 0}}));
  // Column 2 is "3" and row 4 is "5" in Yl, hence R35. Row 5 is "4", hence R34, and (3, 0) gives
  // R49.
  EXPECT_EQ(p.text, "R35,R34,R49");
  EXPECT_EQ(p.problem, "");
}

TEST(ProposeSelection, SaysWhenTheTextCannotSelectExactlyThoseCells) {
  struct Case {
    const char* what;
    SectionSettings s;
    std::vector<CellContent> cells;
    std::string text, problem;
  };
  SectionSettings unlabelled = Sample();  // columns past the labels share one name
  unlabelled.Xn = 40;
  // 35 distinct characters and five question marks, so columns 35 to 39 share a name. The case
  // picks column 36, and the message names column 36 counted from 1, which is index 35.
  unlabelled.Xl = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?????";
  SectionSettings wide = Sample();
  wide.Xn = wide.Yn = 200;
  wide.Xl = wide.Yl = "";
  // 200 different bytes, from 32 to 231, so no two cells share a name and only the length can be
  // the problem.
  for (int i = 0; i < 200; ++i) wide.Xl += static_cast<char>(32 + i), wide.Yl += static_cast<char>(32 + i);
  // 30 x 20 = 600 cells with names of 3 bytes make 1800, and the 599 commas between them bring it
  // to 2399.
  std::vector<CellContent> many;
  for (int c = 0; c < 30; ++c) {
    for (int r = 0; r < 20; ++r) many.push_back({{c, r}, 1});
  }
  // All 63 cells of the sample grid. An empty selection already saves every sheet, so this must
  // give no problem, unlike an empty list of cells.
  std::vector<CellContent> every;
  for (int c = 0; c < 7; ++c) {
    for (int r = 0; r < 9; ++r) every.push_back({{c, r}, 1});
  }
  const Case cases[] = {
      {"no content",
       Sample(),
       {},
       "",
       "no cell of the grid holds content on a layer that counts, and an empty NrUrval saves every sheet"},
      {"every cell: an empty selection", Sample(), every, "", ""},
      {"one name for many columns", unlabelled, At({{36, 0}}), "R?9",
       "the names do not tell the cells apart: NrUrval=R?9 selects R?9 (column 36, row 1) too, which holds no content"},
      {"longer than the reader keeps", wide, many, "",
       "the NrUrval naming the 600 sheets is 2399 bytes long, more than the 2,047 the input file's reader keeps"},
  };
  for (const Case& c : cases) {
    const SelectionProposal p = ProposeSelection(c.s, c.cells);
    // Where a case gives no text, only the problem is compared.
    if (!c.text.empty()) {
      EXPECT_EQ(p.text, c.text) << c.what;
    }
    EXPECT_EQ(p.problem, c.problem) << c.what;
  }
}

}  // namespace
}  // namespace tessarin::fit
