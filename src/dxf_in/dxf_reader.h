#pragma once
// The reader of the user's own drawing: a DXF file of any release from R12 to
// R2018, ASCII or binary. It streams: model space's entities are handed to a
// sink one at a time, in world coordinates, and forgotten; only the header,
// the layer table and the blocks are kept, so memory grows with the blocks,
// not with model space.
//
// Every text handed out (layer names, types, handles) is UTF-8, whatever the
// file's code page. Nothing here knows of Qt, the scripts or the sheets.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace tessarin::dxf_in {

struct Point {
  double x = 0;
  double y = 0;
};

// An axis-aligned box in world x, y; empty until a point is added.
struct Box {
  double xmin = std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();

  bool Empty() const { return xmin > xmax || ymin > ymax; }
  void Add(Point p) {
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
  }
  void Add(const Box& b) {
    if (b.Empty()) return;
    Add(Point{b.xmin, b.ymin});
    Add(Point{b.xmax, b.ymax});
  }
};

enum class Space { kModel, kPaper };

// What one flattened piece of an entity's geometry is, for the callers that
// ask where content lies: an open chain touches what its segments cross; a
// closed outline and a filled area also hold their inside.
enum class PieceKind {
  kPath,    // an open chain of segments: lines, open polylines, arcs and curves flattened
  kClosed,  // a closed outline: a closed polyline, a circle, an ellipse, a closed spline
  kArea,    // a filled area's outline: a hatch path, a solid, a trace, a 3D face, a wipeout
  kPoint,   // one point
  kText,    // a text's box: its four corners, turned with the text
};

// One piece in world coordinates (z dropped). A closed piece does not repeat
// its first point at the end. The layer is the one the piece is drawn on (a
// block's layer-0 content takes its insertion's layer).
struct Piece {
  PieceKind kind = PieceKind::kPath;
  std::string_view layer;
  std::span<const Point> points;
};

// One entity of model or paper space, as the sink sees it. The views are valid
// only during the sink's call.
struct Entity {
  std::string_view handle;  // as the file spells it (hex); may be empty in R12
  std::string_view type;    // "LINE", "INSERT", ...
  std::string_view layer;
  Space space = Space::kModel;
  // The world extent of everything the entity draws: an INSERT's is that of all
  // it inserts, its attributes included, on whatever layer and in whatever
  // state (DrawingInfo::modelExtents is where layers that are off count for
  // nothing). Empty for what has no extent. Texts' boxes are estimated from
  // height, width factor, turn and justification (no font is read).
  Box box;
  // The flattened geometry; empty unless ReadOptions::pieces asks for it.
  std::span<const Piece> pieces;
};

class EntitySink {
 public:
  virtual ~EntitySink() = default;
  virtual void Take(const Entity& entity) = 0;
};

struct Layer {
  std::string name;
  bool on = true;
  bool frozen = false;
};

// What the whole file says, once it is read.
struct DrawingInfo {
  std::string version;                         // $ACADVER, for example "AC1027"
  std::string codepage;                        // $DWGCODEPAGE as written ("ANSI_1252"), or "UTF-8" from R2007
  int units = 0;                               // $INSUNITS (0: unitless)
  std::optional<Box> headerExtents;            // $EXTMIN/$EXTMAX: a hint only, often stale
  std::vector<Layer> layers;                   // the layer table, in its order
  std::size_t modelEntities = 0;               // entities of model space handed to the sink
  std::size_t paperEntities = 0;               // entities of paper space (handed on only when asked)
  std::map<std::string, std::size_t> types;    // model space's entity types with their counts
  std::map<std::string, std::size_t> skipped;  // types that have no extent of their own, with counts
  Box modelExtents;                            // model space's content on layers that are on and thawed
};

// AutoCAD's layer wildcards: "*", "?", "#" (a digit), "@" (a letter), "."
// (neither), "[...]" and "[~...]", "~" before a pattern for "not", "," between
// patterns, "`" to take the next character as it is. Case-insensitive, as
// AutoCAD's names are. An empty pattern selects every layer. With only "~"
// patterns a name is selected when none of them matches it.
class LayerPattern {
 public:
  LayerPattern() = default;
  explicit LayerPattern(std::string_view pattern);
  bool Selects(std::string_view layer) const;

 private:
  std::vector<std::string> include_;
  std::vector<std::string> exclude_;
};

struct ReadOptions {
  bool pieces = false;      // hand each entity's flattened geometry to the sink
  bool paperSpace = false;  // hand paper space's entities to the sink too
  // How far a flattened arc or curve may stray from the true one, relative to
  // its size.
  double flatness = 1e-3;
  // The layers whose content DrawingInfo::modelExtents holds (every layer
  // when empty); layers that are off or frozen never count.
  LayerPattern layers;
};

// Reads the DXF file, handing each entity to sink (which may be null). A file
// it cannot read as DXF (missing, DWG, truncated, another kind) raises Error
// with a message that names the file and says why.
DrawingInfo ReadDrawing(const NativePath& file, EntitySink* sink, const ReadOptions& options = {});

// The same over bytes already in memory (tests, fuzzing); name is for messages.
DrawingInfo ReadDrawingBytes(std::string_view bytes, const NativePath& name, EntitySink* sink,
                             const ReadOptions& options = {});

}  // namespace tessarin::dxf_in
