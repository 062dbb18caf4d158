#pragma once
// Where the user's drawing has content, cell by cell of a section's grid.
//
// A cell holds content when a counted entity's geometry meets the cell's
// inside: lines and curves where a segment passes through it, filled areas,
// closed outlines and texts' boxes also where they cover it, points inside it.
// Content that only touches a cell along its edge or at a corner is not in
// it: a line drawn along a grid line lies in neither cell beside it.
//
// The layers that count are known only once the whole file is read (the
// table comes with the drawing's summary), so the collector keeps what it
// finds by the layers it was drawn on and decides at the end.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"

namespace tessarin::fit {

// A section's grid as the content sees it: cell (c, r) spans Xo + c * Xd to
// Xo + (c + 1) * Xd and likewise in y, for either sign of Xd and Yd.
struct Grid {
  double xo = 0, yo = 0;
  double xd = 0, yd = 0;
  std::int32_t xn = 0, yn = 0;

  static Grid Of(const SectionSettings& s);
  // A grid with no cells (Xd or Yd 0, a count below 1) finds no content.
  bool HasCells() const { return xd != 0 && yd != 0 && xn > 0 && yn > 0; }
};

struct CellContent {
  SheetCell cell;
  std::uint64_t entities = 0;  // counted entities with geometry inside the cell
};

// What the counted content of a drawing is, on one grid.
struct DrawingContent {
  dxf_in::Box extent;                 // of the counted geometry, in world x, y
  std::uint64_t countedEntities = 0;  // entities with geometry on a counted layer
  std::vector<CellContent> cells;     // the cells that hold content, by column, then row

  std::uint64_t EntitiesIn(SheetCell cell) const;
};

// Which layers count: on, thawed and selected by the pattern.
using LayerSelection = std::function<bool(std::string_view layer)>;

// The sink that finds the content. Hand it to the reader with pieces asked
// for, then call Result with the layer table the reader gives.
class ContentCollector : public dxf_in::EntitySink {
 public:
  explicit ContentCollector(const Grid& grid);
  ~ContentCollector() override;
  ContentCollector(const ContentCollector&) = delete;
  ContentCollector& operator=(const ContentCollector&) = delete;

  void Take(const dxf_in::Entity& entity) override;

  // A piece counts when its own layer is counted and its entity's layer is
  // selected and not frozen: a block inserted on a layer left out, or
  // frozen, counts nowhere, whatever layers its content is drawn on.
  DrawingContent Result(const std::vector<dxf_in::Layer>& layers, const LayerSelection& selects) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessarin::fit
