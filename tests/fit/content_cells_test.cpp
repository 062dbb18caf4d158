// Where a drawing's content lies on a grid, from entities made by hand: each
// case a small drawing and the cells it must give, no more and no fewer.
#include "fit/content_cells.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessarin::fit {
namespace {

using dxf_in::Layer;
using dxf_in::PieceKind;
using dxf_in::Point;

// One piece of geometry as a case spells it. Its layer is the piece's own and may differ from the
// layer of the entity that holds it.
struct Shape {
  PieceKind kind;
  std::string layer;
  std::vector<Point> points;
};

// One entity of the drawing: its own layer, and pieces that each name theirs. The cases need both,
// since a frozen or left-out entity layer suppresses pieces on other layers, while an entity layer
// that is merely off does not.
struct Made {
  std::string layer;
  std::vector<Shape> shapes;
};

// Makes an entity of one piece, with the entity and the piece on the same layer. Cases where the
// two layers differ spell out Made themselves.
Made On(std::string layer, PieceKind kind, std::vector<Point> points) {
  // The members of a braced list are initialised from left to right, so the entity's layer is
  // copied before the same string is moved into the piece. Swapping the two would leave the entity
  // without its layer name.
  return {layer, {{kind, std::move(layer), std::move(points)}}};
}

// Turns a Made into the entity a reader would deliver and hands it over, so the collector is
// driven without any DXF file.
void Feed(ContentCollector& collector, const Made& made) {
  // This vector lives until Take has returned, so the entity's pieces hold good for the whole
  // call.
  std::vector<dxf_in::Piece> pieces;
  for (const Shape& s : made.shapes) pieces.push_back({s.kind, s.layer, s.points});
  dxf_in::Entity e;
  // The type follows from the number of pieces alone. A lone point or text is called LWPOLYLINE
  // too, as is a block written with a single piece; what the geometry is stands in each piece's
  // kind.
  e.type = made.shapes.size() > 1 ? "INSERT" : "LWPOLYLINE";
  e.layer = made.layer;
  e.pieces = pieces;
  // The box takes in every piece, whatever its layer. In the extent test below, the block's box
  // reaches (500, 500) through its piece on OFF, yet the extent expected there ends at x = 40.
  for (const Shape& s : made.shapes) {
    for (const Point& p : s.points) e.box.Add(p);
  }
  collector.Take(e);
}

// Cells as (column, row).
using Cells = std::set<std::pair<int, int>>;

// Reduces the result to a set, so a comparison ignores the order of the cells and their entity
// counts. Those are checked in the tests further down.
Cells CellsOf(const DrawingContent& content) {
  Cells out;
  for (const CellContent& c : content.cells) out.insert({c.cell.column, c.cell.row});
  return out;
}

// A 5 x 5 grid of 10 x 10 cells from the origin.
constexpr Grid kFive{.xo = 0, .yo = 0, .xd = 10, .yd = 10, .xn = 5, .yn = 5};

struct Case {
  const char* what;
  std::vector<Made> drawing;
  Cells expected;
  // The members from here on have defaults, so a case may stop after its expected cells. The
  // values are given by position: a case that needs leftOut has to write the grid and the layers
  // before it.
  Grid grid = kFive;
  // The cases set the flags as on, then frozen: {"OFF", false, false} is off and {"f", true, true}
  // is frozen. The latter must also catch entities on "F", so names match whatever their case.
  std::vector<Layer> layers = {};
  std::string leftOut = "";  // a layer the selection leaves out
};

// Feeds the whole drawing first and only then gives the layers and the selection, so the collector
// has to keep what it needs to judge each piece by layer afterwards.
DrawingContent Collect(const Case& c) {
  ContentCollector collector(c.grid);
  for (const Made& m : c.drawing) Feed(collector, m);
  return collector.Result(c.layers, [&](std::string_view layer) { return layer != c.leftOut; });
}

// A cell holds content only when something enters its inside, so a line from (5, 5) to (10, 5)
// gives column 0 and not column 1. A path counts by its segments alone, a closed polyline or hatch
// also by the area it encloses.
TEST(ContentCells, EachDrawingHoldsContentInItsCells) {
  // The corners lie in columns and rows 1 and 3, so the sides run through the ring of cells round
  // (2, 2) and none enters that cell. As an open path it lacks the side at x = 12 from y = 38 back
  // to 12, so (1, 2) drops out as well.
  const std::vector<Point> square = {{12, 12}, {38, 12}, {38, 38}, {12, 38}};
  // Cells are counted from the origin in the direction of the step. With xo = 50 and xd = -10, x =
  // 45 gives (45 - 50) / -10 = 0.5, column 0, and x = 5 gives 4.5, column 4.
  const Case cases[] = {
      // y = 0.4 x crosses y = 10 at x = 25: three cells in each of two rows,
      // not the ten its box covers.
      {"diagonal line",
       {On("A", PieceKind::kPath, {{0, 0}, {50, 20}})},
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"diagonal through the corners",
       {On("A", PieceKind::kPath, {{0, 0}, {50, 50}})},
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"diagonal the other way, from outside the grid",
       {On("A", PieceKind::kPath, {{-50, 75}, {75, -50}})},
       {{0, 2}, {1, 1}, {2, 0}, {0, 1}, {1, 0}}},
      // Three sides of the square: the fourth is not drawn.
      {"open chain: the cells it passes through",
       {On("A", PieceKind::kPath, square)},
       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}}},
      {"hatch: the middle cell too, with no line in it",
       {On("A", PieceKind::kArea, square)},
       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {2, 2}}},
      {"closed polyline covers its inside",
       {On("A", PieceKind::kClosed, square)},
       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {2, 2}}},
      {"hatch larger than the grid covers all of it",
       {On("A", PieceKind::kArea, {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}})},
       [] {
         Cells all;
         for (int c = 0; c < 5; ++c) {
           for (int r = 0; r < 5; ++r) all.insert({c, r});
         }
         return all;
       }()},
      {"hatch with its outline a cell's edges",
       {On("A", PieceKind::kArea, {{10, 10}, {20, 10}, {20, 20}, {10, 20}})},
       {{1, 1}}},
      {"text in one cell, turned", {On("A", PieceKind::kText, {{21, 31}, {28, 33}, {27, 36}, {20, 34}})}, {{2, 3}}},
      {"text across a grid line",
       {On("A", PieceKind::kText, {{15, 31}, {24, 31}, {24, 34}, {15, 34}})},
       {{1, 3}, {2, 3}}},
      {"point", {On("A", PieceKind::kPoint, {{41, 2}})}, {{4, 0}}},
      {"block inserted into two cells",
       {{"A", {{PieceKind::kClosed, "A", {{2, 2}, {4, 2}, {4, 4}}}, {PieceKind::kPath, "B", {{3, 3}, {4, 4}}}}},
        {"A",
         {{PieceKind::kClosed, "A", {{42, 42}, {44, 42}, {44, 44}}}, {PieceKind::kPath, "B", {{43, 43}, {44, 44}}}}}},
       {{0, 0}, {4, 4}}},
      {"a left-out layer",
       {On("RAM", PieceKind::kPath, {{0, 0}, {50, 50}}), On("A", PieceKind::kPoint, {{5, 5}})},
       {{0, 0}},
       kFive,
       {},
       "RAM"},
      {"a block on a left-out layer, its content on another",
       {{"RAM", {{PieceKind::kPath, "A", {{1, 1}, {49, 1}}}}}},
       {},
       kFive,
       {},
       "RAM"},
      {"a frozen layer",
       {On("F", PieceKind::kPath, {{0, 0}, {50, 50}}), On("a", PieceKind::kPoint, {{5, 5}})},
       {{0, 0}},
       kFive,
       {{"f", true, true}, {"A", true, false}}},
      {"a layer that is off", {On("OFF", PieceKind::kPath, {{0, 0}, {50, 50}})}, {}, kFive, {{"OFF", false, false}}},
      {"a block on a frozen layer",
       {{"F", {{PieceKind::kPath, "A", {{1, 1}, {49, 1}}}}}},
       {},
       kFive,
       {{"F", true, true}}},
      {"a block on a layer that is off, its content on one that is on",
       {{"OFF", {{PieceKind::kPath, "A", {{1, 1}, {19, 1}}}}}},
       {{0, 0}, {1, 0}},
       kFive,
       {{"OFF", false, false}}},
      {"negative Xd: columns count leftwards",
       {On("A", PieceKind::kPoint, {{45, 5}}), On("A", PieceKind::kPoint, {{5, 15}})},
       {{0, 0}, {4, 1}},
       {.xo = 50, .yo = 0, .xd = -10, .yd = 10, .xn = 5, .yn = 5}},
      {"negative Yd: rows count downwards",
       {On("A", PieceKind::kPath, {{1, -1}, {1, -19}})},
       {{0, 0}, {0, 1}},
       {.xo = 0, .yo = 0, .xd = 10, .yd = -10, .xn = 5, .yn = 5}},
      // Touching a cell only along its edge or at a corner puts nothing in it.
      {"line along a grid line", {On("A", PieceKind::kPath, {{0, 10}, {50, 10}})}, {}},
      {"line ending on a cell's edge", {On("A", PieceKind::kPath, {{5, 5}, {10, 5}})}, {{0, 0}}},
      {"point on a grid line", {On("A", PieceKind::kPoint, {{10, 5}})}, {}},
      {"outline along the grid's border",
       {On("A", PieceKind::kPath, {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}})},
       {}},
      {"a line between the ends of the doubles",
       {On("A", PieceKind::kPath, {{-1.7e308, 5}, {1.7e308, 5}})},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"a hatch as large as the doubles",
       {On("A", PieceKind::kArea, {{-1.7e308, -1.7e308}, {1.7e308, -1.7e308}, {1.7e308, 15}, {-1.7e308, 15}})},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"a point beyond what a cell size can reach",
       {On("A", PieceKind::kPoint, {{1e308, 5}})},
       {},
       {.xo = -1e308, .yo = 0, .xd = 0.5, .yd = 10, .xn = 5, .yn = 5}},
      {"content outside the grid", {On("A", PieceKind::kPath, {{60, 0}, {60, 50}})}, {}},
      {"no cells: Xd 0",
       {On("A", PieceKind::kPoint, {{5, 5}})},
       {},
       {.xo = 0, .yo = 0, .xd = 0, .yd = 10, .xn = 5, .yn = 5}},
  };
  // Collect makes a new collector for each case, so nothing carries over, and a failed case is
  // named while the rest still run.
  for (const Case& c : cases) {
    EXPECT_EQ(CellsOf(Collect(c)), c.expected) << c.what;
  }
}

TEST(ContentCells, EachCellCountsAnEntityOnce) {
  ContentCollector collector(kFive);
  // Two pieces of one entity in one cell, one of them in a second cell.
  Feed(collector, {"A", {{PieceKind::kPath, "A", {{1, 1}, {2, 2}}}, {PieceKind::kPath, "B", {{3, 3}, {15, 3}}}}});
  Feed(collector, On("A", PieceKind::kPoint, {{5, 5}}));
  Feed(collector, On("C", PieceKind::kPoint, {{5, 6}}));
  // With no layer table and no selection given, every layer counts.
  const DrawingContent all = collector.Result({}, {});
  // The first entity has both pieces in this cell and counts once; the two points make it three,
  // not four.
  EXPECT_EQ(all.EntitiesIn({0, 0}), 3u);
  EXPECT_EQ(all.EntitiesIn({1, 0}), 1u);
  EXPECT_EQ(all.EntitiesIn({2, 2}), 0u);
  EXPECT_EQ(all.countedEntities, 3u);
  // Without layer B the first entity still counts in its first cell, by A.
  const DrawingContent noB = collector.Result({}, [](std::string_view l) { return l != "B"; });
  EXPECT_EQ(noB.EntitiesIn({0, 0}), 3u);
  // Only the piece on B, from x = 3 to 15, reached column 1.
  EXPECT_EQ(noB.EntitiesIn({1, 0}), 0u);
  const DrawingContent onlyB = collector.Result({}, [](std::string_view l) { return l == "B"; });
  EXPECT_EQ(onlyB.countedEntities, 0u);  // the entity's own layer A is left out
  EXPECT_TRUE(onlyB.cells.empty());
}

TEST(ContentCells, ExtentHoldsOnlyTheCountedGeometry) {
  // A grid without cells: the extent and the entity count are still expected, as neither depends
  // on the grid.
  ContentCollector collector({.xo = 0, .yo = 0, .xd = 0, .yd = 0, .xn = 0, .yn = 0});
  Feed(collector, On("A", PieceKind::kPath, {{-5, 2}, {30, 7}}));
  Feed(collector, On("RAM", PieceKind::kPath, {{-1000, -1000}, {1000, 1000}}));
  // The point on A sets xmax = 40 and ymin = -3; the path before it sets xmin = -5 and ymax = 7.
  // The piece on OFF must not widen anything, though its entity counts.
  Feed(collector, {"A", {{PieceKind::kPoint, "A", {{40, -3}}}, {PieceKind::kPoint, "OFF", {{500, 500}}}}});
  const DrawingContent content =
      collector.Result({{"OFF", false, false}}, [](std::string_view l) { return l != "RAM"; });
  EXPECT_EQ(content.extent.xmin, -5);
  EXPECT_EQ(content.extent.ymin, -3);
  EXPECT_EQ(content.extent.xmax, 40);
  EXPECT_EQ(content.extent.ymax, 7);
  EXPECT_EQ(content.countedEntities, 2u);
}

// A grid of more cells than the counts keep in arrays, and a long line: the
// walk takes the cells the line crosses.
TEST(ContentCells, LargeGridKeepsOnlyTheCellsMet) {
  // That is 10,000,000,000 cells, while the line stays in row 0 and meets one cell in each of the
  // 100,000 columns.
  ContentCollector collector({.xo = 0, .yo = 0, .xd = 1, .yd = 1, .xn = 100000, .yn = 100000});
  Feed(collector, On("A", PieceKind::kPath, {{0.5, 0.25}, {99999.5, 0.75}}));
  const DrawingContent content = collector.Result({}, {});
  // This has to be an ASSERT: front() and back() below are undefined on an empty vector. They also
  // pin the order, with column 0 first and column 99999 last.
  ASSERT_EQ(content.cells.size(), 100000u);
  EXPECT_EQ(content.cells.front().cell, (SheetCell{0, 0}));
  EXPECT_EQ(content.cells.back().cell, (SheetCell{99999, 0}));
}

}  // namespace
}  // namespace tessarin::fit
