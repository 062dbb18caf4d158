// What the window tells its user beyond the designed texts: a busy cursor
// while a script is made, a note when KRYSS has no crosses to make, the help
// page in a window of its own when no browser opens it, and a window kept
// on a screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolTip>

#include "window/pane_text.h"
#include "window/screen_place.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using WindowFeedbackTest = WindowTest;

TEST_F(WindowFeedbackTest, AScriptIsMadeUnderABusyCursor) {
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  // The generator's environment is taken while the script is made.
  std::vector<Qt::CursorShape> during;
  TFServices services = window->services;
  window->services.adjustEnvironment = [&](ScriptEnvironment& env) {
    services.adjustEnvironment(env);
    during.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
  };
  for (const char* button : {"Bblad", "Bkryss", "Bsave", "Bplot"}) {
    QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << button << ": gone once the pane shows the script";
  }
  EXPECT_EQ(during, std::vector<Qt::CursorShape>(4, Qt::WaitCursor));
  EXPECT_TRUE(errors.empty());
}

TEST_F(WindowFeedbackTest, KryssWithoutCrossSpacingSaysSoByTheButtons) {
  WriteInputFile("[Flat]\r\nXs=0\r\n[Narrow]\r\nYs=0\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  OutputPane()->setPlainText(QStringLiteral("earlier"));
  for (const char* section : {"Flat", "Narrow"}) {
    SCOPED_TRACE(section);
    QToolTip::hideText();
    CBuse()->setEditText(QString::fromLatin1(section));
    QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("No crosses made: Xs or Ys is 0"));
    EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("earlier")) << "the pane keeps its text";
  }
  EXPECT_TRUE(errors.empty()) << "no box";
}

// The installed page opens in the program's own help window, which names
// the input file; a web address goes there too when no browser takes it.
TEST_F(WindowFeedbackTest, TheHelpPageOpensInTheProgramsOwnWindow) {
  QDir(appFolder.path()).mkpath(QStringLiteral("help"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARIN_BUILT_HELP_PAGE), appFolder.path() + "/help/index.html"));
  const QUrl installed = QUrl::fromLocalFile(appFolder.path() + "/help/index.html");
  const struct {
    const char* name;
    const char* address;  // the build's setting
    bool browserOpens;
    std::size_t browserAsked;
    bool ownWindow;
  } cases[] = {
      {"no address: the installed page, no browser asked", "", true, 0, true},
      {"an address no browser takes", "https://help.example/tessarin", false, 1, true},
      {"an address the browser shows", "https://help.example/tessarin", true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    helpPageAddress = QUrl(QString::fromLatin1(c.address));
    browserOpens = c.browserOpens;
    opened.clear();
    Open();
    OutputPane()->setPlainText(QStringLiteral("the last script"));
    QTest::mouseClick(Control<QLabel>("Lhelp"), Qt::LeftButton);
    EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("the last script"));
    EXPECT_EQ(opened.size(), c.browserAsked);
    auto* help = window->findChild<QWidget*>(QStringLiteral("HelpWindow"));
    EXPECT_EQ(help != nullptr && help->isVisible(), c.ownWindow);
    if (c.ownWindow && help != nullptr) {
      EXPECT_TRUE(help->isWindow());
      auto* page = help->findChild<QTextBrowser*>(QStringLiteral("HelpPage"));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->source(), installed);
      EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("SAVE/PLOT")));
      auto* inputFile = help->findChild<QLabel*>(QStringLiteral("HelpInputFile"));
      ASSERT_NE(inputFile, nullptr);
      EXPECT_TRUE(inputFile->text().endsWith(QString::fromStdString(InputFile()))) << inputFile->text().toStdString();
    }
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

// The offscreen desktop of the tests: a 1920 x 1200 main screen at the
// origin, a 1920 x 1080 one left of it.
TEST_F(WindowFeedbackTest, AWindowOffEveryScreenIsMovedOntoTheNearest) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  // The frame counts: a window at a screen's right or bottom edge stands
  // its frame's width or height further in.
  struct Case {
    QPoint stored;
    QPoint shown;    // without the frame
    QPoint byFrame;  // 1: moved in by the frame's width, height
  };
  const Case cases[] = {
      {{5000, 128}, {1920 - 546, 128}, {1, 0}},   // right of every screen
      {{1500, 128}, {1920 - 546, 128}, {1, 0}},   // partly off the main screen
      {{100, -300}, {100, 0}, {0, 0}},            // above
      {{100, 1100}, {100, 1200 - 535}, {0, 1}},   // partly below
      {{-3000, 50}, {-1920, 50}, {0, 0}},         // left of the left screen
      {{-600, 900}, {-600, 1080 - 535}, {0, 1}},  // mostly on the left screen
      {{-600, 50}, {-600, 50}, {0, 0}},           // on a screen: as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored.x() << "," << c.stored.y());
    {
      std::unique_ptr<QSettings> state = State();
      state->setValue(QStringLiteral("WinTop"), c.stored.y());
      state->setValue(QStringLiteral("WinLeft"), c.stored.x());
    }
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FittedSinceShown(*window); }));  // fitted again once framed
    const QSize frame = window->frameGeometry().size() - window->size();
    EXPECT_EQ(window->pos(), c.shown - QPoint(c.byFrame.x() * frame.width(), c.byFrame.y() * frame.height()));
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
