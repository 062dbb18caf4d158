// The DXF reader on small drawings made by hand, each with its worked result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "dxf_in/text_decode.h"
#include "uLib/error.h"

namespace tessarin::dxf_in {
namespace {

using Tags = std::vector<std::pair<int, std::string>>;

std::string Ascii(const Tags& tags, const char* lineEnd = "\n") {
  std::string out;
  for (const auto& [code, value] : tags) out += std::to_string(code) + lineEnd + value + lineEnd;
  return out;
}

// The same tags as binary DXF: one-byte group codes (R12) or two-byte ones.
std::string Binary(const Tags& tags, bool twoByteCodes) {
  // The length is given because the marker ends in a NUL, which a plain C string constructor would
  // drop: 18 letters, CR, LF, 0x1A and the NUL make 22 bytes.
  std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
  for (const auto& [code, value] : tags) {
    if (twoByteCodes) {
      // Low byte first: code 330 is 0x014A and goes out as 4A 01, code 0 as two zero bytes.
      out += static_cast<char>(code & 0xFF);
      out += static_cast<char>(code >> 8);
    } else if (code < 255) {
      out += static_cast<char>(code);
    } else {
      // In the one-byte form 255 is no code but a mark that a two-byte code follows, so 330
      // becomes FF 4A 01. That is why the branch above stops short of 255.
      out += '\xFF';
      out += static_cast<char>(code & 0xFF);
      out += static_cast<char>(code >> 8);
    }
    // Binary DXF stores no type beside a value; its width follows from the group code alone. The
    // reader must draw the same conclusion, or it loses its place in the bytes. Code 10 gives
    // eight bytes, 62 two, 90 four, and a code outside these ranges, such as 8, a string. A test
    // that uses a new numeric code needs its range here first.
    const bool real = (code >= 10 && code <= 59) || (code >= 210 && code <= 239);
    const bool int16 = (code >= 60 && code <= 79) || (code >= 270 && code <= 289);
    const bool int32 = code >= 90 && code <= 99;
    if (real) {
      const double d = std::stod(value);
      char bytes[8];
      // Copies the double in the host's own byte order, which is the order of the format on a
      // little-endian machine.
      std::memcpy(bytes, &d, 8);
      out.append(bytes, 8);
    } else if (int16 || int32) {
      const long v = std::stol(value);
      // Low byte first, two or four bytes: 3 under code 62 becomes 03 00, and 7 under code 90
      // becomes 07 00 00 00.
      for (int i = 0; i < (int16 ? 2 : 4); ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    } else {
      // The NUL is the string's end mark; without it the next group code would be read as part of
      // the text.
      out += value;
      out += '\0';
    }
  }
  return out;
}

// Puts a body between its SECTION and ENDSEC tags. An empty body still gives a whole, well-formed
// section.
Tags Section(const std::string& name, const Tags& body) {
  Tags t{{0, "SECTION"}, {2, name}};
  t.insert(t.end(), body.begin(), body.end());
  t.push_back({0, "ENDSEC"});
  return t;
}

// Appends the parts in the order given. The list holds copies, so a caller can assign the result
// back to a vector it passed in, as Drawing does with t.
Tags Join(std::initializer_list<Tags> parts) {
  Tags t;
  for (const Tags& p : parts) t.insert(t.end(), p.begin(), p.end());
  return t;
}

// Builds a whole drawing in the order HEADER, TABLES, BLOCKS, ENTITIES, so the version, code page,
// layers and blocks stand before the entities that depend on them. An empty part is left out
// altogether, except ENTITIES, which is written even when empty, and the EOF tag closes the file.
Tags Drawing(const Tags& entities, const Tags& blocks = {}, const Tags& header = {}, const Tags& tables = {}) {
  Tags t;
  if (!header.empty()) t = Join({t, Section("HEADER", header)});
  if (!tables.empty()) t = Join({t, Section("TABLES", tables)});
  if (!blocks.empty()) t = Join({t, Section("BLOCKS", blocks)});
  t = Join({t, Section("ENTITIES", entities), {{0, "EOF"}}});
  return t;
}

// The base point bx, by is the point of the block that lands on the insertion point.
// std::to_string writes six decimals, so finer coordinates would be rounded. The content goes in
// front of ENDBLK, which ends the block.
Tags Block(const std::string& name, double bx, double by, const Tags& content) {
  Tags t{{0, "BLOCK"}, {2, name}, {70, "0"}, {10, std::to_string(bx)}, {20, std::to_string(by)}, {30, "0"}};
  t.insert(t.end(), content.begin(), content.end());
  t.push_back({0, "ENDBLK"});
  return t;
}

// The order of the tags matters: BadInputIsRefusedWithAReason overwrites the element at index 2,
// the x of the first point, and works out its line in the file from that place. Coordinates carry
// six decimals, as std::to_string writes them.
Tags Line(double x1, double y1, double x2, double y2, const std::string& layer = "0") {
  return {{0, "LINE"},
          {8, layer},
          {10, std::to_string(x1)},
          {20, std::to_string(y1)},
          {11, std::to_string(x2)},
          {21, std::to_string(y2)}};
}

// What is kept of an entity after the reader has moved on. points runs parallel to pieces:
// points[i] holds the vertices of pieces[i].
struct Seen {
  std::string handle, type, layer;
  Space space;
  Box box;
  // A piece's kind and layer, copied: the views die with the sink's call.
  struct Kept {
    PieceKind kind;
    std::string layer;
  };
  std::vector<Kept> pieces;
  std::vector<std::vector<Point>> points;
};

class Collect : public EntitySink {
 public:
  // Copies the strings and vertices out of the entity before returning. The braces fill Seen by
  // position, so a new member there must be matched here; the last two empty pairs are pieces and
  // points, filled by the loops below in the same order so that their indexes agree.
  void Take(const Entity& e) override {
    Seen s{std::string(e.handle), std::string(e.type), std::string(e.layer), e.space, e.box, {}, {}};
    for (const Piece& p : e.pieces) s.points.emplace_back(p.points.begin(), p.points.end());
    for (const Piece& p : e.pieces) s.pieces.push_back({p.kind, std::string(p.layer)});
    seen.push_back(std::move(s));
  }
  std::vector<Seen> seen;
};

// Runs the reader over bytes in memory and returns the entities in the order the sink got them.
// The DrawingInfo is copied out when the caller passes a place for it. An Error is not caught
// here, so a drawing that is refused fails the test that called.
std::vector<Seen> Read(const std::string& bytes, ReadOptions options = {}, DrawingInfo* info = nullptr) {
  Collect sink;
  DrawingInfo got = ReadDrawingBytes(bytes, "test.dxf", &sink, options);
  if (info != nullptr) *info = got;
  // A member of a local object is not moved from by itself on return; without std::move the whole
  // vector would be copied.
  return std::move(sink.seen);
}

// Checks the sides one by one without stopping, so a failure shows which of the four are off. A
// tolerance of 0 asks for exact equality. An empty box has no sides to compare and is tested with
// Empty() instead.
void ExpectBox(const Box& got, double xmin, double ymin, double xmax, double ymax, double tol,
               const std::string& what) {
  EXPECT_NEAR(got.xmin, xmin, tol) << what;
  EXPECT_NEAR(got.ymin, ymin, tol) << what;
  EXPECT_NEAR(got.xmax, xmax, tol) << what;
  EXPECT_NEAR(got.ymax, ymax, tol) << what;
}

// A drawing and the box worked out for it by hand. Empty blocks mean that no BLOCKS section is
// written at all.
struct Worked {
  const char* what;
  Tags entities;
  Tags blocks;
  double xmin, ymin, xmax, ymax;
};

// Each case makes one entity, whose box must match numbers worked out by hand. In the 3 x 4 insert
// the last column starts at 10 + 2 * 5 = 20 and the last row at 20 + 3 * 2 = 26, so the unit
// diagonal ends at 21,27. Three blocks deep, 5,-1 to 5,3 is halved and moved by 100, which gives x
// 102.5 and y 99.5 to 101.5.
TEST(DxfReader, SmallDrawingsHaveTheirWorkedBoxes) {
  // Letters count as 0.8 of the text height wide: the attribute "AB" of height 1 at 0,10 reaches
  // 1.6,11, and the constant "ABC" at 5,5 reaches 5 + 2.4 = 7.4. Points at 50,50 in a few cases
  // are decoys, an ATTDEF that is not drawn or a hatch's seed point: if one were counted, the box
  // would grow far beyond the expected one.
  const std::vector<Worked> cases = {
      // Extrusion 0,0,-1: the OCS x axis is the world's -x, so x turns over.
      {"circle, extrusion 0,0,-1",
       {{0, "CIRCLE"}, {10, "10"}, {20, "5"}, {30, "0"}, {40, "2"}, {210, "0"}, {220, "0"}, {230, "-1"}},
       {},
       -12,
       3,
       -8,
       7},
      {"arc 0..90, extrusion 0,0,-1",
       {{0, "ARC"}, {10, "10"}, {20, "5"}, {40, "2"}, {50, "0"}, {51, "90"}, {210, "0"}, {220, "0"}, {230, "-1"}},
       {},
       -12,
       5,
       -10,
       7},
      {"lwpolyline, extrusion 0,0,-1",
       {{0, "LWPOLYLINE"},
        {90, "2"},
        {70, "0"},
        {10, "1"},
        {20, "1"},
        {10, "3"},
        {20, "2"},
        {210, "0"},
        {220, "0"},
        {230, "-1"}},
       {},
       -3,
       1,
       -1,
       2},
      // A 3 x 4 MINSERT, 5 apart in x and 2 in y, of a unit diagonal.
      {"3 x 4 minsert",
       {{0, "INSERT"}, {2, "B"}, {10, "10"}, {20, "20"}, {70, "3"}, {71, "4"}, {44, "5"}, {45, "2"}},
       Block("B", 0, 0, Line(0, 0, 1, 1)),
       10,
       20,
       21,
       27},
      // Turned a quarter: columns run up, rows run to -x.
      {"3 x 4 minsert turned 90",
       {{0, "INSERT"}, {2, "B"}, {10, "10"}, {20, "20"}, {50, "90"}, {70, "3"}, {71, "4"}, {44, "5"}, {45, "2"}},
       Block("B", 0, 0, Line(0, 0, 1, 1)),
       3,
       20,
       10,
       31},
      // C: a line 0,0-2,0. B (base 1,0): C scaled 2 -> 0,0-4,0. A: B at 5,0
      // turned 90 -> 5,-1-5,3. Model: A at 100,100 scaled 0.5.
      {"three deep, base point, turn and scale",
       {{0, "INSERT"}, {2, "A"}, {10, "100"}, {20, "100"}, {41, "0.5"}, {42, "0.5"}},
       Join({Block("C", 0, 0, Line(0, 0, 2, 0)),
             Block("B", 1, 0, {{0, "INSERT"}, {2, "C"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "2"}}),
             Block("A", 0, 0, {{0, "INSERT"}, {2, "B"}, {10, "5"}, {20, "0"}, {50, "90"}})}),
       102.5,
       99.5,
       102.5,
       101.5},
      // Bulge 1 is a half circle, counter-clockwise: from 0,0 to 2,0 below.
      {"bulge 1",
       {{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}},
       {},
       0,
       -1,
       2,
       0},
      {"bulge -1",
       {{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "-1"}, {10, "2"}, {20, "0"}},
       {},
       0,
       0,
       2,
       1},
      // Bulge tan(90/4): a quarter circle from 0,0 to 1,1 around 1,0.
      {"bulge of a quarter",
       {{0, "LWPOLYLINE"},
        {90, "2"},
        {70, "0"},
        {10, "0"},
        {20, "0"},
        {42, "-0.41421356237309503"},
        {10, "1"},
        {20, "1"}},
       {},
       0,
       0,
       1,
       1},
      // 350 to 10 degrees crosses 0: the box reaches x = r, not x = -r.
      {"arc across 0 degrees",
       {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "350"}, {51, "10"}},
       {},
       std::cos(10 * 3.14159265358979 / 180),
       -std::sin(10 * 3.14159265358979 / 180),
       1,
       std::sin(10 * 3.14159265358979 / 180)},
      // A zero-length extrusion is the world's z, not a division by zero.
      {"extrusion 0,0,0",
       {{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "1"}, {210, "0"}, {220, "0"}, {230, "0"}},
       {},
       0,
       0,
       2,
       2},
      {"ellipse, half axis 2 along y, ratio 0.5",
       {{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "2"}, {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}},
       {},
       -1,
       -2,
       1,
       2},
      // A clamped quadratic B-spline through 0,0 and 2,0 whose control point
      // 1,2 pulls its middle up to 1,1.
      {"spline",
       {{0, "SPLINE"},
        {70, "8"},
        {71, "2"},
        {72, "6"},
        {73, "3"},
        {40, "0"},
        {40, "0"},
        {40, "0"},
        {40, "1"},
        {40, "1"},
        {40, "1"},
        {10, "0"},
        {20, "0"},
        {10, "1"},
        {20, "2"},
        {10, "2"},
        {20, "0"}},
       {},
       0,
       0,
       2,
       1},
      {"spline of fit points only",
       {{0, "SPLINE"},
        {70, "8"},
        {71, "3"},
        {74, "3"},
        {11, "0"},
        {21, "0"},
        {11, "1"},
        {21, "3"},
        {11, "2"},
        {21, "0"}},
       {},
       0,
       0,
       2,
       3},
      {"solid",
       {{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {12, "0"}, {22, "3"}, {13, "4"}, {23, "3"}},
       {},
       0,
       0,
       4,
       3},
      {"hatch of a polyline path with a bulge",
       {{0, "HATCH"}, {10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"},  {91, "1"},
        {92, "2"},    {72, "1"}, {73, "1"}, {93, "2"}, {10, "0"},    {20, "0"}, {42, "1"},  {10, "2"},
        {20, "0"},    {42, "1"}, {97, "0"}, {75, "0"}, {76, "1"},    {98, "1"}, {10, "50"}, {20, "50"}},
       {},
       0,
       -1,
       2,
       1},
      {"hatch of edges: a line and an arc",
       {{0, "HATCH"}, {10, "0"},  {20, "0"}, {30, "0"},   {91, "1"}, {92, "1"}, {93, "2"},
        {72, "1"},    {10, "-1"}, {20, "0"}, {11, "1"},   {21, "0"}, {72, "2"}, {10, "0"},
        {20, "0"},    {40, "1"},  {50, "0"}, {51, "180"}, {73, "1"}, {97, "0"}},
       {},
       -1,
       0,
       1,
       1},
      {"2D polyline with vertices",
       {{0, "POLYLINE"},
        {66, "1"},
        {70, "1"},
        {10, "0"},
        {20, "0"},
        {30, "0"},
        {0, "VERTEX"},
        {10, "1"},
        {20, "1"},
        {0, "VERTEX"},
        {10, "4"},
        {20, "1"},
        {0, "VERTEX"},
        {10, "4"},
        {20, "5"},
        {0, "SEQEND"}},
       {},
       1,
       1,
       4,
       5},
      // A block's layer-0 content and an ATTRIB: the box holds both.
      {"insert with attribute",
       {{0, "INSERT"},
        {66, "1"},
        {2, "B"},
        {10, "0"},
        {20, "0"},
        {0, "ATTRIB"},
        {10, "0"},
        {20, "10"},
        {40, "1"},
        {1, "AB"},
        {2, "TAG"},
        {70, "0"},
        {0, "SEQEND"}},
       Block("B", 0, 0, Join({Line(0, 0, 1, 1), {{0, "ATTDEF"}, {10, "50"}, {20, "50"}, {40, "1"}, {2, "TAG"}}})),
       0,
       0,
       1.6,
       11},
      // A constant ATTDEF has no ATTRIB: the block draws its value ("ABC", 2.4 wide).
      {"insert with a constant attribute",
       {{0, "INSERT"}, {2, "K"}, {10, "0"}, {20, "0"}},
       Block("K", 0, 0,
             Join({Line(0, 0, 1, 1),
                   {{0, "ATTDEF"}, {10, "5"}, {20, "5"}, {40, "1"}, {1, "ABC"}, {2, "T"}, {70, "2"}},
                   {{0, "ATTDEF"}, {10, "50"}, {20, "50"}, {40, "1"}, {1, "X"}, {2, "VARIABLE"}, {70, "0"}}})),
       0,
       0,
       7.4,
       6},
      {"dimension's block",
       {{0, "DIMENSION"}, {2, "*D1"}, {10, "0"}, {20, "0"}},
       Block("*D1", 0, 0, Line(3, 4, 5, 6)),
       3,
       4,
       5,
       6},
  };
  for (const Worked& c : cases) {
    // Both kinds of line end must give the same box; a CR left on a value would spoil numbers and
    // names.
    for (const char* end : {"\n", "\r\n"}) {
      std::vector<Seen> seen = Read(Ascii(Drawing(c.entities, c.blocks), end));
      // Stops the test before seen[0] is touched when nothing came. It also shows that VERTEX,
      // ATTRIB and SEQEND belong to the entity before them and are not handed on as entities of
      // their own.
      ASSERT_EQ(seen.size(), 1u) << c.what;
      // The tolerance grows with the width: a box 4 wide may be off by 0.01. The 1 keeps some room
      // for a box of no width, such as the vertical line at x = 102.5, which may be off by 0.002.
      ExpectBox(seen[0].box, c.xmin, c.ymin, c.xmax, c.ymax, 2e-3 * (1 + std::fabs(c.xmax - c.xmin)), c.what);
    }
  }
}

// The ASCII reading is the yardstick here, not numbers worked out by hand. Groups 62 and 90 on the
// circle bring in a two-byte and a four-byte integer: were either read at a wrong width, the tags
// after it would fall out of step.
TEST(DxfReader, BinaryDxfReadsAsItsAsciiTwin) {
  const Tags t = Drawing(Join(
      {Line(1, 2, 3, 4, "WALLS"), {{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1.5"}, {62, "3"}, {90, "7"}}}));
  const std::vector<Seen> ascii = Read(Ascii(t));
  // First one-byte group codes, then two-byte ones.
  for (bool two : {false, true}) {
    const std::vector<Seen> binary = Read(Binary(t, two));
    ASSERT_EQ(binary.size(), ascii.size()) << two;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      EXPECT_EQ(binary[i].type, ascii[i].type);
      EXPECT_EQ(binary[i].layer, ascii[i].layer);
      // Tolerance 0, since both forms must end in the very same doubles: Binary converts the same
      // decimal text that the ASCII reader parses.
      ExpectBox(binary[i].box, ascii[i].box.xmin, ascii[i].box.ymin, ascii[i].box.xmax, ascii[i].box.ymax, 0,
                ascii[i].type);
    }
  }
}

// The same raw bytes stand in the layer table and on the entity, and both must come out as the
// same UTF-8, or an entity would no longer find its layer. In code page 1252 the byte C5 is
// U+00C5, which is C3 85 in UTF-8.
TEST(DxfReader, TextsAreDecodedFromTheirCodePageOrUtf8) {
  struct Case {
    const char* version;
    const char* codepage;
    std::string raw, utf8;
  };
  const std::vector<Case> cases = {
      {"AC1015", "ANSI_1252", "\xC5sa", "\xC3\x85sa"},
      {"AC1015", "ANSI_1250", "\x8A", "\xC5\xA0"},              // S caron
      {"AC1015", "ANSI_1251", "\xC0", "\xD0\x90"},              // Cyrillic A
      {"AC1015", "ANSI_1253", "\xC1", "\xCE\x91"},              // Greek Alpha
      {"AC1015", "ANSI_932", "\x82\xA0", "\xE3\x81\x82"},       // hiragana a
      {"AC1015", "ANSI_936", "\xB0\xA1", "\xE5\x95\x8A"},       // U+554A
      {"AC1012", "DOS932", "\x82\xA0", "\xE3\x81\x82"},         // the DOS name of the same table
      {"AC1015", "ANSI_1252", "\\U+2205", "\xE2\x88\x85"},      // an escape in any code page
      {"AC1021", "ANSI_1252", "\xE2\x88\x85", "\xE2\x88\x85"},  // from R2007 UTF-8, whatever the header says
      {"AC1021", "ANSI_1252",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                            // invalid UTF-8 as U+FFFD
      {"AC1021", "ANSI_1252", "\xC3", "\xEF\xBF\xBD"},  // cut short
      {"AC1009", "", "\xE9", "\xC3\xA9"},               // no code page: 1252
  };
  for (const Case& c : cases) {
    Tags header{{9, "$ACADVER"}, {1, c.version}};
    // An empty code page leaves the variable out of the header altogether, which is a different
    // case from naming an unknown one.
    if (*c.codepage) header.insert(header.end(), {{9, "$DWGCODEPAGE"}, {3, c.codepage}});
    const Tags tables{{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, c.raw}, {70, "0"}, {62, "7"}, {0, "ENDTAB"}};
    DrawingInfo info;
    std::vector<Seen> seen = Read(Ascii(Drawing(Line(0, 0, 1, 1, c.raw), {}, header, tables)), {}, &info);
    // Stops here when the table gave no layer, since the next line indexes into it.
    ASSERT_EQ(info.layers.size(), 1u) << c.codepage;
    EXPECT_EQ(info.layers[0].name, c.utf8) << c.version << " " << c.codepage;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].layer, c.utf8) << "the entity's layer is the table's";
  }
}

// An escape takes exactly four hex digits, so "\U+220545,6" is one symbol followed by "45,6". Were
// the raw characters counted, or the digits 45 swallowed, the width would not be 5 * 2.5 * 0.8 =
// 10.
TEST(DxfReader, MTextWithAnEscapeHasTheBoxOfItsLetters) {
  // "\U+2205" is one letter: five letters of height 2.5, from the top left.
  const Tags mtext{{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {71, "1"}, {1, "\\U+220545,6"}};
  std::vector<Seen> seen = Read(Ascii(Drawing(mtext, {}, {{9, "$ACADVER"}, {1, "AC1018"}})));
  ASSERT_EQ(seen.size(), 1u);
  // Attachment 1 puts the insertion point at the top left, so the box hangs from y = 0 down to
  // -2.5.
  ExpectBox(seen[0].box, 0, -2.5, 5 * 2.5 * 0.8, 0, 1e-9, "mtext");
  // Two paragraphs are two lines, 5/3 of the height apart.
  const Tags two{{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "3"}, {71, "7"}, {1, "ab\\Pc"}};
  seen = Read(Ascii(Drawing(two)));
  // The longer line sets the width, "ab" with 2 * 3 * 0.8 = 4.8. The height is one letter of 3
  // plus a step of 3 * 5/3 = 5, so 8, and attachment 7 makes it rise from the insertion point.
  ExpectBox(seen[0].box, 0, 0, 2 * 3 * 0.8, 3 + 5, 1e-9, "two lines from the bottom left");
}

// Group 72 moves the text sideways and 73 up or down, and with either set the second point, 11 and
// 21, is the one that counts. Right-justified at 10 the text starts at 10 - 1.6 = 8.4; centred
// both ways on 0,0 it reaches 0.8 and 0.5 to either side. Aligned text is fitted between its two
// points, so its width is their distance, 5, whatever the letters would take. Turned 90 degrees,
// the width runs up y and the height towards -x.
TEST(DxfReader, TextBoxesFollowJustificationTurnAndWidth) {
  struct Case {
    const char* what;
    Tags text;
    double xmin, ymin, xmax, ymax;
  };
  // Two letters of height 1: 1.6 wide at width factor 1.
  const std::vector<Case> cases = {
      {"left on the baseline", {{0, "TEXT"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "AB"}}, 1, 1, 2.6, 2},
      {"width factor 2", {{0, "TEXT"}, {10, "1"}, {20, "1"}, {40, "1"}, {41, "2"}, {1, "AB"}}, 1, 1, 4.2, 2},
      {"right, from the second point",
       {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "AB"}, {72, "2"}, {11, "10"}, {21, "0"}},
       8.4,
       0,
       10,
       1},
      {"middle centre",
       {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "AB"}, {72, "1"}, {73, "2"}, {11, "0"}, {21, "0"}},
       -0.8,
       -0.5,
       0.8,
       0.5},
      {"turned 90", {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "90"}, {1, "AB"}}, -1, 0, 0, 1.6},
      {"aligned between its points",
       {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "AB"}, {72, "3"}, {11, "5"}, {21, "0"}},
       0,
       0,
       5,
       1},
      {"%% codes are one letter each", {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "%%c5"}}, 0, 0, 1.6, 1},
  };
  for (const Case& c : cases) {
    std::vector<Seen> seen = Read(Ascii(Drawing(c.text)));
    ASSERT_EQ(seen.size(), 1u) << c.what;
    ExpectBox(seen[0].box, c.xmin, c.ymin, c.xmax, c.ymax, 1e-9, c.what);
  }
}

// Refusal means an Error whose message gives the reason and names the file. An exception of
// another type is not caught below and fails the test.
TEST(DxfReader, BadInputIsRefusedWithAReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  // The explicit 15 keeps the NULs inside the literal, which would otherwise end it after
  // "AC1027". The 200 bytes behind it are filler.
  const std::string dwg = std::string("AC1027\0\0\0\0\0\x01\x0f\x02\x1f", 15) + std::string(200, '\x03');
  // The binary drawing is cut in the middle of a number: 22 bytes of marker, 10 and 11 for the
  // section and its name, 7 for LINE and 4 for the layer make 54, then two for group code 10, so
  // byte 60 falls four bytes into the eight of the first x.
  const std::vector<Case> cases = {
      {"empty", "", "is empty"},
      {"garbage", "hello world\nthis is no drawing\n", "has no group code on line 1"},
      {"DWG", dwg, "is a DWG drawing, which Tessarin does not read: AutoCAD's DXFOUT command, or Save As"},
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "holds bytes that no text file has"},
      {"cut short in a section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n", "ends inside its ENTITIES section"},
      {"cut after a group code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "ends after the group code on line 7"},
      {"no sections", "999\njust a comment\n0\nEOF\n", "holds no DXF sections"},
      {"binary cut short", Binary(Drawing(Line(0, 0, 1, 1)), true).substr(0, 60), "it is cut short"},
  };
  for (const Case& c : cases) {
    try {
      ReadDrawingBytes(c.bytes, "bad.dxf", nullptr);
      // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << c.what << ": read";
    } catch (const Error& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << c.what << ": " << e.Message();
      EXPECT_NE(e.Message().find("bad.dxf"), std::string::npos) << c.what << ": the file is named";
    }
  }
  // A bad value for one coordinate, and a part of the message it must bring. The comma in "12,5"
  // matters: reading 12 and dropping the rest would shift geometry without a word.
  struct Number {
    const char* value;
    const char* says;
  };
  for (const Number& n : {Number{"1e999", "beyond the range of a double"}, Number{"-1e400", "beyond the range"},
                          Number{"nan", "not finite"}, Number{"inf", "not finite"},
                          Number{"12,5", "where a number belongs"}, Number{"", "where a number belongs"}}) {
    Tags line = Line(0, 0, 1, 1);
    // Index 2 is group 10, the first x, behind the LINE and layer tags.
    line[2].second = n.value;
    try {
      ReadDrawingBytes(Ascii(Drawing(line)), "bad.dxf", nullptr);
      ADD_FAILURE() << n.value << ": read";
    } catch (const Error& e) {
      EXPECT_NE(e.Message().find(n.says), std::string::npos) << n.value << ": " << e.Message();
      EXPECT_NE(e.Message().find("line 10"), std::string::npos) << n.value << ": " << e.Message();
    }
  }
}

// Small files that would blow up if followed to the letter. Each must still give one entity with
// the right box, in bounded work and without running out of stack. In the cycle A, B and C draw at
// x 0, 1 and 2, and the insert that leads back to A adds nothing, so the box ends at 3.
TEST(DxfReader, HostileBlocksGiveABoundedResult) {
  // A cycle through three blocks, each drawing a line: A's box holds what
  // the cycle draws once round.
  const Tags cycle =
      Join({Block("A", 0, 0, Join({Line(0, 0, 1, 0), {{0, "INSERT"}, {2, "B"}, {10, "1"}, {20, "0"}}})),
            Block("B", 0, 0, Join({Line(0, 0, 1, 0), {{0, "INSERT"}, {2, "C"}, {10, "1"}, {20, "0"}}})),
            Block("C", 0, 0, Join({Line(0, 0, 1, 0), {{0, "INSERT"}, {2, "A"}, {10, "1"}, {20, "0"}}}))});
  // A billion cells.
  const Tags billion{{0, "INSERT"},  {2, "U"},      {10, "0"}, {20, "0"},
                     {70, "100000"}, {71, "10000"}, {44, "2"}, {45, "3"}};
  // 5,000 blocks deep, each one further along x.
  Tags deep;
  const int kDepth = 5000;
  // Goes from the innermost block outwards, so a block is defined before the one that inserts it.
  // The last, N4999, holds a line and no insert and so ends the chain. Line i lands at x = i to i
  // + 1, which makes the whole 5,000 long.
  for (int i = kDepth - 1; i >= 0; --i) {
    Tags content = Line(0, 0, 1, 0);
    if (i + 1 < kDepth)
      content = Join({content, {{0, "INSERT"}, {2, "N" + std::to_string(i + 1)}, {10, "1"}, {20, "0"}}});
    const Tags block = Block("N" + std::to_string(i), 0, 0, content);
    deep.insert(deep.end(), block.begin(), block.end());
  }
  // A box with xmax below xmin stands for the expected empty box.
  struct Case {
    const char* what;
    Tags entities, blocks;
    double xmin, ymin, xmax, ymax;
  };
  // The grid has 100,000 columns 2 apart and 10,000 rows 3 apart: its last cell starts at 2 *
  // 99999, 3 * 9999, and the unit diagonal adds 1 to both. The corner cells alone fix this box.
  const std::vector<Case> cases = {
      {"a cycle", {{0, "INSERT"}, {2, "A"}, {10, "0"}, {20, "0"}}, cycle, 0, 0, 3, 0},
      {"a billion cells", billion, Block("U", 0, 0, Line(0, 0, 1, 1)), 0, 0, 2 * 99999 + 1, 3 * 9999 + 1},
      {"5000 deep", {{0, "INSERT"}, {2, "N0"}, {10, "0"}, {20, "0"}}, deep, 0, 0, kDepth, 0},
      {"a block that is not there", {{0, "INSERT"}, {2, "NOWHERE"}, {10, "0"}, {20, "0"}}, {}, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    // The box has to be the same whether or not pieces are asked for, even where the pieces are
    // cut short.
    for (bool pieces : {false, true}) {
      ReadOptions options;
      options.pieces = pieces;
      std::vector<Seen> seen = Read(Ascii(Drawing(c.entities, c.blocks)), options);
      ASSERT_EQ(seen.size(), 1u) << c.what;
      // An insert of an unknown block is still handed on as an entity, but with an empty box, so
      // there are no sides to compare and no pieces to look at.
      if (c.xmax < c.xmin) {
        EXPECT_TRUE(seen[0].box.Empty()) << c.what;
        continue;
      }
      // Relative to the size, because rounding grows with the coordinates: about 0.2 for the grid
      // of 199,999, and 3e-6 for the cycle.
      ExpectBox(seen[0].box, c.xmin, c.ymin, c.xmax, c.ymax, 1e-6 * c.xmax, c.what);
      if (!pieces) continue;
      // The pieces lie within the box, however they were cut short.
      Box of;
      std::size_t points = 0;
      for (const auto& p : seen[0].points) {
        for (const Point& q : p) of.Add(q), ++points;
      }
      // Drawn in full, a billion cells of a two-point line would be two billion points. The limit
      // keeps the memory for one entity bounded.
      EXPECT_LE(points, 5'000'000u) << c.what;
      // Inequalities, not equality: a list of pieces that was cut short need not reach the edges
      // of the box, but it must not go beyond them.
      EXPECT_GE(of.xmin, c.xmin - 1e-6) << c.what;
      EXPECT_LE(of.xmax, c.xmax + 1e-6 * c.xmax) << c.what;
    }
  }
}

// Handle 1F is the model space record and 1B the paper space one. A1 and A2 are told apart by
// their owner in group 330, and A3, which has no owner, by group 67.
TEST(DxfReader, ModelAndPaperSpaceAreToldApart) {
  // R12: group 67. Later: the owner is the *Paper_Space block record.
  const Tags tables{{0, "TABLE"},        {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},    {2, "*Model_Space"},
                    {0, "BLOCK_RECORD"}, {5, "1B"},           {2, "*Paper_Space"}, {0, "ENDTAB"}};
  // A4 names 1B inside its reactors group before it names its true owner, 1F. A reader that took
  // the first 330 it met would put this line in paper space.
  const Tags entities = Join({{{0, "LINE"}, {5, "A1"}, {330, "1F"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                              {{0, "LINE"}, {5, "A2"}, {330, "1B"}, {10, "5"}, {20, "5"}, {11, "9"}, {21, "9"}},
                              {{0, "LINE"}, {5, "A3"}, {67, "1"}, {10, "7"}, {20, "7"}, {11, "8"}, {21, "8"}},
                              {{0, "LINE"},
                               {5, "A4"},
                               {102, "{ACAD_REACTORS"},
                               {330, "1B"},
                               {102, "}"},
                               {330, "1F"},
                               {10, "2"},
                               {20, "2"},
                               {11, "3"},
                               {21, "3"}}});
  ReadOptions options;
  options.paperSpace = true;
  DrawingInfo info;
  std::vector<Seen> seen = Read(Ascii(Drawing(entities, {}, {{9, "$ACADVER"}, {1, "AC1015"}}, tables)), options, &info);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].space, Space::kModel);
  EXPECT_EQ(seen[1].space, Space::kPaper);
  EXPECT_EQ(seen[2].space, Space::kPaper);
  EXPECT_EQ(seen[3].space, Space::kModel) << "a reactor is no owner";
  EXPECT_EQ(info.modelEntities, 2u);
  EXPECT_EQ(info.paperEntities, 2u);
  // The lines A1, from 0 to 1, and A4, from 2 to 3, make this box; the paper space lines, which
  // reach 9, must not widen it.
  ExpectBox(info.modelExtents, 0, 0, 3, 3, 0, "model space only");
  // Without asking, paper space is not handed on.
  EXPECT_EQ(Read(Ascii(Drawing(entities, {}, {{9, "$ACADVER"}, {1, "AC1015"}}, tables))).size(), 2u);
}

// A negative colour in group 62 turns a layer off, and bit 1 of group 70 freezes it. The two
// differ for an insert: on a layer that is off it still shows block content that lies on other
// layers, while on a frozen one it shows nothing.
TEST(DxfReader, ExtentsHoldOnlyLayersOnThawedAndSelected) {
  const Tags tables{{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"},     {62, "7"},     {70, "0"}, {0, "LAYER"},
                    {2, "OFF"},   {62, "-1"},   {70, "0"},    {0, "LAYER"}, {2, "FROZEN"}, {62, "1"}, {70, "1"},
                    {0, "LAYER"}, {2, "WALL2"}, {62, "1"},    {70, "0"},    {0, "ENDTAB"}};
  // The block's layer-0 line takes the insert's layer; its WALL2 line keeps its own.
  const Tags blocks = Block("B", 0, 0, Join({Line(0, 0, 1, 0, "0"), Line(0, 5, 1, 5, "WALL2")}));
  // From the insert on OFF the WALL2 line at y = 5 still counts, from 10 to 11, but its layer-0
  // line does not. The insert on FROZEN adds nothing, so -90 turns up in none of the extents.
  const Tags entities = Join({Line(0, 0, 1, 1, "0"),
                              Line(-50, -50, 50, 50, "OFF"),
                              Line(-60, -60, 60, 60, "FROZEN"),
                              {{0, "INSERT"}, {8, "OFF"}, {2, "B"}, {10, "10"}, {20, "0"}},
                              {{0, "INSERT"}, {8, "FROZEN"}, {2, "B"}, {10, "-90"}, {20, "0"}}});
  struct Case {
    const char* pattern;
    double xmin, ymin, xmax, ymax;
  };
  // With no pattern the layer-0 line and the WALL2 line together give 0,0 to 11,5. The last case
  // selects OFF and FROZEN by name, in other letter case, and still gets layer 0 alone: being
  // selected does not turn a layer on or thaw it.
  for (const Case& c : {Case{"", 0, 0, 11, 5}, Case{"WALL#", 10, 5, 11, 5}, Case{"~WALL*", 0, 0, 1, 1},
                        Case{"0,off,frozen", 0, 0, 1, 1}}) {
    ReadOptions options;
    options.layers = LayerPattern(c.pattern);
    DrawingInfo info;
    std::vector<Seen> seen = Read(Ascii(Drawing(entities, blocks, {}, tables)), options, &info);
    ExpectBox(info.modelExtents, c.xmin, c.ymin, c.xmax, c.ymax, 0, c.pattern);
    // The pattern and the layers' states narrow the extents, not the stream of entities: the sink
    // gets all five in every case.
    ASSERT_EQ(seen.size(), 5u);
    ExpectBox(seen[4].box, -90, 0, -89, 5, 0, "an entity's box holds what it draws on any layer");
  }
}

// The insert has two columns 5 apart, so its cells stand at x = 10 and 15. Pieces come cell by
// cell in the block's own order: line, circle, line, circle.
TEST(DxfReader, PiecesAreFlattenedOnTheLayerTheyAreDrawnOn) {
  const Tags blocks =
      Block("B", 0, 0, Join({Line(0, 0, 1, 0, "0"), {{0, "CIRCLE"}, {8, "HOLES"}, {10, "0"}, {20, "0"}, {40, "1"}}}));
  const Tags entities = Join({{{0, "INSERT"}, {8, "DOORS"}, {2, "B"}, {10, "10"}, {20, "0"}, {70, "2"}, {44, "5"}},
                              {{0, "POINT"}, {10, "3"}, {20, "4"}}});
  ReadOptions options;
  options.pieces = true;
  std::vector<Seen> seen = Read(Ascii(Drawing(entities, blocks)), options);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[0].pieces.size(), 4u) << "two cells of a line and a circle";
  // An open line is a path, while the circle below is closed.
  EXPECT_EQ(seen[0].pieces[0].kind, PieceKind::kPath);
  EXPECT_EQ(seen[0].pieces[0].layer, "DOORS") << "layer 0 takes the insert's layer";
  EXPECT_EQ(seen[0].pieces[1].kind, PieceKind::kClosed);
  EXPECT_EQ(seen[0].pieces[1].layer, "HOLES");
  // Index 2 is the line of the second cell, which starts at 10 + 5.
  EXPECT_NEAR(seen[0].points[2][0].x, 15, 1e-12) << "the second cell, 5 along";
  // Every point of the circle lies on it, within the flatness asked for.
  for (const Point& p : seen[0].points[1]) EXPECT_NEAR(std::hypot(p.x - 10, p.y), 1, 1e-12);
  // Points on the circle alone would not show that it is round, as three of them would pass the
  // check above; a lower bound on their number does.
  EXPECT_GT(seen[0].points[1].size(), 20u);
  ASSERT_EQ(seen[1].pieces.size(), 1u);
  EXPECT_EQ(seen[1].pieces[0].kind, PieceKind::kPoint);
  // Without asking, no pieces.
  EXPECT_TRUE(Read(Ascii(Drawing(entities, blocks)))[0].pieces.empty());
}

// Of the five entities the VIEWPORT is in paper space through group 67, so four count for model
// space. XLINE has no end and the 3DSOLID holds its shape as data, so neither has a box: they are
// counted under types and again under skipped.
TEST(DxfReader, SummaryCountsTypesAndWhatHasNoExtent) {
  const Tags entities = Join({Line(0, 0, 1, 1),
                              Line(2, 2, 3, 3),
                              {{0, "XLINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}},
                              {{0, "3DSOLID"}, {1, "acis data"}},
                              {{0, "VIEWPORT"}, {67, "1"}, {10, "0"}, {20, "0"}}});
  // Groups 10 and 20 occur twice here, and the variable name in the group 9 before them decides
  // which corner they belong to.
  const Tags header{{9, "$ACADVER"}, {1, "AC1018"},  {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}, {9, "$INSUNITS"},
                    {70, "6"},       {9, "$EXTMIN"}, {10, "-1"},          {20, "-2"},       {30, "0"},
                    {9, "$EXTMAX"},  {10, "100"},    {20, "200"},         {30, "0"}};
  // No sink is passed: counts and extents are worked out all the same.
  DrawingInfo info = ReadDrawingBytes(Ascii(Drawing(entities, {}, header)), "t.dxf", nullptr);
  EXPECT_EQ(info.version, "AC1018");
  EXPECT_EQ(info.codepage, "ANSI_1252");
  EXPECT_EQ(info.units, 6);
  ASSERT_TRUE(info.headerExtents.has_value());
  // The header's own claim is reported apart from the extents measured from the entities; here the
  // two differ on purpose, 100,200 against 3,3.
  ExpectBox(*info.headerExtents, -1, -2, 100, 200, 0, "the header's hint");
  EXPECT_EQ(info.modelEntities, 4u);
  EXPECT_EQ(info.types, (std::map<std::string, std::size_t>{{"3DSOLID", 1}, {"LINE", 2}, {"XLINE", 1}}));
  EXPECT_EQ(info.skipped, (std::map<std::string, std::size_t>{{"3DSOLID", 1}, {"XLINE", 1}}));
  ExpectBox(info.modelExtents, 0, 0, 3, 3, 0, "what has extent");
  // A file whose last line is missing, after a whole section, has lost nothing.
  std::string noEof = Ascii(Drawing(entities));
  // Takes off the closing EOF tag, six characters. The ENTITIES section is still closed by its
  // ENDSEC, unlike the drawing cut inside a section, which is refused.
  noEof.resize(noEof.size() - std::string("0\nEOF\n").size());
  EXPECT_EQ(ReadDrawingBytes(noEof, "t.dxf", nullptr).modelEntities, 4u);
}

// A pattern has to cover the whole name, without regard to letter case. # stands for a digit, @
// for a letter, a dot for a character that is neither, and a backquote takes the next character
// literally. Commas part alternatives, but one that starts with ~ excludes: "WALL*,~WALL2" refuses
// WALL2 although its first part matches. With "~WALL*" alone, whatever is not excluded is
// selected.
TEST(LayerPattern, TakesAutoCadsWildcards) {
  struct Case {
    const char* pattern;
    const char* layer;
    bool selects;
  };
  const std::vector<Case> cases = {
      {"", "ANY", true},
      {"*", "", true},
      {"WALL*", "wall-1", true},
      {"WALL*", "AWALL", false},
      {"?ALL", "BALL", true},
      {"?ALL", "ALL", false},
      {"A#", "A7", true},
      {"A#", "AB", false},
      {"@1", "x1", true},
      {"@1", "71", false},
      {"A.B", "A-B", true},
      {"A.B", "AxB", false},
      {"[AB]1", "B1", true},
      {"[AB]1", "C1", false},
      {"[~AB]1", "C1", true},
      {"[A-C]x", "bx", true},
      {"~WALL*", "DOOR", true},
      {"~WALL*", "WALL2", false},
      {"WALL*,DOOR", "door", true},
      {"WALL*,~WALL2", "WALL2", false},
      {"WALL*,~WALL2", "WALL3", true},
      {"`*", "*", true},
      {"`*", "X", false},
      {"A`,B", "A,B", true},
      {"\xC3\x85*", "\xC3\x85sa", true},
      {"?sa", "\xC3\x85sa", true},  // a letter beyond ASCII is one letter
      {"*a*b*c*", "xaybzc", true},
      {"*a*b*c*", "xaybz", false},
  };
  for (const Case& c : cases) {
    // The message shows both pattern and name, since the cases have no titles of their own.
    EXPECT_EQ(LayerPattern(c.pattern).Selects(c.layer), c.selects) << "'" << c.pattern << "' on '" << c.layer << "'";
  }
}

// Both the folder and the file have letters beyond ASCII, the file's even beyond Latin-1, so a
// path that went through a narrow code page on the way to the platform would not be found.
TEST(DxfReader, ReadsAFileWhoseNameIsNotAscii) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / std::filesystem::u8path("tessarin-dxf-\xC3\xA5\xC3\xA4\xC3\xB6");
  // Does not mind a folder that is already there from an earlier run; the file in it is written
  // anew.
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / std::filesystem::u8path("ritning \xE2\x88\x85.dxf");
  {
    // Binary mode keeps the CR LF as written, where text mode on Windows would add a second CR.
    // The inner scope closes the stream, so that the data is on disk before the reader opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out << Ascii(Drawing(Line(0, 0, 4, 2)), "\r\n");
  }
  // u8string gives char8_t in C++20, which does not convert to std::string, so the bytes are
  // copied over one by one.
  const std::u8string u8 = file.u8string();
  const NativePath path(std::string(u8.begin(), u8.end()));
  Collect sink;
  DrawingInfo info = ReadDrawing(path, &sink);
  EXPECT_EQ(info.modelEntities, 1u);
  ExpectBox(info.modelExtents, 0, 0, 4, 2, 0, "read through the platform");
  try {
    // A neighbour that was never written: the failure must come as an Error that says so, not as
    // an empty drawing.
    ReadDrawing(path + ".missing", nullptr);
    ADD_FAILURE() << "a missing file read";
  } catch (const Error& e) {
    EXPECT_NE(e.Message().find("does not exist"), std::string::npos) << e.Message();
  }
  std::filesystem::remove_all(folder);
}

TEST(DxfReader, ReadsThroughABufferSmallerThanTheFile) {
  // Values longer than the tagger's refills: a 3 MB text and many lines.
  Tags entities{{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, std::string(3'000'000, 'x').substr(0, 900'000)}};
  // Lines side by side along x, which together reach 20,000, far short of the long text, so that
  // the text alone decides xmax below.
  for (int i = 0; i < 20000; ++i) {
    const Tags line = Line(i, 0, i + 1, 1);
    entities.insert(entities.end(), line.begin(), line.end());
  }
  DrawingInfo info = ReadDrawingBytes(Ascii(Drawing(entities)), "big.dxf", nullptr);
  // 20,000 lines and the one text. A tag lost or split where the buffer is refilled would change
  // this count or end in an Error.
  EXPECT_EQ(info.modelEntities, 20001u);
  // The text is 900,000 letters of height 1 at 0.8 each, so 720,000 wide; a single lost letter
  // would be 0.8 off.
  EXPECT_NEAR(info.modelExtents.xmax, 900'000 * 0.8, 1e-6);
}

// One decoder is used throughout and keeps the code page last set, so the order of these lines
// matters: the escapes come first, before a code page is chosen.
TEST(TextDecoder, EscapesAndMalformedBytes) {
  TextDecoder d;
  EXPECT_EQ(d.Decode("\\U+00C5sa \\u+2205"), "\xC3\x85sa \xE2\x88\x85");
  // D83D and DE00 are the two halves of a UTF-16 pair: 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
  // four bytes in UTF-8.
  EXPECT_EQ(d.Decode("\\U+D83D\\U+DE00"), "\xF0\x9F\x98\x80") << "a pair of escapes is one letter";
  EXPECT_EQ(d.Decode("\\U+D83D"), "\xEF\xBF\xBD") << "half a pair";
  EXPECT_EQ(d.Decode("\\U+12"), "\\U+12") << "too short: as it stands";
  // The digit 1 after \M+ picks code page 932 and the next four hex digits are the two bytes, 82
  // A0. The escape brings its own code page, so none has to be set.
  EXPECT_EQ(d.Decode("\\M+182A0"), "\xE3\x81\x82") << "an old double-byte escape of code page 932";
  EXPECT_TRUE(d.UseCodePage("ANSI_1251"));
  EXPECT_EQ(d.Decode("\xCF\xF0\xE8"), "\xD0\x9F\xD1\x80\xD0\xB8");
  // An unknown name is reported by the return value, not thrown, and leaves the choice to the
  // caller.
  EXPECT_FALSE(d.UseCodePage("KLINGON"));
  // From here bytes are checked as UTF-8 and no longer looked up in code page 1251.
  d.UseUtf8();
  // These bytes would spell U+D800. Each of the three becomes its own U+FFFD, so the number of
  // marks tells how many bytes were bad.
  EXPECT_EQ(d.Decode("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "a surrogate is no UTF-8";
  // C0 AF would be a two-byte spelling of "/", which has to be written in one byte. Both bytes are
  // refused on their own.
  EXPECT_EQ(d.Decode("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "an overlong form";
}

}  // namespace
}  // namespace tessarin::dxf_in
