// The input pane and the input file: loading at start, saving on every exit
// from the pane and at no other time, the section list, and the buttons
// reading what the pane last saved.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <functional>
#include <vector>

#include <QAbstractItemView>
#include <QDir>
#include <QTest>

#include "fixtures/sample_input.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window/preview_window.h"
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

TEST(FindUnencodable, FindsTheLettersCodePage1252LacksAndTheFirstOnesLine) {
  struct Case {
    const char16_t* text;
    std::vector<qsizetype> positions;
    qsizetype line;
    const char16_t* letter;
  };
  const Case cases[] = {
      {u"[A]\nDwgPrefix=\u0141\u00F3d\u017A-", {14, 17}, 2, u"\u0141"},
      // A letter of two UTF-16 units is one, at its first; U+2029 and U+2028 end lines too.
      {u"\u2029\u2028x\U0001F600\u0142", {3, 5}, 3, u"\U0001F600"},
      // What the code page has: Latin-1, the euro, the letters at 80-9F.
      {u"\u00E4\u00FF\u20AC\u0160\u0178\u2030\r\n", {}, 0, u""},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    const Unencodable found = FindUnencodable(text);
    EXPECT_EQ(found.positions, c.positions);
    EXPECT_EQ(found.firstLine, c.line);
    EXPECT_EQ(found.firstLetter, QString::fromUtf16(c.letter));
  }
}

// A letter code page 1252 lacks is never turned into "?" unasked: each way
// the pane is written asks first, naming the line and the letter, and either
// goes back to the pane (nothing written; the text, its unsaved state and the
// focus back in the pane; nothing built from the file) or saves "?"
// knowingly, after which the pane shows what the file holds.
TEST_F(InputPaneTest, LettersTheCodePageLacksBecomeQuestionMarksOnlyWhenTheUserSaysSo) {
  struct Way {
    const char* name;
    const char* before;  // an answer to a question asked first
    std::function<void()> leave;
  };
  const Way ways[] = {
      {"Tab", nullptr, [] { Tab(); }},
      {"RUTNAT", nullptr, [this] { QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton); }},
      {"PREVIEW", nullptr, [this] { QTest::mouseClick(Control<QPushButton>("Bpreview"), Qt::LeftButton); }},
      {"close", "Yes", [this] { window->close(); }},
  };
  const QString typed = QString::fromUtf16(u"[A]\nDwgPrefix=\u0141\u00F3d\u017A-\nXn=2\n");
  for (const Way& way : ways) {
    for (const bool save : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (save ? ": save with ?" : ": go back"));
      WriteInputFile("[A]\r\n");
      Open();
      Eroot()->setText(FolderText(scriptFolder.path()));
      CBuse()->setEditText(QStringLiteral("A"));
      QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
      Pane("Mindata")->selectAll();
      Type(typed);
      questions.clear();
      answers.clear();
      if (way.before) answers.push_back(QString::fromLatin1(way.before));
      answers.push_back(save ? QStringLiteral("Save with ?") : QStringLiteral("Go back"));
      answers.push_back(QStringLiteral("Yes"));  // the check's warnings, if it finds any
      way.leave();
      const QStringList asked = QStringList(questions.begin(), questions.end()).filter(QStringLiteral("code page"));
      ASSERT_EQ(asked.size(), 1) << QStringList(questions.begin(), questions.end()).join('|').toStdString();
      EXPECT_EQ(asked[0], QString::fromUtf16(u"Line 2 holds the letter '\u0141' (U+0141), which the input file "
                                             u"cannot hold: it is written in code page 1252, where the letter would "
                                             u"become '?'. So would 1 more letter. Go back to the text, or save it "
                                             u"with '?'?"));
      const bool scriptMade = !QDir(scriptFolder.path()).isEmpty();
      auto* preview = window->findChild<PreviewWindow*>();
      const bool previewShown = preview != nullptr && preview->isVisible();
      if (save) {
        EXPECT_EQ(InputFileBytes(), std::string("[A]\r\nDwgPrefix=?\xF3"
                                                "d?-\r\nXn=2\r\n"));
        if (window->isVisible()) {
          EXPECT_EQ(TextOf(Pane("Mindata")), QString::fromUtf16(u"[A]\nDwgPrefix=?\u00F3d?-\nXn=2\n"));
        }
        EXPECT_EQ(scriptMade, way.name == std::string("RUTNAT"));
        EXPECT_EQ(previewShown, way.name == std::string("PREVIEW"));
        EXPECT_EQ(window->isVisible(), way.name != std::string("close"));
      } else {
        EXPECT_EQ(InputFileBytes(), std::string("[A]\r\n"));
        EXPECT_EQ(TextOf(Pane("Mindata")), typed);
        EXPECT_EQ(Focused(), Pane("Mindata"));
        EXPECT_FALSE(scriptMade);
        EXPECT_FALSE(previewShown);
        EXPECT_TRUE(window->isVisible());
        // Still unsaved: closing asks again.
        questions.clear();
        answers = {QStringLiteral("Cancel")};
        EXPECT_FALSE(window->close());
        EXPECT_EQ(questions.size(), 1u);
      }
      window.reset();
      QDir(scriptFolder.path()).removeRecursively();
      QDir().mkpath(scriptFolder.path());
    }
  }
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

// Each letter becomes one "?": a letter of two UTF-16 units, and a mark
// that combines with the letter before it (which the code page has).
TEST_F(InputPaneTest, SavingWithQuestionMarksReplacesEachLetterByOne) {
  Open();
  Pane("Mindata")->setPlainText(QString::fromUtf16(u"[A]\nDwgPrefix=e\u0301\U0001F600x\u0142\n"));
  answers = {QStringLiteral("Save with ?")};
  Tab();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(InputFileBytes(), std::string("[A]\r\nDwgPrefix=e??x?\r\n"));
  EXPECT_EQ(TextOf(Pane("Mindata")), QStringLiteral("[A]\nDwgPrefix=e??x?\n"));
  // The pane now holds what the file holds: nothing to save, nothing asked.
  questions.clear();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(questions.empty());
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
