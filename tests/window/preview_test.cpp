// The preview in the window: its button, its window drawn from the file on
// disk and redrawn on changes, zoom and pan, the level of detail, its
// remembered place, and the section box's amber mark.
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "fixtures/sample_input.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/preview_window.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

class PreviewTest : public WindowTest {
 protected:
  QPushButton* Button() const { return Control<QPushButton>("Bpreview"); }
  PreviewWindow* Preview() const { return window->findChild<PreviewWindow*>(); }
  PreviewCanvas* Canvas() const { return Preview()->Canvas(); }
  QStringList FindingTexts() const {
    QStringList texts;
    for (int i = 0; i < Preview()->Findings()->count(); ++i) texts << Preview()->Findings()->item(i)->text();
    return texts;
  }
  // Well past the section box's delay, and on while a redraw still waits (a
  // loaded machine may run the timer late).
  void WaitForRedraw() {
    QTest::qWait(2 * PreviewControl::kRedrawDelay);
    const QTimer* timer = Button()->findChild<QTimer*>();
    for (int i = 0; i < 200 && timer != nullptr && timer->isActive(); ++i) QTest::qWait(50);
  }
  void Wheel(QPointF at, int steps) {
    QWheelEvent wheel(at, Canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Canvas(), &wheel);
  }
};

TEST_F(PreviewTest, ButtonStandsRightOfTheScriptButtonsAndTabsAfterThem) {
  Open();
  EXPECT_EQ(Button()->geometry(), QRect(416, 400, 129, 25));
  EXPECT_EQ(Button()->text(), FromCp1252("F\xF6rhandsvisa / Preview"));
  EXPECT_EQ(Control<QPushButton>("Bplot")->geometry(), QRect(288, 400, 121, 25));
  EXPECT_EQ(window->size(), QSize(546, 535));
  Control<QPushButton>("Bplot")->setFocus();
  Tab();
  EXPECT_EQ(Focused(), Button());
  Tab();
  EXPECT_EQ(Focused(), OutputPane());
}

TEST_F(PreviewTest, DrawsTheSectionFromTheSavedPaneAndRedrawsOnChanges) {
  Open();
  CBuse()->setEditText(QStringLiteral("New:1"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[New:1]\nXn=2\nYn=1\nXd=100\nYd=50\nXs=25\nYs=25\nxN=2\n");
  QTest::mouseClick(Button(), Qt::LeftButton);
  EXPECT_EQ(InputFileBytes(), std::string("[New:1]\r\nXn=2\r\nYn=1\r\nXd=100\r\nYd=50\r\nXs=25\r\nYs=25\r\nxN=2\r\n"));
  ASSERT_NE(Preview(), nullptr);
  EXPECT_TRUE(Preview()->isVisible());
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  // Three vertical and two horizontal grid lines; three crosses a cell along x, one along y.
  EXPECT_EQ(Canvas()->CurrentDrawing()->lines.size(), 5u);
  EXPECT_EQ(Canvas()->CurrentDrawing()->sheets.size(), 2u);
  QStringList findings = FindingTexts();
  ASSERT_EQ(findings.size(), 2);
  EXPECT_TRUE(findings[0].startsWith(QStringLiteral("8: warning: unknown key 'xN'"))) << findings[0].toStdString();
  EXPECT_TRUE(findings[1].startsWith(QStringLiteral("8: warning: key 'xN' is given again")))
      << findings[1].toStdString();

  // Saving the pane (the focus leaves it) redraws.
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[New:1]\nXn=4\nYn=1\nXd=100\nYd=50\n");
  Tab();
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr) << FindingTexts().join('|').toStdString();
  EXPECT_EQ(Canvas()->CurrentDrawing()->lines.size(), 7u);
  EXPECT_EQ(FindingTexts(), QStringList{FromCp1252("No findings / inga anm\xE4rkningar")});

  // So does the section box, once the typing pauses; a section the file lacks
  // gives the default grid and says so.
  const std::size_t shown = Preview()->Shown();
  CBuse()->setEditText(QStringLiteral("Nope"));
  EXPECT_EQ(Preview()->Shown(), shown);
  WaitForRedraw();
  EXPECT_EQ(Preview()->Shown(), shown + 1);
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr) << FindingTexts().join('|').toStdString();
  EXPECT_EQ(Canvas()->CurrentDrawing()->lines.size(), 4u);
  ASSERT_FALSE(FindingTexts().isEmpty());
  EXPECT_EQ(FindingTexts()[0],
            QStringLiteral("1: warning: section 'Nope' is not in the file, so every value takes its default"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, TypingASectionNameRedrawsOnceWhenTheTypingPausesAndSavingRedrawsAtOnce) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QString());
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  WaitForRedraw();
  const std::size_t shown = Preview()->Shown();
  const QColor normal = CBuse()->lineEdit()->palette().color(QPalette::Text);

  // Each key marks the box at once; the picture waits for the pause.
  window->activateWindow();  // back from the preview window
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  CBuse()->lineEdit()->setFocus();
  QTest::keyClicks(CBuse()->lineEdit(), QStringLiteral("R-Test-1:2"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), kAmber);
  QTest::keyClicks(CBuse()->lineEdit(), QStringLiteral("00"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);
  EXPECT_EQ(Preview()->Shown(), shown);
  WaitForRedraw();
  EXPECT_EQ(Preview()->Shown(), shown + 1);
  EXPECT_EQ(Canvas()->CurrentDrawing()->sheets.size(), 6u);

  // A save draws at once, and takes the place of a redraw still waiting.
  QTest::keyClick(CBuse()->lineEdit(), Qt::Key_Backspace);
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("\n");
  Tab();
  EXPECT_EQ(Preview()->Shown(), shown + 2);
  WaitForRedraw();
  EXPECT_EQ(Preview()->Shown(), shown + 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, SectionBoxTurnsAmberWhenItNamesNoSectionAndTheButtonsStillWork) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  const QColor normal = CBuse()->lineEdit()->palette().color(QPalette::Text);
  CBuse()->setEditText(QStringLiteral("Nope"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), kAmber);
  EXPECT_FALSE(CBuse()->toolTip().isEmpty());
  CBuse()->setEditText(QStringLiteral("r-test-1:200"));  // the reading ignores case
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);
  EXPECT_TRUE(CBuse()->toolTip().isEmpty());

  // A section added to the pane clears the mark once the pane is saved.
  CBuse()->setEditText(QStringLiteral("Added"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("\n[Added]\n");
  Tab();
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);

  // An amber box does not stop a script button.
  CBuse()->setEditText(QStringLiteral("Nope"));
  Eroot()->setText(FolderText(scriptFolder.path()));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_TRUE(QFileInfo::exists(scriptFolder.path() + "/Nope_Blad_240305140709.scr"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, ZoomsAroundThePointerPansByDraggingAndFitsWithHome) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  Preview()->resize(700, 520);
  QTest::keyClick(Canvas(), Qt::Key_Home);
  // A picture of the preview window when asked for, as of the main window.
  if (const QString path = qEnvironmentVariable("TESSARIN_PREVIEW_SCREENSHOT"); !path.isEmpty()) {
    EXPECT_TRUE(Preview()->grab().save(path)) << path.toStdString();
  }
  const double fitted = Canvas()->Scale();
  const QPointF at(200, 150);
  const QPointF under = Canvas()->DrawingPoint(at);
  Wheel(at, 3);
  EXPECT_GT(Canvas()->Scale(), fitted * 1.9);
  EXPECT_NEAR(Canvas()->DrawingPoint(at).x(), under.x(), 1e-6);
  EXPECT_NEAR(Canvas()->DrawingPoint(at).y(), under.y(), 1e-6);

  const QPointF before = Canvas()->DrawingPoint(QPointF(0, 0));
  QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 280), Canvas()->mapToGlobal(QPointF(340, 280)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Canvas(), &move);
  QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 280));
  const QPointF after = Canvas()->DrawingPoint(QPointF(0, 0));
  // The picture follows the pointer: 40 pixels right and 20 up moves the view left and down.
  EXPECT_NEAR((before.x() - after.x()) * Canvas()->Scale(), 40, 1e-6);
  EXPECT_NEAR((before.y() - after.y()) * Canvas()->Scale(), 20, 1e-6);

  QTest::keyClick(Canvas(), Qt::Key_Home);
  EXPECT_DOUBLE_EQ(Canvas()->Scale(), fitted);
}

TEST_F(PreviewTest, SmallCrossesBecomeDotsAndTinyTextsAreSkipped) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  const QPointF middle(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
  Wheel(middle, -6);  // far out: every cross a dot, the small texts gone
  Canvas()->repaint();
  EXPECT_GT(Canvas()->LastPaint().dots, 1000u);
  EXPECT_EQ(Canvas()->LastPaint().crosses, 0u);
  EXPECT_GT(Canvas()->LastPaint().skippedTexts, 0u);
  Wheel(middle, 16);  // close in: the crosses in view drawn as crosses, no dots
  Canvas()->repaint();
  EXPECT_GT(Canvas()->LastPaint().crosses, 0u);
  EXPECT_EQ(Canvas()->LastPaint().dots, 0u);
  EXPECT_GT(Canvas()->LastPaint().texts, 0u);
}

TEST_F(PreviewTest, ThePreviewWindowKeepsItsSizeAndPlaceBesideTheWindowState) {
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  Preview()->resize(640, 430);
  QTest::qWait(20);
  Close();
  EXPECT_TRUE(State()->contains(QStringLiteral("PreviewGeometry")));
  EXPECT_TRUE(State()->contains(QStringLiteral("WinTop")));
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->size(), QSize(640, 430));
}

}  // namespace
}  // namespace tessarin::testing
