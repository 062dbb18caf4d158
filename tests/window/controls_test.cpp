// The folder box, the help link and help event, and the access keys.
#include <QFile>
#include <QHelpEvent>
#include <QTest>

#include "window/pane_text.h"
#include "version.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using ControlsTest = WindowTest;

const QColor kRed(255, 0, 0);

QColor TextColour(const QLineEdit* edit) { return edit->palette().color(QPalette::Text); }
QColor WindowText(const QLineEdit* edit) { return QApplication::palette(edit).color(QPalette::Text); }

TEST_F(ControlsTest, FolderColourFollowsEveryKeystroke) {
  Open();
  QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier);
  ASSERT_EQ(Focused(), Eroot());
  Eroot()->selectAll();
  QTest::keyClick(Focused(), Qt::Key_Delete);
  EXPECT_EQ(TextColour(Eroot()), kRed) << "an empty text names no folder";
  struct Step {
    char key;
    bool exists;  // after this keystroke
  };
#ifdef _WIN32
  // "C:" is the drive's current folder.
  const Step steps[] = {{'C', false}, {':', true}, {'\\', true}, {'x', false}, {'\\', false}};
#else
  const Step steps[] = {{'/', true}, {'t', false}, {'m', false}, {'p', true}, {'/', true}, {'x', false}};
#endif
  QString typed;
  for (const Step& s : steps) {
    Type(QString(QLatin1Char(s.key)));
    typed += QLatin1Char(s.key);
    ASSERT_EQ(Eroot()->text(), typed);
    EXPECT_EQ(TextColour(Eroot()), s.exists ? WindowText(Eroot()) : kRed) << typed.toStdString();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ControlsTest, LeavingTheFolderBoxCompletesItsText) {
  struct Case {
    const char* typed;
    const char* completed;
    bool exists;
  };
#ifdef _WIN32
  const Case cases[] = {{"C:\\windows", "C:\\windows\\", true},
                        {"C:\\windows\\", "C:\\windows\\", true},
                        {"", "\\", true},  // the current drive's root
                        {"C:\\no such", "C:\\no such\\", false}};
#else
  const Case cases[] = {{"/tmp", "/tmp/", true},
                        {"/tmp/", "/tmp/", true},
                        {"", "/", true},
                        {"c:\\temp", "c:\\temp/", false},
                        {"c:\\temp\\", "c:\\temp\\/", false}};
#endif
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(Focused(), Eroot());
    Eroot()->selectAll();
    QTest::keyClick(Focused(), Qt::Key_Delete);
    Type(QString::fromLatin1(c.typed));
    Tab();
    EXPECT_EQ(Eroot()->text(), QString::fromLatin1(c.completed));
    EXPECT_EQ(TextColour(Eroot()), c.exists ? WindowText(Eroot()) : kRed);
  }
  // A script button click completes the folder before the generator reads it.
  QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier);
  Eroot()->setText(Native(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_EQ(Eroot()->text(), FolderText(scriptFolder.path()));
  const QString script = FolderText(scriptFolder.path()) + "R-Test-1200_Blad_240305140709.scr";
  EXPECT_TRUE(QFile::exists(script));
  // Enter on a focused button presses it, as Space does.
  ASSERT_TRUE(QFile::remove(script));
  QTest::keyClick(Focused(), Qt::Key_Return);
  EXPECT_TRUE(QFile::exists(script));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ControlsTest, HelpLinkReplacesTheOutputWithOneLineAndOpensThePage) {
  // A web address the build names goes to the browser.
  helpPageAddress = QUrl(QStringLiteral("https://help.example/tessarin"));
  Open();
  OutputPane()->setPlainText(QStringLiteral("an earlier script\nline 2"));
  QTest::mouseClick(Control<QLabel>("Lhelp"), Qt::LeftButton);
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("Linking help page, wait..."));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], helpPageAddress);
  EXPECT_EQ(Focused(), Pane("Mindata")) << "a label takes no focus";
  EXPECT_FALSE(InputFileBytes()) << "so the pane was not left";

  // The window's help event opens it too; F1 on a control does nothing.
  QHelpEvent help(QEvent::WhatsThis, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(window.get(), &help);
  EXPECT_EQ(opened.size(), 2u);
  QTest::keyClick(Focused(), Qt::Key_F1);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("HelpWindow")), nullptr) << "the browser took it";
}

TEST_F(ControlsTest, TheBuildPutsTheHelpPageBesideTheProgram) {
  QFile page(QStringLiteral(TESSARIN_BUILT_HELP_PAGE));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* needle : {"NrUrval", "UCS-PS-Skala", "SAVE/PLOT", "KRYSS", "tessarin-cli"}) {
    EXPECT_TRUE(html.contains(QLatin1String(needle))) << needle;
  }
}

TEST_F(ControlsTest, AccessKeysMoveTheFocusOrDoNothing) {
  Open();
  OutputPane()->setPlainText(QStringLiteral("kept"));
  struct Step {
    Qt::Key key;
    const char* focusAfter;
  };
  const Step steps[] = {{Qt::Key_S, "Eroot"},   {Qt::Key_U, "CBuse"},   {Qt::Key_I, "Mindata"},
                        {Qt::Key_M, "Mindata"}, {Qt::Key_H, "Mindata"}, {Qt::Key_U, "CBuse"},
                        {Qt::Key_H, "CBuse"},   {Qt::Key_M, "CBuse"},   {Qt::Key_S, "Eroot"}};
  for (const Step& s : steps) {
    QTest::keyClick(Focused(), s.key, Qt::AltModifier);
    EXPECT_EQ(Focused()->objectName(), QString::fromLatin1(s.focusAfter))
        << QKeySequence(s.key).toString().toStdString();
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("kept"));
  EXPECT_EQ(CBuse()->count(), 2) << "the section box was entered by its access key";
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
