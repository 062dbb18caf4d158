// The reader of the user's drawing: sections, tables, blocks and entities
// over the tagger's tags. Model space streams through: each entity is read,
// turned into world geometry, handed on and forgotten. Blocks are kept, each
// with the convex outline of what it draws per layer, so an insertion's box
// costs the outline's corners, however deep the nesting or large the array.
#include "dxf_in/dxf_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dxf_in/geometry.h"
#include "dxf_in/tagger.h"
#include "dxf_in/text_decode.h"
#include "platform/platform.h"
#include "uLib/error.h"

namespace tessarin::dxf_in {

namespace {

// ---------------------------------------------------------------------------
// One entity's tags, copied out of the tagger's buffer.

struct RTag {
  // One group of a DXF entity: its code, its value as text in the record's arena, and the number
  // when the tagger has already parsed one. Readers go through Record::Text and Reader::Real, not
  // through these fields directly.
  int code;
  bool isNumber;
  double number;
  // Offsets instead of a string_view, because arena may move its bytes while later tags are still
  // being appended to it.
  std::uint32_t off, len;
  // Kept so that a value found unreadable long after the tag was passed can still be reported with
  // its place in the file.
  std::uint64_t line;
};

// Add appends in file order, and the lookups below rely on that order: a repeated code is told
// apart by its position. Clear keeps the capacity of the vectors, which is why Reader holds
// records as members and refills them.
class Record {
 public:
  std::string type;
  std::vector<RTag> tags;
  std::string arena;

  void Clear() {
    type.clear();
    tags.clear();
    arena.clear();
  }
  void Add(const Tag& t) {
    // The offset is the arena's size before the text goes in, so this must come ahead of the
    // append. With "AB" already stored, adding "CDE" records off 2 and len 3.
    tags.push_back({t.code, t.isNumber, t.number, static_cast<std::uint32_t>(arena.size()),
                    static_cast<std::uint32_t>(t.text.size()), t.line});
    arena.append(t.text);
  }
  // The view points into arena and is good until the next Add or Clear of this record.
  std::string_view Text(const RTag& t) const { return std::string_view(arena.data() + t.off, t.len); }
  // The index of the first tag with code at or after from; -1 when none.
  int Find(int code, int from = 0) const {
    for (int i = from; i < static_cast<int>(tags.size()); ++i) {
      if (tags[i].code == code) return i;
    }
    return -1;
  }
  // A missing code and an empty value both come back empty; a caller that must tell them apart
  // uses Find.
  std::string_view TextOf(int code) const {
    int i = Find(code);
    return i < 0 ? std::string_view() : Text(tags[i]);
  }
};

// Folds a to z and leaves every other byte alone, so UTF-8 sequences pass through whole. Names
// that differ in the case of a non-ASCII letter therefore stay different keys.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// ---------------------------------------------------------------------------
// Geometry as pieces, in the coordinates of the space it is drawn in.

struct GPiece {
  // A run of points in the owning Geom: begin and count index pts, so a piece means nothing
  // without its Geom. Layer is an index into Reader::layers_, where 0 stands for layer "0" and is
  // replaced by the insertion's layer when a block is placed.
  PieceKind kind;
  std::uint32_t layer;
  std::uint32_t begin, count;
};

// Filled as Begin, then Add for each point, then End. One piece is open at a time, and Add counts
// into the last piece, so it needs a Begin before it. Appending to a piece after another has begun
// would break the contiguous begin and count ranges.
struct Geom {
  std::vector<V3> pts;
  std::vector<GPiece> pieces;

  void Clear() {
    pts.clear();
    pieces.clear();
  }
  void Begin(PieceKind kind, std::uint32_t layer) {
    // A piece left without points is taken back here and in End. It owns nothing in pts, so
    // removing it shifts no other piece's range, and readers of pieces need no test for empty
    // ones.
    if (!pieces.empty() && pieces.back().count == 0) pieces.pop_back();
    pieces.push_back({kind, layer, static_cast<std::uint32_t>(pts.size()), 0});
  }
  void Add(V3 p) {
    // A point that overflowed is dropped by itself; the rest of the piece remains, and boxes and
    // outlines never see an infinity or NaN through here.
    if (!Finite(p)) return;
    pts.push_back(p);
    ++pieces.back().count;
  }
  void End() {
    if (!pieces.empty() && pieces.back().count == 0) pieces.pop_back();
  }
};

// An insertion kept in a block: another block, placed by m after the inner
// block's base point is taken away, repeated cols x rows times by du, dv.
struct Ref {
  // An index, not a pointer: blocks_ grows while names are being met, and the block named here may
  // not have been defined yet.
  std::uint32_t block;
  Affine m;
  V3 du, dv;
  std::int64_t cols = 1, rows = 1;
  std::uint32_t layer;
};

// Layer ids are indices into layers_ and stay far below this bit, so one 32-bit key can carry both
// the layer and the hidden mark. Mask the bit off before indexing layers_ with a key.
constexpr std::uint32_t kFrozenBit = 1u << 31;

struct LayerHull {
  std::uint32_t key;  // the layer, with kFrozenBit when an insertion on a frozen layer hides it
  std::vector<V3> pts;
};

// What is known of a block by its name. An entry is made by the first mention, be it an insertion
// or the definition, so defined can be false for good when the file never defines it.
struct Block {
  std::string name;
  V3 base;
  bool defined = false;
  bool external = false;
  Geom geom;
  std::vector<Ref> refs;
  // Progress of the outline: kNone has not been started, kBusy has insertions still being worked
  // through, kDone has its hulls filled in. Meeting a busy block again is how a cycle is
  // recognised.
  enum class State : std::uint8_t { kNone, kBusy, kDone } state = State::kNone;
  bool onPath = false;  // being expanded into pieces
  std::vector<LayerHull> hulls;
};

// The convex outline of points in a plane of constant z.
std::vector<V3> PlaneHull(std::vector<V3> p) {
  // Andrew's monotone chain: with the points in order of x, then y, one pass builds the lower side
  // and a second pass back builds the upper. Only x and y are looked at; z is carried along.
  std::sort(p.begin(), p.end(), [](V3 a, V3 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return p;
  std::vector<V3> h(2 * p.size());
  std::size_t k = 0;
  // Positive for a left turn from o through a to b. Both loops drop the middle point at zero or
  // less, which removes points along a straight edge and repeated points too.
  auto cross = [](V3 o, V3 a, V3 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // Setting t to k + 1 keeps the upper pass from popping the finished lower side.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The upper pass ends on the starting point again, so the last one is cut off. For the unit
  // square the lower side is (0,0), (1,0), (1,1), the way back adds (0,1) and (0,0), k is 5, and
  // four corners remain, counter-clockwise.
  h.resize(k - 1);
  return h;
}

// Fewer points with the same box under any affine map: the plane's convex
// outline when all share a z, else (for many) the corners of their 3D box.
std::vector<V3> Reduce(std::vector<V3> p) {
  if (p.size() <= 8) return p;
  double zmin = p[0].z, zmax = p[0].z;
  for (const V3& v : p) zmin = std::min(zmin, v.z), zmax = std::max(zmax, v.z);
  // The tolerance grows with the height itself: about 1e-9 at z 0 and about 1e-6 at z 1000, so
  // rounding in a high-lying plane does not make it count as three-dimensional.
  if (zmax - zmin <= 1e-9 * (1 + std::fabs(zmin))) {
    std::vector<V3> h = PlaneHull(std::move(p));
    for (V3& v : h) v.z = zmin;
    return h;
  }
  // Up to this many points with differing z are kept exactly. Beyond it the eight box corners
  // stand in for them: they enclose the points under an affine map, though a rotation can give a
  // somewhat larger box than the points alone.
  if (p.size() <= 4096) return p;
  V3 lo = p[0], hi = p[0];
  for (const V3& v : p) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), lo.z};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), hi.z};
  }
  lo.z = zmin, hi.z = zmax;
  std::vector<V3> out;
  out.reserve(8);
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. For i = 5 that is high
  // x, low y, high z.
  for (int i = 0; i < 8; ++i) out.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  return out;
}

// The cells of an array whose outline holds all of it: its corners.
std::vector<std::pair<std::int64_t, std::int64_t>> CornerCells(std::int64_t cols, std::int64_t rows) {
  // Cells are moved by whole multiples of two fixed steps, so the extremes lie in the corner
  // cells. A 3 by 1 array gives (0,0) and (2,0); a 3 by 2 array gives four cells; a single
  // insertion gives just (0,0), without repeats.
  std::vector<std::pair<std::int64_t, std::int64_t>> cells{{0, 0}};
  if (cols > 1) cells.push_back({cols - 1, 0});
  if (rows > 1) cells.push_back({0, rows - 1});
  if (cols > 1 && rows > 1) cells.push_back({cols - 1, rows - 1});
  return cells;
}

// The plain text of a TEXT's value: its %% codes as the letters they draw.
std::size_t TextLetters(std::string_view s) {
  // Counts letters of UTF-8 text for the width estimate. In "%%c20%%d" the two codes count one
  // each and the digits two, giving 4. Underline, overline and strike-through switches count
  // nothing, and a "%%" at the very end is counted as two plain letters.
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      char c = s[i + 2];
      if (c >= '0' && c <= '9') {
        // A numeric code takes the whole run of digits after it and stands for one letter.
        i += 2;
        while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9' && i < s.size()) ++i;
        ++n;
        continue;
      }
      if (c == 'u' || c == 'U' || c == 'o' || c == 'O' || c == 'k' || c == 'K') {
        i += 2;
        continue;
      }
      i += 2;
      ++n;
      continue;
    }
    // Bytes of the form 10xxxxxx continue a UTF-8 letter already counted, so a two-byte letter
    // counts once.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// An MTEXT's lines (\P ends one) and the letters of its longest, with the
// formatting codes taken out.
void MTextLines(std::string_view s, std::size_t& lines, std::size_t& longest) {
  // Even an empty text is one line, which keeps the callers' "lines - 1" from wrapping below zero.
  // For "AB\PCDE" the result is 2 lines and a longest of 3.
  lines = 1;
  longest = 0;
  std::size_t n = 0;
  auto endLine = [&] {
    longest = std::max(longest, n);
    n = 0;
    ++lines;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      const char k = s[++i];
      switch (k) {
        case 'P':
        case 'X': endLine(); break;
        case '~':
        case '\\':
        case '{':
        case '}': ++n; break;
        // A stacked fraction is measured by the part before its separator: "\S1/2;" adds one
        // letter, the 1, and skips the rest up to the semicolon.
        case 'S': {
          std::size_t part = 0;
          bool counting = true;
          for (++i; i < s.size() && s[i] != ';'; ++i) {
            if (s[i] == '^' || s[i] == '/' || s[i] == '#') counting = false;
            if (counting && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++part;
          }
          n += part;
          break;
        }
        // These codes carry a value that ends in a semicolon, as in "\H2.5;", and none of it is
        // drawn. Without the semicolon the rest of the text is passed over. The loop stops on the
        // semicolon itself and the outer loop steps past it.
        case 'A':
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'H':
        case 'h':
        case 'Q':
        case 'q':
        case 'T':
        case 't':
        case 'W':
        case 'w':
        case 'p':
          while (i < s.size() && s[i] != ';') ++i;
          break;
        default: break;  // \L \l \O \o \K \k and the like draw nothing
      }
      continue;
    }
    if (c == '{' || c == '}') continue;
    // A caret with J or M is a line end; with another character the pair counts as one letter. A
    // caret that is the last character has no partner and falls through to be counted as itself.
    if (c == '^' && i + 1 < s.size()) {
      if (s[i + 1] == 'J' || s[i + 1] == 'M') {
        endLine();
        ++i;
        continue;
      }
      ++i;
      ++n;
      continue;
    }
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  // The last line has no end code, so endLine was not called for it and its letters are compared
  // here.
  longest = std::max(longest, n);
}

// How wide a letter is, for a height of 1: a fair mean of AutoCAD's fonts.
constexpr double kLetterWidth = 0.8;
// An MTEXT's line pitch at a line spacing factor of 1, for a height of 1.
constexpr double kLinePitch = 5.0 / 3.0;
// The most points one entity's pieces may hold; the rest of a huge insertion
// is given by its outline.
constexpr std::size_t kPieceBudget = 4'000'000;
// Bounds the recursion of Expand. Insertions nested deeper than this are given as outlines, whose
// computation uses a heap-allocated stack.
constexpr int kExpandDepth = 64;
// The most insertions one entity's pieces expand (empty blocks add no points).
constexpr std::size_t kExpansionBudget = 1'000'000;

// ---------------------------------------------------------------------------

class Reader {
 public:
  Reader(Tagger& tagger, EntitySink* sink, const ReadOptions& options) : tg_(tagger), sink_(sink), options_(options) {
    // Zero, a negative, an infinite or a NaN flatness is replaced, since the chord counts of
    // curves are derived from it. NaN fails the first comparison and lands on the default too.
    flatness_ = options.flatness > 0 && std::isfinite(options.flatness) ? options.flatness : 1e-3;
    // Must be the first name interned: it gives layer "0" the id 0, and the tests for key == 0
    // that hand a block's content the insertion's layer depend on that.
    Intern("0");
  }

  DrawingInfo Run();

 private:
  // A layer as the file and the options describe it. One that is met on an entity but not in the
  // LAYER table keeps these defaults and so counts as visible.
  struct LayerState {
    std::string name;
    bool on = true, frozen = false, selected = true;
  };

  // Tags.
  void Advance() { have_ = tg_.Next(cur_); }
  // Looks at the current tag without consuming it; the next ReadRecord then takes that tag as its
  // start.
  bool AtZero(std::string_view type) const { return have_ && cur_.code == 0 && cur_.text == type; }
  void ReadRecord(Record& r);
  void SkipSection();
  [[noreturn]] void Fail(const std::string& why, std::uint64_t line) const {
    throw Error("The DXF file ", tg_.Name(), " " + why + " on " + tg_.Where(line));
  }
  double Real(const Record& r, const RTag& t) const;
  double Num(const Record& r, int code, double otherwise) const {
    int i = r.Find(code);
    return i < 0 ? otherwise : Real(r, r.tags[i]);
  }
  std::int64_t Int(const Record& r, int code, std::int64_t otherwise) const {
    int i = r.Find(code);
    if (i < 0) return otherwise;
    double v = Real(r, r.tags[i]);
    // Clamped before the cast, because converting a double outside the range of the integer type
    // is undefined. 9e15 is still below 2^53, where doubles hold whole numbers exactly. The cast
    // truncates toward zero: 2.9 becomes 2.
    if (v > 9e15) v = 9e15;
    if (v < -9e15) v = -9e15;
    return static_cast<std::int64_t>(v);
  }
  // The point whose x has code at tag i: y and z follow as code + 10, + 20.
  V3 PointAt(const Record& r, int i) const;
  V3 Pt(const Record& r, int code, V3 otherwise = {}) const {
    int i = r.Find(code);
    return i < 0 ? otherwise : PointAt(r, i);
  }
  // Without a 210 the entity lies in the world's own plane, so +z is the default.
  V3 Extrusion(const Record& r) const { return Pt(r, 210, {0, 0, 1}); }

  // Text of the file as it stands when it is ASCII, else decoded into scratch.
  std::string_view Utf8(std::string_view raw, std::string& scratch) const {
    // ASCII reads the same in either encoding, so the common case returns the raw view without
    // copying. The result then lives as long as raw, otherwise as long as scratch is left alone.
    for (char c : raw) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        scratch = decoder_.Decode(raw);
        return scratch;
      }
    }
    return raw;
  }

  // Sections.
  void Header();
  void Tables();
  void Blocks();
  void EntitiesOf(Block* into);

  // Layers and blocks.
  std::uint32_t Intern(std::string_view utf8Name);
  std::uint32_t LayerOf(const Record& r);
  std::uint32_t BlockId(std::string_view rawName);
  // Takes a layer key, with or without the frozen bit. The bit is tested first, because a key that
  // has it is no valid index into layers_.
  bool Visible(std::uint32_t key) const {
    if (key & kFrozenBit) return false;
    const LayerState& l = layers_[key];
    return l.on && !l.frozen;
  }
  void EnsureHull(std::uint32_t block);
  void MakeHull(Block& b);
  // The base point is subtracted first, then the insertion's map applied. With base (10,0), scale
  // 2 and insertion point (50,20), the block's point (11,0) becomes (1,0), then (2,0), then
  // (52,20).
  Affine Placement(const Ref& ref) const { return ref.m.After(Affine::Translate(blocks_[ref.block].base * -1.0)); }

  // Entities.
  void Process(Record& r, std::int64_t into);
  bool Geometry(const Record& r, std::uint32_t layer, Geom& g);
  bool Placed(const Record& r, std::uint32_t layer, Ref& ref);
  void TextGeometry(const Record& r, std::uint32_t layer, Geom& g, bool attribute);
  void MTextGeometry(const Record& r, std::uint32_t layer, Geom& g);
  void HatchGeometry(const Record& r, std::uint32_t layer, Geom& g);
  void SplineGeometry(const Record& r, std::uint32_t layer, Geom& g);
  void Chain(Geom& g, PieceKind kind, std::uint32_t layer, const Affine& ocs, bool closed);
  void ArcPoints(Geom& g, const Affine& toSpace, V3 center, double r, double a0, double sweep, bool skipFirst);
  void Emit(const Record& r, std::uint32_t layer, Space space, const Geom& g, const Ref* ref);
  void Expand(std::uint32_t block, const Affine& m, std::uint32_t inherit, int depth, Geom& out);
  void Outline(const Ref& ref, const Affine& parent, std::uint32_t inherit, Geom& out);
  void PolylineGeometry(const Record& r, std::uint32_t layer, Geom& g);

  Tagger& tg_;
  EntitySink* sink_;
  // A reference, as are the tagger and the sink's pointer: the caller's objects must outlive the
  // Reader.
  const ReadOptions& options_;
  double flatness_;
  Tag cur_;
  // False once the tags have run out; cur_ may be looked at only while this is true.
  bool have_ = false;
  TextDecoder decoder_;
  DrawingInfo info_;
  std::string version_;
  bool metric_ = false;  // $MEASUREMENT
  struct DimGap {
    std::optional<double> gap;
    double scale = 1;
  };
  std::unordered_map<std::string, DimGap> dimGaps_;

  std::vector<LayerState> layers_;
  std::unordered_map<std::string, std::uint32_t> layerByKey_;
  // From a layer name's raw bytes to its id, so a known spelling needs neither decoding nor
  // folding. It holds only as long as the decoder keeps reading the same bytes the same way.
  std::unordered_map<std::string, std::uint32_t> layerByRaw_;
  std::string lastRawLayer_ = "\x01";
  std::uint32_t lastLayer_ = 0;

  std::vector<Block> blocks_;
  std::unordered_map<std::string, std::uint32_t> blockByKey_;
  std::vector<std::string> paperRecords_;  // block record handles of paper space layouts

  // Reused from entity to entity.
  Record rec_, sub_;
  // geom_ collects the entity being read and out_ the expanded pieces for the sink. They are
  // separate because Emit copies the first into the second and then adds what the insertion draws.
  Geom geom_, attribs_, out_;
  std::vector<V3> vertices_;
  std::vector<double> bulges_;
  // The scratch of ArcAngles for both ArcPoints and Chain; each call overwrites it.
  std::vector<double> angles_;
  std::vector<std::pair<double, double>> widths_;  // a wide polyline's start and end widths
  std::vector<std::array<std::int64_t, 4>> faces_;
  // The points of the entity handed to the sink. Its pieces are spans into this vector, and the
  // next entity refills it, so a sink that wants to keep points must copy them during Take.
  std::vector<Point> flat_;
  std::vector<Piece> pieces_;
  std::string textScratch_;
  // Two scratch strings, because the type and the handle are both held as views in the same
  // Entity; a shared one would be overwritten by the second decoding.
  std::string typeText_, handleText_;
  // Set to zero for each entity in Emit and counted up by Expand, so one entity's expansion does
  // not use up the budget of the next.
  std::size_t expansions_ = 0;
};

// Expects cur_ on a code 0 tag. On return cur_ is the next code 0 tag, not yet consumed, or have_
// is false. The callers' loops depend on this one-tag lookahead to decide what follows.
void Reader::ReadRecord(Record& r) {
  r.Clear();
  // Taken before Advance replaces cur_.
  r.type.assign(cur_.text);
  // What follows 101 is an embedded object (an MTEXT's or attribute's own
  // copy in other codes), read past: its 10 and 11 are no points of ours.
  bool embedded = false;
  for (;;) {
    Advance();
    if (!have_ || cur_.code == 0) return;
    if (cur_.code == 101) embedded = true;
    if (!embedded) r.Add(cur_);
  }
}

void Reader::SkipSection() {
  while (have_ && !(cur_.code == 0 && (cur_.text == "ENDSEC" || cur_.text == "EOF"))) Advance();
}

double Reader::Real(const Record& r, const RTag& t) const {
  double v;
  if (t.isNumber) {
    v = t.number;
  } else {
    std::string_view s = r.Text(t);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // std::from_chars accepts a minus sign but no leading plus, which a written number may have.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
      Fail("has the number \"" + std::string(s.substr(0, 40)) + "\", beyond the range of a double,", t.line);
    }
    // The whole text must be the number: "12abc" and an empty value are both refused. The quoted
    // text is cut to 40 bytes to keep the message short.
    if (ec != std::errc() || ptr != s.data() + s.size()) {
      Fail("has \"" + std::string(s.substr(0, 40)) + "\" where a number belongs", t.line);
    }
  }
  // std::from_chars also reads "inf" and "nan", so success alone does not prove a usable
  // coordinate.
  if (!std::isfinite(v)) Fail("has a number that is not finite", t.line);
  return v;
}

V3 Reader::PointAt(const Record& r, int i) const {
  V3 p;
  const int code = r.tags[i].code;
  p.x = Real(r, r.tags[i]);
  // y and z follow x, as a rule at once; the oldest writers put all x first.
  const int end = std::min(static_cast<int>(r.tags.size()), i + 7);
  bool y = false, z = false;
  for (int j = i + 1; j < end && !(y && z); ++j) {
    const int c = r.tags[j].code;
    // A second x means the next point has begun, and its y must not be taken for this one.
    // Coordinates not found stay 0.
    if (c == code) break;
    if (c == code + 10 && !y) p.y = Real(r, r.tags[j]), y = true;
    if (c == code + 20 && !z) p.z = Real(r, r.tags[j]), z = true;
  }
  return p;
}

std::uint32_t Reader::Intern(std::string_view utf8Name) {
  // The folded name is the key, while the spelling first met stays the layer's shown name.
  // Selection by the options is decided once, here. The push_back may move layers_, so a reference
  // into it must not be held across this call.
  std::string key = Upper(utf8Name);
  auto it = layerByKey_.find(key);
  if (it != layerByKey_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(layers_.size());
  LayerState l;
  l.name.assign(utf8Name);
  l.selected = options_.layers.Selects(l.name);
  layers_.push_back(std::move(l));
  layerByKey_.emplace(std::move(key), id);
  return id;
}

std::uint32_t Reader::LayerOf(const Record& r) {
  std::string_view raw = r.TextOf(8);
  // Neighbouring entities tend to share a layer, so the last answer is tried before the map.
  if (raw == lastRawLayer_) return lastLayer_;
  auto it = layerByRaw_.find(std::string(raw));
  std::uint32_t id;
  if (it != layerByRaw_.end()) {
    id = it->second;
  } else {
    id = raw.empty() ? 0 : Intern(decoder_.Decode(raw));
    // Bounds the cache when a file has endless distinct spellings; past the limit names are still
    // resolved, only through Intern each time.
    if (layerByRaw_.size() < 100000) layerByRaw_.emplace(std::string(raw), id);
  }
  lastRawLayer_.assign(raw);
  lastLayer_ = id;
  return id;
}

std::uint32_t Reader::BlockId(std::string_view rawName) {
  // A name not seen before gets an undefined entry, which lets an insertion refer to a block
  // defined later. Growing blocks_ here makes pointers and references into it stale.
  std::string key = Upper(decoder_.Decode(rawName));
  auto it = blockByKey_.find(key);
  if (it != blockByKey_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(blocks_.size());
  blocks_.emplace_back();
  blocks_.back().name = key;
  blockByKey_.emplace(std::move(key), id);
  return id;
}

// ---------------------------------------------------------------------------

DrawingInfo Reader::Run() {
  // Drives the tags through the sections in file order. Each section reader starts just after the
  // section's name and stops without consuming the tag that ended it, so the checks after the
  // branches can see where it stopped.
  Advance();
  if (!have_) throw Error("The file ", tg_.Name(), " is empty: it is no DXF drawing");
  bool sections = false;
  while (have_) {
    if (cur_.code == 0 && cur_.text == "SECTION") {
      sections = true;
      Advance();
      // Copied as a string, since it is still needed for the error message after the section's
      // tags have passed. A section without a name tag gives an empty name and is skipped.
      std::string name = have_ && cur_.code == 2 ? std::string(cur_.text) : std::string();
      if (have_ && cur_.code == 2) Advance();
      if (name == "HEADER") {
        Header();
      } else if (name == "TABLES") {
        Tables();
      } else if (name == "BLOCKS") {
        Blocks();
      } else if (name == "ENTITIES") {
        EntitiesOf(nullptr);
      } else {
        SkipSection();
      }
      // Running out of tags within a section means entities may be missing, so it is an error even
      // though what came before has already gone to the sink.
      if (!have_) {
        throw Error("The DXF file ", tg_.Name(),
                    " ends inside its " + (name.empty() ? std::string("first") : name) + " section: it is cut short");
      }
      if (AtZero("ENDSEC")) Advance();
    } else if (cur_.code == 0 && cur_.text == "EOF") {
      break;
    } else {
      // Tags between sections, such as comments, are stepped over.
      Advance();
    }
  }
  // A file that ends after a whole section without its EOF line has lost
  // nothing that a section holds, and reads.
  if (!sections) throw Error("The file ", tg_.Name(), " holds no DXF sections: it is no DXF drawing");
  info_.version = version_;
  if (info_.codepage.empty()) info_.codepage = decoder_.IsUtf8() ? "UTF-8" : "";
  // Moves the result out, so a Reader is good for one Run.
  return std::move(info_);
}

void Reader::Header() {
  std::string var;
  V3 extMin, extMax;
  int haveExt = 0;
  std::string codepage;
  while (have_ && cur_.code != 0) {
    // A code 9 tag names a variable and the value tags after it belong to that name, so var must
    // persist from one turn of the loop to the next.
    if (cur_.code == 9) {
      var.assign(cur_.text);
    } else if (var == "$ACADVER" && cur_.code == 1) {
      version_.assign(cur_.text);
    } else if (var == "$MEASUREMENT" && cur_.code == 70) {
      metric_ = cur_.isNumber ? cur_.number != 0 : cur_.text.find('1') != std::string_view::npos;
    } else if (var == "$DWGCODEPAGE" && cur_.code == 3) {
      codepage.assign(cur_.text);
    } else if (var == "$INSUNITS" && cur_.code == 70) {
      // A one-tag record, so that Real parses the value and reports a bad one with its line as for
      // entities.
      Record r;
      r.Add(cur_);
      // Limited before the cast, since the file may hold a number no int can represent.
      info_.units = static_cast<int>(std::clamp(Real(r, r.tags[0]), -1e6, 1e6));
    } else if ((var == "$EXTMIN" || var == "$EXTMAX") && (cur_.code == 10 || cur_.code == 20 || cur_.code == 30)) {
      Record r;
      r.Add(cur_);
      double v = Real(r, r.tags[0]);
      V3& p = var == "$EXTMIN" ? extMin : extMax;
      (cur_.code == 10 ? p.x : cur_.code == 20 ? p.y : p.z) = v;
      // Bit 1 for the minimum, bit 2 for the maximum, so 3 means that both gave an x. Extents with
      // just one corner are not passed on.
      if (cur_.code == 10) haveExt |= var == "$EXTMIN" ? 1 : 2;
    }
    Advance();
  }
  // Before R2007 the texts are in the header's code page; from R2007 UTF-8.
  if (version_ >= "AC1021") {
    decoder_.UseUtf8();
    info_.codepage = "UTF-8";
  } else {
    // Decoded before UseCodePage, so the name itself is not read through the page it selects.
    info_.codepage = decoder_.Decode(codepage);
    if (!codepage.empty()) decoder_.UseCodePage(codepage);
  }
  // AutoCAD writes +-1e20 for a drawing with nothing in it.
  if (haveExt == 3 && extMin.x <= extMax.x && extMin.y <= extMax.y && std::fabs(extMin.x) < 1e19 &&
      std::fabs(extMax.x) < 1e19) {
    Box b;
    b.Add(Point{extMin.x, extMin.y});
    b.Add(Point{extMax.x, extMax.y});
    info_.headerExtents = b;
  }
}

void Reader::Tables() {
  while (have_ && cur_.code != 0) Advance();
  Record r;
  while (have_ && cur_.code == 0 && cur_.text != "ENDSEC" && cur_.text != "EOF") {
    ReadRecord(r);
    if (r.type == "LAYER") {
      // The view is into r, which stays as it is until the next ReadRecord.
      std::string_view raw = r.TextOf(2);
      if (raw.empty()) continue;
      const std::uint32_t id = Intern(decoder_.Decode(raw));
      LayerState& l = layers_[id];
      // A negative colour number marks a layer that is turned off: -7 is off, 7 is on, and a
      // missing colour counts as on.
      l.on = Num(r, 62, 7) >= 0;
      l.frozen = (Int(r, 70, 0) & 1) != 0;
      bool listed = false;
      // A layer listed twice updates its entry instead of adding another, so the later entry's
      // state wins both here and in layers_.
      for (Layer& known : info_.layers) {
        if (known.name == l.name) {
          known.on = l.on, known.frozen = l.frozen;
          listed = true;
        }
      }
      if (!listed) info_.layers.push_back({l.name, l.on, l.frozen});
    } else if (r.type == "DIMSTYLE") {
      // The gap between a leader's hook line and its text.
      std::string name = Upper(decoder_.Decode(r.TextOf(2)));
      const int gap = r.Find(147), scale = r.Find(40);
      DimGap d;
      // Left unset when the style has no gap, so that a leader falls back to the default for
      // metric or imperial drawings rather than to 0.
      if (gap >= 0) d.gap = Real(r, r.tags[gap]);
      if (scale >= 0) d.scale = Real(r, r.tags[scale]);
      dimGaps_[name] = d;
    } else if (r.type == "BLOCK_RECORD") {
      std::string name = Upper(r.TextOf(2));
      // A prefix test, so numbered names such as *PAPER_SPACE0 count too. The handle is folded to
      // upper case because Process compares it with an owner handle folded the same way.
      if (name.rfind("*PAPER_SPACE", 0) == 0) paperRecords_.push_back(Upper(r.TextOf(5)));
    }
  }
}

void Reader::Blocks() {
  while (have_ && cur_.code != 0) Advance();
  Record r;
  while (have_ && cur_.code == 0 && cur_.text != "ENDSEC" && cur_.text != "EOF") {
    // Each turn either reads one stray record or one whole block, so the loop moves on whatever
    // the section contains.
    if (cur_.text != "BLOCK") {
      ReadRecord(r);  // a stray ENDBLK or entity outside any block
      continue;
    }
    ReadRecord(r);
    const std::uint32_t id = BlockId(r.TextOf(2));
    Block* b = &blocks_[id];
    if (b->defined) {
      // A second definition of a name: the first one counts, as in AutoCAD.
      Block scratch;
      // The repeated block's entities must still be read to get past them. They go into an entry
      // that has no name in blockByKey_, so no insertion finds it. The pointer is taken again
      // because push_back may have moved the blocks.
      blocks_.push_back(std::move(scratch));
      b = &blocks_.back();
    }
    // The fields are set before EntitiesOf, since reading the entities may grow blocks_ and leave
    // b pointing at freed memory.
    b->defined = true;
    b->base = Pt(r, 10);
    b->external = (Int(r, 70, 0) & (4 | 32)) != 0;
    EntitiesOf(b);
    if (AtZero("ENDBLK")) ReadRecord(r);
  }
}

void Reader::EntitiesOf(Block* into) {
  // Only an index stays valid: a name the block inserts may add a block.
  const std::int64_t index = into == nullptr ? -1 : into - blocks_.data();
  while (have_ && cur_.code != 0) Advance();
  while (have_ && cur_.code == 0 && cur_.text != "ENDSEC" && cur_.text != "EOF" &&
         !(into != nullptr && cur_.text == "ENDBLK")) {
    // Process may read further records that belong to this one, such as vertices or attributes,
    // and also leaves cur_ on a code 0 tag.
    ReadRecord(rec_);
    Process(rec_, index);
  }
}

// ---------------------------------------------------------------------------

void Reader::ArcPoints(Geom& g, const Affine& toSpace, V3 c, double r, double a0, double sweep, bool skipFirst) {
  ArcAngles(a0, sweep, flatness_, angles_);
  // A full circle starts and ends on the same point; skipping the first angle leaves it in the
  // closed piece once.
  for (std::size_t i = skipFirst ? 1 : 0; i < angles_.size(); ++i) {
    const double a = angles_[i];
    g.Add(toSpace.Apply({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}));
  }
}

double Radians(double degrees) { return degrees * kPi / 180; }

// A CCW sweep from a0 to a1 (radians), in (0, 2 pi]; equal angles are a full turn.
double Sweep(double a0, double a1) {
  // std::fmod keeps the sign of its first argument, so a negative rest is lifted by one turn. From
  // 350 to 10 degrees the difference is -340 and the sweep 20. A rest of practically zero becomes
  // a full turn.
  double s = std::fmod(a1 - a0, 2 * kPi);
  if (s <= 1e-12) s += 2 * kPi;
  return s;
}

// Fills ref and returns true when the entity draws by placing a block. False sends it on to
// Geometry, which also happens to a dimension or table that names no block. ref gets its layer and
// a 1 by 1 array before the type is looked at.
bool Reader::Placed(const Record& r, std::uint32_t layer, Ref& ref) {
  const std::string& t = r.type;
  ref.layer = layer;
  ref.cols = ref.rows = 1;
  ref.du = ref.dv = {};
  if (t == "INSERT") {
    ref.block = BlockId(r.TextOf(2));
    const Affine ocs = Ocs(Extrusion(r));
    const V3 ins = Pt(r, 10);
    const double rot = Radians(Num(r, 50, 0));
    const V3 scale{Num(r, 41, 1), Num(r, 42, 1), Num(r, 43, 1)};
    const Affine turn = Affine::RotateZ(rot);
    // Read from right to left: the block is scaled, turned about z, moved to the insertion point
    // and then taken from the entity's plane into the world. Another order would scale or turn the
    // insertion point itself.
    ref.m = ocs.After(Affine::Translate(ins)).After(turn).After(Affine::Scale(scale));
    // A count of zero or less still draws the block once, and later code may rely on at least one
    // cell.
    ref.cols = std::max<std::int64_t>(1, Int(r, 70, 1));
    ref.rows = std::max<std::int64_t>(1, Int(r, 71, 1));
    // The column and row steps turn with the insertion but are not multiplied by its scale, since
    // the spacing is given in drawing units.
    ref.du = ocs.Turn(turn.Turn({Num(r, 44, 0), 0, 0}));
    ref.dv = ocs.Turn(turn.Turn({0, Num(r, 45, 0), 0}));
    return true;
  }
  if (t == "DIMENSION" || t == "ARC_DIMENSION" || t == "LARGE_RADIAL_DIMENSION") {
    std::string_view name = r.TextOf(2);
    if (name.empty()) return false;
    ref.block = BlockId(name);
    ref.m = {};
    // The block is drawn where it stands, moved by the insertion point when
    // there is one (a dimension copied by the user).
    int i = r.Find(12);
    if (i >= 0) ref.m = Affine::Translate(Ocs(Extrusion(r)).Apply(PointAt(r, i)));
    return true;
  }
  if (t == "ACAD_TABLE") {
    std::string_view name = r.TextOf(2);
    if (name.empty()) return false;
    ref.block = BlockId(name);
    ref.m = Affine::Translate(Pt(r, 10));
    return true;
  }
  return false;
}

void Reader::TextGeometry(const Record& r, std::uint32_t layer, Geom& g, bool attribute) {
  // An ATTDEF shows its tag, but a constant one (flag 2) its value: it has no
  // ATTRIB, and every insertion draws it as the block defines it.
  const bool tag = attribute && r.type == "ATTDEF" && !(Int(r, 70, 0) & 2);
  const std::string_view value = tag ? r.TextOf(2) : r.TextOf(1);
  textScratch_.clear();
  decoder_.Append(value, textScratch_);
  // Letters are counted after decoding, because a letter in a code page may have a different
  // number of bytes from its UTF-8 form.
  const double letters = static_cast<double>(TextLetters(textScratch_));
  const double h = std::fabs(Num(r, 40, 2.5));
  double widthFactor = Num(r, 41, 1);
  // Written with a negation so that anything not above zero falls back to 1; a zero factor would
  // collapse the box to a line.
  if (!(widthFactor > 0)) widthFactor = 1;
  const int halign = static_cast<int>(Int(r, 72, 0));
  // An attribute has its vertical justification in 74, a plain text in 73.
  const int valign = static_cast<int>(Int(r, attribute ? 74 : 73, 0));
  const int flags = static_cast<int>(Int(r, 71, 0));
  const Affine ocs = Ocs(Extrusion(r));
  const V3 p1 = Pt(r, 10);
  const int i11 = r.Find(11);
  const V3 p2 = i11 >= 0 ? PointAt(r, i11) : p1;
  double rot = Radians(Num(r, 50, 0));
  // An estimate from the letter count: 10 letters of height 2.5 at factor 1 come to 10 x 2.5 x 0.8
  // = 20. Aligned and fit texts replace it below with the true distance between their points.
  double w = letters * h * widthFactor * kLetterWidth;
  V3 origin = p1;
  double x0 = 0;
  if ((halign == 3 || halign == 5) && i11 >= 0) {
    // Aligned and fit: the text fills the line from the first point to the second.
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    if (dx != 0 || dy != 0) {
      rot = std::atan2(dy, dx);
      w = std::hypot(dx, dy);
    }
  } else if (halign != 0 || valign != 0) {
    // With a justification other than left on the baseline, the second point is the anchor when
    // there is one. For a text 20 wide, right-justified gives x0 = -20 and centred gives -10.
    origin = i11 >= 0 ? p2 : p1;
    x0 = halign == 1 || halign == 4 ? -w / 2 : halign == 2 ? -w : 0;
  }
  double y0 = 0;
  // y0 is the box's lower edge relative to the anchor: half a height down for middle, a whole
  // height down for top, and 0 for baseline and bottom alike.
  if ((halign == 4 && valign == 0) || valign == 2) {
    y0 = -h / 2;
  } else if (valign == 3) {
    y0 = -h;
  }
  // Drawn backwards; an aligned or fit text still runs from its first point to its second.
  const double sx = (flags & 2) && !(halign == 3 || halign == 5) ? -1 : 1;
  const double sy = flags & 4 ? -1 : 1;  // upside down
  // The height comes from the first point even when the second is the anchor. Rotation is applied
  // about the anchor, after the box has been laid out with the anchor at the origin.
  const Affine frame = ocs.After(Affine::Translate({origin.x, origin.y, p1.z})).After(Affine::RotateZ(rot));
  g.Begin(PieceKind::kText, layer);
  // The four corners run around the box. sx and sy mirror it about the anchor, which is why they
  // multiply whole coordinates and not just the width or height.
  g.Add(frame.Apply({sx * x0, sy * y0, 0}));
  g.Add(frame.Apply({sx * (x0 + w), sy * y0, 0}));
  g.Add(frame.Apply({sx * (x0 + w), sy * (y0 + h), 0}));
  g.Add(frame.Apply({sx * x0, sy * (y0 + h), 0}));
  g.End();
}

void Reader::MTextGeometry(const Record& r, std::uint32_t layer, Geom& g) {
  textScratch_.clear();
  // A long text is stored in chunks under code 3 with its last part under code 1. They are joined
  // before measuring, so a format code split between two chunks is still read as one.
  for (const RTag& t : r.tags) {
    if (t.code == 3) decoder_.Append(r.Text(t), textScratch_);
  }
  decoder_.Append(r.TextOf(1), textScratch_);
  std::size_t lines, longest;
  MTextLines(textScratch_, lines, longest);
  const double h = std::fabs(Num(r, 40, 2.5));
  double spacing = Num(r, 44, 1);
  if (!(spacing > 0) || spacing > 10) spacing = 1;
  // The first line takes one letter height and each further line one pitch. Three lines of height
  // 2 at spacing 1 give 2 + 2 x 2 x 5/3, about 8.67.
  const double height = h + static_cast<double>(lines - 1) * h * kLinePitch * spacing;
  const double refWidth = Num(r, 41, 0);
  // A reference width narrower than a letter holds one word a line.
  const double width =
      refWidth > 0 ? std::max(refWidth, h * kLetterWidth) : static_cast<double>(longest) * h * kLetterWidth;
  int attach = static_cast<int>(Int(r, 71, 1));
  if (attach < 1 || attach > 9) attach = 1;
  // The nine attachment points run by rows from the top left. Point 5 gives column 1 and row 1,
  // the centre; point 9 gives column 2 and row 2, the bottom right.
  const int col = (attach - 1) % 3, row = (attach - 1) / 3;
  V3 n = Extrusion(r);
  if (!(Length(n) > 1e-12)) n = {0, 0, 1};
  n = n * (1 / Length(n));
  V3 xdir{};
  const int i11 = r.Find(11);
  if (i11 >= 0) xdir = PointAt(r, i11);
  // A given direction vector takes precedence over the angle in 50, which serves when the vector
  // is missing or has no length. Either way xdir has a length by the time it is divided by it.
  if (!(Length(xdir) > 1e-12)) {
    const double a = Radians(Num(r, 50, 0));
    xdir = Ocs(n).Turn({std::cos(a), std::sin(a), 0});
  }
  xdir = xdir * (1 / Length(xdir));
  V3 ydir = Cross(n, xdir);
  if (Length(ydir) > 1e-12) ydir = ydir * (1 / Length(ydir));
  const V3 o = Pt(r, 10);
  const double x0 = -col * width / 2;
  // The box's top edge measured from the insertion point: a top attachment hangs the text below
  // the point, a bottom one stands it above, a middle one splits the height.
  const double yTop = row == 0 ? 0 : row == 1 ? height / 2 : height;
  auto at = [&](double x, double y) { return o + xdir * x + ydir * y; };
  g.Begin(PieceKind::kText, layer);
  g.Add(at(x0, yTop - height));
  g.Add(at(x0 + width, yTop - height));
  g.Add(at(x0 + width, yTop));
  g.Add(at(x0, yTop));
  g.End();
}

// A B-spline's points: de Boor's algorithm on each knot span, or the control
// polygon where the knots do not fit the points.
void BSpline(std::size_t p, const std::vector<double>& knots, const std::vector<V3>& ctrl,
             const std::vector<double>& weights, std::vector<V3>& out) {
  const std::size_t n = ctrl.size();
  // Demands n + p + 1 knots that never decrease and a range of nonzero length to draw; a cubic
  // with 4 points needs 8 knots. The test n > p also keeps the unsigned n - p below from wrapping.
  bool valid = knots.size() == n + p + 1 && n > p;
  for (std::size_t i = 1; valid && i < knots.size(); ++i) valid = knots[i] >= knots[i - 1];
  if (valid) valid = knots[n] > knots[p];
  if (!valid) {
    out.insert(out.end(), ctrl.begin(), ctrl.end());
    return;
  }
  // Weights count only when there is one for each control point; otherwise the curve is treated as
  // unweighted.
  const bool rational = weights.size() == n;
  std::vector<double> hw(p + 1);
  std::vector<V3> hp(p + 1);
  const std::size_t spans = n - p;
  // Divides a total of about 4096 steps among the spans, within 2 to 16 each: one span gets 16, a
  // thousand spans get 4. Long splines thus stay affordable and short ones smooth.
  const int perSpan = static_cast<int>(std::clamp<std::size_t>(4096 / spans, 2, 16));
  for (std::size_t k = p; k < n; ++k) {
    const double u0 = knots[k], u1 = knots[k + 1];
    // Repeated knots make spans of no length, which draw nothing.
    if (!(u1 > u0)) continue;
    // A span begins where the one before it ended, so its first point is left out after the first
    // span. That test reads out, so the caller passes it in empty.
    for (int s = (out.empty() ? 0 : 1); s <= perSpan; ++s) {
      const double u = u0 + (u1 - u0) * s / perSpan;
      for (std::size_t j = 0; j <= p; ++j) {
        const double w = rational ? weights[k - p + j] : 1;
        // Points are multiplied by their weights and the weights blended alongside, so the
        // division at the end gives the rational curve. Unweighted curves take the same path with
        // weights of 1.
        hp[j] = ctrl[k - p + j] * w;
        hw[j] = w;
      }
      for (std::size_t lvl = 1; lvl <= p; ++lvl) {
        // Runs downward because hp[j - 1] must still hold the previous level's value when hp[j] is
        // computed.
        for (std::size_t j = p; j >= lvl; --j) {
          const std::size_t i = k - p + j;
          const double d = knots[i + p + 1 - lvl] - knots[i];
          // Where knots coincide the blend has no width, and 0 replaces a division by zero.
          const double a = d > 0 ? (u - knots[i]) / d : 0;
          hp[j] = hp[j - 1] * (1 - a) + hp[j] * a;
          hw[j] = hw[j - 1] * (1 - a) + hw[j] * a;
        }
      }
      out.push_back(hw[p] != 0 ? hp[p] * (1 / hw[p]) : hp[p]);
    }
  }
}

void Reader::SplineGeometry(const Record& r, std::uint32_t layer, Geom& g) {
  // Keeps the degree from the file small, as the blending work for a point grows with its square.
  const int degree = static_cast<int>(std::clamp<std::int64_t>(Int(r, 71, 3), 1, 20));
  const bool closed = (Int(r, 70, 0) & 1) != 0;
  std::vector<double> knots, weights;
  std::vector<V3> ctrl, fit;
  for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
    const int code = r.tags[i].code;
    if (code == 40) knots.push_back(Real(r, r.tags[i]));
    if (code == 41) weights.push_back(Real(r, r.tags[i]));
    if (code == 10) ctrl.push_back(PointAt(r, i));
    if (code == 11) fit.push_back(PointAt(r, i));
  }
  const PieceKind kind = closed ? PieceKind::kClosed : PieceKind::kPath;
  g.Begin(kind, layer);
  // A spline that has just fit points is drawn as straight lines between them, which is an
  // approximation of its course.
  if (ctrl.empty()) {
    for (const V3& p : fit) g.Add(p);
    g.End();
    return;
  }
  std::vector<V3> curve;
  BSpline(static_cast<std::size_t>(degree), knots, ctrl, weights, curve);
  for (const V3& q : curve) g.Add(q);
  g.End();
}

void Reader::HatchGeometry(const Record& r, std::uint32_t layer, Geom& g) {
  const Affine ocs = Ocs(Extrusion(r));
  const int n = static_cast<int>(r.tags.size());
  // i is a cursor that moves forward through the tags. The meaning of a code in a hatch depends on
  // where it stands, so the data are read in sequence rather than looked up by code.
  int i = r.Find(91);
  if (i < 0) return;
  const double elevation = Pt(r, 10).z;
  std::int64_t paths = Int(r, 91, 0);
  ++i;
  // Past the end this yields 0 instead of reading outside the vector, so a hatch that is cut short
  // simply ends its loops.
  auto num = [&](int at) { return at < n ? Real(r, r.tags[at]) : 0.0; };
  auto next = [&](int code) {
    while (i < n && r.tags[i].code != code) ++i;
    return i < n;
  };
  // The count comes from the file, but the loop also needs another 92 tag, so an exaggerated count
  // ends with the data.
  for (std::int64_t path = 0; path < paths && next(92); ++path) {
    const auto flags = static_cast<std::int64_t>(num(i));
    ++i;
    g.Begin(PieceKind::kArea, layer);
    if (flags & 2) {
      // A polyline path: vertices with their bulges.
      if (!next(93)) break;
      const std::int64_t count = static_cast<std::int64_t>(num(i));
      ++i;
      vertices_.clear();
      bulges_.clear();
      widths_.clear();
      for (std::int64_t v = 0; v < count && i < n; ++v) {
        while (i < n && r.tags[i].code != 10 && r.tags[i].code != 92 && r.tags[i].code != 97) ++i;
        // 92 starts the next path and 97 closes this one, so a vertex count that is too high
        // cannot take vertices from what follows.
        if (i >= n || r.tags[i].code != 10) break;
        V3 p = PointAt(r, i);
        p.z = elevation;
        ++i;
        double bulge = 0;
        // The bulge is optional and comes after its vertex, so the tags up to the next vertex are
        // scanned; without a 42 the side is straight.
        while (i < n && r.tags[i].code != 10 && r.tags[i].code != 92 && r.tags[i].code != 97) {
          if (r.tags[i].code == 42) bulge = num(i);
          ++i;
        }
        vertices_.push_back(p);
        bulges_.push_back(bulge);
      }
      // Chain begins a piece of its own, so the one opened for this path is closed here while
      // still empty, and vanishes.
      g.End();
      Chain(g, PieceKind::kArea, layer, ocs, true);
      continue;
    } else {
      if (!next(93)) break;
      const std::int64_t edges = static_cast<std::int64_t>(num(i));
      ++i;
      for (std::int64_t e = 0; e < edges && next(72); ++e) {
        const auto type = static_cast<int>(num(i));
        ++i;
        // Stops at the next edge (72) or path (92), so an absent point does not borrow one from
        // there. The cursor goes past the x tag on success.
        auto pointOf = [&](int code) {
          while (i < n && r.tags[i].code != code && r.tags[i].code != 72 && r.tags[i].code != 92) ++i;
          if (i >= n || r.tags[i].code != code) return V3{0, 0, elevation};
          V3 p = PointAt(r, i);
          p.z = elevation;
          ++i;
          return p;
        };
        // Searches with its own index and moves the cursor only on success, so an absent optional
        // value does not lose the place. Since success moves the cursor on, the calls below must
        // come in the order in which the file writes the codes.
        auto valueOf = [&](int code, double otherwise) {
          int j = i;
          while (j < n && r.tags[j].code != code && r.tags[j].code != 72 && r.tags[j].code != 92 &&
                 r.tags[j].code != 97)
            ++j;
          if (j >= n || r.tags[j].code != code) return otherwise;
          i = j + 1;
          return num(j);
        };
        if (type == 1) {
          const V3 a = pointOf(10), b = pointOf(11);
          g.Add(ocs.Apply(a));
          g.Add(ocs.Apply(b));
        } else if (type == 2 || type == 3) {
          const V3 c = pointOf(10);
          V3 major{0, 0, 0};
          double radius = 0;
          if (type == 3) {
            major = pointOf(11);
            major.z = 0;
          }
          const double r40 = valueOf(40, 1);
          if (type == 2) radius = r40;
          double s = valueOf(50, 0), t = valueOf(51, 360);
          const bool ccw = valueOf(73, 1) != 0;
          // A clockwise edge has its angles mirrored and swapped so that Sweep can treat it as
          // counter-clockwise. Clockwise from 30 to 90 becomes 270 to 330, a sweep of 60 degrees.
          if (!ccw) std::swap(s, t), s = 360 - s, t = 360 - t;
          const double a0 = Radians(s), sweep = Sweep(Radians(s), Radians(t));
          if (type == 2) {
            ArcPoints(g, ocs, c, std::fabs(radius), a0, sweep, false);
          } else {
            // For an ellipse, code 40 is the ratio of the axes and not a radius. A major axis of
            // (4,0) with ratio 0.5 gives the minor axis (0,2).
            const V3 minor = V3{-major.y, major.x, 0} * r40;
            const int chords = ChordCount(sweep, flatness_);
            for (int k = 0; k <= chords; ++k) {
              const double a = a0 + sweep * k / chords;
              g.Add(ocs.Apply(c + major * std::cos(a) + minor * std::sin(a)));
            }
          }
        } else if (type == 4) {
          const auto degree = static_cast<std::size_t>(std::clamp(valueOf(94, 3), 1.0, 20.0));
          const auto knotCount = static_cast<std::int64_t>(valueOf(95, 0));
          const auto ctrlCount = static_cast<std::int64_t>(valueOf(96, 0));
          std::vector<double> knots, weights;
          std::vector<V3> ctrl, curve;
          // The knots must follow directly; the first tag that is no 40 ends them whatever the
          // count says.
          for (std::int64_t k = 0; k < knotCount && i < n && r.tags[i].code == 40; ++k) knots.push_back(num(i++));
          for (std::int64_t k = 0; k < ctrlCount; ++k) {
            while (i < n && r.tags[i].code != 10 && r.tags[i].code != 72 && r.tags[i].code != 92) ++i;
            if (i >= n || r.tags[i].code != 10) break;
            V3 p = PointAt(r, i);
            p.z = elevation;
            ctrl.push_back(p);
            // Steps over y and z of the point so that a weight directly after it is noticed.
            // BSpline ignores the weights unless every control point brought one.
            ++i;
            while (i < n && (r.tags[i].code == 20 || r.tags[i].code == 30)) ++i;
            if (i < n && r.tags[i].code == 42) weights.push_back(num(i++));
          }
          BSpline(degree, knots, ctrl, weights, curve);
          for (const V3& p : curve) g.Add(ocs.Apply(p));
        }
      }
    }
    // The edges of one path were added in sequence to one area, so its outline is as connected as
    // the edges are in the file.
    g.End();
  }
}

// Where the edges of two wide segments meet at their common vertex: the
// patch between their ends (left end, miter, left start, right start, miter,
// right end), empty when they run (nearly) straight on. Each band is left
// start, left end, right end, right start.
std::vector<V3> Miter(const std::vector<V3>& first, const std::vector<V3>& second, V3 at) {
  auto meet = [](V3 p, V3 d, V3 q, V3 e, V3& out) {
    // The cross product of the two directions; near zero they are parallel and have no single
    // meeting point.
    const double den = d.x * e.y - d.y * e.x;
    if (std::fabs(den) < 1e-12) return false;
    // Solves for the distance along d at which p + d t lies on the other line. From (0,1) along
    // (1,0) against the line through (5,0) along (0,1), t is 5 and the corner (5,1).
    const double t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / den;
    out = p + d * t;
    return std::isfinite(out.x) && std::isfinite(out.y);
  };
  const V3 d1 = first[1] - first[0], d2 = second[1] - second[0];
  const double l1 = Length(d1), l2 = Length(d2);
  if (!(l1 > 0) || !(l2 > 0)) return {};
  const double c = std::clamp(Dot(d1, d2) / (l1 * l2), -1.0, 1.0);
  // About 1.8 degrees: a smaller bend leaves no gap worth a patch, and its edges are so close to
  // parallel that the meeting point would be poorly determined.
  if (std::acos(c) < 0.031415) return {};
  V3 left, right;
  if (!meet(first[0], d1, second[0], d2, left) ||
      !meet(first[3], first[2] - first[3], second[3], second[2] - second[3], right))
    return {};
  (void)at;
  return {first[1], left, second[0], second[3], right, first[2]};
}

// The vertices_ with their bulges_ as one chain: each bulge's arc drawn.
void Reader::Chain(Geom& g, PieceKind kind, std::uint32_t layer, const Affine& ocs, bool closed) {
  // Expects as many bulges_ as vertices_; widths_ may be empty for a chain without width. Entry v
  // of either describes the segment that starts at vertex v. The centre line is built first and
  // the areas of its width follow.
  g.Begin(kind, layer);
  const std::size_t count = vertices_.size();
  const bool wide = widths_.size() == count &&
                    std::any_of(widths_.begin(), widths_.end(), [](auto w) { return w.first > 0 || w.second > 0; });
  // Held back until the centre line is finished, since g can have one open piece at a time.
  std::vector<std::vector<V3>> bands;  // a wide polyline's segments as areas
  std::vector<V3> prevBand, firstBand;
  bool havePrev = false;
  std::size_t prevEnd = 0;
  for (std::size_t v = 0; v < count; ++v) {
    const V3 a = vertices_[v];
    g.Add(ocs.Apply(a));
    if (v + 1 == count && !closed) break;
    // The remainder takes the last segment of a closed chain back to vertex 0. An open chain has
    // already left the loop at its last vertex.
    const V3 b = vertices_[(v + 1) % count];
    const double bulge = bulges_[v];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double w0 = wide ? widths_[v].first / 2 : 0, w1 = wide ? widths_[v].second / 2 : 0;
    if (bulge == 0 || (dx == 0 && dy == 0)) {
      const double d = std::hypot(dx, dy);
      if (wide && d > 0) {
        // The unit vector to the left of the direction of travel: going along +x it is +y. Half
        // the width is laid off on each side of the line.
        const V3 n{-dy / d, dx / d, 0};
        bands.push_back({a + n * w0, b + n * w1, b + n * -w1, a + n * -w0});
        // AutoCAD joins two wide straight segments with a miter: where
        // their offset edges meet.
        if (havePrev && prevEnd == v) {
          std::vector<V3> join = Miter(prevBand, bands.back(), a);
          if (!join.empty()) bands.push_back(std::move(join));
        }
        prevBand = {a + n * w0, b + n * w1, b + n * -w1, a + n * -w0};
        // Kept for closing the ring; if the first segment is an arc it stays empty and no miter is
        // made at the start vertex.
        if (v == 0) firstBand = prevBand;
        havePrev = true;
        prevEnd = v + 1;
      }
      continue;
    }
    // The centre lies off the chord's middle by (1 - b^2) / 4b of its length.
    const double theta = 4 * std::atan(bulge);
    const double k = (1 - bulge * bulge) / (4 * bulge);
    const V3 c{(a.x + b.x) / 2 - dy * k, (a.y + b.y) / 2 + dx * k, a.z};
    const double radius = std::hypot(a.x - c.x, a.y - c.y);
    const double a0 = std::atan2(a.y - c.y, a.x - c.x);
    ArcAngles(a0, theta, flatness_, angles_);
    const std::size_t last = angles_.size() - 1;
    std::vector<V3> outer, inner;
    for (std::size_t s = 0; s <= last; ++s) {
      const double ang = angles_[s];
      const V3 dir{std::cos(ang), std::sin(ang), 0};
      // The arc's ends are the vertices themselves, which the outer loop adds exactly as given;
      // adding them here would double them with rounding error.
      if (s > 0 && s < last) g.Add(ocs.Apply(c + dir * radius));
      if (wide) {
        // The half width runs evenly with the angle from the segment's start width to its end
        // width.
        const double w = w0 + (w1 - w0) * (ang - a0) / theta;
        outer.push_back(c + dir * (radius + w));
        // A width greater than the radius would turn the inner edge inside out, so it stops at the
        // centre.
        inner.push_back(c + dir * std::max(0.0, radius - w));
      }
    }
    if (wide) {
      // Out along the outer edge and back along the inner one, which makes a single closed
      // outline.
      outer.insert(outer.end(), inner.rbegin(), inner.rend());
      bands.push_back(std::move(outer));
    }
    // An arc takes part in no miter, so the next straight segment must not join to the band before
    // it.
    havePrev = false;
  }
  g.End();
  if (closed && havePrev && prevEnd == count && !firstBand.empty()) {
    std::vector<V3> join = Miter(prevBand, firstBand, vertices_[0]);
    if (!join.empty()) bands.push_back(std::move(join));
  }
  // The ink of the width: each segment an area of its own on the same layer.
  for (const std::vector<V3>& band : bands) {
    g.Begin(PieceKind::kArea, layer);
    for (const V3& p : band) g.Add(ocs.Apply(p));
    g.End();
  }
}

// Turns one entity into pieces in g. True means the type is known, even if this one draws nothing;
// false makes Process count the entity as skipped.
bool Reader::Geometry(const Record& r, std::uint32_t layer, Geom& g) {
  const std::string& t = r.type;
  if (t == "LINE") {
    g.Begin(PieceKind::kPath, layer);
    g.Add(Pt(r, 10));
    g.Add(Pt(r, 11));
    g.End();
    return true;
  }
  if (t == "POINT") {
    g.Begin(PieceKind::kPoint, layer);
    g.Add(Pt(r, 10));
    g.End();
    return true;
  }
  if (t == "CIRCLE" || t == "ARC") {
    const Affine ocs = Ocs(Extrusion(r));
    const V3 c = Pt(r, 10);
    const double radius = std::fabs(Num(r, 40, 0));
    if (!(radius > 0)) return true;  // draws nothing
    if (t == "CIRCLE") {
      g.Begin(PieceKind::kClosed, layer);
      ArcPoints(g, ocs, c, radius, 0, 2 * kPi, true);
    } else {
      g.Begin(PieceKind::kPath, layer);
      const double a0 = Radians(Num(r, 50, 0));
      ArcPoints(g, ocs, c, radius, a0, Sweep(a0, Radians(Num(r, 51, 360))), false);
    }
    g.End();
    return true;
  }
  if (t == "ELLIPSE") {
    const V3 c = Pt(r, 10);
    const V3 major = Pt(r, 11, {1, 0, 0});
    V3 n = Extrusion(r);
    n = Length(n) > 1e-12 ? n * (1 / Length(n)) : V3{0, 0, 1};
    const V3 minor = Cross(n, major) * Num(r, 40, 1);
    const double s = Num(r, 41, 0), e = Num(r, 42, 2 * kPi);
    const double sweep = Sweep(s, e);
    // Decides between a closed outline and an open one with both ends. A full ellipse also starts
    // at k = 1, as its first and last points coincide.
    const bool full = std::fabs(sweep - 2 * kPi) < 1e-9;
    g.Begin(full ? PieceKind::kClosed : PieceKind::kPath, layer);
    const int chords = ChordCount(sweep, flatness_);
    for (int k = full ? 1 : 0; k <= chords; ++k) {
      const double a = s + sweep * k / chords;
      g.Add(c + major * std::cos(a) + minor * std::sin(a));
    }
    g.End();
    return true;
  }
  if (t == "LWPOLYLINE") {
    const Affine ocs = Ocs(Extrusion(r));
    const double elevation = Num(r, 38, 0);
    const bool closed = (Int(r, 70, 0) & 1) != 0;
    vertices_.clear();
    std::vector<double>& bulges = bulges_;
    bulges.clear();
    widths_.clear();
    const double constant = Num(r, 43, 0);
    // 10 starts a vertex; its widths (40, 41) and bulge (42) follow it.
    for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
      const int code = r.tags[i].code;
      if (code == 10) {
        V3 p = PointAt(r, i);
        p.z = elevation;
        vertices_.push_back(p);
        bulges.push_back(0);
        widths_.push_back({constant, constant});
      } else if (code == 42 && !bulges.empty()) {
        // Applies to the vertex last begun; a bulge ahead of the first vertex is ignored.
        bulges.back() = Real(r, r.tags[i]);
      } else if ((code == 40 || code == 41) && !widths_.empty() && constant == 0) {
        (code == 40 ? widths_.back().first : widths_.back().second) = std::fabs(Real(r, r.tags[i]));
      }
    }
    Chain(g, closed ? PieceKind::kClosed : PieceKind::kPath, layer, ocs, closed);
    return true;
  }
  if (t == "SOLID" || t == "TRACE" || t == "3DFACE") {
    const bool face = t == "3DFACE";
    const Affine ocs = face ? Affine{} : Ocs(Extrusion(r));
    V3 p[4];
    // A missing fourth corner takes the third one's place, which makes a triangle.
    for (int k = 0; k < 4; ++k) p[k] = Pt(r, 10 + k, k == 3 ? Pt(r, 12) : V3{});
    if (!face) {
      // A flat shape lies in its own plane at the first corner's height. A 3DFACE keeps a height
      // for each corner and is given in world coordinates, so it skips this and the OCS map.
      for (V3& v : p) v.z = p[0].z;
      std::swap(p[2], p[3]);  // drawn 1, 2, 4, 3
    }
    g.Begin(PieceKind::kArea, layer);
    for (const V3& v : p) g.Add(ocs.Apply(v));
    g.End();
    return true;
  }
  if (t == "SPLINE" || t == "HELIX") {
    SplineGeometry(r, layer, g);
    return true;
  }
  if (t == "TEXT") {
    TextGeometry(r, layer, g, false);
    return true;
  }
  if (t == "ATTDEF" || t == "ATTRIB") {
    if (Int(r, 70, 0) & 1) return true;  // invisible
    TextGeometry(r, layer, g, true);
    return true;
  }
  if (t == "MTEXT") {
    MTextGeometry(r, layer, g);
    return true;
  }
  if (t == "HATCH" || t == "MPOLYGON") {
    HatchGeometry(r, layer, g);
    return true;
  }
  if (t == "LEADER") {
    g.Begin(PieceKind::kPath, layer);
    V3 last{};
    bool any = false;
    for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
      // Remembers the last vertex while adding it, as the hook line continues from there.
      if (r.tags[i].code == 10) g.Add(last = PointAt(r, i)), any = true;
    }
    // The hook line to a text annotation (73 = 0) runs the text's width (41)
    // and the dimension style's gap (AutoCAD's default, metric or imperial)
    // along the horizontal direction (211), backwards when 74 says so.
    const double textWidth = Num(r, 41, 0);
    if (any && Int(r, 73, 3) == 0 && Int(r, 75, 0) == 1 && textWidth > 0) {
      V3 dir = Pt(r, 211, {1, 0, 0});
      if (Length(dir) > 1e-12) {
        dir = dir * (1 / Length(dir));
        if (Int(r, 74, 0) == 1) dir = dir * -1.0;
        double gap = metric_ ? 0.625 : 0.0625, scale = 1;
        std::string style = Upper(decoder_.Decode(r.TextOf(3)));
        auto it = dimGaps_.find(style.empty() ? std::string("STANDARD") : style);
        if (it != dimGaps_.end()) {
          gap = it->second.gap.value_or(gap);
          if (it->second.scale != 0) scale = it->second.scale;
        }
        // With a text width of 10, a gap of 0.625 and scale 1, the hook ends 10.625 beyond the
        // last vertex.
        g.Add(last + dir * (textWidth + gap * scale));
      }
    }
    g.End();
    return true;
  }
  if (t == "MULTILEADER" || t == "MLEADER") {
    // In its context data: the leader lines' vertices and landing points
    // (10), the text's place (12) and height (41), a block's place (15).
    g.Begin(PieceKind::kPath, layer);
    V3 textAt{};
    bool haveText = false;
    double h = 0;
    std::string_view text;
    int depth = 0;
    for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
      const int code = r.tags[i].code;
      // Code 304 has two uses: with this text it opens a leader line, otherwise it holds the
      // note's text. The opening codes are counted so that codes outside the context data are
      // ignored.
      if (code == 300 || code == 302 || (code == 304 && r.Text(r.tags[i]) == "LEADER_LINE{")) {
        ++depth;
        continue;
      }
      if (code == 301 || code == 303 || code == 305) {
        // Leaving the outermost level ends the scan; tags after the context data reuse codes such
        // as 10 and 41 for other values.
        if (--depth <= 0 && code == 301) break;
        continue;
      }
      if (depth <= 0) continue;
      if (code == 10 || code == 15) g.Add(PointAt(r, i));
      if (code == 12) textAt = PointAt(r, i), haveText = true;
      if (code == 41 && h == 0) h = std::fabs(Real(r, r.tags[i]));
      if (code == 304 && text.empty()) text = r.Text(r.tags[i]);
    }
    g.End();
    if (haveText && !text.empty()) {
      textScratch_.clear();
      decoder_.Append(text, textScratch_);
      std::size_t lines, longest;
      MTextLines(textScratch_, lines, longest);
      const double w = static_cast<double>(longest) * h * kLetterWidth;
      const double height = h + static_cast<double>(lines - 1) * h * kLinePitch;
      g.Begin(PieceKind::kText, layer);
      // The box hangs down and to the right from the text's place, taken as its top left corner.
      g.Add(textAt + V3{0, -height, 0});
      g.Add(textAt + V3{w, -height, 0});
      g.Add(textAt + V3{w, 0, 0});
      g.Add(textAt);
      g.End();
    }
    return true;
  }
  if (t == "IMAGE" || t == "WIPEOUT") {
    const V3 o = Pt(r, 10), u = Pt(r, 11), v = Pt(r, 12), size = Pt(r, 13);
    // The clipping path's pixels count from the picture's top left corner.
    auto at = [&](double px, double py) { return o + u * (px + 0.5) + v * (size.y - py - 0.5); };
    std::vector<V3> clip;
    for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
      if (r.tags[i].code == 14) clip.push_back(PointAt(r, i));
    }
    g.Begin(PieceKind::kArea, layer);
    if (clip.size() >= 3) {
      for (const V3& c : clip) g.Add(at(c.x, c.y));
    } else if (clip.size() == 2) {
      // Two clip points are opposite corners of a rectangle, so the other two are made from their
      // coordinates.
      g.Add(at(clip[0].x, clip[0].y));
      g.Add(at(clip[1].x, clip[0].y));
      g.Add(at(clip[1].x, clip[1].y));
      g.Add(at(clip[0].x, clip[1].y));
    } else {
      g.Add(at(-0.5, -0.5));
      g.Add(at(size.x - 0.5, -0.5));
      g.Add(at(size.x - 0.5, size.y - 0.5));
      g.Add(at(-0.5, size.y - 0.5));
    }
    g.End();
    return true;
  }
  if (t == "MLINE") {
    // Each element runs along the vertices (11), moved along each vertex's
    // miter direction (13) by the element's first parameter (41).
    struct Vertex {
      V3 at, miter;
      std::vector<double> offsets;
    };
    std::vector<Vertex> vs;
    const bool closed = (Int(r, 71, 0) & 2) != 0;
    for (int i = 0; i < static_cast<int>(r.tags.size()); ++i) {
      const int code = r.tags[i].code;
      if (code == 11) vs.push_back({PointAt(r, i), {}, {}});
      if (code == 13 && !vs.empty()) vs.back().miter = PointAt(r, i);
      if (code == 74 && !vs.empty()) {
        // The count of the element's parameters; the first is its offset.
        const auto count = Int(r, 74, 0);
        (void)count;
        // Other 41 values may follow for the same element, but the one right after the count is
        // the offset. An element without one gets 0, so later elements keep their numbers.
        if (i + 1 < static_cast<int>(r.tags.size()) && r.tags[i + 1].code == 41) {
          vs.back().offsets.push_back(Real(r, r.tags[i + 1]));
        } else {
          vs.back().offsets.push_back(0);
        }
      }
    }
    std::size_t elements = 0;
    // Vertices may list different numbers of elements; the longest list decides, and a vertex that
    // lacks an entry uses offset 0.
    for (const Vertex& v : vs) elements = std::max(elements, v.offsets.size());
    if (elements == 0) elements = 1;
    for (std::size_t e = 0; e < elements; ++e) {
      g.Begin(closed ? PieceKind::kClosed : PieceKind::kPath, layer);
      for (const Vertex& v : vs) g.Add(v.at + v.miter * (e < v.offsets.size() ? v.offsets[e] : 0));
      g.End();
    }
    return true;
  }
  if (t == "MESH") {
    g.Begin(PieceKind::kArea, layer);
    int i = r.Find(92);
    const std::int64_t count = i < 0 ? 0 : Int(r, 92, 0);
    for (std::int64_t k = 0; i >= 0 && k < count; ++k) {
      // The search starts at the vertex count's position and then after each vertex found, so
      // points before it are not taken and a count beyond the data ends the loop.
      i = r.Find(10, i);
      if (i < 0) break;
      g.Add(PointAt(r, i));
      ++i;
    }
    g.End();
    return true;
  }
  if (t == "OLE2FRAME") {
    const V3 a = Pt(r, 10), b = Pt(r, 11);
    g.Begin(PieceKind::kArea, layer);
    g.Add(a);
    g.Add({b.x, a.y, a.z});
    g.Add(b);
    g.Add({a.x, b.y, a.z});
    g.End();
    return true;
  }
  return false;
}

void Reader::PolylineGeometry(const Record& r, std::uint32_t layer, Geom& g) {
  const std::int64_t flags = Int(r, 70, 0);
  const bool closed = (flags & 1) != 0;
  if (flags & 64) {
    // A polyface mesh: faces by their vertices' numbers (negative: an edge not drawn).
    if (faces_.empty()) {
      g.Begin(PieceKind::kArea, layer);
      for (const V3& v : vertices_) g.Add(v);
      g.End();
    }
    for (const auto& face : faces_) {
      g.Begin(PieceKind::kArea, layer);
      for (std::int64_t k : face) {
        // Numbers start at 1 and the sign is no part of them: -3 is the vertex at index 2. Zero
        // marks an unused corner, and numbers past the last vertex are skipped.
        const std::int64_t at = (k < 0 ? -k : k) - 1;
        if (k != 0 && at < static_cast<std::int64_t>(vertices_.size())) g.Add(vertices_[static_cast<std::size_t>(at)]);
      }
      g.End();
    }
    return;
  }
  if (flags & 16) {
    // A polygon mesh: m rows of n vertices.
    const std::int64_t m = Int(r, 71, 0), n = Int(r, 72, 0);
    if (m > 0 && n > 0 && static_cast<std::size_t>(m * n) == vertices_.size() && m < (1 << 24) && n < (1 << 24)) {
      for (std::int64_t row = 0; row < m; ++row) {
        // Each row is drawn as a line; the lines across are left out, but every vertex is still
        // present, so the box is complete. When the counts do not match the vertices, all of them
        // become one path instead.
        g.Begin((flags & 32) ? PieceKind::kClosed : PieceKind::kPath, layer);
        for (std::int64_t col = 0; col < n; ++col) g.Add(vertices_[static_cast<std::size_t>(row * n + col)]);
        g.End();
      }
    } else {
      g.Begin(PieceKind::kPath, layer);
      for (const V3& v : vertices_) g.Add(v);
      g.End();
    }
    return;
  }
  const PieceKind kind = closed ? PieceKind::kClosed : PieceKind::kPath;
  if (flags & 8) {
    // A 3D polyline has neither arcs nor width, and its vertices are in world coordinates already,
    // hence the identity map.
    std::fill(bulges_.begin(), bulges_.end(), 0.0);
    widths_.clear();
    Chain(g, kind, layer, Affine{}, closed);
    return;
  }
  // A 2D polyline's vertices lie in its OCS at the header's elevation.
  const double elevation = Pt(r, 10).z;
  for (V3& v : vertices_) v.z = elevation;
  Chain(g, kind, layer, Ocs(Extrusion(r)), closed);
}

void AppendGeom(Geom& to, const Geom& from) {
  for (const GPiece& p : from.pieces) {
    // begin is shifted to where the points will land in the target, so the piece must be pushed
    // before its points are inserted.
    to.pieces.push_back({p.kind, p.layer, static_cast<std::uint32_t>(to.pts.size()), p.count});
    to.pts.insert(to.pts.end(), from.pts.begin() + p.begin, from.pts.begin() + p.begin + p.count);
  }
}

// Handles one entity whose own tags are in r. Records that belong to it are read here even if the
// entity is not wanted, because otherwise the caller would take each vertex or attribute for an
// entity of its own. An into of 0 or more stores the result in that block; a negative one emits
// it.
void Reader::Process(Record& r, std::int64_t into) {
  const std::uint32_t layer = LayerOf(r);
  Space space = Space::kModel;
  if (into < 0) {
    if (Int(r, 67, 0) == 1) {
      space = Space::kPaper;
    } else if (!paperRecords_.empty()) {
      // The owner is the first 330 outside the 102 groups.
      int depth = 0;
      for (const RTag& t : r.tags) {
        if (t.code == 102) {
          std::string_view v = r.Text(t);
          // Group 102 opens with a text starting with a brace and closes with another 102, so a
          // 330 in between names a reactor or dictionary, not the owner.
          depth = !v.empty() && v.front() == '{' ? 1 : 0;
        } else if (t.code == 330 && depth == 0) {
          const std::string owner = Upper(r.Text(t));
          for (const std::string& p : paperRecords_) {
            if (p == owner) space = Space::kPaper;
          }
          break;
        }
      }
    }
  }
  const bool wanted = into >= 0 || space == Space::kModel || options_.paperSpace;
  geom_.Clear();
  Ref ref{};
  bool placed = false;
  bool drawn = true;
  if (r.type == "POLYLINE") {
    vertices_.clear();
    bulges_.clear();
    widths_.clear();
    faces_.clear();
    std::vector<std::int64_t> vflags;
    const double startWidth = Num(r, 40, 0), endWidth = Num(r, 41, 0);
    while (AtZero("VERTEX")) {
      ReadRecord(sub_);
      if (!wanted) continue;
      const std::int64_t f = Int(sub_, 70, 0);
      // 128 without 64 marks a face record, which holds vertex numbers in 71 to 74 and no position
      // worth keeping.
      if ((f & 128) && !(f & 64)) {
        faces_.push_back({Int(sub_, 71, 0), Int(sub_, 72, 0), Int(sub_, 73, 0), Int(sub_, 74, 0)});
        continue;
      }
      vertices_.push_back(Pt(sub_, 10));
      bulges_.push_back(Num(sub_, 42, 0));
      // A vertex without widths of its own takes those in the polyline's header.
      widths_.push_back({std::fabs(Num(sub_, 40, startWidth)), std::fabs(Num(sub_, 41, endWidth))});
      vflags.push_back(f);
    }
    if (AtZero("SEQEND")) ReadRecord(sub_);
    // A spline-fit polyline draws its fitted vertices, not its frame.
    if (std::any_of(vflags.begin(), vflags.end(), [](std::int64_t f) { return (f & 8) != 0; })) {
      std::size_t k = 0;
      for (std::size_t v = 0; v < vflags.size(); ++v) {
        if (vflags[v] & 16) continue;
        // Compacts the three lists together, in place: k never passes v, so nothing unread is
        // overwritten, and the lists stay parallel as Chain requires.
        vertices_[k] = vertices_[v];
        bulges_[k] = bulges_[v];
        widths_[k] = widths_[v];
        ++k;
      }
      vertices_.resize(k);
      bulges_.resize(k);
      widths_.resize(k);
    }
    if (wanted) PolylineGeometry(r, layer, geom_);
  } else if (Placed(r, layer, ref)) {
    placed = true;
    attribs_.Clear();
    if (r.type == "INSERT") {
      while (AtZero("ATTRIB")) {
        ReadRecord(sub_);
        // An attribute's text stands in the insertion's own space, so it joins the entity's
        // geometry and does not pass through the block's placement.
        if (wanted) Geometry(sub_, LayerOf(sub_), geom_);
      }
      if (AtZero("SEQEND")) ReadRecord(sub_);
    }
  } else if (wanted) {
    // ATTDEF in a block is a template: its insertions draw their ATTRIBs.
    // A constant one has none, so the block draws it.
    if (into >= 0 && r.type == "ATTDEF" && !(Int(r, 70, 0) & 2)) return;
    drawn = Geometry(r, layer, geom_);
  }
  if (into >= 0) {
    Block& b = blocks_[static_cast<std::size_t>(into)];
    // Blocks keep their geometry and insertions unexpanded; outlines are made when an insertion in
    // the entities first needs them, by which time later blocks are known too.
    AppendGeom(b.geom, geom_);
    if (placed) b.refs.push_back(ref);
    return;
  }
  if (space == Space::kModel) {
    ++info_.modelEntities;
    const std::string_view type = Utf8(r.type, typeText_);
    ++info_.types[std::string(type)];
    // A skipped entity is still counted among the types and still emitted, with an empty box if
    // nothing was drawn.
    if (!drawn) ++info_.skipped[std::string(type)];
  } else {
    ++info_.paperEntities;
  }
  if (wanted) Emit(r, layer, space, geom_, placed ? &ref : nullptr);
}

void Reader::Emit(const Record& r, std::uint32_t layer, Space space, const Geom& g, const Ref* ref) {
  Box box;
  const bool model = space == Space::kModel;
  auto take = [&](V3 p, std::uint32_t key) {
    const Point q{p.x, p.y};
    box.Add(q);
    // The entity's box takes in everything, hidden or not, while the model's extents take only
    // points on visible, selected layers.
    if (model && Visible(key) && layers_[key & ~kFrozenBit].selected) info_.modelExtents.Add(q);
  };
  for (const GPiece& piece : g.pieces) {
    for (std::uint32_t k = 0; k < piece.count; ++k) take(g.pts[piece.begin + k], piece.layer);
  }
  if (ref != nullptr) {
    // Must precede the reading of hulls, which are empty until they are first asked for.
    EnsureHull(ref->block);
    const Block& b = blocks_[ref->block];
    const Affine place = Placement(*ref);
    const bool hidden = layers_[layer].frozen;
    for (auto [c, row] : CornerCells(ref->cols, ref->rows)) {
      const Affine m =
          Affine::Translate(ref->du * static_cast<double>(c) + ref->dv * static_cast<double>(row)).After(place);
      for (const LayerHull& h : b.hulls) {
        std::uint32_t key = h.key;
        // Content on layer "0" of a block belongs to the layer of the insertion. The frozen bit is
        // carried over so that what an inner frozen insertion hid stays hidden.
        if ((key & ~kFrozenBit) == 0) key = (key & kFrozenBit) | layer;
        if (hidden) key |= kFrozenBit;
        for (const V3& p : h.pts) take(m.Apply(p), key);
      }
    }
  }
  if (sink_ == nullptr) return;
  Entity e;
  e.handle = Utf8(r.TextOf(5), handleText_);
  e.type = Utf8(r.type, typeText_);
  e.layer = layers_[layer].name;
  e.space = space;
  e.box = box;
  if (options_.pieces) {
    out_.Clear();
    expansions_ = 0;
    AppendGeom(out_, g);
    // An insertion on a frozen layer hands on no pieces of its block, though its box was still
    // measured above.
    if (ref != nullptr && !layers_[layer].frozen) {
      const Affine place = Placement(*ref);
      const std::int64_t cells = ref->cols * ref->rows;
      // Copying out a huge array cell by cell would cost far more than it shows, so its outline
      // stands for it.
      if (ref->cols > 1000 || ref->rows > 1000 || cells > 10000) {
        Outline(*ref, Affine{}, layer, out_);
      } else {
        for (std::int64_t row = 0; row < ref->rows; ++row) {
          for (std::int64_t c = 0; c < ref->cols; ++c) {
            const Affine m =
                Affine::Translate(ref->du * static_cast<double>(c) + ref->dv * static_cast<double>(row)).After(place);
            Expand(ref->block, m, layer, 1, out_);
          }
        }
      }
    }
    flat_.clear();
    pieces_.clear();
    // All points are placed before the first span is made; a later push_back could move flat_ and
    // leave the spans dangling.
    for (const V3& p : out_.pts) flat_.push_back({p.x, p.y});
    for (const GPiece& p : out_.pieces) {
      pieces_.push_back({p.kind, layers_[p.layer].name, std::span<const Point>(flat_.data() + p.begin, p.count)});
    }
    e.pieces = pieces_;
  }
  sink_->Take(e);
}

void Reader::EnsureHull(std::uint32_t block) {
  // Returns at once for a block already finished, so a block inserted many times is worked out
  // once.
  if (blocks_[block].state != Block::State::kNone) return;
  // Depth first without the call stack: a nesting thousands deep costs
  // memory here, not stack. A block met again while busy is a cycle, and
  // adds nothing the second time.
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{block, 0}};
  blocks_[block].state = Block::State::kBusy;
  while (!stack.empty()) {
    // next refers into the stack, so it is advanced before a child is pushed: push_back may move
    // the elements. The continue then fetches both names afresh from the new top.
    auto& [id, next] = stack.back();
    Block& b = blocks_[id];
    if (next < b.refs.size()) {
      const std::uint32_t child = b.refs[next++].block;
      if (blocks_[child].state == Block::State::kNone) {
        blocks_[child].state = Block::State::kBusy;
        stack.push_back({child, 0});
      }
      continue;
    }
    // Reached when each inserted block is done or, in a cycle, still busy, which MakeHull relies
    // on.
    MakeHull(b);
    b.state = Block::State::kDone;
    stack.pop_back();
  }
}

void Reader::MakeHull(Block& b) {
  std::vector<LayerHull> hulls;
  // Finds or creates the point list for a key. Creating one may move hulls, so a returned
  // reference lasts until the next call.
  auto slot = [&hulls](std::uint32_t key) -> std::vector<V3>& {
    for (LayerHull& h : hulls) {
      if (h.key == key) return h.pts;
    }
    hulls.push_back({key, {}});
    return hulls.back().pts;
  };
  for (const GPiece& p : b.geom.pieces) {
    std::vector<V3>& to = slot(p.layer);
    to.insert(to.end(), b.geom.pts.begin() + p.begin, b.geom.pts.begin() + p.begin + p.count);
  }
  for (const Ref& ref : b.refs) {
    const Block& child = blocks_[ref.block];
    if (child.state != Block::State::kDone) continue;  // undefined, or a cycle
    const Affine place = Placement(ref);
    const bool frozen = layers_[ref.layer].frozen;
    for (auto [c, row] : CornerCells(ref.cols, ref.rows)) {
      const Affine m =
          Affine::Translate(ref.du * static_cast<double>(c) + ref.dv * static_cast<double>(row)).After(place);
      for (const LayerHull& h : child.hulls) {
        std::uint32_t key = h.key;
        if ((key & ~kFrozenBit) == 0) key = (key & kFrozenBit) | ref.layer;
        if (frozen) key |= kFrozenBit;
        std::vector<V3>& to = slot(key);
        for (const V3& p : h.pts) {
          const V3 q = m.Apply(p);
          if (Finite(q)) to.push_back(q);
        }
        // Many insertions of a large outline: reduced as they come.
        if (to.size() > 65536) to = Reduce(std::move(to));
      }
    }
  }
  for (LayerHull& h : hulls) h.pts = Reduce(std::move(h.pts));
  b.hulls = std::move(hulls);
  // The pieces stay only where they may be asked for.
  if (!options_.pieces) {
    // Once the outline exists and no pieces are wanted, the points are of no further use;
    // shrink_to_fit asks for the memory back, which clear alone does not.
    b.geom.pts.clear();
    b.geom.pts.shrink_to_fit();
    b.geom.pieces.clear();
    b.geom.pieces.shrink_to_fit();
  }
}

void Reader::Outline(const Ref& ref, const Affine& parent, std::uint32_t inherit, Geom& out) {
  EnsureHull(ref.block);
  const Block& child = blocks_[ref.block];
  const Affine place = parent.After(Placement(ref));
  // Insertions on layer "0" inside a block take the layer handed down from outside, and content on
  // "0" in the child in turn takes this one.
  const std::uint32_t refLayer = ref.layer == 0 ? inherit : ref.layer;
  for (const LayerHull& h : child.hulls) {
    if (h.key & kFrozenBit) continue;
    std::vector<V3> pts;
    for (auto [c, row] : CornerCells(ref.cols, ref.rows)) {
      const Affine m = parent.After(
          Affine::Translate(ref.du * static_cast<double>(c) + ref.dv * static_cast<double>(row)).After(Placement(ref)));
      for (const V3& p : h.pts) {
        V3 q = m.Apply(p);
        // Flattened after the map, so that tilted content is projected as seen from above; the
        // outline is then that of the drawn view.
        q.z = 0;
        pts.push_back(q);
      }
    }
    (void)place;
    std::vector<V3> outline = PlaneHull(std::move(pts));
    out.Begin(PieceKind::kArea, h.key == 0 ? refLayer : h.key);
    for (const V3& p : outline) out.Add(p);
    out.End();
  }
}

// Copies the block's pieces through m into out, then its insertions recursively. Where a limit is
// reached it puts in an outline for that insertion and carries on, so the result covers the whole
// block with less detail.
void Reader::Expand(std::uint32_t block, const Affine& m, std::uint32_t inherit, int depth, Geom& out) {
  Block& b = blocks_[block];
  if (!b.defined || b.onPath) return;  // undefined, or inserted inside itself
  ++expansions_;
  // Marks the block for the duration of this call and is cleared at the end, so the same block may
  // appear again side by side, just not inside itself.
  b.onPath = true;
  for (const GPiece& p : b.geom.pieces) {
    out.Begin(p.kind, p.layer == 0 ? inherit : p.layer);
    for (std::uint32_t k = 0; k < p.count; ++k) out.Add(m.Apply(b.geom.pts[p.begin + k]));
    out.End();
  }
  for (std::size_t i = 0; i < b.refs.size(); ++i) {
    const Ref& ref = blocks_[block].refs[i];
    if (layers_[ref.layer].frozen) continue;
    const std::uint32_t layer = ref.layer == 0 ? inherit : ref.layer;
    const std::int64_t cells = ref.cols * ref.rows;
    if (depth >= kExpandDepth || out.pts.size() > kPieceBudget || expansions_ > kExpansionBudget || ref.cols > 1000 ||
        ref.rows > 1000 || cells > 10000 || blocks_[ref.block].onPath) {
      // Outline gets inherit and not layer, as it resolves the insertion's layer itself.
      if (!blocks_[ref.block].onPath) Outline(ref, m, inherit, out);
      continue;
    }
    for (std::int64_t row = 0; row < ref.rows; ++row) {
      for (std::int64_t c = 0; c < ref.cols; ++c) {
        const Affine cell =
            m.After(Affine::Translate(ref.du * static_cast<double>(c) + ref.dv * static_cast<double>(row))
                        .After(Placement(ref)));
        // The depth grows with each level, while the count of expansions and points runs on across
        // siblings.
        Expand(ref.block, cell, layer, depth + 1, out);
      }
    }
  }
  blocks_[block].onPath = false;
}

// Feeds the tagger from a disk file. It keeps a reference to the path for its error message, so
// the path must outlive it.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const NativePath& path) : path_(path), file_(path.Spelling()) {}
  bool IsOpen() const { return file_.IsOpen(); }
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::ptrdiff_t n = file_.Read(buffer, size);
    // A failed read must not look like a short one, or the drawing would seem to end there.
    if (n < 0) throw Error("Cannot read file ", path_);
    return static_cast<std::size_t>(n);
  }

 private:
  const NativePath& path_;
  platform::PieceRead file_;
};

}  // namespace

DrawingInfo ReadDrawing(const NativePath& file, EntitySink* sink, const ReadOptions& options) {
  // Asked before opening, so that a missing file, a folder and a special file each get a message
  // of their own.
  switch (platform::SystemFiles().KindOf(file.Spelling())) {
    case platform::FileKind::kMissing: throw Error("The DXF file ", file, " does not exist");
    case platform::FileKind::kFolder: throw Error("The DXF file ", file, " is a folder");
    case platform::FileKind::kOther: throw Error("The DXF file ", file, " is no ordinary file");
    case platform::FileKind::kRegular: break;
  }
  // The source, the tagger and the reader each use the one before, so this order of declaration
  // also gives the right order of destruction.
  FileSource source(file);
  if (!source.IsOpen()) throw Error("Cannot open file ", file);
  Tagger tagger(source, file);
  Reader reader(tagger, sink, options);
  return reader.Run();
}

DrawingInfo ReadDrawingBytes(std::string_view bytes, const NativePath& name, EntitySink* sink,
                             const ReadOptions& options) {
  MemorySource source(bytes);
  // No larger a buffer than the bytes need: small inputs (fuzzing) stay cheap.
  Tagger tagger(source, name, std::min<std::size_t>(bytes.size() + 1, std::size_t{1} << 20));
  Reader reader(tagger, sink, options);
  return reader.Run();
}

}  // namespace tessarin::dxf_in
