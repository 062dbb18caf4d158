// The input pane and the input file: loading at start, saving on every exit
// from the pane and at no other time, the section list, and the buttons
// reading what the pane last saved.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>

#include <QAbstractItemView>
#include <QDir>
#include <QTest>

#include "fixtures/sample_input.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using InputPaneTest = WindowTest;

TEST_F(InputPaneTest, EveryExitFromThePaneWritesItWithCrLf) {
  Open();
  Tab();  // to the section box
  EXPECT_EQ(InputFileBytes(), FixtureBytes(TESSARIN_SAMPLE_INPUT)) << "the 67 sample lines, CR LF after each";

  // Later exits write the file only when the pane's text changed (a file
  // another program changed meanwhile is another matter: unsaved_input_test).
  auto inode = [this] { return FileIdentity(InputFile()); };
  const std::uint64_t first = inode();
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  ASSERT_EQ(Focused(), Pane("Mindata"));
  QTest::keyClick(Focused(), Qt::Key_I, Qt::AltModifier);  // staying put is no exit
  EXPECT_EQ(inode(), first);
  QTest::mouseClick(Eroot(), Qt::LeftButton);
  EXPECT_EQ(inode(), first) << "untouched, not written again";
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type(QStringLiteral("x"));
  QTest::keyClick(Focused(), Qt::Key_Backspace);  // typed and taken back: the text as saved
  Tab();
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(InputFileBytes(), FixtureBytes(TESSARIN_SAMPLE_INPUT));

  // What is typed is saved as it stands: nothing added at the end.
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[A]\nX=1");
  QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(Focused(), Eroot());
  EXPECT_EQ(InputFileBytes(), std::string("[A]\r\nX=1"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(InputPaneTest, LoadsAndSavesCodePage1252AndItsLineEnds) {
  struct Case {
    const char* name;
    std::string file;   // at start
    QString pane;       // shown
    std::string saved;  // after an exit with "x" typed at the end
  };
  const Case cases[] = {
      {"byte E4 is a-umlaut", "[S\xE4]\r\nLayL=\xE4\r\n", FromCp1252("[S\xE4]\nLayL=\xE4\n"),
       "[S\xE4]\r\nLayL=\xE4\r\nx"},
      {"every byte but the line ends survives", std::string("\x80\x81\x9F\xA0\xFF\t", 6),
       QString::fromUtf16(u"\u20AC\u0081\u0178\u00A0\u00FF\t"), std::string("\x80\x81\x9F\xA0\xFF\tx", 7)},
      {"bare LF and CR each end a line, LF CR gives two", "a\nb\rc\n\rd", QStringLiteral("a\nb\nc\n\nd"),
       "a\r\nb\r\nc\r\n\r\ndx"},
      {"an empty file leaves an empty pane", "", QString(), "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInputFile(c.file);
    Open();
    EXPECT_EQ(TextOf(Pane("Mindata")), c.pane);
    Tab();
    EXPECT_EQ(InputFileBytes(), c.file) << "untouched: the file as it was, its line ends too";
    QTest::keyClick(Focused(), Qt::Key_Backtab);
    ToEnd(Pane("Mindata"));
    Type(QStringLiteral("x"));
    Tab();
    EXPECT_EQ(InputFileBytes(), c.saved);
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(InputPaneTest, CharactersTheCodePageLacksAreSavedAsQuestionMarks) {
  Open();
  Pane("Mindata")->selectAll();
  Type(QString::fromUtf16(u"\u0142\u20AC\u00E4"));
  Tab();
  EXPECT_EQ(InputFileBytes(), std::string("?\x80\xE4"));
}

TEST_F(InputPaneTest, ClosingWithTheFocusInThePaneDoesNotSave) {
  Open();
  Tab();  // the sample is saved
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  ToEnd(Pane("Mindata"));
  Type("[Lost]\n");
  // Typing in the reference pane is kept nowhere either.
  Pane("Mbild")->setPlainText(QStringLiteral("scribble"));
  ASSERT_EQ(Focused(), Pane("Mindata"));
  Close();
  EXPECT_EQ(InputFileBytes(), FixtureBytes(TESSARIN_SAMPLE_INPUT));

  Open();
  EXPECT_EQ(TextOf(Pane("Mindata")), PaneTextFromFile(FixtureBytes(TESSARIN_SAMPLE_INPUT)));
  EXPECT_TRUE(TextOf(Pane("Mbild")).startsWith(QStringLiteral("              R\n")));
}

TEST_F(InputPaneTest, LosingActivationOrOpeningAMenuIsNoExit) {
  Open();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(InputFileBytes()) << "another window got the focus: no save";
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(Focused(), Pane("Mindata"));

  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(Pane("Mindata"), &popup);
  EXPECT_FALSE(InputFileBytes()) << "a context menu: no save";
}

// An input file that exists but cannot be read is the user's data: the pane
// stays empty and is never written over it.
TEST_F(InputPaneTest, UnreadableInputFileIsReportedAndNeverOverwritten) {
#ifdef _WIN32
  GTEST_SKIP() << "a pipe or a link to itself in the input file's place is POSIX's";
#else
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a link to itself", [](const std::string& path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); }},
      {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    const std::string path = InputFile();
    c.make(path);
    Open();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], FromCp1252("Cannot open file " + path + "."));
    EXPECT_TRUE(TextOf(Pane("Mindata")).isEmpty());
    Type("[New]\n");
    Tab();
    QTest::keyClick(Focused(), Qt::Key_Backtab);
    Tab();
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "still the thing that was there";
    EXPECT_EQ(errors.size(), 1u);
    Close();
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
#endif
}

TEST_F(InputPaneTest, SectionListIsReadFromTheSavedFileOnEveryEntry) {
  Open();
  CBuse()->setEditText(QStringLiteral("typed"));
  ToEnd(Pane("Mindata"));
  Type("\n[Third]\nXn=1\n");
  Tab();  // saves, then lists
  ASSERT_EQ(Focused(), CBuse());
  QStringList items;
  for (int i = 0; i < CBuse()->count(); ++i) items << CBuse()->itemText(i);
  EXPECT_EQ(items, (QStringList{"R-Test-1:200", "S-Test-1:500", "Third"}));
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("typed")) << "what the box showed stays";

  // Its own drop-down list and a return from another window are no entry.
  WriteInputFile("[Other]\r\n");
  CBuse()->showPopup();
  QTRY_VERIFY(CBuse()->view()->isVisible());
  CBuse()->hidePopup();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(Focused(), CBuse());
  EXPECT_EQ(CBuse()->count(), 3);

  // Picking an item sets the text; the next entry lists afresh.
  CBuse()->setCurrentIndex(1);
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("S-Test-1:500"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("no sections here\n");
  QTest::keyClick(Focused(), Qt::Key_U, Qt::AltModifier);
  ASSERT_EQ(Focused(), CBuse());
  EXPECT_EQ(CBuse()->count(), 0);
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("S-Test-1:500"));
}

TEST_F(InputPaneTest, ScriptButtonsSaveThePaneBeforeTheGeneratorReadsIt) {
  struct Case {
    const char* button;
    const char* tag;
    const char* secondColumn;  // a text only the typed section's second column gives
    bool plot;
  };
  const Case cases[] = {{"Bblad", "_Blad_", "N21", false},
                        {"Bkryss", "_Kryss_", "X=125", false},
                        {"Bsave", "_Save_", "; RUTA: N21", false},
                        {"Bplot", "_Save_", "; RUTA: N21", true}};
  Open();
  const std::string folder = Utf8ToCp1252(FolderText(scriptFolder.path()).toStdString());
  Eroot()->setText(FromCp1252(folder));
  CBuse()->setEditText(QStringLiteral("New:1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The section exists only in the pane when the button is pressed.
    QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
    Pane("Mindata")->selectAll();
    Type("[New:1]\nXn=2\nYn=1\nXd=100\nYd=50\nXs=25\nYs=25\n");
    QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
    EXPECT_EQ(Focused(), Control<QPushButton>(c.button));
    EXPECT_EQ(InputFileBytes(), std::string("[New:1]\r\nXn=2\r\nYn=1\r\nXd=100\r\nYd=50\r\nXs=25\r\nYs=25\r\n"));

    // SAVE/PLOT comes in the second of SAVE: its file takes the next name.
    const std::string fileName = folder + "New1" + c.tag + "240305140709" + (c.plot ? "-2" : "") + ".scr";
    std::optional<std::string> script = ReadWholeFile(fileName);
    ASSERT_TRUE(script) << fileName;
    const QString shown = TextOf(OutputPane());
    EXPECT_EQ(shown + "\n", PaneTextFromFile(*script)) << "the pane shows the whole script";
    EXPECT_TRUE(shown.contains(FromCp1252("; Skript sparat i filen: " + fileName)));
    EXPECT_TRUE(shown.contains(QString::fromLatin1(c.secondColumn))) << "read from the typed section";
    EXPECT_EQ(shown.contains(QStringLiteral("-PLOT No")), c.plot);
  }
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(InputPaneTest, CrossButtonWithoutCrossSpacingDoesNothingAtAll) {
  WriteInputFile("[Flat]\r\nXs=0\r\n");
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("Flat"));
  OutputPane()->setPlainText(QStringLiteral("earlier"));
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  EXPECT_EQ(TextOf(OutputPane()), QStringLiteral("earlier"));
  EXPECT_TRUE(QDir(scriptFolder.path()).isEmpty());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
