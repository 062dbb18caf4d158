/*
 * Fills a drawing kept as flat lists, measures it and plays it into a receiver. Entries refer to
 * each other by index and to their characters by position in one shared text store, so the lists
 * may grow without breaking a reference. OutlineSheets later gives sheets their rectangles from
 * the sheet plan, and Bounds then measures those instead of the sheets' centres.
 */
#include "drawing/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "scripts/sheet_plan.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {

// The reference is an offset and a length, not a pointer, because the store may move as it grows.
// With 10 characters kept, "AB" gives {10, 2}.
TextRef Drawing::Keep(std::string_view text) {
  // Checked before anything changes: once the end fits in 32 bits, neither cast below can cut a
  // value.
  if (textStore.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Error("The drawing holds too much text to be shown");
  }
  TextRef ref{static_cast<std::uint32_t>(textStore.size()), static_cast<std::uint32_t>(text.size())};
  textStore.append(text);
  return ref;
}

// The caller's text reference may belong to another drawing's store, as in Replay, so it is
// replaced by one into this store.
void DrawingKeeper::AddText(const DrawText& text, std::string_view value) {
  DrawText kept = text;
  kept.text = d_.Keep(value);
  d_.texts.push_back(kept);
}

// The attributes of an insertion lie side by side, so a first index and a count find them. With 7
// kept already, two new ones give first 7 and count 2. The result is the insertion's index.
std::int32_t DrawingKeeper::AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) {
  DrawInsertion kept = insertion;
  kept.firstAttribute = static_cast<std::uint32_t>(d_.attributes.size());
  kept.attributeCount = static_cast<std::uint32_t>(attributes.size());
  for (std::string_view a : attributes) d_.attributes.push_back(d_.Keep(a));
  d_.insertions.push_back(kept);
  return static_cast<std::int32_t>(d_.insertions.size() - 1);
}

// Layer and block names are one name whatever the case of their letters.
std::uint32_t Drawing::Layer(std::string_view name) {
  // Searching from the end finds a recently added layer soonest. A new name goes last, so earlier
  // indexes stay valid.
  for (std::size_t i = layers.size(); i-- > 0;) {
    if (SameName(layers[i], name)) return static_cast<std::uint32_t>(i);
  }
  layers.emplace_back(name);
  return static_cast<std::uint32_t>(layers.size() - 1);
}

// The spelling that came first is kept; a later one that differs only in case gets the same index.
std::uint32_t Drawing::Block(std::string_view name) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (SameName(blocks[i], name)) return static_cast<std::uint32_t>(i);
  }
  blocks.emplace_back(name);
  return static_cast<std::uint32_t>(blocks.size() - 1);
}

// Texts count by their insertion point alone, so their letters may reach past these bounds.
// Insertions in paper space are left to PaperBounds.
DrawBounds Bounds(const Drawing& drawing) {
  DrawBounds b;
  for (const DrawLine& l : drawing.lines) {
    b.Add(l.from);
    b.Add(l.to);
  }
  for (const DrawText& t : drawing.texts) b.Add(t.at);
  for (const DrawInsertion& i : drawing.insertions) {
    if (!i.paperSpace) b.Add(i.at);
  }
  for (const DrawSheet& s : drawing.sheets) {
    b.Add(s.outlined ? s.low : s.centre);
    b.Add(s.outlined ? s.high : s.centre);
  }
  return b;
}

DrawBounds PaperBounds(const Drawing& drawing) {
  DrawBounds b;
  for (const DrawInsertion& i : drawing.insertions) {
    if (i.paperSpace && !i.sheetStamp) b.Add(i.at);
  }
  return b;
}

// The box is relative to the insertion point and not yet rotated. Centred and middle-aligned text
// with width 10, cap 4 and descent 1 has left -5 and base -2, so it spans -5 to 5 across and -3 to
// 2 up.
TextBox TextBoxOf(const DrawText& t, double width, double cap, double descent) {
  const double left = t.horizontal == HorizontalAlign::kLeft     ? 0
                      : t.horizontal == HorizontalAlign::kCenter ? -width / 2
                                                                 : -width;
  const double base = t.vertical == VerticalAlign::kMiddle   ? -cap / 2
                      : t.vertical == VerticalAlign::kTop    ? -cap
                      : t.vertical == VerticalAlign::kBottom ? descent
                                                             : 0;
  return {left, base - descent, left + width, base + cap};
}

// Corners run from bottom left to bottom right, top right and top left before rotation, which is
// in degrees, counterclockwise about the insertion point.
std::array<DrawPoint, 4> TextCorners(const DrawText& t, double width, double cap, double descent) {
  const TextBox b = TextBoxOf(t, width, cap, descent);
  std::array<DrawPoint, 4> corners{DrawPoint{b.left, b.bottom}, DrawPoint{b.right, b.bottom}, DrawPoint{b.right, b.top},
                                   DrawPoint{b.left, b.top}};
  if (t.rotation == 0) {
    for (DrawPoint& c : corners) c = {t.at.x + c.x, t.at.y + c.y};
    return corners;
  }
  const double angle = t.rotation * std::numbers::pi / 180;
  const double cs = std::cos(angle), sn = std::sin(angle);
  for (DrawPoint& c : corners) c = {t.at.x + c.x * cs - c.y * sn, t.at.y + c.x * sn + c.y * cs};
  return corners;
}

// A step of 50 gives size 10. Without a step, an extent of 800 gives 4, and one not above 0 gives
// 1.
double CrossSpacing::Size(const DrawBounds& drawn) const {
  if (step_ > 0) return step_ / 5;
  const double extent = std::max(drawn.Width(), drawn.Height());
  return extent > 0 ? extent / 200 : 1;
}

double CrossSpacing::DrawnSize(const DrawBounds& drawn) const {
  if (drawnStep_ > 0) return drawnStep_ / 5;
  return Size(drawn);
}

// Layers, blocks and sheets are copied first and whole, so the indexes in the replayed entries
// still fit.
void Replay(const Drawing& d, DrawingReceiver& receiver) {
  Drawing& model = receiver.Model();
  model.layers = d.layers;
  model.blocks = d.blocks;
  model.sheets = d.sheets;
  // The receiver may number insertions differently, so old marks are cleared and set again from
  // the indexes it returns.
  for (DrawSheet& sheet : model.sheets) sheet.keyPlanMark = -1;
  for (const DrawLine& l : d.lines) receiver.AddLine(l);
  for (const DrawText& t : d.texts) receiver.AddText(t, d.Text(t.text));
  std::vector<std::string_view> values;
  for (std::size_t k = 0; k < d.insertions.size(); ++k) {
    const DrawInsertion& ins = d.insertions[k];
    values.clear();
    for (std::uint32_t a = 0; a < ins.attributeCount; ++a)
      values.push_back(d.Text(d.attributes[ins.firstAttribute + a]));
    const std::int32_t index = receiver.AddInsertion(ins, values);
    // Only the insertion that was its sheet's mark becomes the mark again; others of that sheet do
    // not.
    if (ins.sheet >= 0 && static_cast<std::size_t>(ins.sheet) < d.sheets.size() &&
        d.sheets[static_cast<std::size_t>(ins.sheet)].keyPlanMark == static_cast<std::int32_t>(k)) {
      model.sheets[static_cast<std::size_t>(ins.sheet)].keyPlanMark = index;
    }
  }
}

// Pairs sheets not yet outlined with plan cells of the same name; a sheet without such a cell
// stays as it was. The map's keys view the sheets' own names, so these must not change meanwhile.
void OutlineSheets(std::vector<DrawSheet>& sheets, const SheetPlan& plan) {
  const ExtendedPrecision precision;                                       // the scripts' arithmetic
  std::unordered_map<std::string_view, std::vector<std::size_t>> waiting;  // by name, in reading order
  // Filled backwards so that back() is the earliest sheet: if sheets 2 and 5 share a name, the
  // list is {5, 2}, and the first cell visited takes 2.
  for (std::size_t k = sheets.size(); k-- > 0;) {
    if (!sheets[k].outlined) waiting[sheets[k].name].push_back(k);
  }
  if (waiting.empty()) return;
  plan.Visit([&](SheetCell cell) {
    const std::string name = plan.Name(cell);
    const auto found = waiting.find(name);
    if (found == waiting.end() || found->second.empty()) return;
    DrawSheet& sheet = sheets[found->second.back()];
    found->second.pop_back();
    const SheetOutline o = plan.Outline(cell);
    sheet.outlined = true;
    sheet.column = cell.column;
    sheet.row = cell.row;
    sheet.low = {o.xMin, o.yMin};
    sheet.high = {o.xMax, o.yMax};
  });
}

}  // namespace tessarin
