// What the script buttons say before they write: a section the file does
// not hold, the check's warnings; the input file left alone when untouched;
// a leading ~ in the folder box.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include "fixtures/sample_input.h"
#include "uLib/cp1252.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/preview_window.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using ScriptFlowTest = WindowTest;

TEST_F(ScriptFlowTest, ASectionTheFileDoesNotHoldIsRefusedWithTheFilesSections) {
  // The file holds a section the last name below would match with "?" for its letter.
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT) + "[?-Test-1:200]\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  OutputPane()->setPlainText(QStringLiteral("earlier"));
  const std::string sections = InputFile() + "; its sections are R-Test-1:200, S-Test-1:500, ?-Test-1:200.";
  struct Case {
    const char16_t* section;
    std::string message;
  };
  const Case cases[] = {
      {u"R-Tset-1:200", "Section 'R-Tset-1:200' is not in " + sections},  // a typo
      // Empty: no script of defaults (nor of the last section loaded).
      {u"", "Section '' is not in " + sections},
      // Not matched as "?-Test-1:200", which the file might hold.
      {u"\u0158-Test-1:200",
       "The section box holds the letter U+0158, which no section name of the input file can hold: it is written in "
       "code page 1252."},
  };
  for (const Case& c : cases) {
    CBuse()->setEditText(QString::fromUtf16(c.section));
    // Marked as no section of the file, as the buttons refuse it.
    EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text) == AmberColour(QApplication::palette()),
              c.section[0] != u'\0');
    for (const char* button : {"Bblad", "Bkryss", "Bsave", "Bplot"}) {
      SCOPED_TRACE(button);
      errors.clear();
      QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], FromCp1252(c.message));
    }
  }
  EXPECT_TRUE(QDir(scriptFolder.path()).isEmpty());
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("earlier"));
  EXPECT_TRUE(questions.empty());
}

// Warnings ask first; Yes writes, No does not, the third answer opens the
// preview with its findings. Notes never ask.
TEST_F(ScriptFlowTest, AScriptOfASectionWithWarningsIsMadeOnlyWhenAsked) {
  WriteInputFile("[R]\r\nXn=37\r\nXd=100\r\n[Noted]\r\nxN=2\r\nXd=100\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R"));
  auto scripts = [this] { return QDir(scriptFolder.path()).entryList(QDir::Files).size(); };

  answers = {QStringLiteral("No")};
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  ASSERT_EQ(questions.size(), 1u);
  // The drawing names the SAVE script shares are not the grid's concern.
  EXPECT_TRUE(questions[0].startsWith(
      QStringLiteral("1 warning; the first: line 2: the labels run out: 2 cells are named with '?'")))
      << questions[0].toStdString();
  EXPECT_TRUE(questions[0].endsWith(QStringLiteral("; make the script anyway?")));
  EXPECT_EQ(scripts(), 0);

  answers = {QStringLiteral("Show in &preview")};
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_EQ(scripts(), 0);
  auto* preview = window->findChild<PreviewWindow*>();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  preview->close();

  answers = {QStringLiteral("Yes")};
  window->activateWindow();
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_EQ(scripts(), 1);
  EXPECT_TRUE(TextOf(OutputPane()).contains(QStringLiteral("R?1")));

  answers = {QStringLiteral("No")};
  QTest::mouseClick(Control<QPushButton>("Bsave"), Qt::LeftButton);
  ASSERT_EQ(questions.size(), 4u);
  EXPECT_TRUE(questions[3].startsWith(QStringLiteral("3 warnings; the first: line 2: the labels run out")))
      << questions[3].toStdString();

  questions.clear();
  CBuse()->setEditText(QStringLiteral("Noted"));
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(scripts(), 2);
  EXPECT_TRUE(errors.empty());
}

// A script the check knows will be refused is refused at once, as the
// buttons refuse it, never after a question; another kind of the same
// section is asked about only what concerns it.
TEST_F(ScriptFlowTest, AScriptThatWillBeRefusedIsRefusedWithoutAQuestion) {
  WriteInputFile("[R]\r\nXd=100\r\nXn=4000\r\nYn=2000\r\nNrUrval=R11 Q\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R"));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_TRUE(questions.empty()) << questions[0].toStdString();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Script too large: 64024019 lines, at most 50000000."));
  EXPECT_TRUE(QDir(scriptFolder.path()).isEmpty());

  errors.clear();
  QTest::mouseClick(Control<QPushButton>("Bsave"), Qt::LeftButton);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("2 warnings; the first: line 4: the labels run out")))
      << questions[0].toStdString();
  EXPECT_TRUE(errors.empty());
}

// The real box: Enter (its default button) answers No.
TEST_F(ScriptFlowTest, TheWarningQuestionsDefaultIsNo) {
  WriteInputFile("[R]\r\nXn=37\r\nXd=100\r\n");
  Open();
  window->services.ask = nullptr;
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R"));
  bool asked = false, noIsDefault = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    asked = true;
    noIsDefault = box->defaultButton() != nullptr && box->defaultButton() == box->button(QMessageBox::No);
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(noIsDefault);
  EXPECT_TRUE(QDir(scriptFolder.path()).isEmpty());
}

// Passing through the pane, or pressing PREVIEW, leaves an LF file as it is.
TEST_F(ScriptFlowTest, AnUntouchedPaneLeavesTheFileAsItIs) {
  const std::string lf = "[R-Test-1:200]\nXn=2\nYn=2\nXd=100\n";
  WriteInputFile(lf);
  const std::uint64_t identity = FileIdentity(InputFile());
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Tab();
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton);
  window->activateWindow();
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Eroot()->setText(FolderText(scriptFolder.path()));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_EQ(InputFileBytes(), lf);
  EXPECT_EQ(FileIdentity(InputFile()), identity);
  EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::Files).size(), 1);
  EXPECT_TRUE(errors.empty());
}

#ifndef _WIN32
// "~/..." in the folder box is the home folder, as a shell reads it.
TEST_F(ScriptFlowTest, ALeadingTildeInTheFolderBoxIsTheHomeFolder) {
  const QByteArray home = qgetenv("HOME");
  ASSERT_TRUE(qputenv("HOME", scriptFolder.path().toUtf8()));
  QDir(scriptFolder.path()).mkdir(QStringLiteral("skript"));
  Open();
  const QPalette normal = QApplication::palette(Eroot());
  Eroot()->setText(QStringLiteral("~/skript/"));
  EXPECT_EQ(Eroot()->palette().color(QPalette::Text), normal.color(QPalette::Text)) << "the folder exists";
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_EQ(QDir(scriptFolder.path() + QStringLiteral("/skript")).entryList(QDir::Files).size(), 1);
  EXPECT_TRUE(TextOf(OutputPane()).contains(scriptFolder.path() + QStringLiteral("/skript/R-Test-1200_Blad_")));
  Eroot()->setText(QStringLiteral("~no-such-user-here/skript/"));
  EXPECT_NE(Eroot()->palette().color(QPalette::Text), normal.color(QPalette::Text)) << "taken as it stands";
  ASSERT_TRUE(qputenv("HOME", home));
  EXPECT_TRUE(errors.empty());
}
#endif

// A long build shows a dialog with how far it has come, from half a second
// on; Cancel stops it with nothing shown and nothing written, and without it
// the script is made as ever. The clock runs 0.6 s a reading: the dialog
// comes with the first report after the start.
TEST_F(ScriptFlowTest, ALongBuildShowsItsProgressAndCanBeCancelled) {
  WriteInputFile("[L]\r\nXn=200\r\nYn=200\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("L"));
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "not cancelled");
    OutputPane()->setPlainText(QStringLiteral("earlier"));
    double now = 0;
    int shownValue = -1;
    QString shownText;
    window->services.progressClock = [&] {
      auto* dialog = window->findChild<QProgressDialog*>(QStringLiteral("WorkProgress"));
      if (dialog && dialog->isVisible()) {
        shownValue = dialog->value();
        shownText = dialog->labelText();
        auto* button = dialog->findChild<QPushButton*>();
        if (cancel && button) QTest::mouseClick(button, Qt::LeftButton);
      }
      return now += 0.6;
    };
    answers = {QStringLiteral("Yes")};  // the labels run out: a warning
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
    EXPECT_GT(shownValue, 0);
    EXPECT_LT(shownValue, 100);
    EXPECT_EQ(shownText, FromCp1252("Skapar skriptet / making the script"));
    EXPECT_EQ(window->findChild<QProgressDialog*>(QStringLiteral("WorkProgress")), nullptr) << "gone at the end";
    EXPECT_TRUE(errors.empty());
    const int scripts = static_cast<int>(QDir(scriptFolder.path()).entryList(QDir::Files).size());
    if (cancel) {
      EXPECT_EQ(scripts, 0);
      EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("earlier"));
    } else {
      EXPECT_EQ(scripts, 1);
      EXPECT_TRUE(TextOf(OutputPane()).startsWith(QStringLiteral("; ")));
    }
  }
}

}  // namespace
}  // namespace tessarin::testing
