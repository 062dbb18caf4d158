#pragma once
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointF>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checks/input_check.h"
#include "drawing/drawing.h"
#include "formats/drawing_underlay.h"
#include "scripts/script_frame.h"
#include "uLib/error.h"

namespace tessarin {

// The picture of a drawing: zooms with the wheel around the pointer, pans by
// dragging; by keyboard + and - zoom around the centre, the arrow keys pan,
// Home fits the whole drawing. A fitted view shows every line, text and
// cross of the model with the headings in full, clear of the key-plan box in
// the lower right corner. Details too small to see are
// left out, so a large grid stays quick: a cross under a few pixels is a
// dot, a text under a few pixels a bar, and a text under a pixel is skipped.
class PreviewCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewCanvas(QWidget* parent = nullptr);

  // A new drawing is fitted when fit is set, when its extent differs from the
  // last one's, or while the view is still the fitted one; otherwise the
  // user's view stays.
  void SetDrawing(std::shared_ptr<const Drawing> drawing, bool fit = false);
  const Drawing* CurrentDrawing() const { return drawing_.get(); }
  // The whole drawing in view.
  void Fit();
  // Zooms by factor around the centre of the view.
  void ZoomAroundCentre(double factor);
  // Pans by a fraction of the view's width and height.
  void Pan(double right, double up);
  // Shown in place of a picture when there is no drawing.
  void SetMessage(const QString& message);
  // The user's drawing, painted under the grid; null: none. Painted whole
  // into pictures of its own, one per halving of the detail, which the view
  // shows scaled while it shows no more detail than they hold, so panning and
  // zooming a large drawing does not wait for its lines.
  void SetUnderlay(std::shared_ptr<const UnderlayOutlines> underlay);
  const UnderlayOutlines* Underlay() const { return underlay_.get(); }
  // The picture's ground.
  static QColor Ground() { return QColor(Qt::white); }

  // The model's extent in drawing units with the texts' full size.
  DrawBounds ExtentOfDrawing() const;
  // The key-plan box, in widget pixels; empty when none is drawn.
  QRectF KeyPlanBox() const;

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
  void PaintUnderlay(QImage& image);
  void PaintDrawing(QImage& image);
  // Scale and origin that show the extent inside area (widget pixels).
  void FitInto(const DrawBounds& extent, QRectF area);

  std::shared_ptr<const Drawing> drawing_;
  std::shared_ptr<const UnderlayOutlines> underlay_;
  // The whole underlay painted at the pixels per drawing unit of the most
  // detail (a 2,000th of its extent) halved level times, each once when first
  // needed: a view is shown from the level of at least its own detail.
  std::map<int, QImage> underlayLevels_;
  CrossSpacing::Sizes sizes_;
  double crossSize_ = 1;
  double scale_ = 1;     // pixels per drawing unit
  QPointF origin_;       // the drawing point at the widget's top-left pixel
  bool autoFit_ = true;  // the view is the fitted one: a resize fits again
  DrawBounds extent_;
  QString message_;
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
  // Keys that act on the picture wherever the focus is in this window.
  static constexpr double kZoomStep = 1.25;
  static constexpr double kPanStep = 0.1;  // of the view's width or height

  // A new picture and findings; error, when not empty, is listed first,
  // above the findings, for a picture that could not be made. fit: a new
  // subject (the window opening, another section), fitted to the window.
  void Show(const QString& title, std::shared_ptr<const Drawing> drawing, const std::vector<Finding>& findings,
            const QString& error, bool fit = false);

  // What the sheet index of "Save as..." is made from: the section and
  // input file the picture was drawn from.
  // Another section's picture clears the line that says where the last
  // Save as wrote. refused: why the section itself was refused (a section
  // the file lacks, an empty box), which Save as then says before it asks
  // for a name, as nothing of it can be written.
  void SetSection(const ScriptEnvironment& env, std::optional<Error> refused = std::nullopt);
  // The types Save as writes, in the order its dialog offers them.
  enum class SaveKind { kDxf, kSvg, kIndex, kRegister };
  // "Save as..." (Ctrl+S): the picture as a DXF drawing or an SVG picture, or
  // the section's sheets as a GeoJSON index or a CSV register. The dialog
  // opens at SuggestedPath with the type last saved (the picture's types are
  // offered only while there is a picture); the window then says where it
  // wrote. A name that ends as one of the types does (".svg") is of that
  // type whatever type was chosen; any other name is of the chosen type and
  // gets its ending; when a file of that name exists, the user is asked
  // before it is replaced (the dialog asked only about the name as typed).
  // With a path no dialog is shown, and chosen stands for
  // the dialog's type (unset: the last one). An error is shown in the error
  // box; false when nothing was written.
  bool SaveAs(const QString& path = QString(), std::optional<SaveKind> chosen = std::nullopt);
  // The type of the last Save as (remembered with the window's state), as its
  // ending without the dot ("dxf"); setting an ending no type has is ignored.
  QString LastSaveType() const;
  void SetLastSaveType(const QString& ending);
  // The last Save as folder, else the script folder, and the section's name
  // as the scripts' names have it, with ending.
  QString SuggestedPath(const QString& ending) const;
  // The main window's error box (given the message before the full-stop
  // rule); unset: a box of this window's own.
  void SetErrorBox(std::function<void(const Error& error)> errorBox) { errorBox_ = std::move(errorBox); }
  // The main window's questions, asked over this window (question, answers,
  // default answer; the answer's index, -1 for none); unset: a box of this
  // window's own.
  using QuestionBox =
      std::function<int(QWidget* over, const QString& question, const QStringList& answers, int defaultAnswer)>;
  void SetQuestionBox(QuestionBox questionBox) { questionBox_ = std::move(questionBox); }

  // The row above the picture: the box for the user's drawing (a DXF file's
  // path, shown with this system's delimiter), its Browse button, and the
  // buttons that write the drawing's proposals into the input pane.
  QLineEdit* DrawingBox() const { return drawingBox_; }
  QPushButton* BrowseButton() const { return browse_; }
  QPushButton* FitButton() const { return fit_; }
  QPushButton* PickSheetsButton() const { return pickSheets_; }
  // Marks the drawing box: red text while it names no readable DXF (why in
  // its tool tip).
  void MarkDrawing(const QString& problem);

  PreviewCanvas* Canvas() const { return canvas_; }
  QListWidget* Findings() const { return findings_; }
  // How many pictures Show has been given (for tests).
  std::size_t Shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // + and - zoom, Home and Ctrl+0 fit (when act); false for any other key.
  bool PictureKey(const QKeyEvent& e, bool act);

  // A file type Save as offers: the dialog's filter, its endings, whether it
  // is the picture's, its writer.
  struct SaveType {
    QString filter;
    QStringList endings;
    bool picture = false;
    std::function<void(const NativePath& file)> write;
  };
  std::vector<SaveType> SaveTypes() const;
  bool SaveTo(QString path, SaveKind chosen);
  void Report(const Error& e);
  // Raises Error when there is no picture.
  const Drawing& PictureToSave() const;

  std::size_t shown_ = 0;
  ScriptEnvironment section_;
  std::optional<Error> refused_;
  std::function<void(const Error& error)> errorBox_;
  QuestionBox questionBox_;
  QString saveFolder_;  // where the last Save as wrote
  SaveKind lastType_ = SaveKind::kDxf;
  QLabel* saved_;
  QLineEdit* drawingBox_;
  QPushButton* browse_;
  QPushButton* fit_;
  QPushButton* pickSheets_;
  PreviewCanvas* canvas_;
  QListWidget* findings_;
};

}  // namespace tessarin
