#include "formats/dxf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "drawing/picture_layout.h"
#include "drawing/script_reader.h"
#include "formats/svg_writer.h"
#include "formats/text_out.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

using picture_layout::kTextAdvance;
using picture_layout::kTextDescent;
using picture_layout::kValuePerCross;
using picture_layout::ValueOffset;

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

// Room for a tag's code and a number or handle value.
constexpr std::size_t kTagRoom = 48;
// A text value's room: its code, and at most two bytes a byte.
constexpr std::size_t TextTagRoom(std::size_t size) { return 10 + 2 * size; }

// A code's line is copied in one move of its whole slot.
ByteRoom CodeTo(ByteRoom p, int code) {
  assert(code >= 0 && code < kCodes);
  const CodeLine& line = kCodeLines[static_cast<std::size_t>(code)];
  char* q = p.Need(sizeof line.text);
  std::memcpy(q, line.text, sizeof line.text);
  return p.Took(q + line.size);
}

// Every group of the file is written by one of these, each checking its room
// as it writes: a word of the format as it is; a text of the drawing, where a
// line end cannot stand, so control characters take the caret form ("^I"
// for a tab) and a caret itself is "^ "; a prepared text; a number as the
// shortest text that reads back the same; a whole number; a handle in upper
// case hexadecimal.
template <std::size_t N>
ByteRoom TagTo(ByteRoom p, int code, const char (&word)[N]) {
  p = CodeTo(p, code);
  char* q = p.Need(N);
  std::memcpy(q, word, N - 1);
  q[N - 1] = '\n';
  return p.Took(q + N);
}
ByteRoom TagTo(ByteRoom p, int code, std::string_view text) {
  p = CodeTo(p, code);
  char* q = p.Need(2 * text.size() + 1);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20) {
      *q++ = '^';
      *q++ = static_cast<char>(c + 0x40);
    } else if (c == '^') {
      *q++ = '^';
      *q++ = ' ';
    } else {
      *q++ = ch;
    }
  }
  *q++ = '\n';
  return p.Took(q);
}
ByteRoom TagTo(ByteRoom p, int code, Prepared text) { return CodeTo(p, code).Put(text.text).Put('\n'); }
ByteRoom TagTo(ByteRoom p, int code, double v) {
  p = CodeTo(p, code);
  char* q = NumberTo(p.Need(kShortestNumber + 1), v);
  *q++ = '\n';
  return p.Took(q);
}
// The number last written in one place of an entity, kept as text: there
// the drawings repeat their numbers (the crosses of a row share their y, the
// values their height), and copying the text is quicker than making it.
class LastNumber {
 public:
  ByteRoom To(ByteRoom p, double v) {
    if (!(v == value_)) {  // 0 and -0 both read "0"; NaN is never kept
      size_ = static_cast<std::size_t>(NumberTo(text_, v) - text_);
      value_ = v;
    }
    char* q = p.Need(kShortestNumber);
    std::memcpy(q, text_, kShortestNumber);  // one copy of a fixed size
    return p.Took(q + size_);
  }

 private:
  double value_ = std::numeric_limits<double>::quiet_NaN();
  std::size_t size_ = 0;
  char text_[kShortestNumber] = {};
};
ByteRoom TagTo(ByteRoom p, int code, double v, LastNumber& last) { return last.To(CodeTo(p, code), v).Put('\n'); }
ByteRoom TagTo(ByteRoom p, int code, std::int64_t v) {
  p = CodeTo(p, code);
  char* q = p.Need(21);
  q = std::to_chars(q, q + 20, v).ptr;
  *q++ = '\n';
  return p.Took(q);
}
ByteRoom TagTo(ByteRoom p, int code, int v) { return TagTo(p, code, std::int64_t{v}); }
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
ByteRoom TagTo(ByteRoom p, int code, const HandleText& h) {
  p = CodeTo(p, code);
  char* q = p.Need(sizeof h.text + 1);
  std::memcpy(q, h.text, sizeof h.text);
  q += h.size;
  *q++ = '\n';
  return p.Took(q);
}
ByteRoom TagTo(ByteRoom p, int code, Handle h) { return TagTo(p, code, HandleText(h)); }
// A point: x, y and z (0) under code, code + 10 and code + 20.
ByteRoom PointTo(ByteRoom p, int code, DrawPoint at) {
  p = TagTo(p, code, at.x);
  p = TagTo(p, code + 10, at.y);
  return TagTo(p, code + 20, "0");
}
ByteRoom PointTo(ByteRoom p, int code, DrawPoint at, LastNumber (&last)[2]) {
  p = TagTo(p, code, at.x, last[0]);
  p = TagTo(p, code + 10, at.y, last[1]);
  return TagTo(p, code + 20, "0");
}
// An attribute's tag: "ATTR" and its number from 1.
ByteRoom AttributeTagTo(ByteRoom p, std::size_t number) {
  p = CodeTo(p, 2).Put("ATTR");
  char* q = p.Need(21);
  q = std::to_chars(q, q + 20, number).ptr;
  *q++ = '\n';
  return p.Took(q);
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
      out_.Done(TagTo(out_.Room(TextTagRoom(text.size())), code, text));
    } else if constexpr (std::is_same_v<Value, Prepared>) {
      out_.Done(TagTo(out_.Room(TextTagRoom(value.text.size())), code, value));
    } else {
      out_.Done(TagTo(out_.Room(kTagRoom), code, value));
    }
    return *this;
  }
  DxfTags& WritePoint(int code, DrawPoint at) {
    out_.Done(PointTo(out_.Room(3 * kTagRoom), code, at));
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

// What a text covers, as CAD programs draw it with the fonts they have.
void CoverText(DrawBounds& bounds, const DrawText& t, std::size_t chars) {
  const double h = std::fabs(t.height), width = static_cast<double>(chars) * h * kTextAdvance;
  if (t.rotation == 0) {
    const TextBox b = TextBoxOf(t, width, h, h * kTextDescent);
    bounds.Add({t.at.x + b.left, t.at.y + b.bottom});
    bounds.Add({t.at.x + b.right, t.at.y + b.top});
    return;
  }
  for (DrawPoint c : TextCorners(t, width, h, h * kTextDescent)) bounds.Add(c);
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

constexpr std::size_t kEntityRoom = 24 * kTagRoom;

// An entity's first groups: its type, handle and owner, its space and layer.
template <std::size_t N>
ByteRoom EntityHeadTo(ByteRoom p, const char (&type)[N], const HandleText& handle, const HandleText& owner, bool paper,
                      const std::string& layer) {
  p = TagTo(p, 0, type);
  p = TagTo(p, 5, handle);
  p = TagTo(p, 330, owner);
  p = TagTo(p, 100, "AcDbEntity");
  if (paper) p = TagTo(p, 67, 1);
  return TagTo(p, 8, Prepared{layer});
}

// A TEXT's or ATTRIB's part after its layer, up to its justification.
ByteRoom TextBodyTo(ByteRoom p, DrawPoint at, double height, double rotation, std::string_view value) {
  p = TagTo(p, 100, "AcDbText");
  p = PointTo(p, 10, at);
  p = TagTo(p, 40, height);
  p = TagTo(p, 1, value);
  if (rotation != 0) p = TagTo(p, 50, rotation);
  return p;
}

// A whole TEXT in model space.
ByteRoom TextEntityTo(ByteRoom p, Handle handle, const HandleText& owner, const std::string& layer, const DrawText& t,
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
  std::optional<double> cross;              // the stand-ins' half size, once settled
  std::vector<std::uint32_t> attributesOf;  // by block: the most values one insertion carried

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
      std::string& name = names.emplace_back(TextTagRoom(model[names.size()].size()), '\0');
      char* end = TagTo(ByteRoom(name.data(), name.data() + name.size()), 0, model[names.size() - 1]).At();
      name.assign(name.data() + 2, end - 1);  // the value alone
    }
    if (i >= names.size()) throw Error("The drawing names a layer or block it does not hold");
    return names[i];
  }
  const std::string& LayerName(std::uint32_t i) { return Name(layerNames, model.layers, i); }
  const std::string& BlockName(std::uint32_t i) { return Name(blockNames, model.blocks, i); }

  void SettleCross() {
    if (cross) return;
    cross = spacing.Size(points);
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
  ByteRoom p = s.out.Room(kEntityRoom + layer.size());
  p = EntityHeadTo(p, "LINE", HandleText(s.handles.Take()), s.modelOwner, false, layer);
  p = TagTo(p, 100, "AcDbLine");
  p = PointTo(p, 10, line.from);
  p = PointTo(p, 11, line.to);
  s.out.Done(p);
}

void DxfDrawing::AddText(const DrawText& t, std::string_view value) {
  Parts& s = *parts_;
  // A text command given no text makes no text.
  if (value.empty()) return;
  CoverText(s.extents, t, value.size());
  s.points.Add(t.at);
  const std::string& layer = s.LayerName(t.layer);
  ByteRoom p = s.out.Room(kEntityRoom + layer.size() + TextTagRoom(value.size()));
  p = TextEntityTo(p, s.handles.Take(), s.modelOwner, layer, t, value);
  s.out.Done(p);
}

std::int32_t DxfDrawing::AddInsertion(const DrawInsertion& ins, std::span<const std::string_view> values) {
  Parts& s = *parts_;
  if (s.attributesOf.size() <= ins.block) s.attributesOf.resize(ins.block + std::size_t{1});
  s.attributesOf[ins.block] = std::max(s.attributesOf[ins.block], static_cast<std::uint32_t>(values.size()));
  // A sheet's stamp is taken back by the script after saving the sheet; its
  // block stays defined.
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
  const double c = *cross;
  DrawBounds& bounds = ins.paperSpace ? paperExtents : extents;
  const double arm = c * std::max({std::fabs(ins.xScale), std::fabs(ins.yScale), 1.0});
  bounds.Add({ins.at.x - arm, ins.at.y - arm});
  bounds.Add({ins.at.x + arm, ins.at.y + arm});

  ByteRoom p = out.Room(kEntityRoom + layer.size() + block.size());
  const HandleText handle(handles.Take());
  p = EntityHeadTo(p, "INSERT", handle, owner, ins.paperSpace, layer);
  p = TagTo(p, 100, "AcDbBlockReference");
  if (!values.empty()) p = TagTo(p, 66, 1);
  p = TagTo(p, 2, Prepared{block});
  p = PointTo(p, 10, ins.at, insertionAt);
  const bool plain = ins.xScale == 1 && ins.yScale == 1 && ins.rotation == 0;
  if (!plain) {
    p = TagTo(p, 41, ins.xScale);
    p = TagTo(p, 42, ins.yScale);
    p = TagTo(p, 43, "1");
    p = TagTo(p, 50, ins.rotation);
  }
  out.Done(p);
  if (values.empty()) return;

  // The values where the stand-in's ATTDEFs put them, moved, scaled and
  // turned with the insertion.
  if (valueNumbers.size() < values.size()) valueNumbers.resize(values.size());
  const double height = c * kValuePerCross;
  const double yScale = ins.yScale != 0 ? std::fabs(ins.yScale) : 1;
  const double turn = ins.rotation * std::numbers::pi / 180;
  const double cosine = plain ? 1 : std::cos(turn), sine = plain ? 0 : std::sin(turn);
  for (std::size_t a = 0; a < values.size(); ++a) {
    const DrawPoint offset = ValueOffset(a, c);
    DrawPoint at = ins.at;
    if (plain) {
      at.x += offset.x;
      at.y += offset.y;
    } else {
      const double ox = offset.x * ins.xScale, oy = offset.y * ins.yScale;
      at.x += ox * cosine - oy * sine;
      at.y += ox * sine + oy * cosine;
    }
    DrawText box;
    box.at = at;
    box.height = height * yScale;
    box.rotation = plain ? 0 : ins.rotation;
    CoverText(bounds, box, values[a].size());
    ValueNumbers& last = valueNumbers[a];
    p = out.Room(kEntityRoom + layer.size() + TextTagRoom(values[a].size()));
    p = EntityHeadTo(p, "ATTRIB", HandleText(handles.Take()), handle, ins.paperSpace, layer);
    p = TagTo(p, 100, "AcDbText");
    p = PointTo(p, 10, at, last.at);
    p = TagTo(p, 40, height * yScale, last.height);
    p = TagTo(p, 1, values[a]);
    if (!plain) {
      if (ins.rotation != 0) p = TagTo(p, 50, ins.rotation);
      if (ins.yScale != 0 && std::fabs(ins.xScale / ins.yScale) != 1) {
        p = TagTo(p, 41, std::fabs(ins.xScale / ins.yScale));
      }
    }
    p = TagTo(p, 100, "AcDbAttribute");
    p = AttributeTagTo(p, a + 1);
    p = TagTo(p, 70, 0);
    out.Done(p);
  }
  p = out.Room(kEntityRoom + layer.size());
  out.Done(EntityHeadTo(p, "SEQEND", HandleText(handles.Take()), handle, ins.paperSpace, layer));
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
    const bool sized = sh.outlined;
    const DrawPoint sheet{sh.high.x - sh.low.x, sh.high.y - sh.low.y};
    const DrawPoint c = sized ? DrawPoint{(sh.low.x + sh.high.x) / 2, (sh.low.y + sh.high.y) / 2} : sh.centre;
    if (sized) {
      tags.WriteTag(0, "LWPOLYLINE").WriteTag(5, handles.Take()).WriteTag(330, modelSpace.record);
      tags.WriteTag(100, "AcDbEntity").WriteTag(8, Prepared{sheetLayer}).WriteTag(100, "AcDbPolyline");
      tags.WriteTag(90, 4).WriteTag(70, 1);
      for (DrawPoint q : {sh.low, DrawPoint{sh.high.x, sh.low.y}, sh.high, DrawPoint{sh.low.x, sh.high.y}}) {
        tags.WriteTag(10, q.x).WriteTag(20, q.y);
      }
    } else {
      tags.WriteTag(0, "CIRCLE").WriteTag(5, handles.Take()).WriteTag(330, modelSpace.record);
      tags.WriteTag(100, "AcDbEntity").WriteTag(8, Prepared{sheetLayer}).WriteTag(100, "AcDbCircle");
      tags.WritePoint(10, c).WriteTag(40, extent / 50);
    }
    // The number in the sheet's upper left corner, the names along its foot,
    // both inside the sheet.
    const std::string number = std::to_string(k + 1);
    std::string names = sh.name;
    if (!sh.drawingName.empty()) names += " -> " + sh.drawingName;
    if (sh.plotted) names += " (plot)";
    // An empty name is written as a space: a TEXT holds something.
    if (names.empty()) names = " ";
    picture_layout::SheetLabelHeights heights{extent / 40, extent / 40 * picture_layout::kSheetNamesPerNumber};
    if (sized) heights = picture_layout::SheetLabels(sheet, number.size(), names.size());
    constexpr double kCorner = picture_layout::kSheetNumberCorner, kFoot = picture_layout::kSheetNamesFoot;
    for (int t = 0; t < 2; ++t) {
      DrawText text;
      text.at = t == 0 ? (sized ? DrawPoint{c.x - sheet.x * kCorner, c.y + sheet.y * kCorner} : c)
                       : DrawPoint{c.x, sized ? c.y - sheet.y * kFoot : c.y - heights.number};
      text.height = t == 0 ? heights.number : heights.names;
      text.horizontal = t == 0 ? HorizontalAlign::kLeft : HorizontalAlign::kCenter;
      text.vertical = t == 0 ? VerticalAlign::kTop : VerticalAlign::kBaseline;
      text.layer = static_cast<std::uint32_t>(model.layers.size() - 1);
      const std::string_view value = t == 0 ? std::string_view(number) : std::string_view(names);
      CoverText(extents, text, value.size());
      ByteRoom p = out.Room(kEntityRoom + sheetLayer.size() + TextTagRoom(value.size()));
      p = TextEntityTo(p, handles.Take(), modelOwner, sheetLayer, text, value);
      out.Done(p);
    }
  }
}

void DxfDrawing::Parts::WriteObjects() {
  DxfTags tags(out);
  tags.WriteTag(0, "SECTION").WriteTag(2, "OBJECTS");
  tags.WriteTag(0, "DICTIONARY").WriteTag(5, rootDict).WriteTag(330, "0").WriteTag(100, "AcDbDictionary");
  tags.WriteTag(281, 1).WriteTag(3, "ACAD_GROUP").WriteTag(350, groupDict);
  tags.WriteTag(3, "ACAD_PLOTSTYLENAME").WriteTag(350, plotStyleDict);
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
  // The stand-ins' own entities come from the same count, as they are written.
  std::uint64_t standIns = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    standIns += (b == 0 ? 2 : 3) + (b < attributesOf.size() ? attributesOf[b] : 0);
  }
  const std::uint64_t firstStandIn = handles.Next();
  for (std::uint64_t i = 0; i < standIns; ++i) handles.Take();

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

  table("BLOCK_RECORD", blockTable, blocks + 2);
  auto blockName = [&](std::size_t b) -> Prepared {
    if (b == blocks) return {"*Model_Space"};
    if (b == blocks + 1) return {"*Paper_Space"};
    return {BlockName(static_cast<std::uint32_t>(b))};
  };
  // Model and paper space first, as CAD programs write them.
  std::vector<std::size_t> order{blocks, blocks + 1};
  for (std::size_t b = 0; b < blocks; ++b) order.push_back(b);
  for (std::size_t b : order) {
    entry("BLOCK_RECORD", blockHandles[b].record, blockTable, "AcDbBlockTableRecord");
    tags.WriteTag(2, blockName(b));
  }
  tags.WriteTag(0, "ENDTAB").WriteTag(0, "ENDSEC");

  // The blocks: model and paper space empty, each named block a stand-in,
  // drawn as the preview draws it: a plus for the first block (the plain
  // cross), a plus in a square for the others.
  tags.WriteTag(0, "SECTION").WriteTag(2, "BLOCKS");
  std::uint64_t standIn = firstStandIn;
  const double c = cross.value_or(1);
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
        tags.WriteTag(0, type).WriteTag(5, Handle{standIn++}).WriteTag(330, bh.record);
        tags.WriteTag(100, "AcDbEntity").WriteTag(8, "0");
      };
      for (const auto& [from, to] :
           {std::pair{DrawPoint{-c, 0}, DrawPoint{c, 0}}, {DrawPoint{0, -c}, DrawPoint{0, c}}}) {
        head("LINE");
        tags.WriteTag(100, "AcDbLine").WritePoint(10, from).WritePoint(11, to);
      }
      if (b != 0) {
        head("LWPOLYLINE");
        tags.WriteTag(100, "AcDbPolyline").WriteTag(90, 4).WriteTag(70, 1);
        for (DrawPoint q : {DrawPoint{-c / 2, -c / 2}, {c / 2, -c / 2}, {c / 2, c / 2}, {-c / 2, c / 2}}) {
          tags.WriteTag(10, q.x).WriteTag(20, q.y);
        }
      }
      for (std::uint32_t a = 0; a < values; ++a) {
        head("ATTDEF");
        tags.WriteTag(100, "AcDbText").WritePoint(10, ValueOffset(a, c)).WriteTag(40, c * kValuePerCross);
        tags.WriteTag(1, "").WriteTag(100, "AcDbAttributeDefinition");
        tags.WriteTag(3, "Value " + std::to_string(a + 1)).WriteTag(2, "ATTR" + std::to_string(a + 1));
        tags.WriteTag(70, 0);
      }
    }
    tags.WriteTag(0, "ENDBLK").WriteTag(5, bh.end).WriteTag(330, bh.record).WriteTag(100, "AcDbEntity");
    if (paperBlock) tags.WriteTag(67, 1);
    tags.WriteTag(8, "0").WriteTag(100, "AcDbBlockEnd");
  }
  tags.WriteTag(0, "ENDSEC");
  o.Flush();
  return text;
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
  struct Part {
    ScriptKind kind;
    const char* name;
    SectionSettings settings;
  };
  std::vector<Part> parts;
  if (kind == PreviewKind::kGrid || kind == PreviewKind::kAll) parts.push_back({ScriptKind::kGrid, "grid script", {}});
  if (kind == PreviewKind::kCross || kind == PreviewKind::kAll) {
    parts.push_back({ScriptKind::kCross, "cross script", {}});
  }
  if (kind == PreviewKind::kSave || kind == PreviewKind::kAll) parts.push_back({ScriptKind::kSave, "sheet script", {}});
  if (kind == PreviewKind::kPlot) parts.push_back({ScriptKind::kPlot, "sheet script", {}});

  // One clock reading for every build: only the header comments hold it, but
  // a second pass then reads the very same scripts.
  ScriptEnvironment env = given;
  const DateTime now = given.clock ? given.clock() : DateTime{};
  env.clock = [now] { return now; };
  // Each load as the script's own button makes it, the last one kept when
  // the section is empty.
  SectionSettings settings;
  for (Part& part : parts) {
    LoadScriptSettings(part.kind, settings, env);
    part.settings = settings;
  }

  WriteDxf(path, [&](DxfDrawing& dxf) {
    for (const Part& part : parts) {
      ScriptReader reader(part.name, dxf);
      const PieceLines read{[&reader](std::string_view piece) { reader.Feed(piece); }};
      if (std::optional<Script> script = BuildScript(part.kind, part.settings, env, read)) {
        script->pieces->Finish();
        reader.Finish();
      }
      if (part.kind == ScriptKind::kSave || part.kind == ScriptKind::kPlot) {
        OutlineSheets(dxf.Model().sheets, SheetPlan(part.settings));
      }
    }
  });
}

void WriteDxfFile(const Drawing& d, const NativePath& path) {
  WriteDxf(path, [&d](DxfDrawing& dxf) {
    Drawing& model = dxf.Model();
    model.layers = d.layers;
    model.blocks = d.blocks;
    model.sheets = d.sheets;
    for (const DrawLine& l : d.lines) dxf.AddLine(l);
    for (const DrawText& t : d.texts) dxf.AddText(t, d.Text(t.text));
    std::vector<std::string_view> values;
    for (const DrawInsertion& ins : d.insertions) {
      values.clear();
      for (std::uint32_t a = 0; a < ins.attributeCount; ++a) {
        values.push_back(d.Text(d.attributes[ins.firstAttribute + a]));
      }
      dxf.AddInsertion(ins, values);
    }
  });
}

}  // namespace tessarin
