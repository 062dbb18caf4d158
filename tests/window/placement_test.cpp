// Where the windows open: inside the available area of a screen, frame and
// all, whatever the scale; a remembered place off every screen is moved back;
// a maximised window comes back maximised. On the offscreen platform these
// hold trivially for the frame; tests/window/on_desktop.sh runs them again on
// an X server with a real window manager (openbox) at scale 1 and 2.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "window/preview_window.h"
#include "window/screen_place.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

class PlacementTest : public WindowTest {
 protected:
  // The window manager frames a window shown, and the window fits itself
  // into the screen once framed; a real window manager then moves it there
  // (the expectations after say what did not come).
  static void Settle(const QWidget* w) {
    ASSERT_TRUE(QTest::qWaitFor([w] { return FittedSinceShown(*w); }));
    (void)QTest::qWaitFor([w] { return OnAScreen(w->frameGeometry()); });
  }

  // Inside the available area of one screen.
  static bool OnAScreen(const QRect& rect) {
    for (const QScreen* screen : QGuiApplication::screens()) {
      if (screen->availableGeometry().contains(rect)) return true;
    }
    return false;
  }
  static std::string Describe(const QRect& rect) {
    QString areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect a = screen->availableGeometry();
      areas += QStringLiteral(" %1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height());
    }
    return QStringLiteral("%1,%2 %3x%4 (screens:%5, scale %6)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(areas)
        .arg(QGuiApplication::primaryScreen()->devicePixelRatio())
        .toStdString();
  }
  static QRect GlobalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }
  void ExpectOnAScreen(const QWidget* w) const {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(OnAScreen(w->frameGeometry())) << "frame " << Describe(w->frameGeometry());
  }
  PreviewWindow* Preview() const { return window->findChild<PreviewWindow*>(); }
};

TEST_F(PlacementTest, EveryWindowOpensInsideTheScreenWithItsButtonsInReach) {
  Open();
  Settle(window.get());
  ExpectOnAScreen(window.get());

  QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  Settle(Preview());
  ExpectOnAScreen(Preview());
  auto* saveAs = Preview()->findChild<QPushButton*>(QStringLiteral("PreviewSaveAs"));
  ASSERT_NE(saveAs, nullptr);
  EXPECT_TRUE(OnAScreen(GlobalRect(saveAs))) << "Save as " << Describe(GlobalRect(saveAs));

  QTest::mouseClick(Control<QLabel>("Lhelp"), Qt::LeftButton);
  auto* help = window->findChild<QWidget*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  Settle(help);
  ExpectOnAScreen(help);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlacementTest, ARememberedPlaceOffEveryScreenIsMovedBackOntoOne) {
  const struct {
    int left, top, width, height;
  } cases[] = {{5000, 3000, 600, 560}, {-9000, -500, 4000, 3000}, {100, 2000, 546, 535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    {
      auto state = State();
      state->setValue("WinLeft", c.left);
      state->setValue("WinTop", c.top);
      state->setValue("WinWidth", c.width);
      state->setValue("WinHeight", c.height);
    }
    Open();
    Settle(window.get());
    ExpectOnAScreen(window.get());
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlacementTest, AMaximisedWindowComesBackMaximisedAndRestoresToItsNormalPlace) {
  Open();
  Settle(window.get());
  const QRect normal = window->geometry();
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
  Close();
  EXPECT_EQ(State()->value("WinMaximized").toString(), QStringLiteral("1"));
  const QPoint stored(State()->value("WinLeft").toInt(), State()->value("WinTop").toInt());

  // A run that ends maximised keeps the normal place as it was.
  Open();
  Settle(window.get());
  EXPECT_TRUE(window->isMaximized());
  Close();
  EXPECT_EQ(QPoint(State()->value("WinLeft").toInt(), State()->value("WinTop").toInt()), stored);

  Open();
  Settle(window.get());
  EXPECT_TRUE(window->isMaximized());
  window->showNormal();
  (void)QTest::qWaitFor([&] { return !window->isMaximized() && window->geometry() == normal; });
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->geometry(), normal);
  Close();
  EXPECT_EQ(State()->value("WinMaximized").toString(), QStringLiteral("0"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlacementTest, TheWindowsCarryTheProgramsIcon) {
  Open();
  const QList<QSize> sizes = window->windowIcon().availableSizes();
  for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}) {
    EXPECT_TRUE(sizes.contains(size)) << size.width();
  }
  QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->windowIcon().cacheKey(), window->windowIcon().cacheKey());
}

}  // namespace
}  // namespace tessarin::testing
