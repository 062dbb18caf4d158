// Any bytes as a grid and a drawing's flattened pieces: the cells found lie
// in the grid, each once, in order, with a count, whatever the coordinates
// (far beyond the grid, of every magnitude, infinite or not a number); the
// fitted grid and the proposed selection raise nothing but Error. Grids are
// kept small, as the work grows with them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fit/content_cells.h"
#include "fit/proposals.h"
#include "uLib/error.h"

namespace {

using namespace tessarin;

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Byte() | Byte() << 8); }
  // Mostly small whole numbers, now and then any double at all.
  double Number(double scale) {
    const std::uint8_t kind = Byte();
    if (kind < 0xF0) return Short() * scale;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t{Byte()} << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

const char* const kLayers[] = {"0", "A", "RAM", "F"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  const std::uint8_t flags = in.Byte();
  fit::Grid grid;
  grid.xo = in.Short();
  grid.yo = in.Short();
  grid.xd = static_cast<std::int8_t>(in.Byte());
  grid.yd = static_cast<std::int8_t>(in.Byte());
  grid.xn = in.Byte() % 40;
  grid.yn = in.Byte() % 40;
  const double scale = (in.Byte() % 8 + 1) / 4.0;
  const double margin = in.Number(scale);

  fit::ContentCollector collector(grid);
  std::vector<dxf_in::Point> points;
  std::vector<dxf_in::Piece> pieces;
  std::vector<std::size_t> starts;
  while (in.n > 0) {
    const std::uint8_t head = in.Byte();
    const int count = head % 6 + 1;  // pieces of the entity
    points.clear();
    pieces.clear();
    starts.clear();
    for (int k = 0; k < count && in.n > 0; ++k) {
      const std::uint8_t kind = in.Byte();
      const int n = kind % 8 + 1;
      starts.push_back(points.size());
      for (int i = 0; i < n; ++i) points.push_back({in.Number(scale), in.Number(scale)});
      pieces.push_back({static_cast<dxf_in::PieceKind>((kind >> 3) % 5), kLayers[(kind >> 6) % 4], {}});
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const std::size_t end = k + 1 < pieces.size() ? starts[k + 1] : points.size();
      pieces[k].points = std::span<const dxf_in::Point>(points.data() + starts[k], end - starts[k]);
    }
    dxf_in::Entity e;
    e.type = "INSERT";
    e.layer = kLayers[(head >> 4) % 4];
    e.pieces = pieces;
    collector.Take(e);
  }
  const std::vector<dxf_in::Layer> table = {{"a", (flags & 1) != 0, (flags & 2) != 0}, {"f", true, (flags & 4) != 0}};
  const fit::DrawingContent content =
      collector.Result(table, [&](std::string_view layer) { return (flags & 8) == 0 || layer != "RAM"; });
  for (std::size_t i = 0; i < content.cells.size(); ++i) {
    const fit::CellContent& c = content.cells[i];
    if (c.cell.column < 0 || c.cell.row < 0 || c.cell.column >= grid.xn || c.cell.row >= grid.yn || c.entities == 0)
      std::abort();
    if (i > 0) {
      const SheetCell& before = content.cells[i - 1].cell;
      if (!(before.column < c.cell.column || (before.column == c.cell.column && before.row < c.cell.row))) std::abort();
    }
    if (c.entities > content.countedEntities) std::abort();
  }

  SectionSettings s;
  s.Xd = static_cast<std::int32_t>(grid.xd);
  s.Yd = static_cast<std::int32_t>(grid.yd);
  s.Xn = grid.xn;
  s.Yn = grid.yn;
  s.Xl = CompletedLabels("", s.Xn);
  s.Yl = CompletedLabels("", s.Yn);
  s.Labels = "XY";
  s.PrefixC = (flags & 16) ? "" : "R";
  s.MargU = margin;
  s.SnapU = (flags & 32) ? 0.5 : 0;
  try {
    fit::FitGrid(content.extent, s);
  } catch (const Error&) {
  }
  (void)fit::ProposeSelection(s, content.cells);
  return 0;
}
