// The user's drawing in the preview window: its box, the drawing painted
// under the grid, and the buttons that write its proposals into the input
// pane.
#include <QDir>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "fixtures/line_drawing.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/preview_window.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

// The input as the pane shows it, with the replacements made.
QString PaneWith(std::vector<std::pair<std::string, std::string>> replacements) {
  std::string text = kInput;
  for (const auto& [from, to] : replacements) text.replace(text.find(from), from.size(), to);
  return PaneTextFromFile(text);
}

class PreviewDrawingTest : public WindowTest {
 protected:
  // The window on kInput's section "Rå", its preview open.
  void OpenPreview() {
    WriteInputFile(kInput);
    Open();
    CBuse()->setEditText(FromCp1252("R\xE5"));
    QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
    ASSERT_NE(Preview(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  }
  PreviewWindow* Preview() const { return window->findChild<PreviewWindow*>(); }
  QLineEdit* Box() const { return Preview()->DrawingBox(); }
  bool Red() const { return Box()->palette().color(QPalette::Text) == MissingColour(QApplication::palette(Box())); }
  QString WriteDrawing(const char* name, const std::string& bytes) {
    const QString path = scriptFolder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QDir::toNativeSeparators(path);
  }
  // Types a path into the box as a user does (keys sent to the box itself:
  // a desktop may not give the preview window the focus), and waits for it
  // to be read.
  void TypePath(const QString& path) {
    Box()->selectAll();
    if (path.isEmpty()) {
      QTest::keyClick(Box(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(Box(), path);
    }
    QTest::qWait(2 * PreviewControl::kRedrawDelay);
  }
};

TEST_F(PreviewDrawingTest, TheBoxIsRedWhileItNamesNoReadableDxfAndIsRememberedAcrossARestart) {
  OpenPreview();
  const QString good = WriteDrawing("ritning.dxf", Drawing(kContent));
  const struct {
    QString path;
    bool red;
    bool underlay;
  } cases[] = {
      {WriteDrawing("text.dxf", "Not a drawing\n"), true, false},
      {good, false, true},
      {QDir::toNativeSeparators(scriptFolder.filePath(QStringLiteral("missing.dxf"))), true, false},
      {QString(), false, false},
      {WriteDrawing("cut.dxf", Drawing(kContent).substr(0, 150)), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    TypePath(c.path);
    EXPECT_EQ(Box()->text(), c.path);
    EXPECT_EQ(Red(), c.red);
    EXPECT_EQ(Preview()->Canvas()->Underlay() != nullptr, c.underlay);
  }
  // A path chosen (set whole) is read at once.
  Box()->setText(good);
  EXPECT_FALSE(Red());
  ASSERT_NE(Preview()->Canvas()->Underlay(), nullptr);
  EXPECT_FALSE(Preview()->Canvas()->Underlay()->runs.empty());

  Close();
  EXPECT_EQ(State()->value(QStringLiteral("PreviewDrawing")).toString(), good);
  OpenPreview();
  EXPECT_EQ(Box()->text(), good);
  EXPECT_NE(Preview()->Canvas()->Underlay(), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewDrawingTest, FitAndPickSheetsWriteOnlyTheSectionsLinesAsOneUndoableEditAndSaveThePane) {
  OpenPreview();
  Box()->setText(WriteDrawing("ritning.dxf", Drawing(kContent)));
  QPlainTextEdit* pane = Pane("Mindata");
  const QString before = TextOf(pane);
  ASSERT_EQ(before, PaneWith({}));

  QTest::mouseClick(Preview()->FitButton(), Qt::LeftButton);
  ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  const QString fitted = PaneWith({{"Xo=0\r", "Xo=100\r"}, {"Yo=0\r", "Yo=200\r"}, {"Xn=5", "Xn=4"}, {"Yn=5", "Yn=3"}});
  EXPECT_EQ(TextOf(pane), fitted);
  // Saved as usual, and the picture drawn from it: four columns, three rows.
  EXPECT_EQ(InputFileBytes(), FileTextFromPane(fitted));
  ASSERT_NE(Preview()->Canvas()->CurrentDrawing(), nullptr);
  EXPECT_EQ(Preview()->Canvas()->CurrentDrawing()->sheets.size(), 12u);

  QTest::mouseClick(Preview()->PickSheetsButton(), Qt::LeftButton);
  ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  const QString picked = PaneWith({{"Xo=0\r", "Xo=100\r"},
                                   {"Yo=0\r", "Yo=200\r"},
                                   {"Xn=5", "Xn=4"},
                                   {"Yn=5", "Yn=3"},
                                   {"NrUrval=\r", "NrUrval=R13,R22,R23,R32,R41,R42\r"}});
  EXPECT_EQ(TextOf(pane), picked);
  EXPECT_EQ(InputFileBytes(), FileTextFromPane(picked));

  // Each proposal is one edit: one undo takes back one.
  pane->undo();
  EXPECT_EQ(TextOf(pane), fitted);
  pane->undo();
  EXPECT_EQ(TextOf(pane), before);
}

TEST_F(PreviewDrawingTest, AProposalThatCannotBeMadeIsShownInTheErrorBoxAndChangesNothing) {
  OpenPreview();
  QPlainTextEdit* pane = Pane("Mindata");
  const QString before = TextOf(pane);
  const struct {
    const char* what;
    std::string drawing;  // empty: none named
    bool fit;
    const char* error;
  } cases[] = {
      {"no drawing", "", true, "Name the drawing first"},
      {"only left-out layers", Drawing({{"RAM", 0, 0, 10, 10}}), true, "nothing to fit"},
      {"no readable DXF", "Not a drawing\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    Box()->setText(c.drawing.empty() ? QString() : WriteDrawing("d.dxf", c.drawing));
    QTest::mouseClick(c.fit ? Preview()->FitButton() : Preview()->PickSheetsButton(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors.front().contains(QString::fromLatin1(c.error))) << errors.front().toStdString();
    EXPECT_EQ(TextOf(pane), before);
    EXPECT_EQ(InputFileBytes(), kInput);
  }
}

TEST_F(PreviewDrawingTest, TheDrawingIsPaintedUnderTheGridItsLeftOutLayersFainterItsFrozenOnesNot) {
  OpenPreview();
  // The counted line right of the grid, where nothing of the grid covers it.
  Box()->setText(WriteDrawing("ritning.dxf", Drawing({{"0", 600, 100, 900, 400}, kContent[1], kContent[2]})));
  PreviewCanvas* canvas = Preview()->Canvas();
  ASSERT_NE(canvas->Underlay(), nullptr);
  // Everything shown is in the fitted view: the left-out diagonal too, the
  // frozen line not.
  const DrawBounds extent = canvas->ExtentOfDrawing();
  EXPECT_EQ(extent.minX, -5000);
  EXPECT_EQ(extent.maxY, 9000);

  // Whether a pixel of colour lies within two pixels of the drawing point.
  auto paintedNear = [&](double x, double y, const QColor& colour) {
    const QImage image = canvas->grab().toImage();
    const QPoint at = canvas->Pixel(x, y).toPoint();
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        const QPoint p = at + QPoint(dx, dy);
        if (image.rect().contains(p) && image.pixelColor(p).rgb() == colour.rgb()) return true;
      }
    }
    return false;
  };
  // Close up the lines are drawn in their colours, nearly anything at all in
  // the fitted view (the whole picture scaled down).
  const QColor counted = DrawingColour(PreviewCanvas::Ground(), true);
  const QColor leftOut = DrawingColour(PreviewCanvas::Ground(), false);
  const struct {
    double x, y;
    QColor colour;
    bool painted;
  } cases[] = {
      {750, 250, counted, true},       // the counted line
      {2000, 2000, leftOut, true},     // the left-out diagonal, outside it
      {2000, 2000, counted, false},    // not as counted
      {25000, 25000, leftOut, false},  // the frozen line
      {25000, 25000, counted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    canvas->Fit();
    const QPointF at = canvas->Pixel(c.x, c.y);
    canvas->Pan((at.x() - canvas->width() / 2.0) / canvas->width(),
                (canvas->height() / 2.0 - at.y()) / canvas->height());
    canvas->ZoomAroundCentre(40);
    EXPECT_EQ(paintedNear(c.x, c.y, c.colour), c.painted);
  }
  // Fitted, the line comes from the whole picture scaled down: blended with
  // the ground, but there.
  canvas->Fit();
  const QImage image = canvas->grab().toImage();
  const QPoint at = canvas->Pixel(750, 250).toPoint();
  int painted = 0;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) painted += image.pixelColor(at + QPoint(dx, dy)) != PreviewCanvas::Ground();
  }
  EXPECT_GT(painted, 0);
}

}  // namespace
}  // namespace tessarin::testing
