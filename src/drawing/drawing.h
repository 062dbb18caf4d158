#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {

// What a script draws, read back from its commands: lines, texts and block
// insertions on named layers, and the sheets a sheet script visits. Points
// are drawing coordinates, y up. Texts are code page 1252.

struct DrawPoint {
  double x = 0;
  double y = 0;
};

// A piece of text kept in the drawing's text store.
struct TextRef {
  std::uint32_t begin = 0;
  std::uint32_t size = 0;
};

// Where a text stands against its insertion point: horizontally left,
// centre or right; vertically on the baseline, at the middle or at the top.
enum class HorizontalAlign : std::uint8_t { kLeft, kCenter, kRight };
enum class VerticalAlign : std::uint8_t { kBaseline, kBottom, kMiddle, kTop };

struct DrawLine {
  DrawPoint from;
  DrawPoint to;
  std::uint32_t layer = 0;
};

struct DrawText {
  DrawPoint at;
  double height = 1;
  double rotation = 0;  // degrees, counter-clockwise
  HorizontalAlign horizontal = HorizontalAlign::kLeft;
  VerticalAlign vertical = VerticalAlign::kBaseline;
  std::uint32_t layer = 0;
  TextRef text;
};

struct DrawInsertion {
  DrawPoint at;
  double xScale = 1;
  double yScale = 1;
  double rotation = 0;  // degrees
  std::uint32_t layer = 0;
  std::uint32_t block = 0;           // index into Drawing::blocks
  std::uint32_t firstAttribute = 0;  // index into Drawing::attributes
  std::uint32_t attributeCount = 0;
  bool paperSpace = false;
  std::int32_t sheet = -1;  // index into Drawing::sheets when made for a sheet
  // A sheet's paper-space insertion after its key-plan mark: its stamp. The
  // script takes each back after saving the sheet, so a picture of the whole
  // script leaves the stamps out (they would all stand on one spot).
  bool sheetStamp = false;
  // A model-space insertion a sheet makes after its pan: a mark on a side
  // whose neighbour is a sheet too, turned to face it.
  bool neighbourMark = false;
};

// One sheet of a sheet script, in the order the script visits them.
struct DrawSheet {
  std::string name;         // the cell's name ("; RUTA:" comment or key-plan text)
  DrawPoint centre;         // where the model view is panned to
  std::string drawingName;  // the name it is saved under; empty when not saved
  bool plotted = false;
  std::int32_t keyPlanMark = -1;  // index into Drawing::insertions
  // The plan's sheet it is (its cell) and the cell's outline, from the
  // section's sheet plan; a script read without its section does not say
  // which cell a sheet is or how large (outlined false).
  bool outlined = false;
  std::int32_t column = -1, row = -1;
  DrawPoint low, high;
};

struct Drawing {
  std::vector<std::string> layers{"0"};  // layer 0 is "0", current at the start
  std::vector<std::string> blocks;
  std::vector<DrawLine> lines;
  std::vector<DrawText> texts;
  std::vector<DrawInsertion> insertions;
  std::vector<TextRef> attributes;
  std::vector<DrawSheet> sheets;
  std::string textStore;

  std::string_view Text(TextRef ref) const { return std::string_view(textStore).substr(ref.begin, ref.size); }
  TextRef Keep(std::string_view text);
  // The index of the layer of that name, added when new. Names are compared
  // without regard to the case of a..z, as the CAD program does; the first
  // spelling met is kept.
  std::uint32_t Layer(std::string_view name);
  std::uint32_t Block(std::string_view name);
};

// Where a script reader puts what it reads. The names and the sheets are kept
// in Model(); the bulk (lines, texts, block insertions) is handed over one by
// one, so a receiver may keep it (DrawingKeeper) or turn it into something
// else at once (the SVG picture) without a model of every cross.
class DrawingReceiver {
 public:
  virtual ~DrawingReceiver() = default;
  // The layers, blocks and sheets so far.
  virtual Drawing& Model() = 0;
  virtual void AddLine(const DrawLine& line) = 0;
  virtual void AddText(const DrawText& text, std::string_view value) = 0;
  // insertion's firstAttribute and attributeCount are the receiver's to set.
  // Returns the index by which DrawSheet::keyPlanMark names it, or -1 for
  // one that the receiver keeps no index of.
  virtual std::int32_t AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) = 0;
};

// Keeps everything in the drawing.
class DrawingKeeper final : public DrawingReceiver {
 public:
  explicit DrawingKeeper(Drawing& drawing) : d_(drawing) {}
  Drawing& Model() override { return d_; }
  void AddLine(const DrawLine& line) override { d_.lines.push_back(line); }
  void AddText(const DrawText& text, std::string_view value) override;
  std::int32_t AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) override;

 private:
  Drawing& d_;
};

struct DrawBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;
  void Add(DrawPoint p) {
    if (empty) {
      minX = maxX = p.x;
      minY = maxY = p.y;
      empty = false;
      return;
    }
    minX = p.x < minX ? p.x : minX;
    maxX = p.x > maxX ? p.x : maxX;
    minY = p.y < minY ? p.y : minY;
    maxY = p.y > maxY ? p.y : maxY;
  }
  double Width() const { return maxX - minX; }
  double Height() const { return maxY - minY; }
  bool operator==(const DrawBounds&) const = default;
};

// A text's box before it is turned, against its insertion point: `width`
// along its baseline, from `descent` below the baseline to `cap` above it,
// placed by its alignment.
struct TextBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};
TextBox TextBoxOf(const DrawText& text, double width, double cap, double descent);
// Its corners in the drawing, turned with the text.
std::array<DrawPoint, 4> TextCorners(const DrawText& text, double width, double cap, double descent);

// The half-width of a cross symbol at scale 1: a fifth of the smallest
// spacing of neighbouring insertions in model space among the first
// kSample, or without one a two-hundredth of what the drawing spans. The
// spacing is taken in the insertions' own scale, so that crosses inserted at
// scale 2.5 stand as far apart when drawn as crosses at scale 1 do.
class CrossSpacing {
 public:
  static constexpr std::size_t kSample = 4096;
  void Add(const DrawInsertion& insertion) {
    if (seen_ > 0 && seen_ < kSample && !lastPaper_ && !insertion.paperSpace) {
      const double ax = insertion.xScale < 0 ? -insertion.xScale : insertion.xScale;
      const double ay = insertion.yScale < 0 ? -insertion.yScale : insertion.yScale;
      const double scale = ax > ay ? ax : ay;
      for (double d : {insertion.at.x - last_.x, insertion.at.y - last_.y}) {
        d = d < 0 ? -d : d;
        if (d > 0 && (drawnStep_ == 0 || d < drawnStep_)) drawnStep_ = d;
        if (scale > 0) d /= scale;
        if (d > 0 && (step_ == 0 || d < step_)) step_ = d;
      }
    }
    ++seen_;
    last_ = insertion.at;
    lastPaper_ = insertion.paperSpace;
  }
  // Whether later insertions can change the size no more.
  bool Settled() const { return seen_ >= kSample; }
  double Size(const DrawBounds& drawn) const;
  // The half-width a cross is drawn at, whatever its scale: what a glyph
  // inserted at scale 1 beside the crosses (a sheet's neighbour mark) is
  // drawn at to match them.
  double DrawnSize(const DrawBounds& drawn) const;
  // Both, for the scene.
  struct Sizes {
    double cross = 1, drawn = 1;
  };
  Sizes SizesOf(const DrawBounds& drawn) const { return {Size(drawn), DrawnSize(drawn)}; }

 private:
  std::size_t seen_ = 0;
  double step_ = 0, drawnStep_ = 0;
  DrawPoint last_;
  bool lastPaper_ = false;
};

// Every point drawn in model space: line ends, text points, insertion points
// and the sheets' outlines.
DrawBounds Bounds(const Drawing& drawing);

// The insertion points in paper space (the key plan, the stamps), which have
// coordinates of their own and are shown apart from the model.
DrawBounds PaperBounds(const Drawing& drawing);

// A kept drawing handed to a receiver as a script reader would hand it
// over: names and sheets, then every line, text and insertion in order, the
// sheets' key-plan marks named by the receiver's own indexes.
void Replay(const Drawing& drawing, DrawingReceiver& receiver);

class SheetPlan;

// Each sheet a reading of the plan's sheet script found, not yet outlined,
// made the plan's sheet of its name (of names met more than once, the next
// in the plan's order): its cell and outline. A sheet the plan does not
// hold stays as it was read.
void OutlineSheets(std::vector<DrawSheet>& sheets, const SheetPlan& plan);

}  // namespace tessarin
