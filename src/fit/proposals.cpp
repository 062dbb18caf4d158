#include "fit/proposals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "scripts/sheet_plan.h"
#include "settings/ini_file.h"
#include "uLib/error.h"
#include "uLib/number_text.h"

namespace tessarin::fit {

namespace {

struct Axis {
  double origin = 0;
  std::int32_t count = 0;
};

// One axis of the fitted grid: the corner on a multiple of the snap, on the
// side the cells grow from (the low end for a positive size, the high end
// for a negative one), and the cells it takes to reach the far end.
Axis FitAxis(double lo, double hi, std::int32_t size, double snapU, const char* sizeKey, const char* countKey) {
  if (size == 0) throw Error(std::string(sizeKey) + " is 0, so no grid can be fitted to the drawing");
  const double width = std::fabs(static_cast<double>(size));
  const double snap = snapU != 0 ? std::fabs(snapU) : width;
  Axis axis;
  double cells = 0;
  if (size > 0) {
    axis.origin = std::floor(lo / snap) * snap;
    cells = std::ceil((hi - axis.origin) / width);
  } else {
    axis.origin = std::ceil(hi / snap) * snap;
    cells = std::ceil((axis.origin - lo) / width);
  }
  // So far out that the snapped corner no longer covers the content (its
  // rounding is coarser than a cell), or beyond the doubles.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(axis.origin) || !(cells >= 0)) {
    throw Error("the drawing's content lies too far out for a grid of " + std::string(sizeKey) + "=" +
                std::to_string(size) + " to be laid on whole multiples of its snap");
  }
  if (!(cells <= std::numeric_limits<std::int32_t>::max())) {
    throw Error("the drawing's content spans more cells of " + std::string(sizeKey) + "=" + std::to_string(size) +
                " than " + countKey + " can hold");
  }
  axis.origin += 0.0;  // no "-0"
  axis.count = std::max<std::int32_t>(1, static_cast<std::int32_t>(cells));
  return axis;
}

}  // namespace

GridProposal FitGrid(const dxf_in::Box& extent, const SectionSettings& s) {
  if (s.Xd == 0 || s.Yd == 0) {
    throw Error(std::string(s.Xd == 0 ? "Xd" : "Yd") + " is 0, so no grid can be fitted to the drawing");
  }
  if (extent.Empty()) {
    throw Error("no entity of the drawing lies on a layer that counts, so there is nothing to fit the grid to");
  }
  // A margin that would turn the extent inside out leaves its middle.
  auto widened = [&](double lo, double hi) {
    lo -= s.MargU;
    hi += s.MargU;
    if (lo > hi) lo = hi = lo / 2 + hi / 2;
    return std::pair{lo, hi};
  };
  const auto [xlo, xhi] = widened(extent.xmin, extent.xmax);
  const auto [ylo, yhi] = widened(extent.ymin, extent.ymax);
  const Axis x = FitAxis(xlo, xhi, s.Xd, s.SnapU, "Xd", "Xn");
  const Axis y = FitAxis(ylo, yhi, s.Yd, s.SnapU, "Yd", "Yn");
  return {.Xo = x.origin, .Yo = y.origin, .Xn = x.count, .Yn = y.count};
}

std::vector<std::pair<std::string, std::string>> GridKeys(const GridProposal& grid, char decimalSeparator) {
  auto regional = [&](double v) {
    std::string text = FormatNumber(v, 255, 0);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
  };
  return {{"Xo", regional(grid.Xo)},
          {"Yo", regional(grid.Yo)},
          {"Xn", std::to_string(grid.Xn)},
          {"Yn", std::to_string(grid.Yn)}};
}

SelectionProposal ProposeSelection(const SectionSettings& settings, const std::vector<CellContent>& cells) {
  SelectionProposal out;
  if (cells.empty()) {
    out.problem = "no cell of the grid holds content on a layer that counts, and an empty NrUrval saves every sheet";
    return out;
  }
  const SheetPlan all(settings);
  const auto gridCells =
      static_cast<std::uint64_t>(std::max(settings.Xn, 0)) * static_cast<std::uint64_t>(std::max(settings.Yn, 0));
  if (cells.size() != gridCells) {
    std::set<std::string> named;
    for (const CellContent& c : cells) {
      std::string name = all.Name(c.cell);
      if (!named.insert(name).second) continue;
      if (!out.text.empty()) out.text += ',';
      out.text += name;
    }
  }
  if (out.text.size() > kMaxIniValueBytes) {
    out.problem = "the NrUrval naming the " + std::to_string(cells.size()) + " sheets is " +
                  std::to_string(out.text.size()) + " bytes long, more than the 2,047 the input file's reader keeps";
    return out;
  }
  // The selection is a substring test over the names: the plan's own
  // selection says whether the text takes those cells and no others.
  SectionSettings chosen = settings;
  chosen.NrUrval = out.text;
  const SheetPlan plan(chosen);
  struct Stop {};
  std::size_t i = 0;
  std::optional<SheetCell> extra, missing;
  try {
    plan.Visit([&](SheetCell cell) {
      if (i < cells.size() && cells[i].cell == cell) {
        ++i;
        return;
      }
      // Both in the same order: a cell visited out of step is one too many.
      extra = cell;
      throw Stop{};
    });
  } catch (const Stop&) {
  }
  if (!extra && i < cells.size()) missing = cells[i].cell;
  if (extra) {
    out.problem = "the names do not tell the cells apart: NrUrval=" +
                  (out.text.size() > 60 ? out.text.substr(0, 57) + "..." : out.text) + " selects " + plan.Name(*extra) +
                  " (column " + std::to_string(extra->column + 1) + ", row " + std::to_string(extra->row + 1) +
                  ") too, which holds no content";
  } else if (missing) {
    out.problem = "the names do not select " + all.Name(*missing) + " (column " + std::to_string(missing->column + 1) +
                  ", row " + std::to_string(missing->row + 1) + "), which holds content";
  }
  return out;
}

}  // namespace tessarin::fit
