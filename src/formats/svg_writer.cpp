#include "formats/svg_writer.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing/scene_layout.h"
#include "formats/text_out.h"
#include "platform/platform.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

using Sink = TextSink;

// Distinct colours that read on white; layer "0" is dark grey.
constexpr const char* kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b",
                                    "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#003f5c", "#a05195"};

using scene::kFontPerHeight;
using scene::kValuePerCross;

// Code page 1252 text as XML character data or attribute text (at most 6
// bytes a byte).
constexpr std::size_t kEscapedPerByte = 6;
char* EscapedTo(char* p, std::string_view text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x80) {
      switch (c) {
        case '&': p = TextTo(p, "&amp;"); break;
        case '<': p = TextTo(p, "&lt;"); break;
        case '>': p = TextTo(p, "&gt;"); break;
        case '"': p = TextTo(p, "&quot;"); break;
        default: *p++ = ch;
      }
    } else if (c >= 0x80) {
      p = TextTo(p, Cp1252ToUtf8(std::string_view(&ch, 1)));
    } else if (c == '\t') {
      *p++ = ' ';
    } else {
      p = TextTo(p, "\xEF\xBF\xBD");  // control characters have no place in XML
    }
  }
  return p;
}

// The pieces of an element written by plain stores into room checked once
// for the whole element (see ByteRoom::Record): a word, a number with at most
// `decimals` decimals (at most kNumberRoom bytes).
inline char* Word(char* p, std::string_view s) { return TextTo(p, s); }
inline char* Word(char* p, char c) {
  *p = c;
  return p + 1;
}
inline char* Decimals(char* p, double v, std::uint8_t decimals = 255) { return DecimalsTo(p, v, decimals); }

// Text kept in pieces: it grows without copying what it holds, and goes to
// the file piece by piece. A large part of a picture comes to tens of
// megabytes touched once, in pieces of large pages.
class Pieces {
 public:
  // Where to write n bytes; Done keeps them.
  [[gnu::always_inline]] ByteRoom Room(std::size_t n) {
    if (chunks_.empty() || chunks_.back().Left() < n) [[unlikely]]
      Grow(n);
    return chunks_.back().Room(n);
  }
  void Done(const ByteRoom& room) { chunks_.back().Done(room); }
  bool Empty() const { return chunks_.empty() || (chunks_.size() == 1 && chunks_[0].Empty()); }
  void SendTo(const Sink& sink) const {
    for (const ByteBuffer& chunk : chunks_) {
      if (!chunk.Empty()) sink(chunk.View());
    }
  }

 private:
  // Small pieces first (most layers hold little), growing to large pages.
  static constexpr std::size_t kFirst = 4096, kLargest = 4 * platform::kBulkUnit;

  [[gnu::noinline]] void Grow(std::size_t n) {
    const std::size_t size = chunks_.empty() ? kFirst : std::min(chunks_.back().Capacity() * 2, kLargest);
    chunks_.emplace_back().Reserve(std::max(size, n));
  }

  std::vector<ByteBuffer> chunks_;
};

// The picture's frame (head, legend, sheets, key plan) as it is written,
// handed to the sink in pieces of about a megabyte.
class SvgOut : public TextOut {
 public:
  explicit SvgOut(const TextSink& sink) : TextOut(sink) {}
  SvgOut& operator<<(std::string_view s) {
    TextOut::operator<<(s);
    return *this;
  }
  SvgOut& operator<<(char c) {
    TextOut::operator<<(c);
    return *this;
  }
  SvgOut& Num(double v, std::uint8_t decimals = 255) {
    ByteRoom room = Room(kNumberRoom);
    Done(PutDecimals(room, v, decimals));
    return *this;
  }
  SvgOut& Escaped(std::string_view text) {
    const std::size_t most = text.size() * kEscapedPerByte;
    ByteRoom room = Room(most);
    Done(room.Record(most, [text](char* p) { return EscapedTo(p, text); }));
    return *this;
  }
  // Text kept in pieces, sent on as it stands.
  SvgOut& operator<<(const Pieces& pieces) {
    pieces.SendTo(FlushedSink());
    return *this;
  }
};

// An id for a layer group: its name where that is a plain XML name, else its index.
std::string LayerId(const std::string& name, std::size_t index) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' && name[0] != '.';
  for (char c : name) {
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.');
  }
  return plain ? "layer-" + name : "layer-" + std::to_string(index);
}

// transform="matrix(...)" for a text standing at p, turned by degrees, in the
// group whose y points up: the text itself is turned back upright.
constexpr std::size_t kTransformRoom = 32 + 6 * kNumberRoom;
char* TextTransformTo(char* q, DrawPoint p, double degrees) {
  q = Word(q, "transform=\"matrix(");
  if (degrees == 0) {
    q = Word(q, "1 0 0 -1 ");
  } else {
    const double r = degrees * std::numbers::pi / 180;
    const double c = std::cos(r), s = std::sin(r);
    for (double v : {c, s, s, -c}) q = Word(Decimals(q, v, 6), ' ');
  }
  q = Word(Decimals(q, p.x), ' ');
  q = Decimals(q, p.y);
  return Word(q, ")\"");
}

void TextTransform(SvgOut& out, DrawPoint p, double degrees) {
  ByteRoom room = out.Room(kTransformRoom);
  out.Done(room.Record(kTransformRoom, [&](char* q) { return TextTransformTo(q, p, degrees); }));
}

std::string_view Anchor(HorizontalAlign h) {
  switch (h) {
    case HorizontalAlign::kCenter: return " text-anchor=\"middle\"";
    case HorizontalAlign::kRight: return " text-anchor=\"end\"";
    default: return "";
  }
}

// Moves the baseline so that the text's middle or top stands at its point
// (the font's capitals are about 0.7 em high).
std::string_view Shift(VerticalAlign v) {
  switch (v) {
    case VerticalAlign::kMiddle: return " dy=\"0.35em\"";
    case VerticalAlign::kTop: return " dy=\"0.7em\"";
    default: return "";
  }
}

struct LayerCounts {
  std::size_t lines = 0, texts = 0, insertions = 0;
};

// The insertions of one block in one layer at scale 1, unturned: the points
// of polylines that draw nothing but the block's marker at every point.
struct Marks {
  std::uint32_t block = 0;
  Pieces points;
  std::size_t count = 0;
  DrawPoint last;
  // The last x as written: a lattice's points come a column at a time.
  char x[kNumberRoom];
  std::size_t xSize = 0;
};

// One layer's part of the picture, in the order it is drawn.
struct LayerPart {
  Pieces path;  // the lines' path data
  std::size_t segments = 0;
  Pieces texts;
  Pieces uses;                        // scaled or turned insertions
  std::vector<std::uint32_t> marks;   // the others: their Marks, as met
  std::vector<std::uint32_t> markOf;  // by block, for the first blocks
  // The attribute values of insertions at scale 1, by their place in the
  // insertion (the first, the second...): each place is one group moved
  // beside the cross, so a value is written at its insertion point.
  std::vector<Pieces> values;
  Pieces scaledValues;  // the others, each placed on its own
  Pieces markValues;    // those of the arrows, at the arrows' size
  LayerCounts counts;
};

// Blocks that each layer finds by index (their marks through one table else).
constexpr std::uint32_t kDirectBlocks = 64, kNoMarks = ~std::uint32_t{0};

// Long paths and polylines in pieces, for slow viewers.
constexpr std::size_t kSegmentsPerPath = 5000;
constexpr std::size_t kPointsPerLine = 5000;

// The id of a block's marker in a layer: a marker takes its colour from the
// layer group it stands in, not from the polyline that uses it.
std::string MarkerId(std::size_t layer, std::size_t block) {
  std::string id = "m";
  return id.append(std::to_string(layer)).append("-").append(std::to_string(block));
}

// The start of a polyline of marks, up to its first point.
std::string MarkLine(std::size_t layer, std::size_t block) {
  const std::string id = MarkerId(layer, block);
  std::string line = "<polyline class=\"at\"";
  for (std::string_view place : {" marker-start", " marker-mid", " marker-end"}) {
    line.append(place).append("=\"url(#").append(id).append(")\"");
  }
  return line.append(" points=\"");
}

// A block's glyph as the scene draws it, at scale 1 unturned.
void BlockPath(SvgOut& out, double cross, scene::Glyph glyph) {
  const scene::GlyphStrokes strokes = scene::StrokesOf(glyph, cross);
  out << "<path class=\"sym\" d=\"";
  for (std::size_t i = 0; i < strokes.count; ++i) {
    const auto& [from, to] = strokes.lines[i];
    out << 'M';
    out.Num(from.x, 6) << ' ';
    out.Num(from.y, 6) << 'L';
    out.Num(to.x, 6) << ' ';
    out.Num(to.y, 6);
  }
  out << "\"/>";
}
scene::Glyph BlockGlyph(std::size_t block) { return block == 0 ? scene::Glyph::kCross : scene::Glyph::kFramedCross; }

// Where the parts of a picture go, worked out before any is written: the
// drawing's bounds with the sheets, the view box, the legend's rows and the
// key plan's box.
struct PictureLayout {
  DrawBounds bounds;
  double cross = 0;  // a cross symbol's half-width
  double drawn = 0;  // what a cross is drawn at, whatever its scale (the arrows' size)
  double extent = 0;
  double margin = 0;
  DrawBounds paper;                // paper space
  std::vector<std::size_t> shown;  // the layers that hold anything
  double row = 0;                  // the legend's row height
  double left = 0, top = 0, width = 0, height = 0;
  double insetSize = 0;  // the key plan's box
  double pixels = 0;
};

}  // namespace

struct SvgPicture::Parts {
  explicit Parts(std::size_t limit) : valueLimit(limit) {}
  Drawing model;         // names, sheets and the paper-space insertions
  std::string underlay;  // the user's drawing, under everything
  DrawBounds underlayBounds;
  std::vector<LayerPart> layers;
  DrawBounds bounds;  // of the model space, but for the sheets
  // The smallest spacing of consecutive insertion points among the first ones.
  std::size_t insertions = 0;
  CrossSpacing spacing;
  DrawPoint lastAt;
  std::vector<std::string> lastValues;  // of the insertion before
  // The marks of every layer and block met. A layer finds those of its
  // first blocks by the block's index, the others (a script may name
  // thousands of blocks, each in a layer of its own) through one table.
  std::vector<Marks> marks;
  std::unordered_map<std::uint64_t, std::uint32_t> markOf;

  [[gnu::always_inline]] Marks& MarksOf(LayerPart& part, std::uint32_t layer, std::uint32_t block) {
    std::uint32_t index;
    if (block < kDirectBlocks) {
      if (part.markOf.size() <= block) part.markOf.resize(block + std::size_t{1}, kNoMarks);
      index = part.markOf[block];
      if (index == kNoMarks) index = part.markOf[block] = NewMarks(part, block);
    } else {
      const std::uint64_t key = (std::uint64_t{layer} << 32) | block;
      auto [at, added] = markOf.try_emplace(key, 0);
      if (added) at->second = NewMarks(part, block);
      index = at->second;
    }
    return marks[index];
  }
  std::uint32_t NewMarks(LayerPart& part, std::uint32_t block) {
    marks.emplace_back().block = block;
    part.marks.push_back(static_cast<std::uint32_t>(marks.size() - 1));
    return part.marks.back();
  }
  std::vector<std::string> useOf;  // "<use href=\"#bK\"" by block
  std::vector<bool> arrows;        // by block: inserted as a neighbour mark (its glyph "#aK")
  // Attribute values shown, and whether there were too many to show any;
  // the values of every model-space insertion.
  std::size_t valueLimit;
  std::size_t valueTexts = 0;
  std::size_t modelValues = 0;
  bool valuesLeftOut = false;

  LayerPart& Layer(std::uint32_t layer) {
    if (layer >= layers.size()) layers.resize(layer + std::size_t{1});
    return layers[layer];
  }

  // The picture's parts, in the order they are written.
  PictureLayout Layout() const;
  void WriteHead(SvgOut& out, const PictureLayout& layout, const std::string& title) const;
  void WriteLayers(SvgOut& out, const PictureLayout& layout) const;
  void WriteSheets(SvgOut& out, const PictureLayout& layout) const;
  void WriteLegend(SvgOut& out, const PictureLayout& layout, const std::string& title) const;
};

SvgPicture::SvgPicture(std::size_t valueLimit) : parts_(std::make_unique<Parts>(valueLimit)) {}
SvgPicture::~SvgPicture() = default;

Drawing& SvgPicture::Model() { return parts_->model; }

void SvgPicture::SetUnderlay(std::string svg, const DrawBounds& bounds) {
  parts_->underlay = std::move(svg);
  parts_->underlayBounds = bounds;
}

void SvgPicture::AddLine(const DrawLine& line) {
  Parts& s = *parts_;
  LayerPart& part = s.Layer(line.layer);
  s.bounds.Add(line.from);
  s.bounds.Add(line.to);
  ++part.counts.lines;
  const bool newPath = part.segments > 0 && part.segments % kSegmentsPerPath == 0;
  ++part.segments;
  constexpr std::size_t kMost = 64 + 4 * kNumberRoom;
  ByteRoom room = part.path.Room(kMost);
  part.path.Done(room.Record(kMost, [&](char* p) {
    if (newPath) p = Word(p, "\"/>\n<path class=\"ln\" d=\"");
    p = Decimals(Word(p, 'M'), line.from.x);
    p = Decimals(Word(p, ' '), line.from.y);
    p = Decimals(Word(p, 'L'), line.to.x);
    return Word(Decimals(Word(p, ' '), line.to.y), ' ');
  }));
}

void SvgPicture::AddText(const DrawText& t, std::string_view value) {
  Parts& s = *parts_;
  LayerPart& part = s.Layer(t.layer);
  scene::CoverText(s.bounds, t, value.size());
  ++part.counts.texts;
  const std::size_t most = 128 + kTransformRoom + kNumberRoom + value.size() * kEscapedPerByte;
  ByteRoom room = part.texts.Room(most);
  part.texts.Done(room.Record(most, [&](char* p) {
    p = Word(TextTransformTo(Word(p, "<text "), t.at, t.rotation), " font-size=\"");
    p = Word(Word(Word(Decimals(p, t.height * kFontPerHeight, 6), '"'), Anchor(t.horizontal)), Shift(t.vertical));
    return Word(EscapedTo(Word(p, '>'), value), "</text>\n");
  }));
}

std::int32_t SvgPicture::AddInsertion(const DrawInsertion& ins, std::span<const std::string_view> values) {
  Parts& s = *parts_;
  // A sheet's stamp is taken back by the script after saving the sheet.
  if (ins.sheetStamp) return -1;
  const std::size_t index = s.insertions++;
  s.spacing.Add(ins);
  // Values the insertion before has shown at the same point are not shown
  // again (nor compared, once values are left out).
  bool repeated = false;
  if (!s.valuesLeftOut) {
    repeated = index > 0 && s.lastAt.x == ins.at.x && s.lastAt.y == ins.at.y && s.lastValues.size() == values.size();
    for (std::size_t a = 0; repeated && a < values.size(); ++a) repeated = s.lastValues[a] == values[a];
    s.lastValues.resize(values.size());
    for (std::size_t a = 0; a < values.size(); ++a) s.lastValues[a].assign(values[a]);
  }
  s.lastAt = ins.at;

  if (ins.paperSpace) {
    // Few: kept, and drawn apart from the model.
    DrawingKeeper keeper(s.model);
    return keeper.AddInsertion(ins, values);
  }
  LayerPart& part = s.Layer(ins.layer);
  s.bounds.Add(ins.at);
  ++part.counts.insertions;
  const bool arrow = ins.neighbourMark;  // drawn as the scene's arrow
  if (arrow) {
    if (s.arrows.size() <= ins.block) s.arrows.resize(ins.block + std::size_t{1});
    s.arrows[ins.block] = true;
  }
  if (ins.xScale == 1 && ins.yScale == 1 && ins.rotation == 0 && !arrow) {
    // A mark on the block's line of points in this layer.
    Marks& marks = s.MarksOf(part, ins.layer, ins.block);
    // A new line's start, with the marker's id, now and then.
    const bool newLine = marks.count > 0 && marks.count % kPointsPerLine == 0;
    if (newLine) [[unlikely]] {
      const std::string line = "\"/>\n" + MarkLine(ins.layer, ins.block);
      ByteRoom room = marks.points.Room(line.size());
      marks.points.Done(room.Put(line));
    }
    const bool spaced = marks.count > 0 && !newLine;
    if (marks.count == 0 || marks.last.x != ins.at.x) {
      marks.xSize = static_cast<std::size_t>(DecimalsTo(marks.x, ins.at.x) - marks.x);
    }
    ++marks.count;
    marks.last = ins.at;
    constexpr std::size_t kMost = 2 + 2 * kNumberRoom;
    ByteRoom room = marks.points.Room(kMost);
    marks.points.Done(room.Record(kMost, [&](char* p) {
      if (spaced) *p++ = ' ';
      return Decimals(Word(Word(p, std::string_view(marks.x, marks.xSize)), ','), ins.at.y);
    }));
  } else {
    while (s.useOf.size() <= ins.block) s.useOf.push_back("<use href=\"#b" + std::to_string(s.useOf.size()) + "\"");
    const std::string use = arrow ? "<use href=\"#a" + std::to_string(ins.block) + '"' : s.useOf[ins.block];
    const std::size_t most = use.size() + 64 + 6 * kNumberRoom;
    ByteRoom room = part.uses.Room(most);
    part.uses.Done(room.Record(most, [&](char* p) {
      p = Decimals(Word(Word(p, use), " transform=\"translate("), ins.at.x);
      p = Word(Decimals(Word(p, ' '), ins.at.y), ')');
      if (ins.rotation != 0) p = Word(Decimals(Word(p, " rotate("), ins.rotation, 6), ')');
      p = Decimals(Word(p, " scale("), ins.xScale, 6);
      return Word(Decimals(Word(p, ' '), ins.yScale, 6), ")\"/>\n");
    }));
  }

  s.modelValues += values.size();
  if (repeated || values.empty() || s.valuesLeftOut) return -1;
  // Too many to be shown: from here on only counted, and those kept so far go.
  s.valueTexts += values.size();
  if (s.valueTexts > s.valueLimit) {
    s.valuesLeftOut = true;
    for (LayerPart& layer : s.layers) {
      layer.values.clear();
      layer.scaledValues = Pieces();
      layer.markValues = Pieces();
    }
    return -1;
  }
  // The values in a group turned upright again, so their y is written
  // negated. Where the scene puts them is known in cross sizes, and so in
  // em of their font, before the cross size is.
  const double scale = std::fabs(ins.yScale) > 0 ? std::fabs(ins.yScale) : 1;
  const bool placedAlone = scale != 1 || ins.rotation != 0 || arrow;
  if (part.values.size() < values.size()) part.values.resize(values.size());
  constexpr double kEm = kFontPerHeight * kValuePerCross;  // cross sizes
  for (std::size_t a = 0; a < values.size(); ++a) {
    Pieces& out = arrow ? part.markValues : placedAlone ? part.scaledValues : part.values[a];
    const std::size_t most = 192 + 6 * kNumberRoom + values[a].size() * kEscapedPerByte;
    ByteRoom room = out.Room(most);
    out.Done(room.Record(most, [&](char* p) {
      if (!placedAlone) {
        p = Decimals(Word(p, "<text x=\""), ins.at.x);
        p = Word(Decimals(Word(p, "\" y=\""), -ins.at.y), "\">");
      } else {
        p = Decimals(Word(p, "<text transform=\"translate("), ins.at.x);
        p = Word(Decimals(Word(p, ' '), -ins.at.y), ')');
        if (ins.rotation != 0) p = Word(Decimals(Word(p, " rotate("), -ins.rotation, 6), ')');
        p = Word(Decimals(Word(p, " scale("), scale, 6), ")\"");
        const DrawText local = scene::LocalValue(scene::GlyphOf(ins), a, 1);
        p = Decimals(Word(Word(p, Anchor(local.horizontal)), " dx=\""), local.at.x / kEm, 6);
        p = Word(Decimals(Word(p, "em\" dy=\""), -local.at.y / kEm, 6), "em\">");
      }
      return Word(EscapedTo(p, values[a]), "</text>\n");
    }));
  }
  return -1;
}

void SvgPicture::Write(const std::string& title, const Sink& sink) const {
  const Parts& s = *parts_;
  const PictureLayout layout = s.Layout();
  SvgOut out(sink);
  s.WriteHead(out, layout, title);
  // Everything drawn in the drawing's coordinates, y up.
  out << "<g transform=\"scale(1 -1)\">\n";
  out << s.underlay;
  s.WriteLayers(out, layout);
  s.WriteSheets(out, layout);
  out << "</g>\n";
  s.WriteLegend(out, layout, title);
  out << "</svg>\n";
  out.Flush();
}

PictureLayout SvgPicture::Parts::Layout() const {
  const Drawing& d = model;
  PictureLayout l;
  DrawBounds& b = l.bounds;
  b = bounds;
  for (const DrawSheet& sheet : d.sheets) {
    b.Add(sheet.outlined ? sheet.low : sheet.centre);
    b.Add(sheet.outlined ? sheet.high : sheet.centre);
  }
  l.cross = spacing.Size(b);
  l.drawn = spacing.DrawnSize(b);
  if (!underlayBounds.empty) {
    b.Add({underlayBounds.minX, underlayBounds.minY});
    b.Add({underlayBounds.maxX, underlayBounds.maxY});
  }
  if (b.empty) b.Add({0, 0}), b.Add({1, 1});
  l.extent = std::max({b.Width(), b.Height(), 1e-6});
  if (!std::isfinite(l.extent * 4)) throw Error("The drawing reaches too far to be drawn");
  l.margin = l.extent * 0.05;

  // The legend: one row per layer, then the sheets.
  l.paper = PaperBounds(d);
  for (std::size_t i = 0; i < d.layers.size() && i < layers.size(); ++i) {
    const LayerCounts& c = layers[i].counts;
    if (c.lines + c.texts + c.insertions > 0) l.shown.push_back(i);
  }
  l.row = std::max(b.Height(), b.Width() * 0.5) / 28;
  const double legendWidth = l.row * 16;
  const std::size_t legendRows = l.shown.size() + 2 + (d.sheets.empty() ? 0 : 1) + (valuesLeftOut ? 1 : 0);

  l.left = b.minX - l.margin;
  l.top = -(b.maxY + l.margin);
  l.width = b.Width() + 2 * l.margin + legendWidth;
  // The key plan: paper space in a box of its own under the legend.
  l.insetSize = l.paper.empty ? 0 : legendWidth - 2 * l.row;
  l.height = std::max(b.Height() + 2 * l.margin, l.row * (static_cast<double>(legendRows) + 3) + l.insetSize);
  l.pixels = 1200 / std::max(l.width, l.height);
  return l;
}

// The XML head, the styles, the blocks' symbols and the white ground.
void SvgPicture::Parts::WriteHead(SvgOut& out, const PictureLayout& l, const std::string& title) const {
  const Drawing& d = model;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" viewBox=\"";
  out.Num(l.left, 6) << ' ';
  out.Num(l.top, 6) << ' ';
  out.Num(l.width, 6) << ' ';
  out.Num(l.height, 6) << "\" width=\"";
  out.Num(l.width * l.pixels, 0) << "\" height=\"";
  out.Num(l.height * l.pixels, 0) << "\">\n<title>";
  out.Escaped(title) << "</title>\n";
  out << "<style>text{font-family:Arial,Helvetica,sans-serif;stroke:none}"
         ".at{fill:none;stroke:none}.ln,.sym{fill:none;stroke-width:1;vector-effect:non-scaling-stroke}"
         ".sheet{fill:none;stroke:#000;stroke-width:1.5;stroke-dasharray:6 3;vector-effect:non-scaling-stroke}"
         "</style>\n<defs>\n";
  for (std::size_t k = 0; k < d.blocks.size(); ++k) {
    out << "<symbol id=\"b" << std::to_string(k) << "\" overflow=\"visible\"><title>";
    out.Escaped(d.blocks[k]) << "</title>";
    BlockPath(out, l.cross, BlockGlyph(k));
    out << "</symbol>\n";
    if (k < arrows.size() && arrows[k]) {
      out << "<symbol id=\"a" << std::to_string(k) << "\" overflow=\"visible\"><title>";
      out.Escaped(d.blocks[k]) << "</title>";
      BlockPath(out, l.drawn, scene::Glyph::kArrow);
      out << "</symbol>\n";
    }
  }
  out << "</defs>\n<rect x=\"";
  out.Num(l.left, 6) << "\" y=\"";
  out.Num(l.top, 6) << "\" width=\"";
  out.Num(l.width, 6) << "\" height=\"";
  out.Num(l.height, 6) << "\" fill=\"#fff\"/>\n";
}

// One group per layer that holds anything: its lines, texts, blocks and
// attribute values.
void SvgPicture::Parts::WriteLayers(SvgOut& out, const PictureLayout& l) const {
  const Drawing& d = model;
  const double valueSize = l.cross * kValuePerCross;
  for (std::size_t layer : l.shown) {
    const LayerPart& part = layers[layer];
    const std::string colour = LayerColour(layer);
    out << "<g id=\"" << LayerId(d.layers[layer], layer) << "\" inkscape:groupmode=\"layer\" inkscape:label=\"";
    out.Escaped(d.layers[layer]) << "\" stroke=\"" << colour << "\" fill=\"" << colour << "\"><title>";
    out.Escaped(d.layers[layer]) << "</title>\n";
    if (part.counts.lines > 0) out << "<path class=\"ln\" d=\"" << part.path << "\"/>\n";
    out << part.texts << part.uses;
    // Blocks at scale 1 as markers on polylines that draw nothing else: a
    // browser draws hundreds of thousands of these in seconds, where as many
    // <use>s take minutes.
    if (!part.marks.empty()) {
      std::vector<const Marks*> sorted;
      for (std::uint32_t m : part.marks) sorted.push_back(&marks[m]);
      std::sort(sorted.begin(), sorted.end(), [](const Marks* a, const Marks* b) { return a->block < b->block; });
      out << "<defs>";
      for (const Marks* m : sorted) {
        out << "<marker id=\"" << MarkerId(layer, m->block)
            << "\" markerUnits=\"userSpaceOnUse\" overflow=\"visible\"><title>";
        out.Escaped(d.blocks[m->block]) << "</title>";
        BlockPath(out, l.cross, BlockGlyph(m->block));
        out << "</marker>";
      }
      out << "</defs>\n";
      for (const Marks* m : sorted) {
        out << MarkLine(layer, m->block) << m->points;
        // A polyline of one point has a start but no end: the point again.
        if (m->count % kPointsPerLine == 1) {
          out << ' ';
          out.Num(m->last.x) << ',';
          out.Num(m->last.y);
        }
        out << "\"/>\n";
      }
    }
    // The attribute values, in a group turned upright again (so their y is
    // written negated), with the font size of scale 1 given once.
    bool values = !part.scaledValues.Empty() || !part.markValues.Empty();
    for (const Pieces& place : part.values) values = values || !place.Empty();
    if (values) {
      out << "<g transform=\"scale(1 -1)\" font-size=\"";
      out.Num(valueSize * kFontPerHeight, 6) << "\">\n";
      for (std::size_t a = 0; a < part.values.size(); ++a) {
        if (part.values[a].Empty()) continue;
        const DrawText local = scene::LocalValue(scene::Glyph::kCross, a, l.cross);
        out << "<g transform=\"translate(";
        out.Num(local.at.x, 6) << ' ';
        out.Num(-local.at.y, 6) << ")\">\n" << part.values[a] << "</g>\n";
      }
      out << part.scaledValues;
      if (!part.markValues.Empty()) {
        out << "<g font-size=\"";
        out.Num(l.drawn * kValuePerCross * kFontPerHeight, 6) << "\">\n" << part.markValues << "</g>\n";
      }
      out << "</g>\n";
    }
    out << "</g>\n";
  }
}

// A sheet script's sheets, outlined and numbered in the order it visits them.
void SvgPicture::Parts::WriteSheets(SvgOut& out, const PictureLayout& l) const {
  const Drawing& d = model;
  if (d.sheets.empty()) return;
  out << "<g id=\"sheets\" inkscape:groupmode=\"layer\" inkscape:label=\"Sheets\" fill=\"#000\">"
         "<title>Sheets in the order the script visits them</title>\n";
  for (std::size_t k = 0; k < d.sheets.size(); ++k) {
    const DrawSheet& sheet = d.sheets[k];
    const DrawPoint span{sheet.high.x - sheet.low.x, sheet.high.y - sheet.low.y};
    if (sheet.outlined) {
      out << "<rect class=\"sheet\" x=\"";
      out.Num(sheet.low.x) << "\" y=\"";
      out.Num(sheet.low.y) << "\" width=\"";
      out.Num(span.x) << "\" height=\"";
      out.Num(span.y) << "\"/>\n";
    } else {
      out << "<circle class=\"sheet\" cx=\"";
      out.Num(sheet.centre.x) << "\" cy=\"";
      out.Num(sheet.centre.y) << "\" r=\"";
      out.Num(l.extent / 50, 6) << "\"/>\n";
    }
    // Inside the sheet, however long its names, where the scene puts them.
    const scene::SheetLabels labels = scene::SheetLabelsOf(sheet, k, l.extent, l.drawn);
    out << "<text ";
    TextTransform(out, labels.number.at, 0);
    out << " font-size=\"";
    out.Num(labels.number.height * kFontPerHeight, 6)
        << "\"" << Shift(labels.number.vertical) << " font-weight=\"bold\">";
    out.Escaped(labels.numberText) << "</text>\n<text ";
    TextTransform(out, labels.names.at, 0);
    out << " font-size=\"";
    out.Num(labels.names.height * kFontPerHeight, 6) << "\"" << Anchor(labels.names.horizontal) << ">";
    out.Escaped(labels.namesText);
    out << "</text>\n";
  }
  out << "</g>\n";
}

// The legend right of the drawing, in the picture's own orientation (y
// down): the title, a row per layer, the values left out, the sheets, and
// the key plan in a box of its own.
void SvgPicture::Parts::WriteLegend(SvgOut& out, const PictureLayout& l, const std::string& title) const {
  const Drawing& d = model;
  const double row = l.row;
  const double lx = l.bounds.maxX + l.margin + row;
  double ly = l.top + l.margin + row;
  out << "<g id=\"legend\" font-size=\"";
  out.Num(row * 0.7, 6) << "\"><text x=\"";
  out.Num(lx, 6) << "\" y=\"";
  out.Num(ly, 6) << "\" font-weight=\"bold\">";
  out.Escaped(title) << "</text>\n";
  for (std::size_t layer : l.shown) {
    ly += row;
    const LayerCounts& c = layers[layer].counts;
    out << "<rect x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly - row * 0.6, 6) << "\" width=\"";
    out.Num(row * 0.7, 6) << "\" height=\"";
    out.Num(row * 0.7, 6) << "\" fill=\"" << LayerColour(layer) << "\"/><text x=\"";
    out.Num(lx + row, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">";
    out.Escaped(d.layers[layer]);
    out << " (" << std::to_string(c.lines) << " lines, " << std::to_string(c.texts) << " texts, "
        << std::to_string(c.insertions) << " blocks)</text>\n";
  }
  if (valuesLeftOut) {
    ly += row;
    out << "<text x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">" << std::to_string(modelValues) << " attribute values not drawn</text>\n";
  }
  if (!d.sheets.empty()) {
    ly += row;
    out << "<text x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">- - sheets 1 to " << std::to_string(d.sheets.size()) << " in visiting order</text>\n";
  }
  if (!l.paper.empty) {
    // Paper space drawn to fit the box, y up like the rest.
    const DrawBounds& paper = l.paper;
    const double insetSize = l.insetSize;
    ly += row;
    const double boxLeft = lx, boxTop = ly + row * 0.5;
    const double span = std::max({paper.Width(), paper.Height(), 1e-6});
    const double fit = insetSize * 0.8 / span;
    const double ox = boxLeft + insetSize * 0.1 + (span - paper.Width()) * fit / 2;
    const double oy = boxTop + insetSize * 0.1 + (span + paper.Height()) * fit / 2;
    auto at = [&](DrawPoint p) { return DrawPoint{ox + (p.x - paper.minX) * fit, oy - (p.y - paper.minY) * fit}; };
    out << "<text x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">Key plan (paper space)</text>\n<g id=\"paper-space\"><rect class=\"sym\" "
                      "stroke=\"#404040\" x=\"";
    out.Num(boxLeft, 6) << "\" y=\"";
    out.Num(boxTop, 6) << "\" width=\"";
    out.Num(insetSize, 6) << "\" height=\"";
    out.Num(insetSize, 6) << "\"/>\n";
    const double mark = row * 0.25;
    for (std::size_t k = 0; k < d.insertions.size(); ++k) {
      const DrawInsertion& ins = d.insertions[k];
      if (!ins.paperSpace) continue;
      const DrawPoint p = at(ins.at);
      out << "<path class=\"sym\" stroke=\"" << LayerColour(ins.layer) << "\" d=\"M";
      out.Num(p.x - mark, 6) << ' ';
      out.Num(p.y, 6) << "h";
      out.Num(2 * mark, 6) << "M";
      out.Num(p.x, 6) << ' ';
      out.Num(p.y - mark, 6) << "v";
      out.Num(2 * mark, 6) << "\"><title>";
      out.Escaped(d.blocks[ins.block]) << "</title></path>\n";
      // A key-plan mark and a stamp carry their first value, as the script and the DXF do.
      out << "<text x=\"";
      out.Num(p.x + mark, 6) << "\" y=\"";
      out.Num(p.y - mark, 6) << "\" font-size=\"";
      out.Num(row * 0.45, 6) << "\">";
      if (ins.attributeCount > 0) out.Escaped(d.Text(d.attributes[ins.firstAttribute]));
      out << "</text>\n";
    }
    out << "</g>\n";
  }
  out << "</g>\n";
}

void SvgPicture::WriteFile(const std::string& title, const NativePath& path) const {
  // A picture is made again at will: it need not reach the disk before the
  // call returns, as a script need not.
  AtomicFileWriter file(path, Durability::kUnsynced);
  Write(title, [&file](std::string_view piece) { file.Write(piece); });
  file.Commit();
}

void WriteSvg(const Drawing& drawing, const std::string& title, const Sink& sink, std::size_t valueLimit) {
  SvgPicture picture(valueLimit);
  Replay(drawing, picture);
  picture.Write(title, sink);
}

std::string SvgText(const Drawing& drawing, const std::string& title, std::size_t valueLimit) {
  std::string text;
  WriteSvg(
      drawing, title, [&text](std::string_view piece) { text.append(piece); }, valueLimit);
  return text;
}

void WriteSvgFile(const Drawing& drawing, const std::string& title, const NativePath& path, std::size_t valueLimit) {
  SvgPicture picture(valueLimit);
  Replay(drawing, picture);
  picture.WriteFile(title, path);
}

std::string LayerColour(std::size_t layer) {
  if (layer == 0) return "#404040";
  return kPalette[(layer - 1) % std::size(kPalette)];
}

double CrossSize(const Drawing& drawing) { return CrossSizes(drawing).cross; }

CrossSpacing::Sizes CrossSizes(const Drawing& drawing) {
  CrossSpacing spacing;
  for (std::size_t i = 0; i < drawing.insertions.size() && !spacing.Settled(); ++i) spacing.Add(drawing.insertions[i]);
  return spacing.SizesOf(Bounds(drawing));
}

}  // namespace tessarin
