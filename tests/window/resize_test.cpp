// The window at other sizes than designed: where extra room goes, maximising,
// and the remembered size.
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "layout_check.h"
#include "window/screen_place.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using ResizeTest = WindowTest;

// One window goes through all the sizes in turn, and each is measured against the geometry read
// right after opening, not against the size before it. Rounding that piled up from one resize to
// the next would therefore show.
TEST_F(ResizeTest, ExtraWidthGoesToBothUpperPanesAndExtraHeightMostlyToTheOutputPane) {
#ifdef _WIN32
  GTEST_SKIP() << "under wine the panes' faces are wine's substitutes, wider than the designed layout's; "
                  "the layout is checked on Linux, at every scale";
#endif
  Open();
  // Reads the geometry afresh at each call, in the window's coordinates, so the same helper serves
  // the baseline below and the checks after every resize.
  auto rect = [this](const char* name) { return Control<QWidget>(name)->geometry(); };
  struct Designed {
    QRect mindata, mbild, mutdata;
  } designed{rect("Mindata"), rect("Mbild"), rect("Mutdata")};
  // In the same order as the names array in the loop, which pairs the two by index; a change to
  // one needs the same change in the other.
  const QRect fixedHeights[] = {rect("CBuse"),    rect("Eroot"), rect("Bblad"),
                                rect("Bpreview"), rect("Luse"),  rect("Lscript")};
  // Width alone, height alone, both with odd extra pixels, a full screen, and last the designed
  // size again, which the two checks after the loop rely on.
  const QSize sizes[] = {{746, 535}, {546, 835}, {1001, 900}, {1920, 1200}, {546, 535}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    window->resize(size);
    ASSERT_EQ(window->size(), size);
    // The room beyond the designed 546 x 535. At 746 x 535 dw is 200, so each upper pane gains
    // 100. At 1001 x 900 dw is 455, and a gain of 227 or 228 is within 0.5 of 227.5.
    const int dw = size.width() - 546, dh = size.height() - 535;
    // Width: half each to the input and reference panes (one pixel either way).
    EXPECT_NEAR(rect("Mindata").width() - designed.mindata.width(), dw / 2.0, 0.5);
    EXPECT_NEAR(rect("Mbild").width() - designed.mbild.width(), dw / 2.0, 0.5);
    // QRect::right() is left + width - 1, so width - 2 means one free pixel column at the edge, as
    // designed: 264 + 281 - 1 = 544 = 546 - 2.
    EXPECT_EQ(rect("Mbild").right(), size.width() - 2) << "the reference pane stays by the right edge";
    EXPECT_EQ(rect("CBuse").width(), rect("Mindata").width()) << "the section box follows the input pane";
    EXPECT_EQ(rect("Eroot").right(), size.width() - 2);
    // Height: a third to the upper panes, two thirds to the output pane,
    // which stays on the bottom edge over the whole width.
    EXPECT_NEAR(rect("Mindata").height() - designed.mindata.height(), dh / 3.0, 1);
    // Exact, unlike the checks around it: both upper panes must get the same whole number of
    // pixels, however the third is rounded.
    EXPECT_EQ(rect("Mbild").height() - designed.mbild.height(), rect("Mindata").height() - designed.mindata.height());
    // At height 900 dh is 365: about 121.7 for the upper panes and 243.3 here, so whole pixels
    // need the tolerance of 1.
    EXPECT_NEAR(rect("Mutdata").height() - designed.mutdata.height(), dh * 2 / 3.0, 1);
    EXPECT_EQ(rect("Mutdata").bottom(), size.height() - 1);
    EXPECT_EQ(rect("Mutdata").width(), size.width());
    // Labels, boxes and buttons keep their height.
    const char* names[] = {"CBuse", "Eroot", "Bblad", "Bpreview", "Luse", "Lscript"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rect(names[i]).height(), fixedHeights[i].height()) << names[i];
    // Compared with an empty list rather than tested for emptiness, so a failure prints the faults
    // themselves.
    EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
  }
  EXPECT_EQ(rect("Mindata"), designed.mindata) << "back at the designed size, as designed";
  EXPECT_EQ(rect("Mutdata"), designed.mutdata);
}

TEST_F(ResizeTest, TheReferencePaneScrollsSideways) {
#ifdef _WIN32
  GTEST_SKIP() << "under wine the panes' faces are wine's substitutes, wider than the designed layout's; "
                  "the layout is checked on Linux, at every scale";
#endif
  Open();
  QPlainTextEdit* reference = Pane("Mbild");
  EXPECT_TRUE(reference->horizontalScrollBar()->isVisible());
  EXPECT_GT(reference->horizontalScrollBar()->maximum(), 0) << "its longest lines are wider than the pane";
  window->resize(1600, 535);
  // A maximum of 0 leaves nothing to scroll. The extra width is 1054, of which this pane gets
  // half, so it grows from 281 to about 808.
  EXPECT_EQ(reference->horizontalScrollBar()->maximum(), 0) << "wide enough for every line";
}

TEST_F(ResizeTest, MaximisedTheOutputPaneTakesTheRoomAndTheNormalSizeIsRemembered) {
  Open();
  // Size and place are set before maximising, because these are the values the store must hold at
  // the end.
  window->resize(700, 600);
  window->move(200, 100);
  window->showMaximized();
  // The window system may apply the maximised state later, so this keeps handling events until the
  // size matches or the time runs out.
  QTRY_COMPARE(window->size(), window->screen()->availableGeometry().size());
  const QRect output = Control<QWidget>("Mutdata")->geometry();
  EXPECT_EQ(output.bottom(), window->height() - 1);
  EXPECT_EQ(output.width(), window->width());
  // 102 is the pane's designed height. Half of the extra height is a looser bound than its
  // two-thirds share: in a window 1200 high it is 102 + 332 = 434, against about 545.
  EXPECT_GT(output.height(), 102 + (window->height() - 535) / 2);
  EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
  Close();
  // The size and place it had before it was maximised.
  auto state = State();
  EXPECT_EQ(state->value("WinWidth").toInt(), 700);
  EXPECT_EQ(state->value("WinHeight").toInt(), 600);
  EXPECT_EQ(state->value("WinLeft").toInt(), 200);
  EXPECT_EQ(state->value("WinTop").toInt(), 100);
}

TEST_F(ResizeTest, TheSizeIsRememberedWithThePosition) {
#ifdef _WIN32
  GTEST_SKIP() << "the cases are a settings file's texts; the registry's own types are RegistryStateTest's";
#endif
  struct Case {
    const char* stored;  // the store's text
    QSize opened;
    // Null where opening must report nothing.
    const char* error;
  };
  const Case cases[] = {
      {"[General]\nWinTop=100\nWinLeft=50\n", {546, 535}, nullptr},  // kept before sizes were: as designed
      {"[General]\nWinTop=100\nWinLeft=50\nWinWidth=900\nWinHeight=700\n", {900, 700}, nullptr},
      {"[General]\nWinWidth=300\nWinHeight=20\n", {546, 535}, nullptr},       // never below the designed size
      {"[General]\nWinWidth=9000\nWinHeight=9000\n", {1920, 1200}, nullptr},  // never beyond the screen
      {"[General]\nWinWidth=wide\n", {546, 535}, "Invalid data type for 'WinWidth'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case is compared with the whole list of errors, so those of the case before must be
    // gone.
    errors.clear();
    {
      // The inner block matters: the file is flushed and closed when it goes out of scope, before
      // the window opens and reads it. Truncating removes whatever the previous case left there.
      QDir(settingsFolder.path()).mkpath(QStringLiteral("Nordvinkel"));
      QFile file(settingsFolder.path() + "/Nordvinkel/Tessarin.conf");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.stored);
    }
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FittedSinceShown(*window); }));  // fitted again once framed
    // In the case cut down to the screen, the frame counts, since title bar and borders must fit
    // too; the other cases compare the size without the frame.
    if (c.opened == QSize(1920, 1200)) {
      EXPECT_EQ(window->frameGeometry().size(), c.opened) << "the frame fits the screen too";
    } else {
      EXPECT_EQ(window->size(), c.opened);
    }
    EXPECT_EQ(errors, c.error ? std::vector<QString>{QString::fromLatin1(c.error)} : std::vector<QString>{});
    Close();
  }
  // A size the user makes comes back.
  Open();
  // This time the store is filled by closing the window rather than by hand, so writing and
  // reading are tested together.
  window->resize(812, 640);
  Close();
  Open();
  EXPECT_EQ(window->size(), QSize(812, 640));
  EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
}

TEST_F(ResizeTest, ARunThatNeverMovesTheWindowStoresItsPlaceAsItWas) {
  // Partly off the main screen: shown moved onto it, stored as it was.
  {
    // The store object is let go at the end of this block, before the window opens and reads the
    // values.
    auto state = State();
    state->setValue(QStringLiteral("WinTop"), 1100);
    state->setValue(QStringLiteral("WinLeft"), 1700);
    state->setValue(QStringLiteral("WinWidth"), 546);
    state->setValue(QStringLiteral("WinHeight"), 535);
  }
  Open();
  // Only that the window was moved is checked, not where to; the stored values below are the point
  // of the test.
  EXPECT_NE(window->pos(), QPoint(1700, 1100));
  Close();
  EXPECT_EQ(State()->value("WinTop").toInt(), 1100);
  EXPECT_EQ(State()->value("WinLeft").toInt(), 1700);
  // Moved by the user: the new place.
  Open();
  // Left 40 and top 30 differ, so a mix-up of the two would show.
  window->move(40, 30);
  Close();
  EXPECT_EQ(State()->value("WinTop").toInt(), 30);
  EXPECT_EQ(State()->value("WinLeft").toInt(), 40);
}

}  // namespace
}  // namespace tessarin::testing
