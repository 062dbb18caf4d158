#include "formats/dxf_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "drawing/script_reader.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

using Sink = std::function<void(std::string_view)>;

// Room enough for any one number or handle written.
constexpr std::size_t kNumberRoom = 40;
constexpr std::size_t kFlushBytes = 1 << 20;

// An attribute value's height against the stand-in's half size, and where
// the values stand: the first above right of the point, the others below.
constexpr double kValuePerCross = 0.6;
DrawPoint ValueOffset(std::size_t place, double cross) {
  const double height = cross * kValuePerCross;
  return {cross * 0.25, place == 0 ? cross * 0.2 : -cross * 0.2 - height * static_cast<double>(place)};
}

char* TextTo(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// A number as the shortest text that reads back the same; whole numbers (most
// of a script's) at once. Never "-0".
char* NumberTo(char* p, double v) {
  if (v > -1e15 && v < 1e15) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + 24, whole).ptr;
  }
  return std::to_chars(p, p + kNumberRoom, v).ptr;
}

// A handle: hexadecimal, upper case.
char* HandleTo(char* p, std::uint64_t h) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[h & 15];
    h >>= 4;
  } while (h != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

std::string HandleText(std::uint64_t h) {
  char tmp[20];
  return std::string(tmp, HandleTo(tmp, h));
}

// A text value on its line: a line end cannot stand in it, so control
// characters take the format's caret form ("^I" for a tab), and a caret
// itself is "^ ". At most two bytes a byte.
char* ValueTo(char* p, std::string_view text) {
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
  return p;
}
constexpr std::size_t kValuePerByte = 2;

std::string Value(std::string_view text) {
  std::string out(text.size() * kValuePerByte, '\0');
  out.resize(static_cast<std::size_t>(ValueTo(out.data(), text) - out.data()));
  return out;
}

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
    const double hue = (i - 10) / 10 * 15.0;
    const double v = values[(i % 10) / 2];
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

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

constexpr const char* kReadDifferently = "The scripts read differently the second time; no DXF file is written";

// Insertions taken into account for the size of the stand-ins.
constexpr std::size_t kSpacingSample = 4096;
// Entities a sheet takes: its outline, its number and its names.
constexpr std::uint64_t kSheetEntities = 3;

// The file's text, handed on in pieces of about a megabyte.
class Out {
 public:
  explicit Out(Sink sink) : sink_(std::move(sink)), buf_(kFlushBytes + 4096) {}
  char* Room(std::size_t n) {
    if (buf_.size() - used_ < n) {
      Flush();
      if (buf_.size() < n) buf_.resize(n);
    }
    return buf_.data() + used_;
  }
  void Done(char* end) {
    used_ = static_cast<std::size_t>(end - buf_.data());
    if (used_ >= kFlushBytes) Flush();
  }
  void Flush() {
    if (used_ > 0) sink_(std::string_view(buf_.data(), used_));
    used_ = 0;
  }
  // Small pieces of the head and the objects.
  Out& operator<<(std::string_view s) {
    Done(TextTo(Room(s.size()), s));
    return *this;
  }
  Out& Num(double v) {
    Done(NumberTo(Room(kNumberRoom), v));
    return *this;
  }
  Out& Handle(std::uint64_t h) {
    Done(HandleTo(Room(kNumberRoom), h));
    return *this;
  }
  Out& Int(long long v) {
    Done(std::to_chars(Room(kNumberRoom), buf_.data() + buf_.size(), v).ptr);
    return *this;
  }

 private:
  Sink sink_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
};

}  // namespace

struct DxfDrawing::Parts {
  Drawing model;  // names and sheets

  // The first reading.
  DrawBounds modelBounds, paperBounds;
  std::uint64_t entities = 0;  // handles the entities take
  std::size_t insertions = 0;
  double step = 0;
  DrawPoint lastAt;
  bool lastPaper = false;
  std::vector<std::uint32_t> attributesOf;  // by block: the most values one insertion carried

  // The second.
  bool writing = false;
  std::unique_ptr<Out> out;
  std::size_t layers = 0, blocks = 0, sheets = 0;  // as the first reading found them
  double cross = 1;                                // the stand-ins' half size
  std::string valueHeight;                         // "40\nH\n": an attribute value's at scale 1
  std::uint64_t next = 0, seed = 0;                // entity handles: the next, and the end
  std::string modelOwner, paperOwner;              // "330\nH\n"
  std::vector<std::string> layerGroup;             // "8\nNAME\n" by layer
  std::vector<std::string> blockGroup;             // "2\nNAME\n" by block
  std::string sheetLayer;                          // "8\nNAME\n"
  // Handles of the objects, given out before the entities.
  std::uint64_t rootDict = 0, groupDict = 0, plotStyleDict = 0, plotStyleNormal = 0;

  void Count(std::uint64_t n) { entities += n; }
  // A layer's or block's group; one the first reading did not meet is an error.
  const std::string& Group(const std::vector<std::string>& groups, std::uint32_t index) const {
    if (index >= groups.size()) throw Error(kReadDifferently);
    return groups[index];
  }
  std::uint64_t NextHandle() { return next++; }
  void WriteHead();
  void WriteSheets();
  void WriteObjects();
};

DxfDrawing::DxfDrawing() : parts_(std::make_unique<Parts>()) {}
DxfDrawing::~DxfDrawing() = default;

Drawing& DxfDrawing::Model() { return parts_->model; }

void DxfDrawing::AddLine(const DrawLine& line) {
  Parts& s = *parts_;
  if (!s.writing) {
    s.modelBounds.Add(line.from);
    s.modelBounds.Add(line.to);
    s.Count(1);
    return;
  }
  const std::string& layer = s.Group(s.layerGroup, line.layer);
  char* p = s.out->Room(160 + layer.size() + 4 * kNumberRoom);
  p = TextTo(p, "0\nLINE\n5\n");
  p = HandleTo(p, s.NextHandle());
  *p++ = '\n';
  p = TextTo(p, s.modelOwner);
  p = TextTo(p, "100\nAcDbEntity\n");
  p = TextTo(p, layer);
  p = TextTo(p, "100\nAcDbLine\n10\n");
  p = NumberTo(p, line.from.x);
  p = TextTo(p, "\n20\n");
  p = NumberTo(p, line.from.y);
  p = TextTo(p, "\n30\n0\n11\n");
  p = NumberTo(p, line.to.x);
  p = TextTo(p, "\n21\n");
  p = NumberTo(p, line.to.y);
  p = TextTo(p, "\n31\n0\n");
  s.out->Done(p);
}

namespace {

// The codes of a text's justification: horizontal (72) and vertical (73 for a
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

// A TEXT at p: the body from its layer on.
char* TextBodyTo(char* p, const std::string& layer, DrawPoint at, double height, double rotation, int h, int v,
                 std::string_view value) {
  p = TextTo(p, "100\nAcDbEntity\n");
  p = TextTo(p, layer);
  p = TextTo(p, "100\nAcDbText\n10\n");
  p = NumberTo(p, at.x);
  p = TextTo(p, "\n20\n");
  p = NumberTo(p, at.y);
  p = TextTo(p, "\n30\n0\n40\n");
  p = NumberTo(p, height);
  p = TextTo(p, "\n1\n");
  p = ValueTo(p, value);
  *p++ = '\n';
  if (rotation != 0) {
    p = TextTo(p, "50\n");
    p = NumberTo(p, rotation);
    *p++ = '\n';
  }
  if (h != 0 || v != 0) {
    // Justified: the alignment point is the one that counts.
    p = TextTo(p, "72\n");
    *p++ = static_cast<char>('0' + h);
    p = TextTo(p, "\n11\n");
    p = NumberTo(p, at.x);
    p = TextTo(p, "\n21\n");
    p = NumberTo(p, at.y);
    p = TextTo(p, "\n31\n0\n");
  }
  p = TextTo(p, "100\nAcDbText\n");
  if (v != 0) {
    p = TextTo(p, "73\n");
    *p++ = static_cast<char>('0' + v);
    *p++ = '\n';
  }
  return p;
}
constexpr std::size_t kTextRoom = 260 + 8 * kNumberRoom;

}  // namespace

void DxfDrawing::AddText(const DrawText& t, std::string_view value) {
  Parts& s = *parts_;
  // A text command given no text makes no text.
  if (value.empty()) return;
  if (!s.writing) {
    s.modelBounds.Add(t.at);
    s.Count(1);
    return;
  }
  const std::string& layer = s.Group(s.layerGroup, t.layer);
  char* p = s.out->Room(kTextRoom + layer.size() + value.size() * kValuePerByte);
  p = TextTo(p, "0\nTEXT\n5\n");
  p = HandleTo(p, s.NextHandle());
  *p++ = '\n';
  p = TextTo(p, s.modelOwner);
  p = TextBodyTo(p, layer, t.at, t.height, t.rotation, HorizontalCode(t.horizontal), VerticalCode(t.vertical), value);
  s.out->Done(p);
}

std::int32_t DxfDrawing::AddInsertion(const DrawInsertion& ins, std::span<const std::string_view> values) {
  Parts& s = *parts_;
  if (!s.writing) {
    const std::size_t index = s.insertions++;
    if (index > 0 && index < kSpacingSample && !s.lastPaper && !ins.paperSpace) {
      for (double d : {std::fabs(s.lastAt.x - ins.at.x), std::fabs(s.lastAt.y - ins.at.y)}) {
        if (d > 0 && (s.step == 0 || d < s.step)) s.step = d;
      }
    }
    s.lastAt = ins.at;
    s.lastPaper = ins.paperSpace;
    (ins.paperSpace ? s.paperBounds : s.modelBounds).Add(ins.at);
    if (s.attributesOf.size() <= ins.block) s.attributesOf.resize(ins.block + std::size_t{1});
    s.attributesOf[ins.block] = std::max(s.attributesOf[ins.block], static_cast<std::uint32_t>(values.size()));
    s.Count(1 + values.size() + (values.empty() ? 0 : 1));
    return -1;
  }
  const std::string& layer = s.Group(s.layerGroup, ins.layer);
  const std::string& block = s.Group(s.blockGroup, ins.block);
  const std::string& owner = ins.paperSpace ? s.paperOwner : s.modelOwner;
  const std::string_view space = ins.paperSpace ? "67\n1\n" : "";
  char* p = s.out->Room(200 + layer.size() + block.size() + 6 * kNumberRoom);
  const std::uint64_t handle = s.NextHandle();
  p = TextTo(p, "0\nINSERT\n5\n");
  char* const handleText = p;
  p = HandleTo(p, handle);
  const std::string_view hex(handleText, static_cast<std::size_t>(p - handleText));
  char insertOwner[24] = "330\n";
  std::memcpy(insertOwner + 4, hex.data(), hex.size());
  insertOwner[4 + hex.size()] = '\n';
  const std::string_view ownedBy(insertOwner, 5 + hex.size());
  *p++ = '\n';
  p = TextTo(p, owner);
  p = TextTo(p, "100\nAcDbEntity\n");
  p = TextTo(p, space);
  p = TextTo(p, layer);
  p = TextTo(p, "100\nAcDbBlockReference\n");
  if (!values.empty()) p = TextTo(p, "66\n1\n");
  p = TextTo(p, block);
  p = TextTo(p, "10\n");
  p = NumberTo(p, ins.at.x);
  p = TextTo(p, "\n20\n");
  p = NumberTo(p, ins.at.y);
  p = TextTo(p, "\n30\n0\n");
  const bool plain = ins.xScale == 1 && ins.yScale == 1 && ins.rotation == 0;
  if (!plain) {
    p = TextTo(p, "41\n");
    p = NumberTo(p, ins.xScale);
    p = TextTo(p, "\n42\n");
    p = NumberTo(p, ins.yScale);
    p = TextTo(p, "\n43\n1\n50\n");
    p = NumberTo(p, ins.rotation);
    *p++ = '\n';
  }
  s.out->Done(p);
  if (values.empty()) return -1;

  // The values where the stand-in's ATTDEFs put them, moved, scaled and
  // turned with the insertion.
  const double height = s.cross * kValuePerCross;
  const double yScale = ins.yScale != 0 ? std::fabs(ins.yScale) : 1;
  const double turn = ins.rotation * 3.14159265358979323846 / 180;
  const double cosine = plain ? 1 : std::cos(turn), sine = plain ? 0 : std::sin(turn);
  for (std::size_t a = 0; a < values.size(); ++a) {
    const DrawPoint offset = ValueOffset(a, s.cross);
    DrawPoint at = ins.at;
    if (plain) {
      at.x += offset.x;
      at.y += offset.y;
    } else {
      const double ox = offset.x * ins.xScale, oy = offset.y * ins.yScale;
      at.x += ox * cosine - oy * sine;
      at.y += ox * sine + oy * cosine;
    }
    p = s.out->Room(300 + layer.size() + values[a].size() * kValuePerByte + 6 * kNumberRoom);
    p = TextTo(p, "0\nATTRIB\n5\n");
    p = HandleTo(p, s.NextHandle());
    *p++ = '\n';
    p = TextTo(p, ownedBy);
    p = TextTo(p, "100\nAcDbEntity\n");
    p = TextTo(p, space);
    p = TextTo(p, layer);
    p = TextTo(p, "100\nAcDbText\n10\n");
    p = NumberTo(p, at.x);
    p = TextTo(p, "\n20\n");
    p = NumberTo(p, at.y);
    if (yScale == 1) {
      p = TextTo(p, "\n30\n0\n");
      p = TextTo(p, s.valueHeight);
    } else {
      p = TextTo(p, "\n30\n0\n40\n");
      p = NumberTo(p, height * yScale);
      *p++ = '\n';
    }
    p = TextTo(p, "1\n");
    p = ValueTo(p, values[a]);
    *p++ = '\n';
    if (!plain) {
      p = TextTo(p, "50\n");
      p = NumberTo(p, ins.rotation);
      *p++ = '\n';
      if (ins.yScale != 0 && std::fabs(ins.xScale / ins.yScale) != 1) {
        p = TextTo(p, "41\n");
        p = NumberTo(p, std::fabs(ins.xScale / ins.yScale));
        *p++ = '\n';
      }
    }
    p = TextTo(p, "100\nAcDbAttribute\n2\nATTR");
    p = std::to_chars(p, p + 24, a + 1).ptr;
    p = TextTo(p, "\n70\n0\n");
    s.out->Done(p);
  }
  p = s.out->Room(100 + layer.size() + kNumberRoom);
  p = TextTo(p, "0\nSEQEND\n5\n");
  p = HandleTo(p, s.NextHandle());
  *p++ = '\n';
  p = TextTo(p, ownedBy);
  p = TextTo(p, "100\nAcDbEntity\n");
  p = TextTo(p, space);
  p = TextTo(p, layer);
  s.out->Done(p);
  return -1;
}

void DxfDrawing::StartWriting(const Sink& sink) {
  Parts& s = *parts_;
  s.writing = true;
  s.out = std::make_unique<Out>(sink);
  s.layers = s.model.layers.size();
  s.blocks = s.model.blocks.size();
  s.sheets = s.model.sheets.size();
  for (const DrawSheet& sheet : s.model.sheets) {
    s.modelBounds.Add(sheet.outlined ? sheet.low : sheet.centre);
    s.modelBounds.Add(sheet.outlined ? sheet.high : sheet.centre);
  }
  s.entities += kSheetEntities * s.sheets;
  s.cross = s.step / 5;
  if (s.step == 0) {
    const double drawn = std::max(s.modelBounds.Width(), s.modelBounds.Height());
    s.cross = drawn > 0 ? drawn / 200 : 1;
  }
  char height[kNumberRoom];
  s.valueHeight = "40\n" + std::string(height, NumberTo(height, s.cross * kValuePerCross)) + "\n";
  // The second reading hands the sheets over again.
  s.model.sheets.clear();
  s.WriteHead();
}

void DxfDrawing::Parts::WriteHead() {
  Out& o = *out;
  std::uint64_t h = 1;
  auto take = [&h] { return h++; };
  // Handles of everything before the entities, given out in one place.
  rootDict = take();
  groupDict = take();
  plotStyleDict = take();
  plotStyleNormal = take();
  const std::uint64_t vportTable = take(), ltypeTable = take(), layerTable = take(), styleTable = take(),
                      viewTable = take(), ucsTable = take(), appidTable = take(), dimstyleTable = take(),
                      blockTable = take();
  const std::uint64_t vport = take(), byBlock = take(), byLayer = take(), continuous = take(), style = take(),
                      appid = take(), dimstyle = take();
  std::vector<std::uint64_t> layerHandles;
  for (std::size_t i = 0; i <= layers; ++i) layerHandles.push_back(take());  // the last: the sheets' layer
  struct BlockHandles {
    std::uint64_t record, begin, end;
  };
  std::vector<BlockHandles> blockHandles;
  for (std::size_t i = 0; i < blocks + 2; ++i) blockHandles.push_back({take(), take(), take()});
  const BlockHandles& modelSpace = blockHandles[blocks];
  const BlockHandles& paperSpace = blockHandles[blocks + 1];
  // The stand-ins' own entities come from the same count, as they are written.
  std::uint64_t standIns = 0;
  for (std::size_t b = 0; b < blocks; ++b)
    standIns += (b == 0 ? 2 : 3) + (b < attributesOf.size() ? attributesOf[b] : 0);
  const std::uint64_t firstStandIn = h;
  h += standIns;
  next = h;
  seed = next + entities;

  modelOwner = "330\n" + HandleText(modelSpace.record) + "\n";
  paperOwner = "330\n" + HandleText(paperSpace.record) + "\n";
  for (const std::string& name : model.layers) layerGroup.push_back("8\n" + Value(name) + "\n");
  for (const std::string& name : model.blocks) blockGroup.push_back("2\n" + Value(name) + "\n");
  // The sheets' layer: a name no script layer has.
  std::string sheetName = "TESSARIN-SHEETS";
  for (int k = 2;; ++k) {
    bool taken = false;
    for (const std::string& name : model.layers) taken = taken || SameName(name, sheetName);
    if (!taken) break;
    sheetName = "TESSARIN-SHEETS-" + std::to_string(k);
  }
  sheetLayer = "8\n" + sheetName + "\n";

  DrawBounds extents = modelBounds;
  if (extents.empty) extents.Add({0, 0});
  DrawBounds paperExtents = paperBounds;
  if (paperExtents.empty) paperExtents.Add({0, 0});
  auto point = [&o](int code, DrawPoint p) {
    o << std::to_string(code) << "\n";
    o.Num(p.x) << "\n" << std::to_string(code + 10) << "\n";
    o.Num(p.y) << "\n" << std::to_string(code + 20) << "\n0\n";
  };

  o << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n"
       "9\n$INSBASE\n10\n0\n20\n0\n30\n0\n9\n$EXTMIN\n";
  point(10, {extents.minX, extents.minY});
  o << "9\n$EXTMAX\n";
  point(10, {extents.maxX, extents.maxY});
  o << "9\n$LIMMIN\n10\n";
  o.Num(extents.minX) << "\n20\n";
  o.Num(extents.minY) << "\n9\n$LIMMAX\n10\n";
  o.Num(extents.maxX) << "\n20\n";
  o.Num(extents.maxY) << "\n9\n$TEXTSTYLE\n7\nStandard\n9\n$CLAYER\n8\n0\n9\n$DIMSTYLE\n2\nStandard\n"
                         "9\n$INSUNITS\n70\n0\n9\n$PEXTMIN\n";
  point(10, {paperExtents.minX, paperExtents.minY});
  o << "9\n$PEXTMAX\n";
  point(10, {paperExtents.maxX, paperExtents.maxY});
  o << "9\n$HANDSEED\n5\n";
  o.Handle(seed) << "\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n";

  auto table = [&o](std::string_view name, std::uint64_t handle, std::size_t count) {
    o << "0\nTABLE\n2\n" << name << "\n5\n";
    o.Handle(handle) << "\n330\n0\n100\nAcDbSymbolTable\n70\n";
    o.Int(static_cast<long long>(count)) << "\n";
  };
  auto entry = [&o](std::string_view type, std::uint64_t handle, std::uint64_t owner, std::string_view subclass) {
    o << "0\n" << type << "\n5\n";
    o.Handle(handle) << "\n330\n";
    o.Handle(owner) << "\n100\nAcDbSymbolTableRecord\n100\n" << subclass << "\n";
  };

  // The view of the whole drawing.
  table("VPORT", vportTable, 1);
  entry("VPORT", vport, vportTable, "AcDbViewportTableRecord");
  const double viewWidth = std::max(extents.Width(), 1e-6) * 1.1, viewHeight = std::max(extents.Height(), 1e-6) * 1.1;
  const double aspect = 1.5;
  o << "2\n*ACTIVE\n70\n0\n10\n0\n20\n0\n11\n1\n21\n1\n12\n";
  o.Num((extents.minX + extents.maxX) / 2) << "\n22\n";
  o.Num((extents.minY + extents.maxY) / 2) << "\n13\n0\n23\n0\n14\n1\n24\n1\n15\n1\n25\n1\n16\n0\n26\n0\n36\n1\n"
                                              "17\n0\n27\n0\n37\n0\n40\n";
  o.Num(std::max(viewHeight, viewWidth / aspect)) << "\n41\n";
  o.Num(aspect) << "\n42\n50\n43\n0\n44\n0\n50\n0\n51\n0\n71\n0\n72\n100\n73\n1\n74\n3\n75\n0\n76\n0\n77\n0\n78\n0\n"
                   "0\nENDTAB\n";

  table("LTYPE", ltypeTable, 3);
  for (auto [handle, name] : {std::pair<std::uint64_t, std::string_view>{byBlock, "ByBlock"},
                              {byLayer, "ByLayer"},
                              {continuous, "Continuous"}}) {
    entry("LTYPE", handle, ltypeTable, "AcDbLinetypeTableRecord");
    o << "2\n" << name << "\n70\n0\n3\n" << (name == "Continuous" ? "Solid line" : "") << "\n72\n65\n73\n0\n40\n0\n";
  }
  o << "0\nENDTAB\n";

  table("LAYER", layerTable, layers + 1);
  for (std::size_t i = 0; i <= layers; ++i) {
    entry("LAYER", layerHandles[i], layerTable, "AcDbLayerTableRecord");
    if (i < layers) {
      o << "2\n" << std::string_view(layerGroup[i]).substr(2);
      o << "70\n0\n62\n";
      o.Int(LayerColourIndex(i)) << "\n6\nContinuous\n";
    } else {
      o << "2\n" << sheetName << "\n70\n0\n62\n7\n6\nContinuous\n";
    }
  }
  o << "0\nENDTAB\n";

  table("STYLE", styleTable, 1);
  entry("STYLE", style, styleTable, "AcDbTextStyleTableRecord");
  o << "2\nStandard\n70\n0\n40\n0\n41\n1\n50\n0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n0\nENDTAB\n";
  table("VIEW", viewTable, 0);
  o << "0\nENDTAB\n";
  table("UCS", ucsTable, 0);
  o << "0\nENDTAB\n";
  table("APPID", appidTable, 1);
  entry("APPID", appid, appidTable, "AcDbRegAppTableRecord");
  o << "2\nACAD\n70\n0\n0\nENDTAB\n";
  // A dimension style's own handle has the code 105.
  o << "0\nTABLE\n2\nDIMSTYLE\n5\n";
  o.Handle(dimstyleTable) << "\n330\n0\n100\nAcDbSymbolTable\n70\n1\n100\nAcDbDimStyleTable\n71\n0\n0\nDIMSTYLE\n105\n";
  o.Handle(dimstyle) << "\n330\n";
  o.Handle(dimstyleTable) << "\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n2\nStandard\n70\n0\n"
                             "0\nENDTAB\n";

  table("BLOCK_RECORD", blockTable, blocks + 2);
  auto blockName = [&](std::size_t b) -> std::string {
    if (b == blocks) return "*Model_Space\n";
    if (b == blocks + 1) return "*Paper_Space\n";
    return blockGroup[b].substr(2);
  };
  // Model and paper space first, as CAD programs write them.
  std::vector<std::size_t> order{blocks, blocks + 1};
  for (std::size_t b = 0; b < blocks; ++b) order.push_back(b);
  for (std::size_t b : order) {
    entry("BLOCK_RECORD", blockHandles[b].record, blockTable, "AcDbBlockTableRecord");
    o << "2\n" << blockName(b);
  }
  o << "0\nENDTAB\n0\nENDSEC\n";

  // The blocks: model and paper space empty, each named block a stand-in.
  o << "0\nSECTION\n2\nBLOCKS\n";
  std::uint64_t standIn = firstStandIn;
  const double c = cross;
  for (std::size_t b : order) {
    const BlockHandles& bh = blockHandles[b];
    const std::string_view paper = b == blocks + 1 ? "67\n1\n" : "";
    o << "0\nBLOCK\n5\n";
    o.Handle(bh.begin) << "\n330\n";
    o.Handle(bh.record) << "\n100\nAcDbEntity\n" << paper << "8\n0\n100\nAcDbBlockBegin\n2\n" << blockName(b);
    const std::uint32_t values = b < blocks && b < attributesOf.size() ? attributesOf[b] : 0;
    o << "70\n" << (values > 0 ? "2" : "0") << "\n10\n0\n20\n0\n30\n0\n3\n" << blockName(b) << "1\n\n";
    if (b < blocks) {
      const std::string owner = "330\n" + HandleText(bh.record) + "\n";
      auto line = [&](DrawPoint a, DrawPoint z) {
        o << "0\nLINE\n5\n";
        o.Handle(standIn++) << "\n" << owner << "100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n";
        o.Num(a.x) << "\n20\n";
        o.Num(a.y) << "\n30\n0\n11\n";
        o.Num(z.x) << "\n21\n";
        o.Num(z.y) << "\n31\n0\n";
      };
      // A plus for the first block (the plain cross), a plus in a square for
      // the others, as the preview draws them.
      line({-c, 0}, {c, 0});
      line({0, -c}, {0, c});
      if (b != 0) {
        o << "0\nLWPOLYLINE\n5\n";
        o.Handle(standIn++) << "\n" << owner << "100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n4\n70\n1\n";
        for (DrawPoint q : {DrawPoint{-c / 2, -c / 2}, {c / 2, -c / 2}, {c / 2, c / 2}, {-c / 2, c / 2}}) {
          o << "10\n";
          o.Num(q.x) << "\n20\n";
          o.Num(q.y) << "\n";
        }
      }
      for (std::uint32_t a = 0; a < values; ++a) {
        const DrawPoint at = ValueOffset(a, c);
        const std::string tag = "ATTR" + std::to_string(a + 1);
        o << "0\nATTDEF\n5\n";
        o.Handle(standIn++) << "\n" << owner << "100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n";
        o.Num(at.x) << "\n20\n";
        o.Num(at.y) << "\n30\n0\n40\n";
        o.Num(c * kValuePerCross) << "\n1\n\n100\nAcDbAttributeDefinition\n3\nValue " << std::to_string(a + 1)
                                  << "\n2\n"
                                  << tag << "\n70\n0\n";
      }
    }
    o << "0\nENDBLK\n5\n";
    o.Handle(bh.end) << "\n330\n";
    o.Handle(bh.record) << "\n100\nAcDbEntity\n" << paper << "8\n0\n100\nAcDbBlockEnd\n";
  }
  o << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
}

void DxfDrawing::Parts::WriteSheets() {
  Out& o = *out;
  const DrawBounds& b = modelBounds;
  const double extent = std::max({b.Width(), b.Height(), 1e-6});
  for (std::size_t k = 0; k < model.sheets.size(); ++k) {
    const DrawSheet& sh = model.sheets[k];
    const DrawPoint c = sh.outlined ? DrawPoint{(sh.low.x + sh.high.x) / 2, (sh.low.y + sh.high.y) / 2} : sh.centre;
    const DrawPoint sheet{sh.high.x - sh.low.x, sh.high.y - sh.low.y};
    if (sh.outlined) {
      o << "0\nLWPOLYLINE\n5\n";
      o.Handle(NextHandle()) << "\n"
                             << modelOwner << "100\nAcDbEntity\n"
                             << sheetLayer << "100\nAcDbPolyline\n90\n4\n70\n1\n";
      for (DrawPoint q : {sh.low, DrawPoint{sh.high.x, sh.low.y}, sh.high, DrawPoint{sh.low.x, sh.high.y}}) {
        o << "10\n";
        o.Num(q.x) << "\n20\n";
        o.Num(q.y) << "\n";
      }
    } else {
      o << "0\nCIRCLE\n5\n";
      o.Handle(NextHandle()) << "\n" << modelOwner << "100\nAcDbEntity\n" << sheetLayer << "100\nAcDbCircle\n10\n";
      o.Num(c.x) << "\n20\n";
      o.Num(c.y) << "\n30\n0\n40\n";
      o.Num(extent / 50) << "\n";
    }
    // The number in the sheet's upper left corner, the names along its foot.
    const bool sized = sh.outlined;
    const double label = sized ? std::max(std::min(sheet.x, sheet.y), 1e-6) * 0.22 : extent / 40;
    const DrawPoint corner = sized ? DrawPoint{c.x - sheet.x * 0.45, c.y + sheet.y * 0.45} : c;
    const std::string number = std::to_string(k + 1);
    std::string names = sh.name;
    if (!sh.drawingName.empty()) names += " -> " + sh.drawingName;
    if (sh.plotted) names += " (plot)";
    for (int t = 0; t < 2; ++t) {
      const std::string_view value = t == 0 ? std::string_view(number) : std::string_view(names);
      const DrawPoint at = t == 0 ? corner : DrawPoint{c.x, sized ? c.y - sheet.y * 0.45 : c.y - label};
      char* p = o.Room(kTextRoom + sheetLayer.size() + value.size() * kValuePerByte);
      p = TextTo(p, "0\nTEXT\n5\n");
      p = HandleTo(p, NextHandle());
      *p++ = '\n';
      p = TextTo(p, modelOwner);
      // An empty name is written as a space: a TEXT holds something.
      p = TextBodyTo(p, sheetLayer, at, t == 0 ? label : label * 0.35, 0, t == 0 ? 0 : 1, t == 0 ? 3 : 0,
                     value.empty() ? std::string_view(" ") : value);
      o.Done(p);
    }
  }
}

void DxfDrawing::Parts::WriteObjects() {
  Out& o = *out;
  o << "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\n";
  o.Handle(rootDict) << "\n330\n0\n100\nAcDbDictionary\n281\n1\n3\nACAD_GROUP\n350\n";
  o.Handle(groupDict) << "\n3\nACAD_PLOTSTYLENAME\n350\n";
  o.Handle(plotStyleDict) << "\n0\nDICTIONARY\n5\n";
  o.Handle(groupDict) << "\n330\n";
  o.Handle(rootDict) << "\n100\nAcDbDictionary\n281\n1\n0\nDICTIONARY\n5\n";
  o.Handle(plotStyleDict) << "\n330\n";
  o.Handle(rootDict) << "\n100\nAcDbDictionary\n281\n1\n3\nNormal\n350\n";
  o.Handle(plotStyleNormal) << "\n0\nACDBPLACEHOLDER\n5\n";
  o.Handle(plotStyleNormal) << "\n330\n";
  o.Handle(plotStyleDict) << "\n0\nENDSEC\n0\nEOF\n";
}

void DxfDrawing::Finish() {
  Parts& s = *parts_;
  if (!s.writing) throw Error("The DXF drawing was not started");
  if (s.model.sheets.size() == s.sheets) s.WriteSheets();
  // Both readings must have met the same: the head has said so.
  if (s.next != s.seed || s.model.layers.size() != s.layers || s.model.blocks.size() != s.blocks) {
    throw Error(kReadDifferently);
  }
  *s.out << "0\nENDSEC\n";
  s.WriteObjects();
  s.out->Flush();
}

// The head gives what only the whole drawing knows (extents, handle seed), so
// the drawing is read twice: once to measure, once into the file. A drawing
// is made again at will: it need not reach the disk before the call returns,
// as a script need not.
template <typename Read>
void WriteInTwoPasses(DxfDrawing& dxf, const NativePath& path, Read& read) {
  read();
  AtomicFileWriter file(path, Durability::kUnsynced);
  dxf.StartWriting([&file](std::string_view piece) { file.Write(piece); });
  read();
  dxf.Finish();
  file.Commit();
}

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

  // One clock reading for both builds: only the header comments hold it, but
  // the two readings are then of the very same scripts.
  ScriptEnvironment env = given;
  const DateTime now = given.clock ? given.clock() : DateTime{};
  env.clock = [now] { return now; };
  env.writeWhileBuilding = false;
  env.lineIndex = false;
  // Each load as the script's own button makes it, the last one kept when
  // the section is empty.
  SectionSettings settings;
  for (Part& part : parts) {
    LoadScriptSettings(part.kind, settings, env);
    part.settings = settings;
  }

  DxfDrawing dxf;
  auto read = [&] {
    for (const Part& part : parts) {
      ScriptReader reader(part.name, dxf);
      ScriptEnvironment built = env;
      built.readWhileBuilding = [&reader](std::string_view piece) { reader.Feed(piece); };
      if (std::optional<Script> script = BuildScript(part.kind, part.settings, built)) {
        script->pieces->Finish();
        reader.Finish();
      }
      if (part.kind == ScriptKind::kSave || part.kind == ScriptKind::kPlot) {
        OutlineSheets(dxf.Model().sheets, SheetPlan(part.settings));
      }
    }
  };
  WriteInTwoPasses(dxf, path, read);
}

void WriteDxfFile(const Drawing& d, const NativePath& path) {
  DxfDrawing dxf;
  auto read = [&] {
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
  };
  WriteInTwoPasses(dxf, path, read);
}

}  // namespace tessarin
