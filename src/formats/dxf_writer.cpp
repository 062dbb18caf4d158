#include "formats/dxf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "drawing/scene_layout.h"
#include "formats/svg_writer.h"
#include "formats/text_out.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

using scene::CoverText;

// ---- Tags: a group code on its line, then its value on the next ----------

struct Handle {
  std::uint64_t value = 0;
};

// A text that is already in the form a value takes (a prepared name).
struct Prepared {
  std::string_view text;
};

// The group codes' lines, formatted once.
constexpr int kCodes = 1072;
struct CodeLine {
  char text[8] = {};
  std::uint8_t size = 0;
};
constexpr std::array<CodeLine, kCodes> MakeCodeLines() {
  std::array<CodeLine, kCodes> lines{};
  for (int code = 0; code < kCodes; ++code) {
    char digits[4] = {};
    int n = 0;
    for (int v = code; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    CodeLine& line = lines[static_cast<std::size_t>(code)];
    for (int i = 0; i < n; ++i) line.text[i] = digits[n - 1 - i];
    line.text[n] = '\n';
    line.size = static_cast<std::uint8_t>(n + 1);
  }
  return lines;
}
constexpr std::array<CodeLine, kCodes> kCodeLines = MakeCodeLines();

// Room for a tag's code and a number or handle value: every tag but a text
// writes at most this much (a code's slot, 24 bytes of number, a line end).
constexpr std::size_t kTagRoom = 48;
// A text value's room: its code, and at most two bytes a byte.
constexpr std::size_t TextTagRoom(std::size_t size) { return 10 + 2 * size; }

// Every group of the file is written by one of these at a pointer into room
// asked for once for the whole entity (or tag), each within the room above
// for its kind; the room's check is the entity's. A code's line is copied in
// one move of its whole slot.
inline char* CodeTo(char* p, int code) {
  assert(code >= 0 && code < kCodes);
  const CodeLine& line = kCodeLines[static_cast<std::size_t>(code)];
  std::memcpy(p, line.text, sizeof line.text);
  return p + line.size;
}

// A word of the format as it is; a text of the drawing, where a line end
// cannot stand, so control characters take the caret form ("^I" for a tab)
// and a caret itself is "^ "; a prepared text; a number as the shortest text
// that reads back the same; a whole number; a handle in upper case
// hexadecimal.
template <std::size_t N>
inline char* TagTo(char* p, int code, const char (&word)[N]) {
  static_assert(sizeof(CodeLine::text) + N <= kTagRoom, "a word of the format fits a tag's room");
  p = CodeTo(p, code);
  std::memcpy(p, word, N - 1);
  p[N - 1] = '\n';
  return p + N;
}
inline char* TagTo(char* p, int code, std::string_view text) {
  p = CodeTo(p, code);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20) {
      *p++ = '^';
      *p++ = static_cast<char>(c + 0x40);
    } else if (c == '^') {
      *p++ = '^';
      *p++ = ' ';
    } else {
      *p++ = ch;
    }
  }
  *p++ = '\n';
  return p;
}
// A text of the drawing in the form a value takes, as TagTo writes it,
// appended to out (a layer's or block's name, put so once).
void AppendValueText(std::string& out, std::string_view text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + 0x40);
    } else if (c == '^') {
      out += "^ ";
    } else {
      out += ch;
    }
  }
}
// A prepared text's room is a tag's and its size.
inline char* TagTo(char* p, int code, Prepared text) {
  p = TextTo(CodeTo(p, code), text.text);
  *p++ = '\n';
  return p;
}
inline char* TagTo(char* p, int code, double v) {
  p = NumberTo(CodeTo(p, code), v);
  *p++ = '\n';
  return p;
}
// The number last written in one place of an entity, kept as text: there
// the drawings repeat their numbers (the crosses of a row share their y, the
// values their height), and copying the text is quicker than making it.
class LastNumber {
 public:
  char* To(char* p, double v) {
    if (!(v == value_)) [[unlikely]] {  // 0 and -0 both read "0"; NaN is never kept
      size_ = static_cast<std::size_t>(NumberTo(text_, v) - text_);
      value_ = v;
    }
    std::memcpy(p, text_, kShortestNumber);  // one copy of a fixed size
    return p + size_;
  }

 private:
  double value_ = std::numeric_limits<double>::quiet_NaN();
  std::size_t size_ = 0;
  char text_[kShortestNumber] = {};
};
inline char* TagTo(char* p, int code, double v, LastNumber& last) {
  p = last.To(CodeTo(p, code), v);
  *p++ = '\n';
  return p;
}
inline char* TagTo(char* p, int code, std::int64_t v) {
  p = CodeTo(p, code);
  p = std::to_chars(p, p + 20, v).ptr;
  *p++ = '\n';
  return p;
}
inline char* TagTo(char* p, int code, int v) { return TagTo(p, code, std::int64_t{v}); }
// A handle's text, made once where it is written more than once (an
// insertion's own handle is the owner of its values and their end).
struct HandleText {
  explicit HandleText(Handle h) : size((std::max<std::size_t>(std::bit_width(h.value), 1) + 3) / 4) {
    std::uint64_t v = h.value;
    for (std::size_t i = size; i-- > 0; v >>= 4) text[i] = "0123456789ABCDEF"[v & 15];
  }
  char text[16] = {};
  std::size_t size = 0;
};
inline char* TagTo(char* p, int code, const HandleText& h) {
  p = CodeTo(p, code);
  std::memcpy(p, h.text, sizeof h.text);
  p += h.size;
  *p++ = '\n';
  return p;
}
inline char* TagTo(char* p, int code, Handle h) { return TagTo(p, code, HandleText(h)); }
// A point: x, y and z (0) under code, code + 10 and code + 20 (three tags).
inline char* PointTo(char* p, int code, DrawPoint at) {
  p = TagTo(p, code, at.x);
  p = TagTo(p, code + 10, at.y);
  return TagTo(p, code + 20, "0");
}
inline char* PointTo(char* p, int code, DrawPoint at, LastNumber (&last)[2]) {
  p = TagTo(p, code, at.x, last[0]);
  p = TagTo(p, code + 10, at.y, last[1]);
  return TagTo(p, code + 20, "0");
}
// An attribute's tag: "ATTR" and its number from 1.
inline char* AttributeTagTo(char* p, std::size_t number) {
  p = TextTo(CodeTo(p, 2), "ATTR");
  p = std::to_chars(p, p + 20, number).ptr;
  *p++ = '\n';
  return p;
}

// An entity (or a tag) of at most `most` bytes, its room checked once:
// write(p) writes it at p and returns its end.
template <typename Write>
inline void WriteRecord(TextOut& out, std::size_t most, Write&& write) {
  ByteRoom room = out.Room(most);
  out.Done(room.Record(most, write));
}

// The tags of the parts written once (the head, the tables, the objects),
// each given its room.
class DxfTags {
 public:
  explicit DxfTags(TextOut& out) : out_(out) {}
  template <typename Value>
  DxfTags& WriteTag(int code, const Value& value) {
    if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
      const std::string_view text(value);
      WriteRecord(out_, TextTagRoom(text.size()), [&](char* p) { return TagTo(p, code, text); });
    } else if constexpr (std::is_same_v<Value, Prepared>) {
      WriteRecord(out_, kTagRoom + value.text.size(), [&](char* p) { return TagTo(p, code, value); });
    } else {
      WriteRecord(out_, kTagRoom, [&](char* p) { return TagTo(p, code, value); });
    }
    return *this;
  }
  DxfTags& WritePoint(int code, DrawPoint at) {
    WriteRecord(out_, 3 * kTagRoom, [&](char* p) { return PointTo(p, code, at); });
    return *this;
  }

 private:
  TextOut& out_;
};

// Handles given out in the order asked for; the file's $HANDSEED is the next.
class HandleAllocator {
 public:
  Handle Take() { return {next_++}; }
  std::uint64_t Next() const { return next_; }

 private:
  std::uint64_t next_ = 1;
};

// The 255 colours of the format (AutoCAD's colour index) as RGB.
std::array<std::array<int, 3>, 256> ColourIndex() {
  std::array<std::array<int, 3>, 256> rgb{};
  const int basic[10][3] = {{0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                            {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) rgb[i] = {basic[i][0], basic[i][1], basic[i][2]};
  // 10 to 249: 24 hues 15 degrees apart, each at five values, full and half
  // saturation.
  const int values[5] = {255, 165, 127, 76, 38};
  for (int i = 10; i < 250; ++i) {
    const int hueStep = (i - 10) / 10, valueStep = (i % 10) / 2;
    const double hue = hueStep * 15.0;
    const double v = values[valueStep];
    const double low = i % 2 == 1 ? v / 2 : 0;
    const double sector = hue / 60;
    const int s = static_cast<int>(sector);
    const double f = sector - s;
    const double rise = low + (v - low) * f, fall = v - (v - low) * f;
    double r, g, b;
    switch (s) {
      case 0: r = v, g = rise, b = low; break;
      case 1: r = fall, g = v, b = low; break;
      case 2: r = low, g = v, b = rise; break;
      case 3: r = low, g = fall, b = v; break;
      case 4: r = rise, g = low, b = v; break;
      default: r = v, g = low, b = fall; break;
    }
    rgb[i] = {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
  }
  const int greys[6] = {51, 80, 105, 130, 190, 255};
  for (int i = 250; i < 256; ++i) rgb[i] = {greys[i - 250], greys[i - 250], greys[i - 250]};
  return rgb;
}

// The colour index nearest to the preview's colour of a layer; layer "0"
// takes 7, which CAD programs draw black on white and white on black.
int LayerColourIndex(std::size_t layer) {
  if (layer == 0) return 7;
  static const std::array<std::array<int, 3>, 256> table = ColourIndex();
  const std::string hex = LayerColour(layer);  // "#rrggbb"
  const int rgb[3] = {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
                      std::stoi(hex.substr(5, 2), nullptr, 16)};
  int best = 1;
  long bestDistance = -1;
  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;
    long d = 0;
    for (int c = 0; c < 3; ++c) d += static_cast<long>(rgb[c] - table[i][c]) * (rgb[c] - table[i][c]);
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// The justification codes of a text: horizontal (72) and vertical (73 for a
// TEXT, 74 for an ATTRIB).
int HorizontalCode(HorizontalAlign h) {
  return h == HorizontalAlign::kCenter ? 1 : h == HorizontalAlign::kRight ? 2 : 0;
}
int VerticalCode(VerticalAlign v) {
  switch (v) {
    case VerticalAlign::kBottom: return 1;
    case VerticalAlign::kMiddle: return 2;
    case VerticalAlign::kTop: return 3;
    default: return 0;
  }
}

// The head's place at the start of the file when it leaves room: the rest is
// comments (group 999, which readers skip), at most 255 bytes a line.
std::string Padded(const std::string& head, std::size_t room) {
  assert(head.size() + kDxfLeastPadding <= room);
  std::size_t fill = room - head.size();
  std::string text;
  text.reserve(room);
  bool first = true;
  while (fill > 0) {
    std::size_t line = std::min<std::size_t>(fill, 255);
    if (fill - line > 0 && fill - line < kDxfLeastPadding) line -= kDxfLeastPadding;
    std::string comment = first ? "Tessarin: the head of this file, after room left for it" : "";
    first = false;
    comment.resize(line - 5, ' ');
    text.append("999\n").append(comment).append("\n");
    fill -= line;
  }
  return text + head;
}

// An entity's room: at most 24 tags besides its texts (an ATTRIB, the
// largest, has 20), and its texts and prepared names by their sizes.
constexpr std::size_t kEntityRoom = 24 * kTagRoom;

// An entity's first groups: its type, handle and owner, its space and layer.
template <std::size_t N>
inline char* EntityHeadTo(char* p, const char (&type)[N], const HandleText& handle, const HandleText& owner, bool paper,
                          const std::string& layer) {
  p = TagTo(p, 0, type);
  p = TagTo(p, 5, handle);
  p = TagTo(p, 330, owner);
  p = TagTo(p, 100, "AcDbEntity");
  if (paper) p = TagTo(p, 67, 1);
  return TagTo(p, 8, Prepared{layer});
}

// A TEXT's or ATTRIB's part after its layer, up to its justification.
inline char* TextBodyTo(char* p, DrawPoint at, double height, double rotation, std::string_view value) {
  p = TagTo(p, 100, "AcDbText");
  p = PointTo(p, 10, at);
  p = TagTo(p, 40, height);
  p = TagTo(p, 1, value);
  if (rotation != 0) p = TagTo(p, 50, rotation);
  return p;
}

// A whole TEXT in model space.
char* TextEntityTo(char* p, Handle handle, const HandleText& owner, const std::string& layer, const DrawText& t,
                   std::string_view value) {
  const int h = HorizontalCode(t.horizontal), v = VerticalCode(t.vertical);
  p = EntityHeadTo(p, "TEXT", HandleText(handle), owner, false, layer);
  p = TextBodyTo(p, t.at, t.height, t.rotation, value);
  if (h != 0 || v != 0) {
    // Justified: the alignment point is the one that counts.
    p = TagTo(p, 72, h);
    p = PointTo(p, 11, t.at);
  }
  p = TagTo(p, 100, "AcDbText");
  if (v != 0) p = TagTo(p, 73, v);
  return p;
}

}  // namespace

namespace {

// The first paper space's layout, which holds the key plan of every sheet.
constexpr char kKeyPlanLayout[] = "Key plan";

// A sheet's paper: its cell at one paper unit a drawing unit; without an
// outline, a fortieth of what the drawing spans.
DrawPoint SheetPaper(const DrawSheet& sheet, const DrawBounds& extents) {
  if (sheet.outlined) {
    return {std::max(std::fabs(sheet.high.x - sheet.low.x), 1e-6),
            std::max(std::fabs(sheet.high.y - sheet.low.y), 1e-6)};
  }
  const double side = std::max({extents.Width(), extents.Height(), 1e-6}) / 40;
  return {side, side};
}

}  // namespace

struct DxfDrawing::Parts {
  Parts(TextSink sink, std::size_t room) : out(std::move(sink)), headRoom(room) {}

  Drawing model;  // names and sheets
  TextOut out;
  std::size_t headRoom;
  HandleAllocator handles;

  // Handles of what the head holds whatever the drawing, and of model and
  // paper space, which own the entities: given out first.
  struct BlockHandles {
    Handle record, begin, end;
  };
  Handle rootDict = handles.Take(), groupDict = handles.Take(), plotStyleDict = handles.Take(),
         plotStyleNormal = handles.Take();
  Handle vportTable = handles.Take(), ltypeTable = handles.Take(), layerTable = handles.Take(),
         styleTable = handles.Take(), viewTable = handles.Take(), ucsTable = handles.Take(),
         appidTable = handles.Take(), dimstyleTable = handles.Take(), blockTable = handles.Take();
  Handle vport = handles.Take(), byBlock = handles.Take(), byLayer = handles.Take(), continuous = handles.Take(),
         style = handles.Take(), appid = handles.Take(), dimstyle = handles.Take();
  BlockHandles modelSpace{handles.Take(), handles.Take(), handles.Take()};
  BlockHandles paperSpace{handles.Take(), handles.Take(), handles.Take()};
  // The layouts: model space's, the first paper space's (the key plan of
  // every sheet), and one per sheet with its stamp, its key-plan mark and a
  // viewport onto its cell, as the sheet script leaves each sheet's drawing.
  Handle layoutDict = handles.Take(), modelLayout = handles.Take(), paperLayout = handles.Take();
  struct SheetLayout {
    BlockHandles block;
    Handle layout;
    std::string name;
  };
  std::vector<SheetLayout> sheetLayouts;  // by sheet, planned at the end
  struct PaperInsertion {
    DrawInsertion insertion;
    std::vector<std::string> values;
  };
  std::vector<std::optional<PaperInsertion>> stamps, marks;  // by sheet: its first of each
  void KeepForLayout(const DrawInsertion& ins, std::span<const std::string_view> values) {
    auto& kept = ins.sheetStamp ? stamps : marks;
    const std::size_t sheet = static_cast<std::size_t>(ins.sheet);
    if (kept.size() <= sheet) kept.resize(sheet + 1);
    if (kept[sheet]) return;
    kept[sheet] = PaperInsertion{ins, std::vector<std::string>(values.begin(), values.end())};
  }
  void PlanLayouts();
  void WriteLayoutBlock(DxfTags& tags, std::size_t sheet);
  void WriteLayoutObject(DxfTags& tags, Handle handle, const std::string& name, int order, Handle record,
                         DrawPoint paper, bool model);
  const HandleText modelOwner{modelSpace.record}, paperOwner{paperSpace.record};
  // The numbers last written in each place of an insertion and its values
  // (x, y and height of each).
  LastNumber insertionAt[2];
  struct ValueNumbers {
    LastNumber at[2], height;
  };
  std::vector<ValueNumbers> valueNumbers;

  // What the entities cover, for the head; the points alone give the cross
  // size when the insertions give none.
  DrawBounds extents, paperExtents, points;
  CrossSpacing spacing;
  std::optional<CrossSpacing::Sizes> cross;  // the stand-ins' sizes, once settled
  std::vector<std::uint32_t> attributesOf;   // by block: the most values one insertion carried
  std::vector<bool> arrows;                  // by block: inserted as a neighbour mark
  std::vector<std::string> attributeTags;    // "ATTR1", "ATTR2", ... by place
  std::vector<DrawText> plainValues;         // by place: a plain cross\'s values, once the cross size is settled

  const std::string& AttributeTag(std::size_t place) {
    while (attributeTags.size() <= place) attributeTags.push_back("ATTR" + std::to_string(attributeTags.size() + 1));
    return attributeTags[place];
  }

  // Insertions held until the cross size is settled (the first few
  // thousand): their values place them.
  struct Held {
    DrawInsertion insertion;
    std::uint32_t firstValue = 0, values = 0;
  };
  std::vector<Held> held;
  std::vector<std::string> heldValues;

  // The names in the form values take, by index.
  std::vector<std::string> layerNames, blockNames;

  std::string head;
  bool finished = false;

  const std::string& Name(std::vector<std::string>& names, const std::vector<std::string>& model, std::uint32_t i) {
    while (names.size() < model.size()) {
      const std::string& given = model[names.size()];
      AppendValueText(names.emplace_back(), given);
    }
    if (i >= names.size()) throw Error("The drawing names a layer or block it does not hold");
    return names[i];
  }
  const std::string& LayerName(std::uint32_t i) { return Name(layerNames, model.layers, i); }
  const std::string& BlockName(std::uint32_t i) { return Name(blockNames, model.blocks, i); }

  void SettleCross() {
    if (cross) return;
    cross = spacing.SizesOf(points);
    for (const Held& h : held) {
      std::vector<std::string_view> values(heldValues.begin() + h.firstValue,
                                           heldValues.begin() + h.firstValue + h.values);
      WriteInsertion(h.insertion, values);
    }
    held.clear();
    heldValues.clear();
  }
  void WriteInsertion(const DrawInsertion& ins, std::span<const std::string_view> values);
  void WriteSheets();
  void WriteObjects();
  std::string Head();
  std::string Blocks(const std::vector<std::size_t>& order, const std::vector<BlockHandles>& blockHandles,
                     const std::function<Prepared(std::size_t)>& blockName);
};

DxfDrawing::DxfDrawing(TextSink sink, std::size_t headRoom)
    : parts_(std::make_unique<Parts>(std::move(sink), headRoom)) {
  // The head's room, filled with spaces until the head is known.
  const std::string room(headRoom, ' ');
  parts_->out << room;
  parts_->out << "0\nSECTION\n2\nENTITIES\n";
}
DxfDrawing::~DxfDrawing() = default;

Drawing& DxfDrawing::Model() { return parts_->model; }

void DxfDrawing::AddLine(const DrawLine& line) {
  Parts& s = *parts_;
  s.extents.Add(line.from);
  s.extents.Add(line.to);
  s.points.Add(line.from);
  s.points.Add(line.to);
  const std::string& layer = s.LayerName(line.layer);
  WriteRecord(s.out, kEntityRoom + layer.size(), [&](char* p) {
    p = EntityHeadTo(p, "LINE", HandleText(s.handles.Take()), s.modelOwner, false, layer);
    p = TagTo(p, 100, "AcDbLine");
    p = PointTo(p, 10, line.from);
    return PointTo(p, 11, line.to);
  });
}

void DxfDrawing::AddText(const DrawText& t, std::string_view value) {
  Parts& s = *parts_;
  // A text command given no text makes no text.
  if (value.empty()) return;
  CoverText(s.extents, t, value.size());
  s.points.Add(t.at);
  const std::string& layer = s.LayerName(t.layer);
  WriteRecord(s.out, kEntityRoom + layer.size() + TextTagRoom(value.size()),
              [&](char* p) { return TextEntityTo(p, s.handles.Take(), s.modelOwner, layer, t, value); });
}

std::int32_t DxfDrawing::AddInsertion(const DrawInsertion& ins, std::span<const std::string_view> values) {
  Parts& s = *parts_;
  if (s.attributesOf.size() <= ins.block) s.attributesOf.resize(ins.block + std::size_t{1});
  s.attributesOf[ins.block] = std::max(s.attributesOf[ins.block], static_cast<std::uint32_t>(values.size()));
  // A sheet's stamp and key-plan mark stand in its own layout too; in the
  // first paper space the stamps are left out (the script takes each back
  // after saving its sheet, and together they would stand on one spot).
  if (ins.paperSpace && ins.sheet >= 0) s.KeepForLayout(ins, values);
  if (ins.sheetStamp) return -1;
  if (!ins.paperSpace) s.points.Add(ins.at);
  s.spacing.Add(ins);
  if (!s.cross) {
    Parts::Held& h = s.held.emplace_back();
    h.insertion = ins;
    h.firstValue = static_cast<std::uint32_t>(s.heldValues.size());
    h.values = static_cast<std::uint32_t>(values.size());
    s.heldValues.insert(s.heldValues.end(), values.begin(), values.end());
    if (s.spacing.Settled()) s.SettleCross();
    return -1;
  }
  s.WriteInsertion(ins, values);
  return -1;
}

void DxfDrawing::Parts::WriteInsertion(const DrawInsertion& ins, std::span<const std::string_view> values) {
  const std::string& layer = LayerName(ins.layer);
  const std::string& block = BlockName(ins.block);
  const HandleText& owner = ins.paperSpace ? paperOwner : modelOwner;
  const scene::Glyph glyph = scene::GlyphOf(ins);
  const double c = scene::GlyphSize(glyph, *cross);
  if (glyph == scene::Glyph::kArrow) {
    if (arrows.size() <= ins.block) arrows.resize(ins.block + std::size_t{1});
    arrows[ins.block] = true;
  }
  DrawBounds& bounds = ins.paperSpace ? paperExtents : extents;
  const double arm = c * std::max({std::fabs(ins.xScale), std::fabs(ins.yScale), 1.0});
  bounds.Add({ins.at.x - arm, ins.at.y - arm});
  bounds.Add({ins.at.x + arm, ins.at.y + arm});

  const HandleText handle(handles.Take());
  const bool plain = ins.xScale == 1 && ins.yScale == 1 && ins.rotation == 0;
  WriteRecord(out, kEntityRoom + layer.size() + block.size(), [&](char* p) {
    p = EntityHeadTo(p, "INSERT", handle, owner, ins.paperSpace, layer);
    p = TagTo(p, 100, "AcDbBlockReference");
    if (!values.empty()) p = TagTo(p, 66, 1);
    p = TagTo(p, 2, Prepared{block});
    p = PointTo(p, 10, ins.at, insertionAt);
    if (!plain) {
      p = TagTo(p, 41, ins.xScale);
      p = TagTo(p, 42, ins.yScale);
      p = TagTo(p, 43, "1");
      p = TagTo(p, 50, ins.rotation);
    }
    return p;
  });
  if (values.empty()) return;

  // The values where the scene puts them, moved, scaled and turned with the
  // insertion, as the stand-in's ATTDEFs define them.
  if (valueNumbers.size() < values.size()) valueNumbers.resize(values.size());
  const bool plainCross = plain && glyph != scene::Glyph::kArrow;
  while (plainCross && plainValues.size() < values.size()) {
    plainValues.push_back(scene::LocalValue(glyph, plainValues.size(), c));
  }
  for (std::size_t a = 0; a < values.size(); ++a) {
    // The values of the crosses, hundreds of thousands, from their places
    // worked out once.
    DrawText value;
    if (plainCross) {
      value = plainValues[a];
      value.at = {ins.at.x + value.at.x, ins.at.y + value.at.y};
    } else {
      value = scene::PlacedValue(ins, glyph, a, c);
    }
    if (plainCross) {
      scene::CoverPlainText(bounds, value.at, value.height, values[a].size());
    } else {
      CoverText(bounds, value, values[a].size());
    }
    ValueNumbers& last = valueNumbers[a];
    const int horizontal = HorizontalCode(value.horizontal);
    WriteRecord(out, kEntityRoom + layer.size() + TextTagRoom(values[a].size()), [&](char* p) {
      p = EntityHeadTo(p, "ATTRIB", HandleText(handles.Take()), handle, ins.paperSpace, layer);
      p = TagTo(p, 100, "AcDbText");
      p = PointTo(p, 10, value.at, last.at);
      p = TagTo(p, 40, value.height, last.height);
      p = TagTo(p, 1, values[a]);
      if (value.rotation != 0) p = TagTo(p, 50, value.rotation);
      if (!plain && ins.yScale != 0 && std::fabs(ins.xScale / ins.yScale) != 1) {
        p = TagTo(p, 41, std::fabs(ins.xScale / ins.yScale));
      }
      if (horizontal != 0) {
        p = TagTo(p, 72, horizontal);
        p = PointTo(p, 11, value.at);
      }
      p = TagTo(p, 100, "AcDbAttribute");
      p = AttributeTagTo(p, a + 1);
      return TagTo(p, 70, 0);
    });
  }
  WriteRecord(out, kEntityRoom + layer.size(), [&](char* p) {
    return EntityHeadTo(p, "SEQEND", HandleText(handles.Take()), handle, ins.paperSpace, layer);
  });
}

void DxfDrawing::Parts::WriteSheets() {
  // The sheets' outlines from the section's plan; a script read without its
  // section does not say how large its sheets are (its centre, and a circle).
  for (const DrawSheet& sh : model.sheets) {
    extents.Add(sh.outlined ? sh.low : sh.centre);
    extents.Add(sh.outlined ? sh.high : sh.centre);
  }
  const double extent = std::max({extents.Width(), extents.Height(), 1e-6});
  // The sheets' layer: a name no script layer has.
  std::string layer = "TESSARIN-SHEETS";
  for (int k = 2;; ++k) {
    bool taken = false;
    for (const std::string& name : model.layers) taken = taken || SameName(name, layer);
    if (!taken) break;
    layer = "TESSARIN-SHEETS-" + std::to_string(k);
  }
  model.layers.push_back(layer);
  const std::string& sheetLayer = LayerName(static_cast<std::uint32_t>(model.layers.size() - 1));
  DxfTags tags(out);
  for (std::size_t k = 0; k < model.sheets.size(); ++k) {
    const DrawSheet& sh = model.sheets[k];
    if (sh.outlined) {
      tags.WriteTag(0, "LWPOLYLINE").WriteTag(5, handles.Take()).WriteTag(330, modelSpace.record);
      tags.WriteTag(100, "AcDbEntity").WriteTag(8, Prepared{sheetLayer}).WriteTag(100, "AcDbPolyline");
      tags.WriteTag(90, 4).WriteTag(70, 1);
      for (DrawPoint q : {sh.low, DrawPoint{sh.high.x, sh.low.y}, sh.high, DrawPoint{sh.low.x, sh.high.y}}) {
        tags.WriteTag(10, q.x).WriteTag(20, q.y);
      }
    } else {
      tags.WriteTag(0, "CIRCLE").WriteTag(5, handles.Take()).WriteTag(330, modelSpace.record);
      tags.WriteTag(100, "AcDbEntity").WriteTag(8, Prepared{sheetLayer}).WriteTag(100, "AcDbCircle");
      tags.WritePoint(10, sh.centre).WriteTag(40, extent / 50);
    }
    // The number and the names where the scene puts them, inside the sheet.
    scene::SheetLabels labels = scene::SheetLabelsOf(sh, k, extent, cross ? cross->drawn : 0);
    // An empty name is written as a space: a TEXT holds something.
    if (labels.namesText.empty()) labels.namesText = " ";
    for (int t = 0; t < 2; ++t) {
      DrawText text = t == 0 ? labels.number : labels.names;
      text.layer = static_cast<std::uint32_t>(model.layers.size() - 1);
      const std::string_view value = t == 0 ? labels.numberText : labels.namesText;
      CoverText(extents, text, value.size());
      WriteRecord(out, kEntityRoom + sheetLayer.size() + TextTagRoom(value.size()),
                  [&](char* p) { return TextEntityTo(p, handles.Take(), modelOwner, sheetLayer, text, value); });
    }
  }
}

void DxfDrawing::Parts::WriteObjects() {
  DxfTags tags(out);
  tags.WriteTag(0, "SECTION").WriteTag(2, "OBJECTS");
  tags.WriteTag(0, "DICTIONARY").WriteTag(5, rootDict).WriteTag(330, "0").WriteTag(100, "AcDbDictionary");
  tags.WriteTag(281, 1).WriteTag(3, "ACAD_GROUP").WriteTag(350, groupDict);
  tags.WriteTag(3, "ACAD_LAYOUT").WriteTag(350, layoutDict);
  tags.WriteTag(3, "ACAD_PLOTSTYLENAME").WriteTag(350, plotStyleDict);
  tags.WriteTag(0, "DICTIONARY").WriteTag(5, layoutDict).WriteTag(330, rootDict).WriteTag(100, "AcDbDictionary");
  tags.WriteTag(281, 1).WriteTag(3, "Model").WriteTag(350, modelLayout);
  tags.WriteTag(3, kKeyPlanLayout).WriteTag(350, paperLayout);
  for (const SheetLayout& l : sheetLayouts) tags.WriteTag(3, l.name).WriteTag(350, l.layout);
  const DrawBounds paper = paperExtents.empty ? DrawBounds{0, 0, 1, 1, false} : paperExtents;
  WriteLayoutObject(tags, modelLayout, "Model", 0, modelSpace.record, {1, 1}, true);
  WriteLayoutObject(tags, paperLayout, kKeyPlanLayout, 1, paperSpace.record, {paper.maxX, paper.maxY}, false);
  for (std::size_t k = 0; k < sheetLayouts.size(); ++k) {
    const DrawSheet& sheet = model.sheets[k];
    const DrawPoint size = SheetPaper(sheet, extents);
    WriteLayoutObject(tags, sheetLayouts[k].layout, sheetLayouts[k].name, static_cast<int>(k + 2),
                      sheetLayouts[k].block.record, size, false);
  }
  tags.WriteTag(0, "DICTIONARY").WriteTag(5, groupDict).WriteTag(330, rootDict).WriteTag(100, "AcDbDictionary");
  tags.WriteTag(281, 1);
  tags.WriteTag(0, "DICTIONARY").WriteTag(5, plotStyleDict).WriteTag(330, rootDict).WriteTag(100, "AcDbDictionary");
  tags.WriteTag(281, 1).WriteTag(3, "Normal").WriteTag(350, plotStyleNormal);
  tags.WriteTag(0, "ACDBPLACEHOLDER").WriteTag(5, plotStyleNormal).WriteTag(330, plotStyleDict);
  tags.WriteTag(0, "ENDSEC").WriteTag(0, "EOF");
}

std::optional<std::string> DxfDrawing::Finish() {
  Parts& s = *parts_;
  const std::size_t headRoom = s.headRoom;
  if (s.finished) throw Error("The DXF drawing is finished already");
  s.finished = true;
  s.SettleCross();
  s.WriteSheets();
  DxfTags(s.out).WriteTag(0, "ENDSEC");
  s.PlanLayouts();
  s.WriteObjects();
  s.out.Flush();
  for (const DrawBounds& b : {s.extents, s.paperExtents}) {
    if (!std::isfinite(b.Width()) || !std::isfinite(b.Height())) {
      throw Error("The drawing reaches too far to be written as DXF");
    }
  }
  s.head = s.Head();
  if (s.head.size() + kDxfLeastPadding > headRoom && s.head.size() != headRoom) return std::nullopt;
  return s.head.size() == headRoom ? s.head : Padded(s.head, headRoom);
}

std::size_t DxfDrawing::HeadSize() const { return parts_->head.size(); }

// The sheets' layouts: each named by its sheet number (the stamp's value, or
// the cell's name without a stamp), made unique.
void DxfDrawing::Parts::PlanLayouts() {
  std::vector<std::string> taken{"Model", kKeyPlanLayout};
  for (std::size_t k = 0; k < model.sheets.size(); ++k) {
    SheetLayout& l = sheetLayouts.emplace_back();
    l.block = {handles.Take(), handles.Take(), handles.Take()};
    l.layout = handles.Take();
    const bool stamped = k < stamps.size() && stamps[k] && !stamps[k]->values.empty();
    const std::string base = stamped ? stamps[k]->values.front() : model.sheets[k].name;
    std::string name = base.empty() ? std::to_string(k + 1) : base;
    for (int n = 2;; ++n) {
      bool clash = false;
      for (const std::string& t : taken) clash = clash || SameName(t, name);
      if (!clash) break;
      name = base + " (" + std::to_string(n) + ")";
    }
    taken.push_back(name);
    AppendValueText(l.name, name);
  }
}

// A sheet's layout: a viewport onto its cell, its stamp and its key-plan
// mark, as the sheet script leaves the drawing it saves.
void DxfDrawing::Parts::WriteLayoutBlock(DxfTags& tags, std::size_t k) {
  const SheetLayout& l = sheetLayouts[k];
  const DrawSheet& sheet = model.sheets[k];
  const std::string blockName = "*Paper_Space" + std::to_string(k);
  tags.WriteTag(0, "BLOCK").WriteTag(5, l.block.begin).WriteTag(330, l.block.record).WriteTag(100, "AcDbEntity");
  tags.WriteTag(67, 1).WriteTag(8, "0").WriteTag(100, "AcDbBlockBegin").WriteTag(2, blockName).WriteTag(70, 0);
  tags.WritePoint(10, {0, 0}).WriteTag(3, blockName).WriteTag(1, "");
  // The viewport: the cell, seen whole at one paper unit a drawing unit, as
  // the pan of the script centres it.
  const DrawPoint paper = SheetPaper(sheet, extents);
  const DrawPoint centre =
      sheet.outlined ? DrawPoint{(sheet.low.x + sheet.high.x) / 2, (sheet.low.y + sheet.high.y) / 2} : sheet.centre;
  tags.WriteTag(0, "VIEWPORT").WriteTag(5, handles.Take()).WriteTag(330, l.block.record);
  tags.WriteTag(100, "AcDbEntity").WriteTag(67, 1).WriteTag(8, "0").WriteTag(100, "AcDbViewport");
  tags.WritePoint(10, {paper.x / 2, paper.y / 2}).WriteTag(40, paper.x).WriteTag(41, paper.y);
  tags.WriteTag(68, 1).WriteTag(69, 2).WriteTag(12, centre.x).WriteTag(22, centre.y);
  tags.WriteTag(13, 0.0).WriteTag(23, 0.0).WriteTag(14, 10.0).WriteTag(24, 10.0).WriteTag(15, 10.0).WriteTag(25, 10.0);
  tags.WriteTag(16, 0.0).WriteTag(26, 0.0).WriteTag(36, 1.0).WriteTag(17, 0.0).WriteTag(27, 0.0).WriteTag(37, 0.0);
  tags.WriteTag(42, 50.0).WriteTag(43, 0.0).WriteTag(44, 0.0).WriteTag(45, paper.y).WriteTag(50, 0.0);
  tags.WriteTag(51, 0.0).WriteTag(72, 100).WriteTag(90, 0).WriteTag(1, "").WriteTag(281, 0).WriteTag(71, 0);
  tags.WriteTag(74, 0).WritePoint(110, {0, 0}).WritePoint(111, {1, 0}).WritePoint(112, {0, 1}).WriteTag(79, 0);
  tags.WriteTag(146, 0.0);
  // The stamp with the sheet's number and the key-plan mark with its name.
  for (const auto* kept : {&stamps, &marks}) {
    if (k >= kept->size() || !(*kept)[k]) continue;
    const PaperInsertion& p = *(*kept)[k];
    const DrawInsertion& ins = p.insertion;
    const Prepared layer{LayerName(ins.layer)};
    const Handle insert = handles.Take();
    tags.WriteTag(0, "INSERT").WriteTag(5, insert).WriteTag(330, l.block.record).WriteTag(100, "AcDbEntity");
    tags.WriteTag(67, 1).WriteTag(8, layer).WriteTag(100, "AcDbBlockReference");
    if (!p.values.empty()) tags.WriteTag(66, 1);
    tags.WriteTag(2, Prepared{BlockName(ins.block)}).WritePoint(10, ins.at);
    if (ins.xScale != 1 || ins.yScale != 1 || ins.rotation != 0) {
      tags.WriteTag(41, ins.xScale).WriteTag(42, ins.yScale).WriteTag(43, 1.0).WriteTag(50, ins.rotation);
    }
    if (p.values.empty()) continue;
    const scene::Glyph glyph = scene::GlyphOf(ins);
    const double size = scene::GlyphSize(glyph, cross.value_or(CrossSpacing::Sizes{}));
    for (std::size_t a = 0; a < p.values.size(); ++a) {
      const DrawText value = scene::PlacedValue(ins, glyph, a, size);
      tags.WriteTag(0, "ATTRIB").WriteTag(5, handles.Take()).WriteTag(330, insert).WriteTag(100, "AcDbEntity");
      tags.WriteTag(67, 1).WriteTag(8, layer).WriteTag(100, "AcDbText").WritePoint(10, value.at);
      tags.WriteTag(40, value.height).WriteTag(1, p.values[a]);
      if (value.rotation != 0) tags.WriteTag(50, value.rotation);
      if (value.horizontal != HorizontalAlign::kLeft) {
        tags.WriteTag(72, HorizontalCode(value.horizontal)).WritePoint(11, value.at);
      }
      tags.WriteTag(100, "AcDbAttribute").WriteTag(2, Prepared{AttributeTag(a)}).WriteTag(70, 0);
    }
    tags.WriteTag(0, "SEQEND").WriteTag(5, handles.Take()).WriteTag(330, insert).WriteTag(100, "AcDbEntity");
    tags.WriteTag(67, 1).WriteTag(8, layer);
  }
  tags.WriteTag(0, "ENDBLK").WriteTag(5, l.block.end).WriteTag(330, l.block.record).WriteTag(100, "AcDbEntity");
  tags.WriteTag(67, 1).WriteTag(8, "0").WriteTag(100, "AcDbBlockEnd");
}

void DxfDrawing::Parts::WriteLayoutObject(DxfTags& tags, Handle handle, const std::string& name, int order,
                                          Handle record, DrawPoint paper, bool modelLayout_) {
  tags.WriteTag(0, "LAYOUT").WriteTag(5, handle).WriteTag(330, layoutDict).WriteTag(100, "AcDbPlotSettings");
  tags.WriteTag(1, "").WriteTag(2, "none_device").WriteTag(4, "").WriteTag(6, "");
  for (int code = 40; code <= 43; ++code) tags.WriteTag(code, 0.0);
  tags.WriteTag(44, paper.x).WriteTag(45, paper.y);
  for (int code = 46; code <= 49; ++code) tags.WriteTag(code, 0.0);
  tags.WriteTag(140, 0.0).WriteTag(141, 0.0).WriteTag(142, 1.0).WriteTag(143, 1.0);
  tags.WriteTag(70, modelLayout_ ? 1024 : 0).WriteTag(72, 1).WriteTag(73, 0).WriteTag(74, 5).WriteTag(7, "");
  tags.WriteTag(75, 16).WriteTag(76, 0).WriteTag(77, 2).WriteTag(78, 300).WriteTag(147, 1.0);
  tags.WriteTag(148, 0.0).WriteTag(149, 0.0);
  tags.WriteTag(100, "AcDbLayout").WriteTag(1, Prepared{name}).WriteTag(70, 1).WriteTag(71, order);
  tags.WriteTag(10, 0.0).WriteTag(20, 0.0).WriteTag(11, paper.x).WriteTag(21, paper.y);
  tags.WritePoint(12, {0, 0}).WritePoint(14, {0, 0}).WritePoint(15, {paper.x, paper.y}).WriteTag(146, 0.0);
  tags.WritePoint(13, {0, 0}).WritePoint(16, {1, 0}).WritePoint(17, {0, 1}).WriteTag(76, 1).WriteTag(330, record);
}

// The BLOCKS section, its stand-ins' entities given the next handles.
std::string DxfDrawing::Parts::Blocks(const std::vector<std::size_t>& order,
                                      const std::vector<BlockHandles>& blockHandles,
                                      const std::function<Prepared(std::size_t)>& blockName) {
  std::string text;
  TextOut o([&text](std::string_view piece) { text.append(piece); });
  DxfTags tags(o);
  const std::size_t blocks = model.blocks.size();
  // The blocks: model and paper space empty, each named block a stand-in
  // drawn as the scene's glyph for it, its values where the scene puts them.
  tags.WriteTag(0, "SECTION").WriteTag(2, "BLOCKS");
  const CrossSpacing::Sizes sizes = cross.value_or(CrossSpacing::Sizes{});
  for (std::size_t b : order) {
    const BlockHandles& bh = blockHandles[b];
    const bool paperBlock = b == blocks + 1;
    tags.WriteTag(0, "BLOCK").WriteTag(5, bh.begin).WriteTag(330, bh.record).WriteTag(100, "AcDbEntity");
    if (paperBlock) tags.WriteTag(67, 1);
    tags.WriteTag(8, "0").WriteTag(100, "AcDbBlockBegin").WriteTag(2, blockName(b));
    const std::uint32_t values = b < blocks && b < attributesOf.size() ? attributesOf[b] : 0;
    tags.WriteTag(70, values > 0 ? 2 : 0).WritePoint(10, {0, 0}).WriteTag(3, blockName(b)).WriteTag(1, "");
    if (b < blocks) {
      auto head = [&](const char* type) {
        tags.WriteTag(0, type).WriteTag(5, handles.Take()).WriteTag(330, bh.record);
        tags.WriteTag(100, "AcDbEntity").WriteTag(8, "0");
      };
      const scene::Glyph glyph = b < arrows.size() && arrows[b] ? scene::Glyph::kArrow
                                 : b == 0                       ? scene::Glyph::kCross
                                                                : scene::Glyph::kFramedCross;
      const double c = scene::GlyphSize(glyph, sizes);
      const scene::GlyphStrokes strokes = scene::StrokesOf(glyph, c);
      for (std::size_t i = 0; i < strokes.count; ++i) {
        head("LINE");
        tags.WriteTag(100, "AcDbLine").WritePoint(10, strokes.lines[i].first).WritePoint(11, strokes.lines[i].second);
      }
      for (std::uint32_t a = 0; a < values; ++a) {
        const DrawText value = scene::LocalValue(glyph, a, c);
        head("ATTDEF");
        tags.WriteTag(100, "AcDbText").WritePoint(10, value.at).WriteTag(40, value.height).WriteTag(1, "");
        if (value.horizontal != HorizontalAlign::kLeft) {
          tags.WriteTag(72, HorizontalCode(value.horizontal)).WritePoint(11, value.at);
        }
        tags.WriteTag(100, "AcDbAttributeDefinition");
        tags.WriteTag(3, "Value " + std::to_string(a + 1)).WriteTag(2, Prepared{AttributeTag(a)});
        tags.WriteTag(70, 0);
      }
    }
    tags.WriteTag(0, "ENDBLK").WriteTag(5, bh.end).WriteTag(330, bh.record).WriteTag(100, "AcDbEntity");
    if (paperBlock) tags.WriteTag(67, 1);
    tags.WriteTag(8, "0").WriteTag(100, "AcDbBlockEnd");
  }
  for (std::size_t k = 0; k < sheetLayouts.size(); ++k) WriteLayoutBlock(tags, k);
  tags.WriteTag(0, "ENDSEC");
  o.Flush();
  return text;
}

// The head: what only the whole drawing knows (extents, handle seed, layers,
// blocks), made at the end. Its handles come after the entities'.
std::string DxfDrawing::Parts::Head() {
  std::string text;
  TextOut o([&text](std::string_view piece) { text.append(piece); });
  DxfTags tags(o);
  const std::size_t layers = model.layers.size(), blocks = model.blocks.size();
  std::vector<Handle> layerHandles;
  for (std::size_t i = 0; i < layers; ++i) layerHandles.push_back(handles.Take());
  std::vector<BlockHandles> blockHandles;
  for (std::size_t i = 0; i < blocks; ++i) blockHandles.push_back({handles.Take(), handles.Take(), handles.Take()});
  blockHandles.push_back(modelSpace);
  blockHandles.push_back(paperSpace);
  auto blockName = [&](std::size_t b) -> Prepared {
    if (b == blocks) return {"*Model_Space"};
    if (b == blocks + 1) return {"*Paper_Space"};
    return {BlockName(static_cast<std::uint32_t>(b))};
  };
  // Model and paper space first, as CAD programs write them.
  std::vector<std::size_t> order{blocks, blocks + 1};
  for (std::size_t b = 0; b < blocks; ++b) order.push_back(b);
  // The blocks before the head that gives the next handle.
  const std::string blocksText = Blocks(order, blockHandles, blockName);

  DrawBounds model_ = extents, paper = paperExtents;
  if (model_.empty) model_.Add({0, 0});
  if (paper.empty) paper.Add({0, 0});
  tags.WriteTag(0, "SECTION").WriteTag(2, "HEADER");
  tags.WriteTag(9, "$ACADVER").WriteTag(1, "AC1015").WriteTag(9, "$DWGCODEPAGE").WriteTag(3, "ANSI_1252");
  tags.WriteTag(9, "$INSBASE").WritePoint(10, {0, 0});
  tags.WriteTag(9, "$EXTMIN").WritePoint(10, {model_.minX, model_.minY});
  tags.WriteTag(9, "$EXTMAX").WritePoint(10, {model_.maxX, model_.maxY});
  tags.WriteTag(9, "$LIMMIN").WriteTag(10, model_.minX).WriteTag(20, model_.minY);
  tags.WriteTag(9, "$LIMMAX").WriteTag(10, model_.maxX).WriteTag(20, model_.maxY);
  tags.WriteTag(9, "$TEXTSTYLE").WriteTag(7, "Standard").WriteTag(9, "$CLAYER").WriteTag(8, "0");
  tags.WriteTag(9, "$DIMSTYLE").WriteTag(2, "Standard").WriteTag(9, "$INSUNITS").WriteTag(70, 0);
  tags.WriteTag(9, "$PEXTMIN").WritePoint(10, {paper.minX, paper.minY});
  tags.WriteTag(9, "$PEXTMAX").WritePoint(10, {paper.maxX, paper.maxY});
  tags.WriteTag(9, "$HANDSEED").WriteTag(5, Handle{handles.Next()});
  tags.WriteTag(0, "ENDSEC").WriteTag(0, "SECTION").WriteTag(2, "CLASSES").WriteTag(0, "ENDSEC");
  tags.WriteTag(0, "SECTION").WriteTag(2, "TABLES");

  auto table = [&tags](const char* name, Handle handle, std::size_t count) {
    tags.WriteTag(0, "TABLE").WriteTag(2, name).WriteTag(5, handle).WriteTag(330, "0");
    tags.WriteTag(100, "AcDbSymbolTable").WriteTag(70, static_cast<int>(std::min<std::size_t>(count, 1 << 30)));
  };
  auto entry = [&tags](const char* type, Handle handle, Handle owner, const char* subclass) {
    tags.WriteTag(0, type).WriteTag(5, handle).WriteTag(330, owner);
    tags.WriteTag(100, "AcDbSymbolTableRecord").WriteTag(100, subclass);
  };

  // The view of the whole drawing.
  table("VPORT", vportTable, 1);
  entry("VPORT", vport, vportTable, "AcDbViewportTableRecord");
  const double viewWidth = std::max(model_.Width(), 1e-6) * 1.1, viewHeight = std::max(model_.Height(), 1e-6) * 1.1;
  const double aspect = 1.5;
  tags.WriteTag(2, "*ACTIVE").WriteTag(70, 0).WriteTag(10, 0.0).WriteTag(20, 0.0).WriteTag(11, 1.0).WriteTag(21, 1.0);
  tags.WriteTag(12, (model_.minX + model_.maxX) / 2).WriteTag(22, (model_.minY + model_.maxY) / 2);
  tags.WriteTag(13, 0.0).WriteTag(23, 0.0).WriteTag(14, 1.0).WriteTag(24, 1.0).WriteTag(15, 1.0).WriteTag(25, 1.0);
  tags.WriteTag(16, 0.0).WriteTag(26, 0.0).WriteTag(36, 1.0).WriteTag(17, 0.0).WriteTag(27, 0.0).WriteTag(37, 0.0);
  tags.WriteTag(40, std::max(viewHeight, viewWidth / aspect)).WriteTag(41, aspect).WriteTag(42, 50.0);
  tags.WriteTag(43, 0.0).WriteTag(44, 0.0).WriteTag(50, 0.0).WriteTag(51, 0.0);
  for (int code = 71; code <= 78; ++code) tags.WriteTag(code, code == 72 ? 100 : code == 73 ? 1 : code == 74 ? 3 : 0);
  tags.WriteTag(0, "ENDTAB");

  table("LTYPE", ltypeTable, 3);
  for (auto [handle, name] :
       {std::pair<Handle, const char*>{byBlock, "ByBlock"}, {byLayer, "ByLayer"}, {continuous, "Continuous"}}) {
    entry("LTYPE", handle, ltypeTable, "AcDbLinetypeTableRecord");
    tags.WriteTag(2, name).WriteTag(70, 0).WriteTag(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
    tags.WriteTag(72, 65).WriteTag(73, 0).WriteTag(40, 0.0);
  }
  tags.WriteTag(0, "ENDTAB");

  // The script's layers, the sheets' layer last.
  table("LAYER", layerTable, layers);
  for (std::size_t i = 0; i < layers; ++i) {
    entry("LAYER", layerHandles[i], layerTable, "AcDbLayerTableRecord");
    const bool sheets = i + 1 == layers;
    tags.WriteTag(2, Prepared{LayerName(static_cast<std::uint32_t>(i))}).WriteTag(70, 0);
    tags.WriteTag(62, sheets ? 7 : LayerColourIndex(i)).WriteTag(6, "Continuous");
  }
  tags.WriteTag(0, "ENDTAB");

  table("STYLE", styleTable, 1);
  entry("STYLE", style, styleTable, "AcDbTextStyleTableRecord");
  tags.WriteTag(2, "Standard").WriteTag(70, 0).WriteTag(40, 0.0).WriteTag(41, 1.0).WriteTag(50, 0.0).WriteTag(71, 0);
  tags.WriteTag(42, 2.5).WriteTag(3, "txt").WriteTag(4, "").WriteTag(0, "ENDTAB");
  table("VIEW", viewTable, 0);
  tags.WriteTag(0, "ENDTAB");
  table("UCS", ucsTable, 0);
  tags.WriteTag(0, "ENDTAB");
  table("APPID", appidTable, 1);
  entry("APPID", appid, appidTable, "AcDbRegAppTableRecord");
  tags.WriteTag(2, "ACAD").WriteTag(70, 0).WriteTag(0, "ENDTAB");
  // A dimension style's own handle has the code 105.
  tags.WriteTag(0, "TABLE").WriteTag(2, "DIMSTYLE").WriteTag(5, dimstyleTable).WriteTag(330, "0");
  tags.WriteTag(100, "AcDbSymbolTable").WriteTag(70, 1).WriteTag(100, "AcDbDimStyleTable").WriteTag(71, 0);
  tags.WriteTag(0, "DIMSTYLE").WriteTag(105, dimstyle).WriteTag(330, dimstyleTable);
  tags.WriteTag(100, "AcDbSymbolTableRecord").WriteTag(100, "AcDbDimStyleTableRecord");
  tags.WriteTag(2, "Standard").WriteTag(70, 0).WriteTag(0, "ENDTAB");

  table("BLOCK_RECORD", blockTable, blocks + 2 + sheetLayouts.size());
  for (std::size_t b : order) {
    entry("BLOCK_RECORD", blockHandles[b].record, blockTable, "AcDbBlockTableRecord");
    tags.WriteTag(2, blockName(b));
    if (b == blocks) tags.WriteTag(340, modelLayout);
    if (b == blocks + 1) tags.WriteTag(340, paperLayout);
  }
  for (std::size_t k = 0; k < sheetLayouts.size(); ++k) {
    entry("BLOCK_RECORD", sheetLayouts[k].block.record, blockTable, "AcDbBlockTableRecord");
    tags.WriteTag(2, "*Paper_Space" + std::to_string(k)).WriteTag(340, sheetLayouts[k].layout);
  }
  tags.WriteTag(0, "ENDTAB").WriteTag(0, "ENDSEC");

  o.Flush();
  return text + blocksText;
}

namespace {

// The drawing that read() hands over, written into the file at path in one
// pass: the entities go to the file as they come, after room kept for the
// head, which is written into that room at the end. A head larger than the
// room (thousands of layers) takes a second pass with room enough. A drawing
// is made again at will: it need not reach the disk before the call returns,
// as a script need not.
template <typename Read>
void WriteDxf(const NativePath& path, const Read& read) {
  std::size_t room = kDxfHeadRoom;
  for (;;) {
    AtomicFileWriter file(path, Durability::kUnsynced);
    DxfDrawing dxf([&file](std::string_view piece) { file.Write(piece); }, room);
    read(dxf);
    if (const std::optional<std::string> head = dxf.Finish()) {
      file.WriteAt(0, *head);
      file.Commit();
      return;
    }
    room = dxf.HeadSize() + kDxfLeastPadding;
  }
}

}  // namespace

void WriteSectionDxf(const ScriptEnvironment& given, PreviewKind kind, const NativePath& path) {
  // One clock reading for every build: only the header comments hold it, but
  // a second pass then reads the very same scripts.
  ScriptEnvironment env = given;
  const DateTime now = given.clock ? given.clock() : DateTime{};
  env.clock = [now] { return now; };
  const std::vector<PreviewPart> parts = LoadPreviewParts(env, kind);
  WriteDxf(path, [&](DxfDrawing& dxf) { ReadParts(env, parts, dxf); });
}

void WriteDxfFile(const Drawing& d, const NativePath& path) {
  WriteDxf(path, [&d](DxfDrawing& dxf) { Replay(d, dxf); });
}

}  // namespace tessarin
