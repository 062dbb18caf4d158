// The window on scaled screens. The scale is fixed when the application
// starts, so each case runs this program again with QT_SCALE_FACTOR and a
// desktop of its own; the HighDpiRun tests do their checks only there.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "layout_check.h"
#include "window/screen_place.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

constexpr char kChildVariable[] = "TESSARIN_HIGH_DPI_RUN";

bool InScaledRun() { return qEnvironmentVariableIsSet(kChildVariable); }

// Runs the HighDpiRun tests on a screen of width x height device pixels.
void RunScaled(const char* scale, int width, int height, const char* filter = "HighDpiRun.*") {
  SCOPED_TRACE(::testing::Message() << "scale " << scale << " on " << width << "x" << height);
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
  env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
  env.insert(
      QStringLiteral("TESSARIN_TEST_SCREENS"),
      QStringLiteral(R"({"screens": [{"name": "Main", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
          .arg(width)
          .arg(height));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter), QStringLiteral("--gtest_brief=1")});
  ASSERT_TRUE(run.waitForFinished(120000));
  const QByteArray output = run.readAll();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains("SKIPPED")) << output.toStdString();
}

TEST(HighDpiTest, TheWindowHoldsAtEveryScale) {
  if (InScaledRun()) GTEST_SKIP() << "the scaled run itself";
#ifdef _WIN32
  GTEST_SKIP() << "the offscreen platform under wine takes no desktop of the test's own";
#endif
  for (const char* scale : {"1", "1.25", "1.5", "2"}) RunScaled(scale, 1920, 1080);
  RunScaled("1.5", 3840, 2160);
  // Designed sizes larger than the screen: 384 and 512 units high.
  RunScaled("2", 1366, 768);
  RunScaled("1.5", 1366, 768);
}

TEST(HighDpiTest, APlaceStoredAtScaleOneAndAHalfComesBackUnchanged) {
  if (InScaledRun()) GTEST_SKIP() << "the scaled run itself";
#ifdef _WIN32
  GTEST_SKIP() << "the offscreen platform under wine takes no desktop of the test's own";
#endif
  RunScaled("1.5", 1920, 1080, "HighDpiPlace.*");
}

class HighDpiRun : public WindowTest {
 protected:
  void SetUp() override {
    if (!InScaledRun()) GTEST_SKIP() << "run by HighDpiTest";
    WindowTest::SetUp();
  }
};

TEST_F(HighDpiRun, FitsTheScreenAndNothingIsClippedOrOverlapping) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize designed(546, 535);
  {
    // Stored where the designed place is off this screen's right edge.
    auto state = State();
    state->setValue(QStringLiteral("WinTop"), 0);
    state->setValue(QStringLiteral("WinLeft"), 0);
  }
  Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return FittedSinceShown(*window); }));  // the check made once framed
  const QSize frame = window->frameGeometry().size() - window->size();
  const QSize expected = designed.boundedTo(area.size() - frame);
  EXPECT_EQ(window->size(), expected) << "available " << area.width() << "x" << area.height();
  EXPECT_EQ(window->minimumSize(), expected) << "the smallest size shrinks with the screen";
  EXPECT_TRUE(area.contains(window->frameGeometry()))
      << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
      << "x" << window->frameGeometry().height() << " in " << area.width() << "x" << area.height();
  EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
  window->showMaximized();
  QTRY_VERIFY(window->isMaximized() && window->width() > expected.width());
  EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
  window->showNormal();
  QTRY_COMPARE(window->size(), expected);
  EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
  EXPECT_TRUE(errors.empty());
}

class HighDpiPlace : public HighDpiRun {};

TEST_F(HighDpiPlace, ARunThatNeverMovesTheWindowLeavesItsPlaceAsItWas) {
  struct Stored {
    int top, left;
  };
  // Odd values, and ones the window must be moved from to stand on the
  // screen (1280 x 720 units).
  const Stored places[] = {{227, 101}, {159, 333}, {1, 1}, {128, 1167}, {700, 900}};
  for (const Stored& p : places) {
    SCOPED_TRACE(::testing::Message() << p.left << "," << p.top);
    {
      auto state = State();
      state->clear();
      state->setValue(QStringLiteral("WinTop"), p.top);
      state->setValue(QStringLiteral("WinLeft"), p.left);
    }
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FittedSinceShown(*window); }));  // the check made once framed
    Close();
    auto state = State();
    EXPECT_EQ(state->value(QStringLiteral("WinTop")).toInt(), p.top);
    EXPECT_EQ(state->value(QStringLiteral("WinLeft")).toInt(), p.left);
  }
  // Moved by the user, stored where it was put, in the same unit.
  Open();
  window->move(301, 157);
  Close();
  Open();
  EXPECT_EQ(window->pos(), QPoint(301, 157));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
