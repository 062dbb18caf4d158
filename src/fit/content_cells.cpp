#include "fit/content_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace tessarin::fit {

Grid Grid::Of(const SectionSettings& s) {
  return {
      .xo = s.Xo, .yo = s.Yo, .xd = static_cast<double>(s.Xd), .yd = static_cast<double>(s.Yd), .xn = s.Xn, .yn = s.Yn};
}

std::uint64_t DrawingContent::EntitiesIn(SheetCell cell) const {
  auto it = std::lower_bound(cells.begin(), cells.end(), cell, [](const CellContent& c, SheetCell k) {
    return c.cell.column != k.column ? c.cell.column < k.column : c.cell.row < k.row;
  });
  return it != cells.end() && it->cell == cell ? it->entities : 0;
}

namespace {

// Names compared as AutoCAD compares layer names: a..z without case.
std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Up to this many cells a grid's counts are kept in an array per layer group;
// beyond, only the cells that hold content are kept.
constexpr std::uint64_t kDenseCells = 1u << 14;

// How many entities of one layer group have geometry in each cell.
class CellCounts {
 public:
  explicit CellCounts(std::uint64_t cells) {
    if (cells <= kDenseCells) dense_.assign(static_cast<std::size_t>(cells), 0);
  }
  void Add(std::uint64_t cell) {
    if (!dense_.empty()) {
      ++dense_[static_cast<std::size_t>(cell)];
    } else {
      ++sparse_[cell];
    }
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < dense_.size(); ++i) {
      if (dense_[i] != 0) visit(i, dense_[i]);
    }
    for (const auto& [cell, n] : sparse_) visit(cell, n);
  }

 private:
  std::vector<std::uint32_t> dense_;
  std::unordered_map<std::uint64_t, std::uint64_t> sparse_;
};

struct Uv {
  double u = 0, v = 0;
};

}  // namespace

struct ContentCollector::State {
  Grid grid;
  std::uint64_t cells = 0;

  // The layers met, by their names as the entities spell them.
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> layerIds;
  std::vector<std::string> layerNames;
  std::uint32_t lastLayer = std::numeric_limits<std::uint32_t>::max();

  // A layer group: an entity's layer, then the layers of its pieces (sorted,
  // each once). Whether a group counts is decided at the end.
  std::map<std::vector<std::uint32_t>, std::uint32_t> groupIds;
  std::unordered_map<std::uint64_t, std::uint32_t> pairGroups;  // groups of one piece layer
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<CellCounts> counts;           // by group: the entities in each cell
  std::vector<std::uint64_t> entityCounts;  // by group of all an entity's piece layers

  // The geometry's extent by (entity layer, piece layer).
  std::unordered_map<std::uint64_t, dxf_in::Box> extents;

  // One entity's work: the cells its pieces meet, with the piece's layer.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hits;
  std::vector<std::uint32_t> pieceLayers;
  std::vector<Uv> uv;
  std::vector<std::pair<std::int64_t, double>> crossings;

  std::uint32_t LayerId(std::string_view name) {
    if (lastLayer < layerNames.size() && layerNames[lastLayer] == name) return lastLayer;
    auto it = layerIds.find(name);
    if (it == layerIds.end()) {
      it = layerIds.emplace(std::string(name), static_cast<std::uint32_t>(layerNames.size())).first;
      layerNames.emplace_back(name);
    }
    lastLayer = it->second;
    return it->second;
  }

  std::uint32_t GroupId(std::uint32_t entityLayer, const std::uint32_t* layers, std::size_t n) {
    if (n == 1) {
      const std::uint64_t key = static_cast<std::uint64_t>(entityLayer) << 32 | layers[0];
      auto it = pairGroups.find(key);
      if (it != pairGroups.end()) return it->second;
      const std::uint32_t id = NewGroup({entityLayer, layers[0]});
      pairGroups.emplace(key, id);
      return id;
    }
    std::vector<std::uint32_t> key{entityLayer};
    key.insert(key.end(), layers, layers + n);
    auto it = groupIds.find(key);
    if (it != groupIds.end()) return it->second;
    const std::uint32_t id = NewGroup(key);
    groupIds.emplace(std::move(key), id);
    return id;
  }

  std::uint32_t NewGroup(std::vector<std::uint32_t> key) {
    groups.push_back(std::move(key));
    counts.emplace_back(cells);
    entityCounts.push_back(0);
    return static_cast<std::uint32_t>(groups.size() - 1);
  }

  void Hit(std::int64_t column, std::int64_t row, std::uint32_t layer) {
    if (column < 0 || row < 0 || column >= grid.xn || row >= grid.yn) return;
    const std::uint64_t cell =
        static_cast<std::uint64_t>(column) * static_cast<std::uint64_t>(grid.yn) + static_cast<std::uint64_t>(row);
    // A curve's many short segments mostly stay in one cell.
    if (!hits.empty() && hits.back().first == cell && hits.back().second == layer) return;
    hits.emplace_back(cell, layer);
  }

  // A point meets the cell whose inside holds it; one on a grid line, none.
  void PointIn(Uv p, std::uint32_t layer) {
    const double cu = std::floor(p.u), cv = std::floor(p.v);
    if (cu == p.u || cv == p.v) return;
    if (cu < 0 || cv < 0 || cu >= grid.xn || cv >= grid.yn) return;
    Hit(static_cast<std::int64_t>(cu), static_cast<std::int64_t>(cv), layer);
  }

  // Moves p along the segment to q onto the box a cell wider than the grid
  // on every side; false when the whole segment lies beyond one side of it.
  bool Clip(Uv& p, const Uv& q) const {
    const double lo = -1, hiU = grid.xn + 1.0, hiV = grid.yn + 1.0;
    for (int pass = 0; pass < 4; ++pass) {
      // Halves, so that the differences of far ends stay finite.
      const double du = q.u / 2 - p.u / 2, dv = q.v / 2 - p.v / 2;
      if (p.u < lo || p.u > hiU) {
        const double bound = p.u < lo ? lo : hiU;
        if ((q.u < lo && p.u < lo) || (q.u > hiU && p.u > hiU)) return false;
        p.v += (bound / 2 - p.u / 2) / du * dv * 2;
        p.u = bound;
      } else if (p.v < lo || p.v > hiV) {
        const double bound = p.v < lo ? lo : hiV;
        if ((q.v < lo && p.v < lo) || (q.v > hiV && p.v > hiV)) return false;
        p.u += (bound / 2 - p.v / 2) / dv * du * 2;
        p.v = bound;
      } else {
        return true;
      }
    }
    return p.u >= lo && p.u <= hiU && p.v >= lo && p.v <= hiV;
  }

  // The cells whose inside the segment passes through, walked one cell to
  // the next along it: a long line costs the cells it crosses, not its box.
  void Segment(Uv a, Uv b, std::uint32_t layer) {
    const double du = b.u - a.u, dv = b.v - a.v;
    if (!std::isfinite(du) || !std::isfinite(dv)) {
      // Ends too far apart for their difference: each half is walked.
      const Uv m{a.u / 2 + b.u / 2, a.v / 2 + b.v / 2};
      Segment(a, m, layer);
      Segment(m, b, layer);
      return;
    }
    if (du == 0 && dv == 0) {
      PointIn(a, layer);
      return;
    }
    // Along a grid line a segment lies in no cell's inside.
    if ((du == 0 && a.u == std::floor(a.u)) || (dv == 0 && a.v == std::floor(a.v))) return;
    // Clipped to the grid (a cell beyond it on every side), so that the walk
    // is bounded by the grid's cells. Clipped by coordinates, not by a
    // parameter along the segment: a segment of 1e300 units keeps the
    // precision of the part that crosses the grid.
    if (!Clip(a, b) || !Clip(b, a)) return;
    if ((a.u == b.u && a.u == std::floor(a.u)) || (a.v == b.v && a.v == std::floor(a.v))) return;
    const double t0 = 0, t1 = 1;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double cu = b.u - a.u, cv = b.v - a.v;
    const double u0 = a.u, v0 = a.v;
    // The next grid line crossed in u and in v, and where along the segment.
    const double stepU = cu > 0 ? 1 : -1, stepV = cv > 0 ? 1 : -1;
    double ku = cu > 0 ? std::floor(u0) + 1 : std::ceil(u0) - 1;
    double kv = cv > 0 ? std::floor(v0) + 1 : std::ceil(v0) - 1;
    double tu = cu != 0 ? (ku - a.u) / cu : kNever;
    double tv = cv != 0 ? (kv - a.v) / cv : kNever;
    double t = t0;
    for (;;) {
      const double next = std::min({tu, tv, t1});
      if (next > t) {
        // Between two crossings the segment is inside one cell.
        const double mid = (t + next) / 2;
        Hit(static_cast<std::int64_t>(std::floor(a.u + cu * mid)),
            static_cast<std::int64_t>(std::floor(a.v + cv * mid)), layer);
      }
      if (next >= t1) break;
      t = next;
      if (tu <= next) {
        ku += stepU;
        tu = (ku - a.u) / cu;
      }
      if (tv <= next) {
        kv += stepV;
        tv = (kv - a.v) / cv;
      }
    }
  }

  // The cells a closed outline covers: those whose middle lies inside it
  // (even-odd), found row by row from where the outline crosses the rows'
  // middles. A cell the outline does not pass through lies wholly inside or
  // wholly outside, so its middle decides it.
  void Inside(const std::vector<Uv>& ring, std::uint32_t layer) {
    double vmin = kInf, vmax = -kInf, umin = kInf, umax = -kInf;
    for (const Uv& p : ring) {
      vmin = std::min(vmin, p.v);
      vmax = std::max(vmax, p.v);
      umin = std::min(umin, p.u);
      umax = std::max(umax, p.u);
    }
    if (umax <= 0 || umin >= grid.xn || vmax <= 0 || vmin >= grid.yn) return;
    auto row = [&](double x) { return std::clamp(x, -1.0, static_cast<double>(grid.yn)); };
    crossings.clear();
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Uv& a = ring[i];
      const Uv& b = ring[(i + 1) % ring.size()];
      if (a.v == b.v) continue;
      const double lo = std::min(a.v, b.v), hi = std::max(a.v, b.v);
      const auto r0 = static_cast<std::int64_t>(std::max(0.0, row(std::ceil(lo - 0.5))));
      const auto r1 = static_cast<std::int64_t>(std::min(grid.yn - 1.0, row(std::ceil(hi - 0.5) - 1)));
      for (std::int64_t r = r0; r <= r1; ++r) {
        const double vc = static_cast<double>(r) + 0.5;
        if (vc < lo || vc >= hi) continue;
        crossings.emplace_back(r, a.u + (vc - a.v) * (b.u - a.u) / (b.v - a.v));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      if (crossings[i].first != crossings[i + 1].first) {
        --i;  // an odd count in a row: rounding; the row's last crossing stands alone
        continue;
      }
      const double c0 = std::max(0.0, std::ceil(crossings[i].second - 0.5));
      const double c1 = std::min(grid.xn - 1.0, std::floor(crossings[i + 1].second - 0.5));
      for (double c = c0; c <= c1; ++c) Hit(static_cast<std::int64_t>(c), crossings[i].first, layer);
    }
  }

  Uv ToGrid(dxf_in::Point p) const { return {(p.x - grid.xo) / grid.xd, (p.y - grid.yo) / grid.yd}; }

  static constexpr double kInf = std::numeric_limits<double>::infinity();
};

ContentCollector::ContentCollector(const Grid& grid) : state_(std::make_unique<State>()) {
  state_->grid = grid;
  if (grid.HasCells()) state_->cells = static_cast<std::uint64_t>(grid.xn) * static_cast<std::uint64_t>(grid.yn);
}

ContentCollector::~ContentCollector() = default;

void ContentCollector::Take(const dxf_in::Entity& entity) {
  State& s = *state_;
  if (entity.space != dxf_in::Space::kModel || entity.pieces.empty()) return;
  const std::uint32_t entityLayer = s.LayerId(entity.layer);
  s.hits.clear();
  s.pieceLayers.clear();
  const bool walk = s.cells != 0;
  std::uint64_t lastPair = std::numeric_limits<std::uint64_t>::max();
  dxf_in::Box* lastExtent = nullptr;
  for (const dxf_in::Piece& piece : entity.pieces) {
    if (piece.points.empty()) continue;
    dxf_in::Box box;
    bool finite = true;
    for (const dxf_in::Point& p : piece.points) {
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      box.Add(p);
    }
    if (!finite) continue;  // nothing of it can be placed
    const std::uint32_t layer = s.LayerId(piece.layer);
    s.pieceLayers.push_back(layer);
    const std::uint64_t pair = static_cast<std::uint64_t>(entityLayer) << 32 | layer;
    if (pair != lastPair) {
      lastExtent = &s.extents[pair];
      lastPair = pair;
    }
    lastExtent->Add(box);
    if (!walk) continue;
    s.uv.clear();
    bool placed = true;
    for (const dxf_in::Point& p : piece.points) {
      s.uv.push_back(s.ToGrid(p));
      placed = placed && std::isfinite(s.uv.back().u) && std::isfinite(s.uv.back().v);
    }
    if (!placed) continue;  // beyond any cell a count can reach
    const bool closed = piece.kind != dxf_in::PieceKind::kPath && piece.kind != dxf_in::PieceKind::kPoint;
    if (s.uv.size() == 1 || piece.kind == dxf_in::PieceKind::kPoint) {
      for (const Uv& p : s.uv) s.PointIn(p, layer);
      continue;
    }
    for (std::size_t i = 0; i + 1 < s.uv.size(); ++i) s.Segment(s.uv[i], s.uv[i + 1], layer);
    if (closed) {
      s.Segment(s.uv.back(), s.uv.front(), layer);
      if (s.uv.size() >= 3) s.Inside(s.uv, layer);
    }
  }
  if (s.pieceLayers.empty()) return;

  std::sort(s.pieceLayers.begin(), s.pieceLayers.end());
  s.pieceLayers.erase(std::unique(s.pieceLayers.begin(), s.pieceLayers.end()), s.pieceLayers.end());
  ++s.entityCounts[s.GroupId(entityLayer, s.pieceLayers.data(), s.pieceLayers.size())];

  // Each cell the entity meets counts it once, under the layers that met it.
  std::sort(s.hits.begin(), s.hits.end());
  s.hits.erase(std::unique(s.hits.begin(), s.hits.end()), s.hits.end());
  std::vector<std::uint32_t>& layers = s.pieceLayers;  // reused
  for (std::size_t i = 0; i < s.hits.size();) {
    const std::uint64_t cell = s.hits[i].first;
    layers.clear();
    for (; i < s.hits.size() && s.hits[i].first == cell; ++i) layers.push_back(s.hits[i].second);
    s.counts[s.GroupId(entityLayer, layers.data(), layers.size())].Add(cell);
  }
}

DrawingContent ContentCollector::Result(const std::vector<dxf_in::Layer>& table, const LayerSelection& selects) const {
  const State& s = *state_;
  std::unordered_map<std::string, const dxf_in::Layer*> byName;
  for (const dxf_in::Layer& layer : table) byName.emplace(Folded(layer.name), &layer);
  // A layer the table does not hold is on and thawed, as AutoCAD makes it.
  std::vector<bool> selected(s.layerNames.size()), counted(s.layerNames.size());
  for (std::size_t i = 0; i < s.layerNames.size(); ++i) {
    auto it = byName.find(Folded(s.layerNames[i]));
    const bool frozen = it != byName.end() && it->second->frozen;
    const bool on = it == byName.end() || it->second->on;
    selected[i] = !frozen && (!selects || selects(s.layerNames[i]));
    counted[i] = selected[i] && on;
  }
  auto groupCounts = [&](const std::vector<std::uint32_t>& group) {
    if (!selected[group[0]]) return false;
    return std::any_of(group.begin() + 1, group.end(), [&](std::uint32_t l) { return counted[l]; });
  };

  DrawingContent out;
  for (const auto& [pair, box] : s.extents) {
    if (selected[pair >> 32] && counted[pair & 0xFFFFFFFFu]) out.extent.Add(box);
  }
  std::unordered_map<std::uint64_t, std::uint64_t> perCell;
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    if (!groupCounts(s.groups[g])) continue;
    out.countedEntities += s.entityCounts[g];
    s.counts[g].ForEach([&](std::uint64_t cell, std::uint64_t n) { perCell[cell] += n; });
  }
  out.cells.reserve(perCell.size());
  const auto rows = static_cast<std::uint64_t>(s.grid.yn);
  for (const auto& [cell, n] : perCell) {
    out.cells.push_back({{static_cast<std::int32_t>(cell / rows), static_cast<std::int32_t>(cell % rows)}, n});
  }
  std::sort(out.cells.begin(), out.cells.end(), [](const CellContent& a, const CellContent& b) {
    return a.cell.column != b.cell.column ? a.cell.column < b.cell.column : a.cell.row < b.cell.row;
  });
  return out;
}

}  // namespace tessarin::fit
