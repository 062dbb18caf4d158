#include "window/preview_window.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "preview/picture_layout.h"
#include "preview/svg_writer.h"
#include "window/pane_text.h"

namespace tessarin {

namespace {

using picture_layout::kFontPerHeight;
// More key-plan marks than this are not numbered: the numbers would cover the box.
constexpr std::size_t kMostNumberedMarks = 200;
// Texts taller than this many pixels are drawn this tall (a font that large costs much and shows nothing more).
constexpr double kTallestText = 4000;

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 150);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewCanvas::SetDrawing(std::shared_ptr<const Drawing> drawing) {
  drawing_ = std::move(drawing);
  crossSize_ = drawing_ ? CrossSize(*drawing_) : 1;
  if (!fitted_) Fit();
  update();
}

void PreviewCanvas::Fit() {
  fitted_ = drawing_ != nullptr;
  DrawBounds b = drawing_ ? Bounds(*drawing_) : DrawBounds{};
  if (b.empty) b.Add({0, 0});
  const double w = std::max(width(), 1), h = std::max(height(), 1);
  const double extent = std::max({b.Width(), b.Height(), 1e-9});
  const double bw = std::max(b.Width(), extent * 0.01), bh = std::max(b.Height(), extent * 0.01);
  scale_ = std::min(w / (bw * 1.08), h / (bh * 1.08));
  if (!(scale_ > 0) || !std::isfinite(scale_)) scale_ = 1;
  origin_ = QPointF((b.minX + b.maxX) / 2 - w / 2 / scale_, (b.minY + b.maxY) / 2 + h / 2 / scale_);
  update();
}

QPointF PreviewCanvas::DrawingPoint(QPointF pixel) const {
  return QPointF(origin_.x() + pixel.x() / scale_, origin_.y() - pixel.y() / scale_);
}

QPointF PreviewCanvas::Pixel(double x, double y) const {
  return QPointF((x - origin_.x()) * scale_, (origin_.y() - y) * scale_);
}

void PreviewCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!fitted_ && drawing_) Fit();
}

void PreviewCanvas::wheelEvent(QWheelEvent* e) {
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const QPointF at = e->position();
  const QPointF fixed = DrawingPoint(at);  // stays under the pointer
  scale_ = std::clamp(scale_ * std::pow(1.25, steps), 1e-9, 1e9);
  origin_ = QPointF(fixed.x() - at.x() / scale_, fixed.y() + at.y() / scale_);
  fitted_ = true;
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
  dragFrom_ = e->position();
  origin_ += QPointF(-delta.x() / scale_, delta.y() / scale_);
  fitted_ = true;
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
  if (e->key() == Qt::Key_Home) {
    Fit();
    return;
  }
  QWidget::keyPressEvent(e);
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  PaintDrawing(image);
  QPainter(this).drawImage(0, 0, image);
}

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
    dotColours.push_back(colours.back().rgb());
  }

  // Crosses too small to see as crosses: dots, set straight into the picture.
  const double crossPixels = 2 * crossSize_ * scale_;
  std::vector<std::vector<QLineF>> crossLines(d.layers.size());
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  std::vector<const DrawInsertion*> bigCrosses;
  for (const DrawInsertion& ins : d.insertions) {
    if (ins.paperSpace) continue;  // in the key-plan box below
    const double scale = std::max(std::fabs(ins.xScale), std::fabs(ins.yScale));
    const double size = crossSize_ * scale;
    if (!inView(ins.at, size)) continue;
    if (crossPixels * scale < kSmallestCross) {
      const int px = static_cast<int>((ins.at.x - left) * scale_);
      const int py = static_cast<int>((top - ins.at.y) * scale_);
      if (px >= 0 && py >= 0 && px < image.width() && py < image.height()) {
        reinterpret_cast<QRgb*>(bits + py * stride)[px] = dotColours[ins.layer];
      }
      ++counts_.dots;
      continue;
    }
    ++counts_.crosses;
    const QPointF c = Pixel(ins.at.x, ins.at.y);
    const double arm = size * scale_;
    auto& lines = crossLines[ins.layer];
    lines.emplace_back(c.x() - arm, c.y(), c.x() + arm, c.y());
    lines.emplace_back(c.x(), c.y() - arm, c.x(), c.y() + arm);
    if (ins.block != 0) {  // the other blocks: a square on the cross, as in the SVG
      const double a = arm / 2;
      lines.emplace_back(c.x() - a, c.y() - a, c.x() + a, c.y() - a);
      lines.emplace_back(c.x() + a, c.y() - a, c.x() + a, c.y() + a);
      lines.emplace_back(c.x() + a, c.y() + a, c.x() - a, c.y() + a);
      lines.emplace_back(c.x() - a, c.y() + a, c.x() - a, c.y() - a);
    }
    bigCrosses.push_back(&ins);
  }

  QPainter p(&image);
  for (std::size_t layer = 0; layer < d.layers.size(); ++layer) {
    std::vector<QLineF> lines;
    for (const DrawLine& l : d.lines) {
      if (l.layer != layer) continue;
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
  double fontPixels = -1;
  std::optional<QFontMetricsF> metrics;
  auto drawText = [&](DrawPoint at, double height, double rotation, HorizontalAlign ha, VerticalAlign va,
                      std::string_view text, QColor colour, bool bold) {
    const double pixels = height * scale_;
    if (pixels < 1) {
      ++counts_.skippedTexts;
      return;
    }
    if (!inView(at, (pixels + 10) * static_cast<double>(text.size() + 1) / scale_)) return;
    ++counts_.texts;
    if (pixels < kSmallestText) {
      ++counts_.bars;
      const double length = pixels * 0.9 * static_cast<double>(text.size());
      const double dx = ha == HorizontalAlign::kLeft ? 0 : ha == HorizontalAlign::kCenter ? -length / 2 : -length;
      const double dy = va == VerticalAlign::kMiddle ? pixels / 2 : va == VerticalAlign::kTop ? pixels : 0;
      p.save();
      p.translate(Pixel(at.x, at.y));
      if (rotation != 0) p.rotate(-rotation);
      p.setPen(QPen(colour, 0));
      p.drawLine(QPointF(dx, dy - pixels / 2), QPointF(dx + length, dy - pixels / 2));
      p.restore();
      return;
    }
    const double wanted = std::min(pixels * kFontPerHeight, kTallestText);
    if (wanted != fontPixels || font.bold() != bold) {
      fontPixels = wanted;
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(wanted))));
      font.setBold(bold);
      p.setFont(font);
      metrics.emplace(font);
    }
    const QString shown = FromCp1252(text);
    const double textWidth = metrics->horizontalAdvance(shown);
    double dx = ha == HorizontalAlign::kLeft ? 0 : ha == HorizontalAlign::kCenter ? -textWidth / 2 : -textWidth;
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
  for (const DrawText& t : d.texts) {
    drawText(t.at, t.height, t.rotation, t.horizontal, t.vertical, d.Text(t.text), colours[t.layer], false);
  }
  const double attribute = crossSize_ * picture_layout::kValuePerCross;
  for (const DrawInsertion* ins : bigCrosses) {
    const double scale = std::fabs(ins->yScale) > 0 ? std::fabs(ins->yScale) : 1;
    for (std::uint32_t a = 0; a < ins->attributeCount; ++a) {
      using picture_layout::kValueRight, picture_layout::kValueRise;
      const DrawPoint at{ins->at.x + crossSize_ * kValueRight * scale,
                         a == 0 ? ins->at.y + crossSize_ * kValueRise * scale
                                : ins->at.y - crossSize_ * kValueRise * scale - attribute * scale * (a - 1)};
      drawText(at, attribute * scale, 0, HorizontalAlign::kLeft,
               a == 0 ? VerticalAlign::kBaseline : VerticalAlign::kTop, d.Text(d.attributes[ins->firstAttribute + a]),
               colours[ins->layer], false);
    }
  }

  // Sheets, outlined and numbered in visiting order, and their key-plan marks.
  if (!d.sheets.empty()) {
    const DrawPoint size = SheetSize(d);
    QPen dashed(Qt::black, 0, Qt::DashLine);
    for (std::size_t k = 0; k < d.sheets.size(); ++k) {
      const DrawSheet& s = d.sheets[k];
      p.setPen(dashed);
      p.setBrush(Qt::NoBrush);
      if (size.x > 0) {
        p.drawRect(QRectF(Pixel(s.centre.x - size.x / 2, s.centre.y + size.y / 2),
                          Pixel(s.centre.x + size.x / 2, s.centre.y - size.y / 2)));
      }
      const std::string number = std::to_string(k + 1);
      const double label = size.x > 0 ? std::min(size.x, size.y) * picture_layout::kSheetNumberPerSide : crossSize_ * 3;
      // The number in the sheet's upper left corner, clear of the cell's own name.
      constexpr double kCorner = picture_layout::kSheetNumberCorner;
      const DrawPoint corner =
          size.x > 0 ? DrawPoint{s.centre.x - size.x * kCorner, s.centre.y + size.y * kCorner} : s.centre;
      drawText(corner, label, 0, HorizontalAlign::kLeft, VerticalAlign::kTop, number, Qt::black, true);
    }
  }

  // Paper space (the key plan and the stamps) in a box of its own in the
  // lower right corner, each key-plan mark with its sheet's number.
  const DrawBounds paper = PaperBounds(d);
  if (!paper.empty && w > 120 && h > 120) {
    const double box = std::min({w, h, 480.0}) * 0.3;
    const QRectF frame(w - box - 8, h - box - 8, box, box);
    p.setPen(QPen(Qt::darkGray, 0));
    p.setBrush(Qt::white);
    p.drawRect(frame);
    const double span = std::max({paper.Width(), paper.Height(), 1e-6});
    const double fit = box * 0.7 / span;
    const double ox = frame.left() + box * 0.1 + (span - paper.Width()) * fit / 2;
    const double oy = frame.bottom() - box * 0.2 - (span - paper.Height()) * fit / 2;
    QFont small = this->font();
    small.setPixelSize(10);
    p.setFont(small);
    fontPixels = -1;
    for (std::size_t k = 0; k < d.insertions.size(); ++k) {
      const DrawInsertion& ins = d.insertions[k];
      if (!ins.paperSpace) continue;
      const QPointF at(ox + (ins.at.x - paper.minX) * fit, oy - (ins.at.y - paper.minY) * fit);
      p.setPen(QPen(colours[ins.layer], 0));
      p.drawLine(at - QPointF(3, 0), at + QPointF(3, 0));
      p.drawLine(at - QPointF(0, 3), at + QPointF(0, 3));
      const bool keyPlan =
          ins.sheet >= 0 && d.sheets[static_cast<std::size_t>(ins.sheet)].keyPlanMark == static_cast<std::int32_t>(k);
      if (keyPlan && d.sheets.size() <= kMostNumberedMarks) {
        p.setPen(Qt::black);
        p.drawText(at + QPointF(4, -3), QString::number(ins.sheet + 1));
      }
    }
  }
}

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  canvas_ = new PreviewCanvas(this);
  canvas_->setObjectName(QStringLiteral("PreviewCanvas"));
  findings_ = new QListWidget(this);
  findings_->setObjectName(QStringLiteral("PreviewFindings"));
  findings_->setMaximumHeight(110);
  layout->addWidget(canvas_, 1);
  layout->addWidget(findings_);
  resize(800, 600);
}

void PreviewWindow::Show(const QString& title, std::shared_ptr<const Drawing> drawing,
                         const std::vector<Finding>& findings, const QString& error) {
  ++shown_;
  setWindowTitle(title);
  canvas_->SetDrawing(std::move(drawing));
  findings_->clear();
  if (!error.isEmpty()) findings_->addItem(QStringLiteral("error: ") + error);
  for (const Finding& f : findings) {
    findings_->addItem(QString::number(f.line) + QStringLiteral(": warning: ") + FromCp1252(f.message));
  }
  if (findings.empty() && error.isEmpty()) findings_->addItem(FromCp1252("No findings / inga anm\xE4rkningar"));
}

}  // namespace tessarin
