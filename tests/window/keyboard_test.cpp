// The window by keyboard alone: the access key of the script row, the help
// link in the tab order, and the preview's keys.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

#include "fixtures/sample_input.h"
#include "window/preview_window.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using KeyboardTest = WindowTest;

// The section box is filled before the key presses, so a stray "m" or space landing in it would
// change the text compared at the end. Space goes to whichever control holds the focus, which is
// why the focus on the button is asserted first.
TEST_F(KeyboardTest, AltMThenSpaceMakesTheGridScriptAndTypesNothingIntoTheSectionBox) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  Eroot()->setText(scriptFolder.path() + "/");
  QTest::keyClick(Focused(), Qt::Key_M, Qt::AltModifier);
  ASSERT_EQ(Focused(), Control<QWidget>("Bblad"));
  EXPECT_TRUE(TextOf(OutputPane()).isEmpty()) << "the access key only moves the focus";
  QTest::keyClick(Focused(), Qt::Key_Space);
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("R-Test-1:200"));
  EXPECT_FALSE(TextOf(OutputPane()).isEmpty());
  EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::Files).size(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardTest, TheHelpLinkIsReachedByTabAndOpensWithEnterOrSpace) {
  // A web address, so that each opening is seen as a call of the browser.
  helpPageAddress = QUrl(QStringLiteral("https://help.example/tessarin"));
  Open();
  Control<QWidget>("Mbild")->setFocus();
  Tab();
  ASSERT_EQ(Focused(), Control<QWidget>("Lhelp"));
  // It shows that it has the focus.
  EXPECT_NE(Control<QWidget>("Lhelp")->palette().color(QPalette::WindowText),
            window->palette().color(QPalette::Window));
  // A child widget paints its own palette background only while this flag is on, so the flag is
  // part of the focus highlight; the last line expects it off again once the focus has moved on.
  EXPECT_TRUE(Control<QWidget>("Lhelp")->autoFillBackground());
  // Return and Enter are separate key codes in Qt, the second being the keypad's. The list of
  // opened addresses is emptied after each key, so a size of 1 means exactly one opening per
  // press.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QTest::keyClick(Focused(), key);
    ASSERT_EQ(opened.size(), 1u) << QKeySequence(key).toString().toStdString();
    opened.clear();
  }
  EXPECT_EQ(TextOf(OutputPane()), QString()) << "the output pane keeps what it held";
  Tab();
  EXPECT_EQ(Focused(), Pane("Mindata"));
  EXPECT_FALSE(Control<QWidget>("Lhelp")->autoFillBackground());
}

// The preview is looked up among the main window's children on each call. Canvas() and Centre()
// use the result unchecked, so a test has to press Bpreview and find Preview() non-null before
// calling them.
class PreviewKeysTest : public WindowTest {
 protected:
  PreviewWindow* Preview() const { return window->findChild<PreviewWindow*>(); }
  PreviewCanvas* Canvas() const { return Preview()->Canvas(); }
  // Dividing by 2.0 keeps the half pixel of an odd size: a width of 401 gives 200.5.
  QPointF Centre() const { return Canvas()->DrawingPoint(QPointF(Canvas()->width() / 2.0, Canvas()->height() / 2.0)); }
};

TEST_F(PreviewKeysTest, PlusAndMinusZoomAroundTheCentreArrowsPanHomeAndCtrl0Fit) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(Preview()));
  // Taken before any key is pressed, this is the scale that Home and Ctrl+0 must bring back at the
  // end.
  const double fitted = Canvas()->Scale();
  Canvas()->setFocus();

  struct Zoom {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double factor;
  };
  // Each factor applies to the scale just before its key, not to the fitted one. The first two
  // pairs cancel out (1.25 * 0.8 = 1), and the last two rows leave the view at 1.25 * 1.25 =
  // 1.5625 times the fit.
  const Zoom zooms[] = {{Qt::Key_Plus, Qt::NoModifier, 1.25},      {Qt::Key_Minus, Qt::NoModifier, 0.8},
                        {Qt::Key_Plus, Qt::ControlModifier, 1.25}, {Qt::Key_Minus, Qt::ControlModifier, 0.8},
                        {Qt::Key_Plus, Qt::KeypadModifier, 1.25},  {Qt::Key_Equal, Qt::ControlModifier, 1.25}};
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(QKeySequence(z.key | z.modifiers).toString().toStdString());
    const double before = Canvas()->Scale();
    const QPointF centre = Centre();
    QTest::keyClick(Canvas(), z.key, z.modifiers);
    EXPECT_NEAR(Canvas()->Scale(), before * z.factor, before * 1e-9);
    EXPECT_NEAR(Centre().x(), centre.x(), 1e-6);
    EXPECT_NEAR(Centre().y(), centre.y(), 1e-6);
  }

  struct PanStep {
    Qt::Key key;
    double right, up;  // in view widths and heights
  };
  const PanStep pans[] = {
      {Qt::Key_Right, 0.1, 0}, {Qt::Key_Left, -0.1, 0}, {Qt::Key_Up, 0, 0.1}, {Qt::Key_Down, 0, -0.1}};
  for (const PanStep& p : pans) {
    SCOPED_TRACE(QKeySequence(p.key).toString().toStdString());
    const QPointF centre = Centre();
    QTest::keyClick(Canvas(), p.key);
    const double scale = Canvas()->Scale();
    // The centre moves in drawing units, and multiplying by the scale turns that into pixels. In a
    // view 400 wide at scale 2, Right moves the centre 20 units, which is 40 pixels or 0.1 of the
    // width. Up counts as positive because the drawing's y grows upwards.
    EXPECT_NEAR((Centre().x() - centre.x()) * scale, p.right * Canvas()->width(), 1e-6);
    EXPECT_NEAR((Centre().y() - centre.y()) * scale, p.up * Canvas()->height(), 1e-6);
  }

  // Fitting works from the findings list as well as from the picture.
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    for (QWidget* from : {static_cast<QWidget*>(Canvas()), static_cast<QWidget*>(Preview()->Findings())}) {
      // Zooming in first takes the view off the fit; otherwise a key that did nothing would pass.
      QTest::keyClick(Canvas(), Qt::Key_Plus);
      ASSERT_NE(Canvas()->Scale(), fitted);
      from->setFocus();
      QTest::keyClick(from, modifiers == Qt::NoModifier ? Qt::Key_Home : Qt::Key_0, modifiers);
      EXPECT_DOUBLE_EQ(Canvas()->Scale(), fitted) << from->objectName().toStdString();
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewKeysTest, EscClosesThePreviewAndTheHelpWindowFromAnyOfTheirControls) {
  Open();
  QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  // Both pointers are taken once, before the first pass, so the second pass relies on Esc hiding
  // the preview without destroying its controls. The press before the loop is what makes them
  // exist.
  for (QWidget* from : {static_cast<QWidget*>(Canvas()), static_cast<QWidget*>(Preview()->Findings())}) {
    QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Preview()));
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Escape);
    EXPECT_FALSE(Preview()->isVisible()) << from->objectName().toStdString();
  }
  EXPECT_TRUE(window->isVisible()) << "the main window stays";

  QTest::keyClick(Pane("Mindata"), Qt::Key_F1);
  auto* help = window->findChild<QWidget*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  QWidget* page = help->findChild<QWidget*>(QStringLiteral("HelpPage"));
  page->setFocus();
  QTest::keyClick(page, Qt::Key_Escape);
  // The pointer is still used after Esc, so closing must not delete the help window at once.
  EXPECT_FALSE(help->isVisible());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
