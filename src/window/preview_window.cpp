/*
 * Shows a drawing, with an optional underlay beneath it, in a canvas that can be zoomed and
 * panned, inside a window with a list of findings and a Save as. PreviewWindow::Show hands the
 * drawing to the canvas, which measures its extent, fits the view and repaints from an off-screen
 * image. Painting, zooming and dragging share one view state: origin_, the drawing point at the
 * top left pixel, and scale_, pixels per drawing unit, with autoFit_ telling whether a resize may
 * refit it. Saving goes from SaveAs through SaveTo to a writer from SaveTypes, which reads the
 * canvas's current drawing or the section stored by SetSection.
 */
#include "window/preview_window.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "drawing/scene_layout.h"
#include "formats/dxf_writer.h"
#include "formats/sheet_index.h"
#include "formats/svg_writer.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/number_text.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/question_box.h"
#include "window/screen_place.h"

namespace tessarin {

namespace {

using scene::kFontPerHeight;
// More key-plan marks than this are not numbered: the numbers would cover the box.
constexpr std::size_t kMostNumberedMarks = 200;
// Texts taller than this many pixels are drawn this tall (a font that large costs much and shows nothing more).
constexpr double kTallestText = 4000;

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
  // Focus by click or Tab, as the arrow keys reach keyPressEvent only while the canvas has the
  // focus.
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 150);
  // Qt then clears nothing before a paint, so paintEvent must cover every pixel; it does so with
  // an image of the widget's full size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewCanvas::SetDrawing(std::shared_ptr<const Drawing> drawing, bool fit) {
  drawing_ = std::move(drawing);
  // Set before the extent is measured, because ExtentOfDrawing reads crossSize_ for the length of
  // the crosses' arms.
  sizes_ = drawing_ ? CrossSizes(*drawing_) : CrossSpacing::Sizes{};
  crossSize_ = sizes_.cross;
  const DrawBounds extent = ExtentOfDrawing();
  const bool extentChanged = !(extent == extent_);
  extent_ = extent;
  // With a null drawing the message stays, as it is what paintEvent then shows.
  if (drawing_) message_.clear();
  // A new drawing with the same extent keeps the user's zoom and place unless fit asks otherwise;
  // one with another extent is fitted anew, as the old view might show none of it.
  if (fit || extentChanged || autoFit_) Fit();
  update();
}

void PreviewCanvas::SetUnderlay(std::shared_ptr<const UnderlayOutlines> underlay) {
  underlay_ = std::move(underlay);
  // The cached pictures were painted from the former underlay and would be shown for the new one
  // if they stayed.
  underlayLevels_.clear();
  const DrawBounds extent = ExtentOfDrawing();
  const bool extentChanged = !(extent == extent_);
  extent_ = extent;
  if (extentChanged || autoFit_) Fit();
  update();
}

void PreviewCanvas::SetMessage(const QString& message) {
  message_ = message;
  update();
}

// Measures all that is painted in model space: underlay, bounds, cross arms and text boxes.
// Without a drawing the result is empty even if there is an underlay, so an underlay alone does
// not move the view.
DrawBounds PreviewCanvas::ExtentOfDrawing() const {
  DrawBounds r;
  if (!drawing_) return r;
  const Drawing& d = *drawing_;
  auto add = [&r](double x, double y) {
    // A single infinite or NaN coordinate would make the extent useless for finding a scale, so
    // such points are dropped here.
    if (std::isfinite(x) && std::isfinite(y)) r.Add({x, y});
  };
  if (underlay_ && !underlay_->bounds.empty) {
    add(underlay_->bounds.minX, underlay_->bounds.minY);
    add(underlay_->bounds.maxX, underlay_->bounds.maxY);
  }
  const DrawBounds b = Bounds(d);
  if (!b.empty) {
    add(b.minX, b.minY);
    add(b.maxX, b.maxY);
  }
  // Crosses with their arms.
  for (const DrawInsertion& ins : d.insertions) {
    // Paper space has coordinates of its own and is fitted into the key-plan box, so it must not
    // widen the model's extent.
    if (ins.paperSpace) continue;
    // A negative scale mirrors the block, hence the absolute values: a crossSize_ of 2 with scales
    // -3 and 1 gives an arm of 6.
    const double arm = crossSize_ * std::max(std::fabs(ins.xScale), std::fabs(ins.yScale));
    add(ins.at.x - arm, ins.at.y - arm);
    add(ins.at.x + arm, ins.at.y + arm);
  }
  // Texts with their letters, measured as the paint writes them: a font of
  // kFontPerHeight times the text's height. Advances per character, once.
  QFont font = this->font();
  // Measured at 100 pixels and divided by 100, each figure becomes a share of the font size, good
  // for any text height. The table of 256 advances turns the width of a text into a sum of
  // look-ups, one for each byte.
  font.setPixelSize(100);
  const QFontMetricsF metrics(font);
  double advance[256];
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const QString one = FromCp1252(std::string_view(&byte, 1));
    advance[c] = one.isEmpty() ? 0 : metrics.horizontalAdvance(one) / 100;
  }
  const double cap = metrics.capHeight() / 100, descent = metrics.descent() / 100;
  for (const DrawText& t : d.texts) {
    const double em = t.height * kFontPerHeight;
    // Written this way round so that a NaN height is skipped as well as zero and negative ones.
    if (!(em > 0)) continue;
    double width = 0;
    // The unsigned type matters: bytes above 127 would give a negative index where plain char is
    // signed.
    for (unsigned char c : d.Text(t.text)) width += advance[c];
    width *= em;
    for (const DrawPoint c : TextCorners(t, width, cap * em, descent * em)) add(c.x, c.y);
  }
  return r;
}

// Gives the key plan's square in widget pixels, or an empty rectangle when there is no paper space
// or a side is 120 pixels or less. The box is 30 % of the smallest of width, height and 480, set 8
// pixels from the edges: an 800 x 600 canvas gives 144 pixels at (648, 448). Fit and PaintDrawing
// both ask here, so the room kept free is the room painted.
QRectF PreviewCanvas::KeyPlanBox() const {
  if (!drawing_ || PaperBounds(*drawing_).empty) return {};
  const double w = width(), h = height();
  if (!(w > 120 && h > 120)) return {};
  const double box = std::min({w, h, 480.0}) * 0.3;
  return {w - box - 8, h - box - 8, box, box};
}

// Sets scale_ and origin_ so that the extent lies centred in the given pixel area; an empty extent
// centres on (0, 0). The tighter direction decides: 100 x 50 units in 800 x 600 pixels gives the
// smaller of 800 / 108 and 600 / 54, about 7.4 pixels per unit.
void PreviewCanvas::FitInto(const DrawBounds& extent, QRectF area) {
  DrawBounds b = extent;
  if (b.empty) b.Add({0, 0});
  const double bwide = b.maxX - b.minX, bhigh = b.maxY - b.minY;
  const double span = std::max({bwide, bhigh, 1e-9});
  const double bw = std::max(bwide, span * 0.01), bh = std::max(bhigh, span * 0.01);
  // The factor 1.08 leaves some 4 % of the extent free on each side.
  scale_ = std::min(std::max(area.width(), 1.0) / (bw * 1.08), std::max(area.height(), 1.0) / (bh * 1.08));
  if (!(scale_ > 0) || !std::isfinite(scale_)) scale_ = 1;
  const QPointF centre = area.center();
  // The vertical term is added, not subtracted, because y grows upward in the drawing and downward
  // in pixels.
  origin_ = QPointF((b.minX + b.maxX) / 2 - centre.x() / scale_, (b.minY + b.maxY) / 2 + centre.y() / scale_);
}

// Fits the whole extent and, where that would run under the key-plan box, fits it again into the
// free room. It also turns autoFit_ on, so later resizes and drawings refit until the user zooms
// or pans.
void PreviewCanvas::Fit() {
  autoFit_ = true;
  const QRectF whole(0, 0, std::max(width(), 1), std::max(height(), 1));
  FitInto(extent_, whole);
  const QRectF box = KeyPlanBox();
  if (!box.isEmpty() && !extent_.empty) {
    const QRectF drawn = QRectF(Pixel(extent_.minX, extent_.maxY), Pixel(extent_.maxX, extent_.minY)).normalized();
    // Four pixels of air to the left of the box and above it; the other two sides need none.
    const QRectF clear = box.adjusted(-4, -4, 0, 0);
    if (drawn.intersects(clear)) {
      // Beside the key-plan box or above it, whichever shows the drawing larger.
      const QRectF left(0, 0, clear.left(), whole.height());
      const QRectF above(0, 0, whole.width(), clear.top());
      // FitInto leaves its result in scale_ and origin_, so the two places are tried in turn and
      // the first is redone if it won; a tie stays above. For 200 x 100 units on an 800 x 600
      // canvas, beside gives 644 / 216 = 2.98 and above 800 / 216 = 3.70, so above stays.
      FitInto(extent_, left);
      const double besideScale = scale_;
      FitInto(extent_, above);
      if (besideScale > scale_) FitInto(extent_, left);
    }
  }
  update();
}

void PreviewCanvas::ZoomAroundCentre(double factor) {
  const QPointF centre(width() / 2.0, height() / 2.0);
  // Taken before scale_ changes; origin_ is then solved so that this same drawing point falls on
  // the centre again.
  const QPointF fixed = DrawingPoint(centre);
  // The limits keep repeated zooming from driving the scale to zero or infinity, which would break
  // the divisions by scale_.
  scale_ = std::clamp(scale_ * factor, 1e-9, 1e9);
  origin_ = QPointF(fixed.x() - centre.x() / scale_, fixed.y() + centre.y() / scale_);
  // The view is now the user's choice, and a resize must not undo it.
  autoFit_ = false;
  update();
}

// Moves the view by shares of its own size, so a step looks the same at every zoom: 0.1 to the
// right on an 800 pixel wide canvas at scale 2 moves origin_ by 40 units.
void PreviewCanvas::Pan(double right, double up) {
  origin_ += QPointF(right * width() / scale_, up * height() / scale_);
  autoFit_ = false;
  update();
}

// The inverse of Pixel; the two must change together. With origin_ (10, 50) and scale 2, pixel
// (10, 20) is drawing point (15, 40), and Pixel(15, 40) gives (10, 20) back.
QPointF PreviewCanvas::DrawingPoint(QPointF pixel) const {
  return QPointF(origin_.x() + pixel.x() / scale_, origin_.y() - pixel.y() / scale_);
}

QPointF PreviewCanvas::Pixel(double x, double y) const {
  return QPointF((x - origin_.x()) * scale_, (origin_.y() - y) * scale_);
}

void PreviewCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Once the user has zoomed or panned, the top left point and the scale are kept instead, and a
  // larger widget shows more of the drawing.
  if (autoFit_) Fit();
}

void PreviewCanvas::wheelEvent(QWheelEvent* e) {
  // Qt reports 120 for a notch of an ordinary wheel, and finer devices give fractions. Two notches
  // make 1.25 squared, a factor of 1.5625.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const QPointF at = e->position();
  const QPointF fixed = DrawingPoint(at);  // stays under the pointer
  scale_ = std::clamp(scale_ * std::pow(1.25, steps), 1e-9, 1e9);
  origin_ = QPointF(fixed.x() - at.x() / scale_, fixed.y() + at.y() / scale_);
  autoFit_ = false;
  update();
  e->accept();
}

void PreviewCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  dragging_ = true;
  dragFrom_ = e->position();
  setCursor(Qt::ClosedHandCursor);
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseMoveEvent(e);
  const QPointF delta = e->position() - dragFrom_;
  // Moved along with the pointer, so that each event adds just the distance since the one before.
  dragFrom_ = e->position();
  // The origin goes against the pointer sideways, so the drawing follows the hand; the vertical
  // sign is turned since pixel y grows downward.
  origin_ += QPointF(-delta.x() / scale_, delta.y() / scale_);
  autoFit_ = false;
  update();
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(e);
}

void PreviewCanvas::keyPressEvent(QKeyEvent* e) {
  const double step = PreviewWindow::kPanStep;
  switch (e->key()) {
    case Qt::Key_Left: Pan(-step, 0); return;
    case Qt::Key_Right: Pan(step, 0); return;
    case Qt::Key_Up: Pan(0, step); return;
    case Qt::Key_Down: Pan(0, -step); return;
    default: break;
  }
  // QWidget ignores the key, which lets it travel on to the window's own keyPressEvent.
  QWidget::keyPressEvent(e);
}

// The picture is composed in an image first, because PaintDrawing writes its dots straight into
// pixel memory. The underlay comes before the drawing so that the grid lies over it.
void PreviewCanvas::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Ground());
  PaintUnderlay(image);
  PaintDrawing(image);
  QPainter painter(this);
  painter.drawImage(0, 0, image);
  if (!drawing_ && !message_.isEmpty()) {
    painter.setPen(Qt::darkGray);
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Drawn one pixel inside the edge, so that the pen of width 2 is not cut off.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

namespace {

// Draws the underlay's runs that reach into a picture of size w x h, where a
// step (x, y) lies at pixel (a + x k, b - y k): the left-out layers first,
// the counted ones over them.
void PaintRuns(QPainter& p, const UnderlayOutlines& u, double a, double b, double k, double w, double h) {
  const QColor ground = PreviewCanvas::Ground();
  std::vector<QPointF> points;
  for (const bool counted : {false, true}) {
    QPen pen(DrawingColour(ground, counted), 0);
    // Keeps the line one pixel wide whatever transform the painter has.
    pen.setCosmetic(true);
    p.setPen(pen);
    for (const UnderlayOutlines::Run& run : u.runs) {
      if (run.counted != counted) continue;
      const double left = a + run.low.x * k, right = a + run.high.x * k;
      // The y axis turns over, so the run's high y gives its top and its low y its bottom.
      const double top = b - run.high.y * k, bottom = b - run.low.y * k;
      // The pixel of slack keeps lines that run right along the edge of the picture.
      if (right < -1 || left > w + 1 || bottom < -1 || top > h + 1) continue;
      if (right - left < 1 && bottom - top < 1) {  // a pixel at most
        p.drawPoint(QPointF(left, top));
        continue;
      }
      points.clear();
      for (std::uint32_t i = run.begin; i < run.end; ++i)
        points.emplace_back(a + u.points[i].x * k, b - u.points[i].y * k);
      // A polyline does not close itself, so the first point is repeated at the end; a closed run
      // must hold at least one point for this.
      if (run.closed) points.push_back(points.front());
      p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
  }
}

// The whole underlay's picture at most this many pixels across: its steps
// are a 4,000th of the extent, so it holds every detail they keep.
constexpr int kWholeUnderlayPixels = 2000;

}  // namespace

// Zoomed out, the underlay is a cached picture scaled to the view, so panning need not run through
// its points again. Zoomed in beyond the largest cached picture, its lines are drawn afresh.
void PreviewCanvas::PaintUnderlay(QImage& image) {
  if (!underlay_ || underlay_->runs.empty()) return;
  const UnderlayOutlines& u = *underlay_;
  const double width = u.bounds.Width(), height = u.bounds.Height();
  // The scale at which the longer side fills kWholeUnderlayPixels: an underlay 1000 units wide
  // gives 2 pixels per unit.
  const double finest = kWholeUnderlayPixels / std::max({width, height, 1e-9});
  QPainter p(&image);
  if (scale_ <= finest) {
    // The level of least detail that still holds the view's, scaled down to
    // it by less than half.
    const int level = std::min(30, static_cast<int>(std::floor(std::log2(finest / scale_))));
    // Each level halves the scale. With finest 2 and scale_ 0.3, log2(6.67) is 2.7, so level 2 is
    // taken at 0.5 pixels per unit and shown at 0.3 / 0.5 = 0.6 of its size.
    const double levelScale = std::ldexp(finest, -level);
    QImage& whole = underlayLevels_[level];
    // A level is painted when first needed and kept until SetUnderlay clears them.
    if (whole.isNull()) {
      const int w = std::max(1, static_cast<int>(std::ceil(width * levelScale)) + 1);
      const int h = std::max(1, static_cast<int>(std::ceil(height * levelScale)) + 1);
      whole = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
      whole.fill(Qt::transparent);
      QPainter wp(&whole);
      // A run's step x lies at u.x0 + x * u.unit in the drawing; the offsets move that to a
      // picture whose top left corner is (minX, maxY).
      PaintRuns(wp, u, (u.x0 - u.bounds.minX) * levelScale, (u.bounds.maxY - u.y0) * levelScale, u.unit * levelScale, w,
                h);
    }
    const QPointF topLeft = Pixel(u.bounds.minX, u.bounds.maxY);
    const double f = scale_ / levelScale;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(topLeft, QSizeF(whole.width() * f, whole.height() * f)), whole);
    return;
  }
  // Closer than the whole picture shows: the lines in view, drawn anew.
  const QPointF origin = Pixel(u.x0, u.y0);
  PaintRuns(p, u, origin.x(), origin.y(), u.unit * scale_, image.width(), image.height());
}

// Paints back to front: dots, then lines and crosses layer by layer, sheet outlines, texts and
// last the key-plan box. counts_ starts from zero at each call and tells what was drawn and how.
void PreviewCanvas::PaintDrawing(QImage& image) {
  counts_ = {};
  if (!drawing_) return;
  const Drawing& d = *drawing_;
  const double w = image.width(), h = image.height();
  // The view in drawing units, and a margin for what reaches into it.
  const double left = origin_.x(), top = origin_.y();
  const double right = left + w / scale_, bottom = top - h / scale_;
  auto inView = [&](DrawPoint p, double margin) {
    return p.x >= left - margin && p.x <= right + margin && p.y >= bottom - margin && p.y <= top + margin;
  };

  std::vector<QColor> colours;
  std::vector<QRgb> dotColours;
  for (std::size_t i = 0; i < d.layers.size(); ++i) {
    colours.emplace_back(QString::fromStdString(LayerColour(i)));
    // rgb() gives a fully opaque value, which is the same in the image's premultiplied format, so
    // it can be stored as a pixel unchanged.
    dotColours.push_back(colours.back().rgb());
  }

  // Crosses too small to see as crosses: dots, set straight into the picture.
  const double crossPixels = 2 * crossSize_ * scale_;
  std::vector<std::vector<QLineF>> crossLines(d.layers.size());
  // The raw pixels are written before the QPainter is opened on the image, so the two do not work
  // on it at once.
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // Read again when the texts are drawn: a cross shown as a dot, or out of view, gets no values
  // beside it.
  std::vector<char> big(d.insertions.size(), 0);  // by insertion: drawn in full
  for (const DrawInsertion& ins : d.insertions) {
    if (ins.paperSpace) continue;  // in the key-plan box below
    const double scale = std::max(std::fabs(ins.xScale), std::fabs(ins.yScale));
    const double size = crossSize_ * scale;
    // The arm's length is the margin, so a cross whose centre is outside but whose arm reaches
    // into the view is kept.
    if (!inView(ins.at, size)) continue;
    if (crossPixels * scale < kSmallestCross) {
      const int px = static_cast<int>((ins.at.x - left) * scale_);
      const int py = static_cast<int>((top - ins.at.y) * scale_);
      // The margin lets through centres that lie outside the image, and an unchecked index would
      // write past its memory.
      if (px >= 0 && py >= 0 && px < image.width() && py < image.height()) {
        reinterpret_cast<QRgb*>(bits + py * stride)[px] = dotColours[ins.layer];
      }
      ++counts_.dots;
      continue;
    }
    ++counts_.crosses;
    // The block's glyph as the scene draws it.
    const scene::Glyph glyph = scene::GlyphOf(ins);
    const scene::GlyphStrokes strokes = scene::StrokesOf(glyph, scene::GlyphSize(glyph, sizes_));
    auto& lines = crossLines[ins.layer];
    for (std::size_t i = 0; i < strokes.count; ++i) {
      const DrawPoint a = scene::Placed(ins, strokes.lines[i].first), b = scene::Placed(ins, strokes.lines[i].second);
      lines.emplace_back(Pixel(a.x, a.y), Pixel(b.x, b.y));
    }
    // The index comes from the element's address, which works because the loop holds a reference
    // into the vector; with a copy it would be meaningless.
    big[static_cast<std::size_t>(&ins - d.insertions.data())] = 1;
  }

  QPainter p(&image);
  // One drawLines call for the lines and one for the crosses of each layer, so the pen is set once
  // a layer and a later layer covers an earlier one.
  for (std::size_t layer = 0; layer < d.layers.size(); ++layer) {
    std::vector<QLineF> lines;
    for (const DrawLine& l : d.lines) {
      if (l.layer != layer) continue;
      // Compares the line's surrounding box with the view. A slanting line may pass without
      // touching the view, which costs only a clipped draw.
      if (std::max(l.from.x, l.to.x) < left || std::min(l.from.x, l.to.x) > right ||
          std::max(l.from.y, l.to.y) < bottom || std::min(l.from.y, l.to.y) > top) {
        continue;
      }
      lines.emplace_back(Pixel(l.from.x, l.from.y), Pixel(l.to.x, l.to.y));
    }
    QPen pen(colours[layer], 0);
    p.setPen(pen);
    if (!lines.empty()) p.drawLines(lines.data(), static_cast<int>(lines.size()));
    if (!crossLines[layer].empty()) p.drawLines(crossLines[layer].data(), static_cast<int>(crossLines[layer].size()));
  }

  // Texts: one font size set per run of texts of the same size. A text of a
  // few pixels is a bar of its length, as its letters could not be read.
  QFont font = this->font();
  // Equal to no real size, so the first text with letters sets the font and fills metrics before
  // they are read.
  double fontPixels = -1;
  std::optional<QFontMetricsF> metrics;
  auto drawText = [&](DrawPoint at, double height, double rotation, HorizontalAlign ha, VerticalAlign va,
                      std::string_view text, QColor colour, bool bold) {
    // Text height on the screen decides the treatment: below one pixel it is just counted, below
    // kSmallestText it becomes a bar, above that it is written out.
    const double pixels = height * scale_;
    if (pixels < 1) {
      ++counts_.skippedTexts;
      return;
    }
    // The margin is generous as the text may run from its anchor in any direction: 5 characters 20
    // pixels high give (20 + 10) * 6 = 180 pixels, turned into drawing units.
    if (!inView(at, (pixels + 10) * static_cast<double>(text.size() + 1) / scale_)) return;
    ++counts_.texts;
    if (pixels < kSmallestText) {
      ++counts_.bars;
      // Nine tenths of the height for each character: 12 characters at 2 pixels make a bar of
      // 21.6.
      const double length = pixels * 0.9 * static_cast<double>(text.size());
      const double dx = ha == HorizontalAlign::kLeft ? 0 : ha == HorizontalAlign::kCenter ? -length / 2 : -length;
      const double dy = va == VerticalAlign::kMiddle ? pixels / 2 : va == VerticalAlign::kTop ? pixels : 0;
      p.save();
      p.translate(Pixel(at.x, at.y));
      // The drawing turns counter-clockwise and QPainter clockwise, hence the minus.
      if (rotation != 0) p.rotate(-rotation);
      p.setPen(QPen(colour, 0));
      p.drawLine(QPointF(dx, dy - pixels / 2), QPointF(dx + length, dy - pixels / 2));
      p.restore();
      return;
    }
    const double wanted = std::min(pixels * kFontPerHeight, kTallestText);
    // Changed before p.save(), so that the restore below does not take the new font away and the
    // next text of the same size can use it.
    if (wanted != fontPixels || font.bold() != bold) {
      fontPixels = wanted;
      // setPixelSize needs a size above zero, and rounding alone could give 0.
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(wanted))));
      font.setBold(bold);
      p.setFont(font);
      metrics.emplace(font);
    }
    const QString shown = FromCp1252(text);
    const double textWidth = metrics->horizontalAdvance(shown);
    double dx = ha == HorizontalAlign::kLeft ? 0 : ha == HorizontalAlign::kCenter ? -textWidth / 2 : -textWidth;
    // drawText places the baseline, and positive is downward: a middle anchor moves it down by
    // half the capitals' height, a top anchor by all of it, and otherwise the baseline runs
    // through the anchor.
    double dy = va == VerticalAlign::kMiddle ? metrics->capHeight() / 2
                : va == VerticalAlign::kTop  ? metrics->capHeight()
                                             : 0;
    p.save();
    p.translate(Pixel(at.x, at.y));
    if (rotation != 0) p.rotate(-rotation);
    p.setPen(colour);
    p.drawText(QPointF(dx, dy), shown);
    p.restore();
  };
  // Sheets outlined in visiting order.
  const DrawBounds all = Bounds(d);
  // The floor keeps the extent above zero when the drawing is empty or a single point.
  const double sheetExtent = std::max({all.Width(), all.Height(), 1e-6});
  p.setPen(QPen(Qt::black, 0, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  for (const DrawSheet& s : d.sheets) {
    if (s.outlined) p.drawRect(QRectF(Pixel(s.low.x, s.high.y), Pixel(s.high.x, s.low.y)));
  }
  // Every text where the scene puts it: the drawing's, the values of the
  // crosses drawn in full, the sheets' numbers and names.
  scene::ForEachText(d, sizes_, sheetExtent,
                     [&](const DrawText& t, std::string_view value, scene::TextRole role, const DrawInsertion* ins) {
                       // ins is null for a text that belongs to no insertion; the others are shown
                       // only with a cross drawn in full.
                       if (ins != nullptr && !big[static_cast<std::size_t>(ins - d.insertions.data())]) return;
                       const bool label = role == scene::TextRole::kSheetNumber || role == scene::TextRole::kSheetNames;
                       drawText(t.at, t.height, t.rotation, t.horizontal, t.vertical, value,
                                label ? QColor(Qt::black) : colours[ins != nullptr ? ins->layer : t.layer],
                                role == scene::TextRole::kSheetNumber);
                     });

  // Paper space (the key plan and the stamps) in a box of its own in the
  // lower right corner, each key-plan mark with its value.
  const DrawBounds paper = PaperBounds(d);
  const QRectF frame = KeyPlanBox();
  if (!paper.empty && !frame.isEmpty()) {
    const double box = frame.width();
    p.setPen(QPen(Qt::darkGray, 0));
    p.setBrush(Qt::white);
    p.drawRect(frame);
    const double span = std::max({paper.Width(), paper.Height(), 1e-6});
    // The larger side of paper space takes 70 % of the box. With a box of 144 pixels and paper 100
    // x 50, fit is 1.008; the shorter side is centred by half the spare length, 25.2 pixels.
    const double fit = box * 0.7 / span;
    const double ox = frame.left() + box * 0.1 + (span - paper.Width()) * fit / 2;
    // Counted up from the bottom edge, since the marks' y grows upward: 28.8 + 25.2 puts the
    // lowest mark of that example 54 pixels above it.
    const double oy = frame.bottom() - box * 0.2 - (span - paper.Height()) * fit / 2;
    QFont small = this->font();
    small.setPixelSize(10);
    p.setFont(small);
    // The painter's font was changed without drawText, so its record of the last size no longer
    // holds.
    fontPixels = -1;
    for (std::size_t k = 0; k < d.insertions.size(); ++k) {
      const DrawInsertion& ins = d.insertions[k];
      // Counted by k rather than by reference, as keyPlanMark below is compared with the
      // insertion's index.
      if (!ins.paperSpace || ins.sheetStamp) continue;
      const QPointF at(ox + (ins.at.x - paper.minX) * fit, oy - (ins.at.y - paper.minY) * fit);
      p.setPen(QPen(colours[ins.layer], 0));
      p.drawLine(at - QPointF(3, 0), at + QPointF(3, 0));
      p.drawLine(at - QPointF(0, 3), at + QPointF(0, 3));
      // A negative sheet means none and must be tested before it is used as an index. Of a sheet's
      // marks, only the one its keyPlanMark names is given a value.
      const bool keyPlan =
          ins.sheet >= 0 && d.sheets[static_cast<std::size_t>(ins.sheet)].keyPlanMark == static_cast<std::int32_t>(k);
      // The value the script gives the mark, as the DXF and the SVG show it.
      if (keyPlan && d.sheets.size() <= kMostNumberedMarks && ins.attributeCount > 0) {
        p.setPen(Qt::black);
        p.drawText(at + QPointF(4, -3), FromCp1252(d.Text(d.attributes[ins.firstAttribute])));
      }
    }
  }
}

// Builds the window top down: drawing row, canvas, findings, save row. Qt::Window makes it a
// window of its own even with a parent, and the widgets given this as parent are deleted with it.
PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  canvas_ = new PreviewCanvas(this);
  canvas_->setObjectName(QStringLiteral("PreviewCanvas"));
  findings_ = new QListWidget(this);
  findings_->setObjectName(QStringLiteral("PreviewFindings"));
  findings_->setMaximumHeight(110);
  // The user's drawing above its picture, and what it proposes.
  auto* drawingRow = new QHBoxLayout;
  auto* drawingLabel = new QLabel(QStringLiteral("&Ritning / Drawing:"), this);
  drawingBox_ = new QLineEdit(this);
  drawingBox_->setObjectName(QStringLiteral("PreviewDrawing"));
  drawingBox_->setToolTip(QStringLiteral("A DXF drawing to show under the grid / en DXF-ritning under rutn\u00e4tet"));
  // Makes the label's Alt key move the focus to the path field.
  drawingLabel->setBuddy(drawingBox_);
  // The texts are Windows-1252 bytes. This literal is split after \xE4 because the letters that
  // follow are hex digits and would be read as part of the escape.
  browse_ = new QPushButton(FromCp1252("&Bl\xE4"
                                       "ddra\x85 / Browse\x85"),
                            this);
  browse_->setObjectName(QStringLiteral("PreviewBrowse"));
  fit_ = new QPushButton(FromCp1252("&Anpassa rutn\xE4t / Fit grid"), this);
  fit_->setObjectName(QStringLiteral("PreviewFit"));
  fit_->setToolTip(
      FromCp1252("Write Xo, Yo, Xn, Yn round the drawing's content into the input / "
                 "skriv rutn\xE4tet runt ritningen i indata"));
  pickSheets_ = new QPushButton(FromCp1252("&V\xE4lj blad / Pick sheets"), this);
  pickSheets_->setObjectName(QStringLiteral("PreviewPickSheets"));
  pickSheets_->setToolTip(
      FromCp1252("Write NrUrval with the sheets that hold content into the input / "
                 "skriv bladen med inneh\xE5ll i indata"));
  // They give way in a narrow window (their texts then cut) rather than
  // hold the window wider than the user made it.
  for (QPushButton* b : {browse_, fit_, pickSheets_}) {
    // Preferred lets the layout shrink a button below its natural width, down to the minimum of
    // six average characters set next.
    b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
    b->setMinimumWidth(6 * b->fontMetrics().averageCharWidth());
  }
  drawingRow->addWidget(drawingLabel);
  drawingRow->addWidget(drawingBox_, 1);
  drawingRow->addWidget(browse_);
  layout->addLayout(drawingRow);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString now = drawingBox_->text();
    // The dialog opens in the folder of the path now in the field; a cancelled dialog returns an
    // empty name and leaves the field as it was.
    const QString start = now.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(now)).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Ritning / Drawing"), start,
                                                        QStringLiteral("DXF drawing (*.dxf *.DXF);;All files (*)"));
    if (!chosen.isEmpty()) drawingBox_->setText(QDir::toNativeSeparators(chosen));
  });
  layout->addWidget(canvas_, 1);
  layout->addWidget(findings_);
  // "Save as..." under the findings, and Ctrl+S anywhere in the window.
  auto* save = new QPushButton(FromCp1252("Spara som\x85 / Save as\x85"), this);
  save->setObjectName(QStringLiteral("PreviewSaveAs"));
  auto* saveRow = new QHBoxLayout;
  // Where the last Save as wrote.
  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("PreviewSaved"));
  // A path is shown letter for letter, even if it holds characters that would read as markup.
  saved_->setTextFormat(Qt::PlainText);
  saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Ignored keeps a long path from setting the window's width; the label takes what room is left.
  saved_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  saveRow->addWidget(saved_, 1);
  // The proposals beside Save as, so that the rows stay narrow enough for a
  // small window in any face.
  saveRow->addWidget(fit_);
  saveRow->addWidget(pickSheets_);
  saveRow->addWidget(save);
  layout->addLayout(saveRow);
  connect(save, &QPushButton::clicked, this, [this] { SaveAs(); });
  auto* saveKey = new QShortcut(QKeySequence::Save, this);
  connect(saveKey, &QShortcut::activated, this, [this] { SaveAs(); });
  resize(800, 600);
  // Inside the screen's available area, however large the scale makes it.
  KeepOnScreenWhenShown(*this);

  // The picture's keys work wherever the focus is in this window; the arrow
  // keys are the picture's own (in the list they move through the findings).
  canvas_->installEventFilter(this);
  // The path field gets no filter, so that minus, 0 and Home keep their editing meaning there.
  findings_->installEventFilter(this);
}

// Shows a problem with the user's drawing by the field's text colour and tooltip; an empty problem
// puts both back.
void PreviewWindow::MarkDrawing(const QString& problem) {
  // The normal colour is taken from the application, as the field's own palette may still hold the
  // colour of an earlier problem.
  const QPalette normal = QApplication::palette(drawingBox_);
  QPalette p = drawingBox_->palette();
  p.setColor(QPalette::Text, problem.isEmpty() ? normal.color(QPalette::Text) : MissingColour(normal));
  drawingBox_->setPalette(p);
  drawingBox_->setToolTip(problem.isEmpty() ? QStringLiteral("A DXF drawing to show under the grid / en DXF-ritning "
                                                             "under rutn\u00e4tet")
                                            : problem);
}

// Tells whether a key belongs to the picture, and carries it out if act is set. Shift and the
// keypad are disregarded, because on some keyboards plus needs Shift; Alt and the other modifiers
// make it someone else's key.
bool PreviewWindow::PictureKey(const QKeyEvent& e, bool act) {
  const Qt::KeyboardModifiers modifiers = e.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) return false;
  const bool control = modifiers == Qt::ControlModifier;
  switch (e.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (act) canvas_->ZoomAroundCentre(kZoomStep);
      return true;
    case Qt::Key_Minus:
      if (act) canvas_->ZoomAroundCentre(1 / kZoomStep);
      return true;
    case Qt::Key_Home:
    case Qt::Key_0:
      // Home fits without Ctrl and 0 fits with it; Ctrl+Home and a plain 0 are left to others.
      if (control != (e.key() == Qt::Key_0)) return false;
      if (act) canvas_->Fit();
      return true;
    default: return false;
  }
}

// Sees the keys of the canvas and the findings list before they do; returning true stops the event
// there.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && IsEscape(*static_cast<QKeyEvent*>(e))) {
    close();
    return true;
  }
  if (e->type() == QEvent::KeyPress && PictureKey(*static_cast<QKeyEvent*>(e), true)) return true;
  // Claimed before any shortcut of the application's can take them.
  if (e->type() == QEvent::ShortcutOverride && PictureKey(*static_cast<QKeyEvent*>(e), false)) {
    // Accepting makes Qt deliver the key as an ordinary KeyPress, which comes back through this
    // filter and is acted on then. Hence act is false here, or one press would zoom twice.
    e->accept();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// Gets the keys that the window's other widgets, such as the buttons, left unhandled.
void PreviewWindow::keyPressEvent(QKeyEvent* e) {
  if (IsEscape(*e)) {
    close();
  } else if (!PictureKey(*e, true)) {
    QWidget::keyPressEvent(e);
  }
}

// The position in this list and the SaveKind value are cast into each other by the save methods,
// so a new type must be added at the same place in both. The flag tells whether the type needs a
// picture. The writers run later, inside SaveTo, and read the drawing, title and section as they
// are then.
std::vector<PreviewWindow::SaveType> PreviewWindow::SaveTypes() const {
  // In SaveKind's order; each ending's first is given to a name without one.
  return {
      {QStringLiteral("DXF drawing (*.dxf)"),
       {QStringLiteral(".dxf")},
       true,
       [this](const NativePath& file) { WriteDxfFile(PictureToSave(), file); }},
      {QStringLiteral("SVG picture (*.svg)"),
       {QStringLiteral(".svg")},
       true,
       [this](const NativePath& file) {
         WriteSvgFile(PictureToSave(), Utf8ToCp1252(windowTitle().toStdString()), file);
       }},
      {QStringLiteral("GeoJSON sheet index (*.geojson)"),
       {QStringLiteral(".geojson"), QStringLiteral(".json")},
       false,
       [this](const NativePath& file) { WriteSheetIndex(section_, std::string(), file); }},
      {QStringLiteral("Drawing register (*.csv)"),
       {QStringLiteral(".csv")},
       false,
       [this](const NativePath& file) { WriteDrawingRegister(section_, file); }},
  };
}

QString PreviewWindow::LastSaveType() const {
  // mid(1) drops the dot, so ".dxf" is given as "dxf"; SetLastSaveType takes the same form.
  return SaveTypes()[static_cast<std::size_t>(lastType_)].endings.front().mid(1);
}

void PreviewWindow::SetLastSaveType(const QString& ending) {
  const std::vector<SaveType> types = SaveTypes();
  for (std::size_t i = 0; i < types.size(); ++i) {
    // Compares the first ending of each type, so "geojson" is known and "json" is not; an unknown
    // ending leaves the type unchanged.
    if (types[i].endings.front().mid(1) == ending) lastType_ = static_cast<SaveKind>(i);
  }
}

// The reference points into the drawing the canvas holds, so it is for use at once. The error is
// thrown inside a writer and reaches the user through the guard in SaveTo.
const Drawing& PreviewWindow::PictureToSave() const {
  const Drawing* drawing = canvas_->CurrentDrawing();
  if (drawing == nullptr) throw Error("There is no picture to save");
  return *drawing;
}

void PreviewWindow::SetSection(const ScriptEnvironment& env, std::optional<Error> refused) {
  // Replaced at each call, so passing none lifts an earlier refusal.
  refused_ = std::move(refused);
  // Compared before section_ is overwritten. The note of the last save stays while the same
  // section of the same input file is shown again, and goes when either changes.
  if (env.section != section_.section || !(env.inputFile == section_.inputFile)) {
    saved_->clear();
    saved_->setToolTip(QString());
  }
  section_ = env;
}

QString PreviewWindow::SuggestedPath(const QString& ending) const {
  // The section's part of the scripts' names ("R-Test-1:200" gives "R-Test-1200").
  QString name = FromCp1252(KeepChars(section_.section, FileNameChars));
  if (name.isEmpty()) name = QStringLiteral("Tessarin");
  // The folder of the last successful save comes before the section's own; with neither, a bare
  // file name is proposed.
  const QString folder = saveFolder_.isEmpty() ? QtPath(section_.folder) : saveFolder_;
  return QDir::toNativeSeparators(folder.isEmpty() ? name + ending : QDir(folder).filePath(name + ending));
}

// Returns true once a file has been written; a refusal, a cancelled dialog and a failed write give
// false. A given path skips the dialog and takes the chosen type or, without one, the last used.
bool PreviewWindow::SaveAs(const QString& given, std::optional<SaveKind> chosen) {
  // Said before a name is asked for: no type of file can be written.
  if (refused_) {
    saved_->clear();
    Report(*refused_);
    return false;
  }
  if (!given.isEmpty()) return SaveTo(given, chosen.value_or(lastType_));
  const std::vector<SaveType> types = SaveTypes();
  // Without a picture only what needs none is offered, so no name is asked
  // for a file that cannot be written.
  const bool picture = canvas_->CurrentDrawing() != nullptr;
  QStringList filters;
  for (const SaveType& t : types) {
    if (picture || !t.picture) filters << t.filter;
  }
  SaveKind offered = lastType_;
  // The sheet index needs no picture, so it stands in for a last type that does.
  if (!picture && types[static_cast<std::size_t>(offered)].picture) offered = SaveKind::kIndex;
  QString filter = types[static_cast<std::size_t>(offered)].filter;
  const QString path = QFileDialog::getSaveFileName(
      this, FromCp1252("Spara som / Save as"), SuggestedPath(types[static_cast<std::size_t>(offered)].endings.front()),
      filters.join(QStringLiteral(";;")), &filter);
  if (path.isEmpty()) return false;
  // The dialog leaves the filter the user picked in filter, and its text is matched back to a
  // type; without a match the offered type stays.
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i].filter == filter) offered = static_cast<SaveKind>(i);
  }
  return SaveTo(path, offered);
}

bool PreviewWindow::SaveTo(QString path, SaveKind chosen) {
  const std::vector<SaveType> types = SaveTypes();
  // The name's own ending chooses the type; a name without one of them gets
  // the chosen type's.
  std::optional<std::size_t> type;
  for (std::size_t i = 0; i < types.size(); ++i) {
    for (const QString& e : types[i].endings) {
      // The ending outranks the chosen type: "plan.CSV" becomes a drawing register even if DXF was
      // chosen, while "plan.v2" has no known ending and becomes "plan.v2.dxf".
      if (path.endsWith(e, Qt::CaseInsensitive)) type = i;
    }
  }
  if (!type) {
    type = static_cast<std::size_t>(chosen);
    path += types[*type].endings.front();
    // The file dialog asked about the name without this ending, if at all.
    if (QFileInfo::exists(path)) {
      const QString question =
          QDir::toNativeSeparators(path) + QStringLiteral(" already exists.\nDo you want to replace it?");
      const QStringList answers{QStringLiteral("Yes"), QStringLiteral("No")};
      // questionBox_, if set, answers in place of the dialog. Only answer 0, Yes, goes on to
      // write.
      const int answer = questionBox_ ? questionBox_(this, question, answers, 1) : AskBox(this, question, answers, 1);
      if (answer != 0) return false;
    }
  }
  // Cleared before writing, so that after a failure the window does not still name an earlier file
  // as saved.
  saved_->clear();
  const NativePath file = PathOf(path);
  const bool written = Guarded([&] { types[*type].write(file); }, [this](const Error& e) { Report(e); });
  if (!written) return false;
  // The type, the folder and the note change only after a successful write, so a failed attempt
  // does not alter what the next Save as proposes.
  lastType_ = static_cast<SaveKind>(*type);
  saveFolder_ = QFileInfo(path).absolutePath();
  saved_->setText(FromCp1252("Sparad / saved: ") + QDir::toNativeSeparators(path));
  saved_->setToolTip(QDir::toNativeSeparators(path));
  return true;
}

// errorBox_, if set, takes the error instead of a modal message box.
void PreviewWindow::Report(const Error& e) {
  if (errorBox_) {
    errorBox_(e);
  } else {
    QMessageBox::critical(this, QStringLiteral("Tessarin"), ShownErrorText(e));
  }
}

// Puts a new result in the window: title, picture and findings are replaced together, and shown_
// counts the calls.
void PreviewWindow::Show(const QString& title, std::shared_ptr<const Drawing> drawing,
                         const std::vector<Finding>& findings, const QString& error, bool fit) {
  ++shown_;
  setWindowTitle(title);
  // Tested before the drawing is moved from below. SetDrawing keeps this message when it gets no
  // drawing.
  if (!drawing && !error.isEmpty()) canvas_->SetMessage(QStringLiteral("No picture: ") + error);
  canvas_->SetDrawing(std::move(drawing), fit);
  findings_->clear();
  // The error goes first in the list, above the findings with their line numbers.
  if (!error.isEmpty()) findings_->addItem(QStringLiteral("error: ") + error);
  for (const Finding& f : findings) {
    findings_->addItem(QString::number(f.line) + QStringLiteral(": ") + QLatin1String(SeverityWord(f.severity)) +
                       QStringLiteral(": ") + ShownMessageText(f.message));
  }
  // Says in words that there is nothing to report, but not when an error is already listed.
  if (findings.empty() && error.isEmpty()) findings_->addItem(FromCp1252("No findings / inga anm\xE4rkningar"));
}

}  // namespace tessarin
