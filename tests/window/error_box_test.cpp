// Errors raised in the window's handlers end up in the error box, with the
// full stop rule, and the window goes on.
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#ifdef _WIN32
#include <windows.h>
#endif

#include "fixtures/reasons.h"
#include "uLib/cp1252.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using ErrorBoxTest = WindowTest;

// Why a file in a missing folder whose name holds "<" and ">" cannot be made.
std::string MarkupFolderReason() {
#ifdef _WIN32
  return platform::ErrorText(ERROR_INVALID_NAME);
#else
  return NoSuchFolder();
#endif
}

TEST_F(ErrorBoxTest, MessagesGetAFullStopOnlyAfterACharacterSortingAfterIt) {
  // A script folder that does not exist: the pane shows the script, the box
  // the file name with a full stop.
  Open();
  Eroot()->setText(QStringLiteral("/no/<b>such</b>/folder/"));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            QString::fromStdString("Cannot create file /no/<b>such</b>/folder/R-Test-1200_Blad_240305140709.scr: " +
                                   MarkupFolderReason() + "."));
  EXPECT_TRUE(TextOf(OutputPane()).startsWith(FromCp1252("; Skapa autocad script f\xF6r rutn\xE4t v")));
  Close();

  // A message ending in "'" gets none.
  errors.clear();
  QDir(settingsFolder.path()).mkpath(QStringLiteral("Nordvinkel"));
  {
    auto state = State();
    state->setValue("WinTop", QStringLiteral("x"));
  }
  Open();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Invalid data type for 'WinTop'"));
}

TEST_F(ErrorBoxTest, TheWholeMessageIsShownWithANulQuoted) {
  Open();
  Tab();  // the input pane is written now, not over the file below later
  WriteInputFile("[R-Nul]\r\nNrFormat=%" + std::string(1, '\0') + "\r\n");
  CBuse()->setEditText(QStringLiteral("R-Nul"));
  answers = {QStringLiteral("Yes")};  // a NUL makes the file no text to the check: made anyway
  QTest::mouseClick(Control<QPushButton>("Bsave"), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Format '%\\x00' invalid or incompatible with argument."));
}

TEST_F(ErrorBoxTest, ASectionOfTwoBillionColumnsAndRowsIsRefusedAtOnce) {
  // Completing its labels alone would take gigabytes: the size check comes first.
  Open();
  Tab();
  WriteInputFile("[Huge]\r\nXn=2147483647\r\nYn=2147483647\r\n");
  CBuse()->setEditText(QStringLiteral("Huge"));
  const QString shown = TextOf(OutputPane());
  const struct {
    const char* button;
    QString message;
  } cases[] = {
      {"Bblad", QStringLiteral("Script too large: 36893488130239234067 lines, at most 50000000.")},
      // Cells of width 0 hold no crosses: a script of five lines, but not
      // labels of two billion characters.
      {"Bkryss", QStringLiteral("Value of Xl too long: 2147483647 characters, at most 2000000000.")},
      {"Bsave", QStringLiteral("Script too large: 59951918183721467927 lines, at most 50000000.")},
      {"Bplot", QStringLiteral("Script too large: 83010348254383570972 lines, at most 50000000.")},
  };
  for (const auto& c : cases) {
    errors.clear();
    // The check warns that the scripts would be refused; made anyway, they are.
    answers = {QStringLiteral("Yes")};
    QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u) << c.button;
    EXPECT_EQ(errors[0], c.message) << c.button;
    EXPECT_EQ(TextOf(OutputPane()), shown) << c.button;
  }
  EXPECT_TRUE(QDir(scriptFolder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ErrorBoxTest, AnInputFileThatCannotBeWrittenKeepsThePaneAndTheWindowGoesOn) {
  program.AppFolder = FolderText(appFolder.path() + "/missing").toStdString();
  Open();
  Type("typed ");
  Tab();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QString::fromStdString("Cannot create file " + program.InputFile().Spelling() + ": " +
                                              NoSuchFolder() + "."));
  EXPECT_EQ(Focused(), CBuse());
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("typed [R-Test-1:200]\n")));
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  Tab();
  EXPECT_EQ(errors.size(), 2u) << "every exit tries again";
}

// The window's own box: caption, icon, one OK button, the message as plain
// text (a folder name that looks like markup is shown as typed); shown also
// from the middle of a focus move, after which the window still works.
TEST_F(ErrorBoxTest, TheRealBoxIsACriticalBoxWithOneOkButton) {
  program.AppFolder = FolderText(appFolder.path() + "/<b>missing</b>").toStdString();
  Open(/*realErrorBox=*/true);
  Eroot()->setText(scriptFolder.path() + "/");
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
  };
  std::vector<Seen> seen;
  // Answers every box that comes up while the test runs.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.push_back(
          {box->windowTitle(), box->text(), box->icon(), box->textFormat(), static_cast<int>(box->buttons().size())});
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(20);
  // Leaving the input pane (the input file cannot be written), then the
  // button, which tries to save the pane once more before it builds from the
  // file: two boxes from one click, and no script.
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  QTRY_COMPARE(seen.size(), 2u);
  answer.stop();
  // The offscreen platform hands activation back to no one; a desktop does.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const Seen& s : seen) {
    EXPECT_EQ(s.title, QStringLiteral("Tessarin"));
    EXPECT_EQ(s.icon, QMessageBox::Critical);
    EXPECT_EQ(s.format, Qt::PlainText);
    EXPECT_EQ(s.buttons, 1);
  }
  // A folder name that looks like markup is shown as typed.
  EXPECT_EQ(seen[0].text, QString::fromStdString("Cannot create file " + program.InputFile().Spelling() + ": " +
                                                 MarkupFolderReason() + "."));
  EXPECT_EQ(seen[1].text, seen[0].text);
  EXPECT_TRUE(QDir(scriptFolder.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(Focused(), Control<QPushButton>("Bblad"));
  QTest::keyClick(Focused(), Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(Focused(), CBuse());
}

}  // namespace
}  // namespace tessarin::testing
