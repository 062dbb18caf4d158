/*
 * Turns the model space of a DXF drawing into outlines on a coarse whole-number grid, and those
 * into one SVG group. The collector is fed while the file is read, before the layer table is at
 * hand, so outlines are gathered first and sorted into hidden, left out and counted once the read
 * returns. They are then walked twice: for the bounds, which give the origin and step size, and
 * for rounding and merging.
 */
#include "formats/drawing_underlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "uLib/cp1252.h"

namespace tessarin {

namespace {

// Together with equal_to<>, this lets ids.find take a string_view without building a string for
// each lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Outline {
  std::uint32_t layer = 0, entityLayer = 0;
  bool closed = false;
  std::size_t begin = 0, end = 0;  // in the points
};

// Every outline of model space, kept until the layer table says which show.
class Collector : public dxf_in::EntitySink {
 public:
  void Take(const dxf_in::Entity& e) override {
    if (e.space != dxf_in::Space::kModel) return;
    const std::uint32_t entityLayer = LayerId(e.layer);
    for (const dxf_in::Piece& p : e.pieces) {
      if (p.kind == dxf_in::PieceKind::kPoint || p.points.size() < 2) continue;
      // begin is taken before this piece's points are appended, end after them. Indices stay valid
      // when the shared vector reallocates.
      Outline o{LayerId(p.layer), entityLayer, p.kind != dxf_in::PieceKind::kPath, points.size(), 0};
      for (const dxf_in::Point& q : p.points) {
        if (std::isfinite(q.x) && std::isfinite(q.y)) points.push_back(q);
      }
      o.end = points.size();
      // Dropping non-finite points can leave a single one; it stays in points, but no outline
      // refers to it.
      if (o.end - o.begin >= 2) outlines.push_back(o);
    }
  }

  std::uint32_t LayerId(std::string_view name) {
    auto it = ids.find(name);
    if (it == ids.end()) {
      // The id is the name's place in names, so both containers must grow together.
      it = ids.emplace(std::string(name), static_cast<std::uint32_t>(names.size())).first;
      names.emplace_back(name);
    }
    return it->second;
  }

  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> ids;
  std::vector<std::string> names;
  std::vector<dxf_in::Point> points;
  std::vector<Outline> outlines;
};

enum class Shown : std::uint8_t { kHidden, kLeftOut, kCounted };

// A number that reads back as the same double.
std::string Exact(double v) {
  // The longest result, such as -1.7976931348623157e+308, takes 24 characters and the terminator.
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.17g", v);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

UnderlayOutlines DrawingOutlines(const NativePath& dxf, const std::string& layU) {
  Collector c;
  dxf_in::ReadOptions options;
  options.pieces = true;
  const dxf_in::DrawingInfo info = dxf_in::ReadDrawing(dxf, &c, options);
  const dxf_in::LayerPattern pattern(Cp1252ToUtf8(layU));
  std::unordered_map<std::string, const dxf_in::Layer*> table;
  for (const dxf_in::Layer& l : info.layers) table.emplace(FoldedName(l.name), &l);
  std::vector<bool> on(c.names.size()), thawed(c.names.size()), selected(c.names.size());
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    auto it = table.find(FoldedName(c.names[i]));
    // A layer the table does not list counts as on and thawed.
    on[i] = it == table.end() || it->second->on;
    thawed[i] = it == table.end() || !it->second->frozen;
    selected[i] = pattern.Selects(c.names[i]);
  }
  auto shown = [&](const Outline& o) {
    // The entity's own layer hides a piece only when frozen; if it is merely off, a piece on a
    // visible layer still shows.
    if (!on[o.layer] || !thawed[o.layer] || !thawed[o.entityLayer]) return Shown::kHidden;
    return selected[o.layer] && selected[o.entityLayer] ? Shown::kCounted : Shown::kLeftOut;
  };

  UnderlayOutlines out;
  for (const Outline& o : c.outlines) {
    if (shown(o) == Shown::kHidden) continue;
    for (std::size_t i = o.begin; i < o.end; ++i) out.bounds.Add({c.points[i].x, c.points[i].y});
  }
  if (out.bounds.empty) return out;
  // Whole steps of the unit: small integers, and detail below a step merged
  // into one point.
  out.unit = std::max({out.bounds.Width(), out.bounds.Height(), 1e-9}) / 4000;
  // Steps count from the low corner: a drawing 8000 wide and 2000 high has unit 2, so its far
  // corner is (4000, 1000).
  out.x0 = out.bounds.minX;
  out.y0 = out.bounds.minY;
  for (const Outline& o : c.outlines) {
    const Shown which = shown(o);
    if (which == Shown::kHidden) continue;
    UnderlayOutlines::Run run;
    run.begin = static_cast<std::uint32_t>(out.points.size());
    run.closed = o.closed;
    run.counted = which == Shown::kCounted;
    for (std::size_t i = o.begin; i < o.end; ++i) {
      const UnderlayOutlines::Step s{static_cast<std::int32_t>(std::llround((c.points[i].x - out.x0) / out.unit)),
                                     static_cast<std::int32_t>(std::llround((c.points[i].y - out.y0) / out.unit))};
      // Only neighbours within a run merge: with unit 2 and x0 0, x of 10, 10.6 and 13 at one y
      // give steps 5, 5 and 7, and the second 5 is dropped.
      if (out.points.size() != run.begin && s.x == out.points.back().x && s.y == out.points.back().y) continue;
      // Without this seed, a new Step's zeros would pull the box to the origin.
      if (out.points.size() == run.begin) run.low = run.high = s;
      run.low = {std::min(run.low.x, s.x), std::min(run.low.y, s.y)};
      run.high = {std::max(run.high.x, s.x), std::max(run.high.y, s.y)};
      out.points.push_back(s);
    }
    run.end = static_cast<std::uint32_t>(out.points.size());
    if (run.end - run.begin < 2) {  // smaller than a step
      // Takes the lone point back, so the next run begins here; bounds still include it.
      out.points.resize(run.begin);
      continue;
    }
    out.runs.push_back(run);
  }
  return out;
}

Underlay DrawingUnderlay(const NativePath& dxf, const std::string& layU) {
  const UnderlayOutlines o = DrawingOutlines(dxf, layU);
  Underlay out;
  out.bounds = o.bounds;
  if (out.bounds.empty) return out;
  auto path = [&](bool counted) {
    std::string d;
    for (const UnderlayOutlines::Run& run : o.runs) {
      if (run.counted != counted) continue;
      for (std::uint32_t i = run.begin; i < run.end; ++i) {
        // Pairs after the first are implied line-tos: a closed triangle reads "M0 0 4000 0 4000
        // 3000z".
        d += i == run.begin ? "M" : " ";
        d += std::to_string(o.points[i].x) + " " + std::to_string(o.points[i].y);
      }
      if (run.closed) d += "z";
    }
    return d;
  };
  const std::string counted = path(true), leftOut = path(false);
  std::string& svg = out.svg;
  svg = "<g id=\"user-drawing\" fill=\"none\" stroke-width=\"1\" transform=\"translate(";
  // Scaling applies before the translation: with unit 2 and x0 100, step 5 lands on 110.
  svg += Exact(o.x0) + " " + Exact(o.y0) + ") scale(" + Exact(o.unit) + ")\">\n";
  // Written first, so that counted outlines paint over it.
  if (!leftOut.empty()) {
    svg += "<path class=\"left-out\" stroke=\"#cdd5de\" vector-effect=\"non-scaling-stroke\" d=\"" + leftOut + "\"/>\n";
  }
  if (!counted.empty()) {
    svg += "<path class=\"counted\" stroke=\"#7f95ab\" vector-effect=\"non-scaling-stroke\" d=\"" + counted + "\"/>\n";
  }
  svg += "</g>\n";
  return out;
}

}  // namespace tessarin
