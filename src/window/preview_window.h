#pragma once
#include <QImage>
#include <QListWidget>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "checks/input_check.h"
#include "preview/drawing.h"
#include "scripts/script_frame.h"

namespace tessarin {

// The picture of a drawing: zooms with the wheel around the pointer, pans by
// dragging, fits the whole drawing with Home. Details too small to see are
// left out, so a large grid stays quick: a cross under a few pixels is a
// dot, a text under a few pixels a bar, and a text under a pixel is skipped.
class PreviewCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewCanvas(QWidget* parent = nullptr);

  void SetDrawing(std::shared_ptr<const Drawing> drawing);
  const Drawing* CurrentDrawing() const { return drawing_.get(); }
  // The whole drawing in view.
  void Fit();

  // Pixels per drawing unit, and the drawing point at the widget's pixel.
  double Scale() const { return scale_; }
  QPointF DrawingPoint(QPointF pixel) const;
  QPointF Pixel(double x, double y) const;

  // What the last paint drew in full or reduced (for tests and benchmarks).
  struct PaintCounts {
    std::size_t crosses = 0, dots = 0, texts = 0, bars = 0, skippedTexts = 0;
  };
  const PaintCounts& LastPaint() const { return counts_; }

  // A cross is drawn in full from this many pixels across; below it is a dot.
  static constexpr double kSmallestCross = 4;
  // A text is written in letters from this many pixels high; below it is a
  // bar of its length, and below one pixel it is left out.
  static constexpr double kSmallestText = 4;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void PaintDrawing(QImage& image);

  std::shared_ptr<const Drawing> drawing_;
  double crossSize_ = 1;
  double scale_ = 1;     // pixels per drawing unit
  QPointF origin_;       // the drawing point at the widget's top-left pixel
  bool fitted_ = false;  // a new drawing keeps the view once the user has one
  bool dragging_ = false;
  QPointF dragFrom_;
  PaintCounts counts_;
};

// The preview window: the picture of the section's scripts and, under it,
// what the checks of the input file found. Resizable; closing only hides it.
class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewWindow(QWidget* parent = nullptr);

  // A new picture and findings; error, when not empty, stands in the list in
  // place of a picture that could not be made.
  void Show(const QString& title, std::shared_ptr<const Drawing> drawing, const std::vector<Finding>& findings,
            const QString& error);

  // What the sheet index of "Save as..." is made from: the section and
  // input file the picture was drawn from.
  void SetSection(const ScriptEnvironment& env) { section_ = env; }
  // "Save as..." (Ctrl+S): the picture as a DXF drawing or an SVG picture, or
  // the section's sheets as a GeoJSON index, by the file type chosen. With a
  // path, no dialog is shown (for tests); the type then follows its ending.
  // An error is shown in a message box; false when nothing was written.
  bool SaveAs(const QString& path = QString());

  PreviewCanvas* Canvas() const { return canvas_; }
  QListWidget* Findings() const { return findings_; }
  // How many pictures Show has been given (for tests).
  std::size_t Shown() const { return shown_; }

 private:
  std::size_t shown_ = 0;
  ScriptEnvironment section_;
  PreviewCanvas* canvas_;
  QListWidget* findings_;
};

}  // namespace tessarin
