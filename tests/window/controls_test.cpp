// The folder box, the help link and help event, and the access keys.
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QTest>
#include <cmath>
#include <functional>

#include "fixtures/sample_input.h"
#include "fixtures/temp_folder.h"
#include "uLib/cp1252.h"
#include "window/palette_colours.h"

#include "version.h"
#include "window/pane_text.h"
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
  // "/" is a delimiter too; an empty box stays empty (not the drive's root).
  const Case cases[] = {{"C:\\windows", "C:\\windows\\", true},
                        {"C:\\windows\\", "C:\\windows\\", true},
                        {"C:/windows/", "C:/windows/", true},
                        {"C:/windows", "C:/windows\\", true},
                        {"", "", false},
                        {"C:\\no such", "C:\\no such\\", false}};
#else
  const Case cases[] = {{"/tmp", "/tmp/", true},
                        {"/tmp/", "/tmp/", true},
                        {"", "", false},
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

// No script replaces a file: one made in the same second as another of its
// kind takes "-2", "-3" ..., and its header names the file written. An empty
// folder box is refused (it would name the root of the drive).
TEST_F(ControlsTest, EveryPressWritesAFileOfItsOwnAndAnEmptyFolderIsRefused) {
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  Eroot()->clear();
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("No folder for the script: the folder is empty."));
  EXPECT_TRUE(OutputPane()->IsEmpty());
  EXPECT_EQ(Eroot()->text(), QString());

  errors.clear();
  const std::string folder = Utf8ToCp1252(FolderText(scriptFolder.path()).toStdString());
  Eroot()->setText(FromCp1252(folder));
  const struct {
    const char* button;
    const char* name;
  } presses[] = {
      {"Bblad", "R-Test-1200_Blad_240305140709.scr"},    // free
      {"Bblad", "R-Test-1200_Blad_240305140709-2.scr"},  // taken once
      {"Bblad", "R-Test-1200_Blad_240305140709-3.scr"},  // taken twice
      {"Bsave", "R-Test-1200_Save_240305140709.scr"},
      {"Bplot", "R-Test-1200_Save_240305140709-2.scr"},  // SAVE/PLOT after SAVE
  };
  QStringList expected;
  for (const auto& p : presses) {
    SCOPED_TRACE(p.name);
    QTest::mouseClick(Control<QPushButton>(p.button), Qt::LeftButton);
    EXPECT_EQ(OutputPane()->LineText(2), FromCp1252("; Skript sparat i filen: " + folder + p.name));
    expected.push_back(QString::fromLatin1(p.name));
    expected.sort();
    EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::Files, QDir::Name), expected);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ControlsTest, HelpLinkOpensThePageAndTheOutputKeepsTheLastScript) {
  // A web address the build names goes to the browser.
  helpPageAddress = QUrl(QStringLiteral("https://help.example/tessarin"));
  Open();
  OutputPane()->setPlainText(QStringLiteral("an earlier script\nline 2"));
  QTest::mouseClick(Control<QLabel>("Lhelp"), Qt::LeftButton);
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("an earlier script\nline 2"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], helpPageAddress);
  EXPECT_EQ(Focused(), Pane("Mindata")) << "a label takes no focus";
  EXPECT_FALSE(InputFileBytes()) << "so the pane was not left";

  // The window's help event opens it too, and so does F1 from any control.
  QHelpEvent help(QEvent::WhatsThis, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(window.get(), &help);
  EXPECT_EQ(opened.size(), 2u);
  for (const char* control : {"Mindata", "CBuse", "Eroot", "Bplot", "Mutdata", "Mbild"}) {
    Control<QWidget>(control)->setFocus();
    QTest::keyClick(Focused(), Qt::Key_F1);
    EXPECT_EQ(opened.size(), 3u) << control;
    opened.pop_back();
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("HelpWindow")), nullptr) << "the browser took it";
}

TEST_F(ControlsTest, TheBuildPutsTheHelpPageBesideTheProgram) {
  QFile page(QStringLiteral(TESSARIN_BUILT_HELP_PAGE));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* needle : {"NrUrval", "UCS-PS-Skala", "SAVE/PLOT", "KRYSS", "tessarin-cli", "F1", "Ctrl+0",
                             "maximised", "Save changes", "changed the input file", "%APPDATA%"}) {
    EXPECT_TRUE(html.contains(QLatin1String(needle))) << needle;
  }
}

TEST_F(ControlsTest, AccessKeysMoveTheFocusWithoutPressingAnything) {
  Open();
  OutputPane()->setPlainText(QStringLiteral("kept"));
  struct Step {
    Qt::Key key;
    const char* focusAfter;
  };
  // Alt+M goes to the first script button and Alt+H to the help link; neither
  // presses it.
  const Step steps[] = {{Qt::Key_S, "Eroot"}, {Qt::Key_U, "CBuse"}, {Qt::Key_I, "Mindata"},
                        {Qt::Key_M, "Bblad"}, {Qt::Key_H, "Lhelp"}, {Qt::Key_U, "CBuse"},
                        {Qt::Key_H, "Lhelp"}, {Qt::Key_M, "Bblad"}, {Qt::Key_S, "Eroot"}};
  for (const Step& s : steps) {
    QTest::keyClick(Focused(), s.key, Qt::AltModifier);
    EXPECT_EQ(Focused()->objectName(), QString::fromLatin1(s.focusAfter))
        << QKeySequence(s.key).toString().toStdString();
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("kept"));
  EXPECT_EQ(CBuse()->count(), 2) << "the section box was entered by its access key";
  EXPECT_EQ(Control<QLabel>("Lscript")->buddy(), Control<QWidget>("Bblad"));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing

namespace tessarin::testing {
namespace {

// The WCAG contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ControlsTest, TheFolderBoxFollowsTheFolderOnFocusAndBeforeEachScript) {
  WriteInputFile("[A]\r\nXn=1\r\nYn=1\r\nXd=100\r\n");
  const QString folder = scriptFolder.path() + "/made";
  Open();
  CBuse()->setEditText(QStringLiteral("A"));
  Eroot()->setText(folder + "/");
  ASSERT_EQ(TextColour(Eroot()), kRed);
  struct Step {
    const char* what;
    bool exists;  // the folder, made or removed elsewhere before the step
    std::function<void()> step;
  };
  const Step steps[] = {
      {"focus in", true, [this] { QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier); }},
      {"focus out", false, [] { Tab(); }},
      {"a script button", true, [this] { QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton); }},
      {"another script button", false, [this] { QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.exists ? QDir().mkpath(folder) : QDir(folder).removeRecursively());
    s.step();
    EXPECT_EQ(TextColour(Eroot()), s.exists ? WindowText(Eroot()) : kRed);
  }
  errors.clear();  // the script with no folder to go to
}

// An existing folder named with letters outside code page 1252 is black, and
// a script goes into it under its real name; only the script's comment line
// spells the folder in code page 1252.
TEST_F(ControlsTest, TheFolderBoxTakesTheFolderAsTheSystemSpellsIt) {
  WriteInputFile("[A]\r\nXn=1\r\nYn=1\r\nXd=100\r\n");
  Open();
  CBuse()->setEditText(QStringLiteral("A"));
  const struct {
    const char16_t* name;
    const char* inScript;
  } cases[] = {{u"\u00C5sa", "\xC5sa"},
               {u"\u0141\u00F3d\u017A",
                "?\xF3"
                "d?"},
               {u"\u0420\u0430\u0431\u043E\u0442\u0430", "??????"},
               {u"\u65E5\u672C \U0001F5FA", "?? ?"}};
  for (const auto& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    SCOPED_TRACE(name.toStdString());
    const QString folder = scriptFolder.path() + QStringLiteral("/") + name;
    ASSERT_TRUE(QDir().mkpath(folder));
    Eroot()->setText(FolderText(folder));
    EXPECT_EQ(TextColour(Eroot()), WindowText(Eroot()));
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
    const QStringList made = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1) << "the script is in the folder named";
    const std::string header = "; Skript sparat i filen: " + ToCp1252(Native(scriptFolder.path())) + kDelimiter +
                               c.inScript + kDelimiter + ToCp1252(made[0]);
    EXPECT_TRUE(TextOf(OutputPane()).contains(FromCp1252(header))) << header;
  }
  EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter(QStringLiteral("?")),
            QStringList());
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(ControlsTest, TheSectionMarkFollowsTheFileJustSavedAndEveryChangeOfTheBox) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  auto amber = [this] {
    return CBuse()->lineEdit()->palette().color(QPalette::Text) == AmberColour(QApplication::palette());
  };
  // The section pasted at the end of the pane, saved as the focus moves to the box.
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("[Stor-100]\nXn=100\n");
  QTest::keyClick(Focused(), Qt::Key_U, Qt::AltModifier);
  ASSERT_EQ(Focused(), CBuse());
  Type("Stor-10");
  EXPECT_TRUE(amber());
  Type("0");
  EXPECT_FALSE(amber());
  Tab();
  EXPECT_FALSE(amber()) << "still a section of the file";
  EXPECT_TRUE(CBuse()->toolTip().isEmpty());
  // A choice from the list.
  CBuse()->setEditText(QStringLiteral("Nope"));
  EXPECT_TRUE(amber());
  CBuse()->setCurrentIndex(CBuse()->findText(QStringLiteral("S-Test-1:500")));
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("S-Test-1:500"));
  EXPECT_FALSE(amber());
  // A save that takes the section away marks it; the file on disk, not the pane.
  CBuse()->setEditText(QStringLiteral("Stor-100"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[Other]\n");
  EXPECT_FALSE(amber()) << "not saved yet";
  Tab();
  EXPECT_TRUE(amber());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ControlsTest, TheLinkRedAndAmberReadOnALightAndADarkTheme) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0, 0, 139));  // a theme that kept a dark blue
  const QPalette light = QApplication::palette();
  struct Theme {
    const char* name;
    QPalette palette;
  };
  for (const Theme& theme : {Theme{"light", light}, Theme{"dark", dark}}) {
    SCOPED_TRACE(theme.name);
    QApplication::setPalette(theme.palette);
    Open();
    CBuse()->setEditText(QStringLiteral("no such section"));
    Eroot()->setText(QStringLiteral("/no/such/folder/"));
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QColor base = QApplication::palette().color(QPalette::Base);
    EXPECT_GE(Contrast(Control<QLabel>("Lhelp")->palette().color(QPalette::WindowText), window), 3.0);
    EXPECT_GE(Contrast(TextColour(Eroot()), base), 3.0);
    EXPECT_GE(Contrast(CBuse()->lineEdit()->palette().color(QPalette::Text), base), 3.0);
    EXPECT_NE(TextColour(Eroot()), WindowText(Eroot())) << "still marked";
    Close();
  }
  // A theme changed while the window is open is followed.
  Open();
  Eroot()->setText(QStringLiteral("/no/such/folder/"));
  QApplication::setPalette(dark);
  // Until the window has followed (the expectations say what did not).
  (void)QTest::qWaitFor([&] { return TextColour(Eroot()) == MissingColour(dark); });
  EXPECT_EQ(TextColour(Eroot()), MissingColour(dark));
  EXPECT_GE(Contrast(Control<QLabel>("Lhelp")->palette().color(QPalette::WindowText), dark.color(QPalette::Window)),
            3.0);
  QApplication::setPalette(light);
  (void)QTest::qWaitFor([&] { return TextColour(Eroot()) == kRed; });
  EXPECT_EQ(TextColour(Eroot()), kRed);
  EXPECT_EQ(Control<QLabel>("Lhelp")->palette().color(QPalette::WindowText), LinkColour(light));
}

}  // namespace
}  // namespace tessarin::testing
