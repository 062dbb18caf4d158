// The output pane: the whole script shown line by line from the script's
// own buffer, typing, scrolling, and its place in the window.
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/pane_text_from_script.h"
#include "fixtures/version_text.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window/script_pane.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

// The window keeps its scripts without their line index (the pane finds
// the lines); others keep it.
std::shared_ptr<const ScriptLines> ScriptOf(std::initializer_list<std::string_view> lines, bool indexed = false) {
  // SkipLineIndex comes before the first Add, so the script never starts an index that it then
  // drops halfway. Without lines the script is empty but not null.
  auto script = std::make_shared<ScriptLines>();
  if (!indexed) script->SkipLineIndex();
  for (std::string_view line : lines) script->Add(line);
  return script;
}

// A pane of the window's size on its own.
class OutputPaneTest : public WindowTest {
 protected:
  // The size is set before the pane is shown, so the number of lines in view is settled by the
  // time a test clicks or pages. If the pane is never exposed, the fatal assertion here keeps the
  // test body from running.
  void SetUp() override {
    WindowTest::SetUp();
    pane.resize(546, 102);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  }

  // Clicks into a line of those in view, left of its first character.
  void ClickLine(qsizetype visibleRow) {
    // The text is taken to start 4 pixels below the viewport's top, and the click goes to the
    // middle of the row. With a line height of 16, row 1 gives y = 4 + 8 + 16 = 28. The row counts
    // from the first line in view, not from the start of the script, and x = 1 puts the cursor in
    // column 0.
    const int height = pane.fontMetrics().height();
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(1, 4 + height / 2 + height * static_cast<int>(visibleRow)));
  }

  // Types text into the pane, whatever has the focus.
  void TypeIntoPane(const QString& text) {
    // Each character goes as a press and release straight to the pane. The key code is unknown, so
    // only the event's text can tell the pane what to insert.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  // The pane has no parent and belongs to the fixture, so each test starts with a fresh one,
  // without text, selection or undo steps from another test.
  ScriptPane pane;
};

TEST_F(OutputPaneTest, ShowsEveryLineAsTheFileReadsIt) {
  const struct {
    const char* what;
    std::shared_ptr<const ScriptLines> script;
  } cases[] = {
      {"plain lines, code page 1252", ScriptOf({TitleLine(), "-layer M AFR11 ", "", "X=1660"})},
      // Texts of the script with line ends of their own (an odd folder name
      // in the header, say) end lines in the pane, as in the file.
      {"LF in a text", ScriptOf({"; Skript sparat i filen: /tmp/a\nb/x.scr", "-layer M 0 "})},
      {"CR in a text", ScriptOf({"a\rb", "c\r"})},
      {"CR LF in a text", ScriptOf({"a\r\nb", "\n"})},
      {"no lines", ScriptOf({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same pane takes the scripts one after another, so lines left over from the case before
    // would show up as a difference.
    pane.ShowScript(c.script);
    EXPECT_EQ(pane.Text(), PaneTextFromScript(c.script->Bytes()));
    // Line breaks separate lines, so there is one line more than there are breaks, and a text
    // without a break still counts as one line.
    EXPECT_EQ(pane.LineCount(), PaneTextFromScript(c.script->Bytes()).count(QLatin1Char('\n')) + 1);
    EXPECT_EQ(pane.CursorLine(), 0);
  }
  // Either way, every line of a longer script, and each on its own.
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    auto script = std::make_shared<ScriptLines>();
    if (!indexed) script->SkipLineIndex();
    for (int i = 0; i < 1000; ++i) script->Append("-text \xE4 ").AppendNumber(i).EndLine();
    pane.ShowScript(script);
    EXPECT_EQ(pane.Text(), PaneTextFromScript(script->Bytes()));
    // Every one of the 1000 lines was closed by EndLine, yet the count is 1000 and not 1001: the
    // last line end opens no empty line after it.
    ASSERT_EQ(pane.LineCount(), 1000);
    // LineText has to find a row by its number alone. The number at the end of each text equals
    // its row, so a lookup that is one off, at either end or beside 64 or 128, gives a wrong text.
    for (int i : {0, 1, 63, 64, 65, 127, 128, 999})
      EXPECT_EQ(pane.LineText(i), FromCp1252("-text \xE4 ") + QString::number(i));
  }
}

TEST_F(OutputPaneTest, TypingEditsTheShownLinesAndLeavesTheScriptAlone) {
  const auto script = ScriptOf({"-layer M AFR11 ", "-insert KK", "1660,2560 1 1 0 Y=2560", "X=1660"});
  // A copy of its own, so that the check at the end compares with the bytes from before the edits
  // and not the script with itself.
  const std::string bytes(script->Bytes());
  pane.ShowScript(script);
  ClickLine(1);
  EXPECT_EQ(pane.CursorLine(), 1);
  EXPECT_EQ(pane.CursorColumn(), 0);

  TypeIntoPane(QStringLiteral("x\xE4"));  // "ä" included
  QTest::keyClick(&pane, Qt::Key_End);
  QTest::keyClick(&pane, Qt::Key_Return);  // a new line after line 1
  TypeIntoPane(QStringLiteral("new"));
  QTest::keyClick(&pane, Qt::Key_Down);
  QTest::keyClick(&pane, Qt::Key_Home);
  QTest::keyClick(&pane, Qt::Key_Backspace);  // joins line 3 to the new line
  // Ctrl+End goes behind "X=1660" and Backspace leaves "X=166". Up and End then put the cursor at
  // the end of the line above, where Delete takes the line break and not a letter.
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Backspace);
  QTest::keyClick(&pane, Qt::Key_Up);
  QTest::keyClick(&pane, Qt::Key_End);
  QTest::keyClick(&pane, Qt::Key_Delete);              // joins the last line
  QTest::keyClick(&pane, Qt::Key_A, Qt::AltModifier);  // an access key, not text
  // Nothing is selected here, so Ctrl+C has nothing to copy, and it must not put a letter into the
  // text either.
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);

  EXPECT_EQ(pane.Text(), QStringLiteral("-layer M AFR11 \nx\xE4-insert KK\nnew1660,2560 1 1 0 Y=2560X=166"));
  // Four lines, one added by Return and two joined away by Backspace and Delete, leave three; the
  // cursor stands in the last of them, row 2.
  EXPECT_EQ(pane.CursorLine(), 2);
  EXPECT_EQ(script->Bytes(), bytes) << "the script as built is not touched";

  // Showing a script again drops the edits.
  pane.ShowScript(script);
  EXPECT_EQ(pane.Text(), PaneTextFromScript(bytes));
}

TEST_F(OutputPaneTest, ScrollsAMillionLinesByKeyWheelAndScrollBar) {
  auto script = std::make_shared<ScriptLines>();
  for (int i = 0; i < 1000000; ++i) script->Append("line ").AppendNumber(i).EndLine();
  pane.ShowScript(script);
  ASSERT_EQ(pane.LineCount(), 1000000);
  QScrollBar* bar = pane.verticalScrollBar();
  // The page step counts in lines. With 6 lines to a page the maximum is 999994, and the rows
  // 999994 to 999999 fill the view.
  const int page = bar->pageStep();
  ASSERT_GT(page, 2);
  EXPECT_EQ(bar->maximum(), 1000000 - page) << "the last page ends with the last line";

  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(pane.CursorLine(), 999999);
  EXPECT_EQ(pane.FirstVisibleLine(), 1000000 - page) << "the cursor's line comes into view";
  // View and cursor both move up by one page. With 6 lines to a page, the first row goes from
  // 999994 to 999988 and the cursor from 999999 to 999993.
  QTest::keyClick(&pane, Qt::Key_PageUp);
  EXPECT_EQ(pane.FirstVisibleLine(), 1000000 - 2 * page);
  EXPECT_EQ(pane.CursorLine(), 999999 - page);
  // Row 0 of the view is now row 1000000 - 2 * page of the script, and since each line holds its
  // own number, the text shows whether the click was mapped through the scroll position.
  ClickLine(0);
  EXPECT_EQ(pane.LineText(pane.CursorLine()), QString::fromLatin1("line ") + QString::number(1000000 - 2 * page));

  bar->setValue(500000);
  EXPECT_EQ(pane.FirstVisibleLine(), 500000);
  // An angle of -120 is one notch of a common wheel, turned towards the user. How many lines a
  // notch scrolls is a setting, so the test asks only that the view moved down.
  QWheelEvent down(QPointF(40, 40), pane.mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pane.viewport(), &down);
  EXPECT_GT(pane.FirstVisibleLine(), 500000);
}

TEST_F(OutputPaneTest, InTheWindowItShowsTheScriptTakesTypingAndTabLeavesIt) {
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  // The message is built only when the assertion fails, so front() is not called on an empty list.
  ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  // The file name is joined directly to the folder text, which therefore has to end in a
  // separator. The colon of "R-Test-1:200" does not appear in the file's name.
  const std::optional<std::string> file =
      ReadWholeFile(FolderText(scriptFolder.path()).toStdString() + "R-Test-1200_Kryss_240305140709.scr");
  ASSERT_TRUE(file);
  EXPECT_EQ(OutputPane()->LineCount(), 12101);
  // The pane is compared with the file read back from disk, so what the user sees and what was
  // saved must agree.
  EXPECT_EQ(TextOf(OutputPane()), PaneTextFromScript(*file));

  QTest::mouseClick(OutputPane()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 6));
  EXPECT_EQ(Focused(), OutputPane());
  Type(QStringLiteral(";;"));
  Tab();
  EXPECT_EQ(Focused(), Pane("Mbild")) << "Tab moves on instead of typing a tab";
  EXPECT_EQ(OutputPane()->LineText(0), ";;" + FromCp1252(TitleLine()));
}

TEST_F(OutputPaneTest, SelectsByMouseAndKeysAndCopiesThroughTheClipboard) {
  // Code page 1252 letters in every line; enough lines that the copy runs
  // over the script's own bytes.
  auto script = std::make_shared<ScriptLines>();
  script->Add(TitleLine());
  for (int i = 0; i < 200000; ++i) script->Append("-text \xE5\xE4\xF6 ").AppendNumber(i).EndLine();
  script->Add("-layer M 0 ");
  pane.ShowScript(script);
  pane.setFocus();
  QClipboard* clipboard = QApplication::clipboard();

  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), PaneTextFromScript(script->Bytes())) << "the whole script, letter for letter";

  // Keys: Shift with arrows, End, Down, Ctrl+End.
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(pane.SelectedText(), QStringLiteral("; "));
  // Down without Shift drops the selection. From the start of row 1, Shift+Down takes that row
  // with its line break and Shift+End the rest of row 2. Row 0 is the title, so rows 1 and 2 carry
  // the numbers 0 and 1.
  QTest::keyClick(&pane, Qt::Key_Down);
  QTest::keyClick(&pane, Qt::Key_Home);
  QTest::keyClick(&pane, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&pane, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(pane.SelectedText(), FromCp1252("-text \xE5\xE4\xF6 0\n-text \xE5\xE4\xF6 1"));
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  // The selection's fixed end is still the start of row 1, so everything is selected except row 0
  // and its line break, which is the + 1.
  EXPECT_EQ(pane.SelectedText(), PaneTextFromScript(script->Bytes()).mid(pane.LineText(0).size() + 1));
  QTest::keyClick(&pane, Qt::Key_Left);
  EXPECT_FALSE(pane.HasSelection()) << "an arrow without Shift ends the selection";

  // Mouse: a drag, a double click on a word, Shift+click.
  pane.verticalScrollBar()->setValue(0);
  const int height = pane.fontMetrics().height();
  const QPoint line0(1, 4 + height / 2), line2(200, 4 + height / 2 + 2 * height);
  QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, line0);
  // A move has no button of its own but reports the left one as held down, which makes it a drag.
  // How many letters 200 pixels cover depends on the font, so only the start of row 2's text is
  // checked.
  QMouseEvent move(QEvent::MouseMove, line2, pane.viewport()->mapToGlobal(line2), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(pane.viewport(), &move);
  QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier, line2);
  EXPECT_TRUE(pane.SelectedText().startsWith(pane.LineText(0) + "\n" + pane.LineText(1) + "\n-text"));
  EXPECT_EQ(pane.CursorLine(), 2);
  // The width of "-te" plus the 4 pixels of margin lands inside the word in row 1. The double
  // click must stop at the hyphen before it and the space after it.
  const int x = pane.fontMetrics().horizontalAdvance(QStringLiteral("-te"));
  QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4 + x, 4 + height / 2 + height));
  EXPECT_EQ(pane.SelectedText(), QStringLiteral("text"));
  // A plain click sets the fixed end at the start of row 0. Shift+click at the start of row 1 then
  // selects row 0 with its line break and nothing of row 1.
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, line0);
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 4 + height / 2 + height));
  EXPECT_EQ(pane.SelectedText(), pane.LineText(0) + "\n");
  if (clipboard->supportsSelection()) {
    EXPECT_EQ(clipboard->text(QClipboard::Selection), pane.LineText(0) + "\n") << "the X primary selection";
  }
  EXPECT_EQ(script->Bytes().substr(0, 8), "; Skapa ") << "the script as built is not touched";
}

TEST_F(OutputPaneTest, CutPasteDeleteAndUndoRedoEveryStep) {
  const auto script = ScriptOf({"-layer M AFR11 ", "-insert KK", "1660,2560 1 1 0 Y=2560", "X=1660"});
  const QString shown = PaneTextFromScript(script->Bytes());
  pane.ShowScript(script);
  pane.setFocus();
  // states[i] is the text after i steps, with the script as shown at index 0. The undo and redo
  // loops below rely on that, so each call of step must make exactly one undo step.
  std::vector<QString> states{pane.Text()};
  auto step = [&](const std::function<void()>& action) {
    action();
    states.push_back(pane.Text());
  };
  // Typing joins into one step; each other edit is a step of its own.
  step([&] { TypeIntoPane(QStringLiteral("ab")); });
  step([&] {
    QTest::keyClick(&pane, Qt::Key_Down);
    QTest::keyClick(&pane, Qt::Key_Home);
    QTest::keyClick(&pane, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
  });
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("-insert KK"));
  step([&] {
    QTest::keyClick(&pane, Qt::Key_Down);
    QTest::keyClick(&pane, Qt::Key_Home);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  });
  // Home with Ctrl and Down with Shift select the first row and its line break, so Delete removes
  // the whole row, the typed "ab" included. The row emptied by the cut becomes the first.
  step([&] {
    QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Delete);
  });
  step([&] { QTest::keyClick(&pane, Qt::Key_Return); });
  EXPECT_EQ(states.back(), QStringLiteral("\n\n-insert KK1660,2560 1 1 0 Y=2560\nX=1660"));
  ASSERT_EQ(states[1], QStringLiteral("ab") + shown);

  // Five steps give six states, so i runs from 5 down to 1 and each undo must bring back state i -
  // 1. After the fifth nothing is left to undo.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), states[i - 1]) << "undo to state " << i - 1;
  }
  EXPECT_FALSE(pane.IsUndoAvailable());
  for (std::size_t i = 1; i < states.size(); ++i) {
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pane.Text(), states[i]) << "redo to state " << i;
  }
  // One step is undone first, so that there is something to redo when the new letter is typed.
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  TypeIntoPane(QStringLiteral("q"));
  EXPECT_FALSE(pane.IsRedoAvailable()) << "a new edit drops what could be redone";

  // Select all and delete, in a script of millions of lines, and back.
  auto big = std::make_shared<ScriptLines>();
  for (int i = 0; i < 2000000; ++i) big->Append("line ").AppendNumber(i).EndLine();
  pane.ShowScript(big);
  EXPECT_FALSE(pane.IsUndoAvailable()) << "a new script starts afresh";
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Delete);
  EXPECT_TRUE(pane.IsEmpty());
  // A single undo has to bring back all two million lines; the count and the last line's text show
  // that none are lost or shifted.
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.LineCount(), 2000000);
  EXPECT_EQ(pane.LineText(1999999), QStringLiteral("line 1999999"));
}

TEST_F(OutputPaneTest, TheContextMenuOffersTheStandardEdits) {
  pane.ShowScript(ScriptOf({"abc", "def"}));
  // The caller owns the menu it gets, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
  QStringList texts;
  std::map<QString, QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // The & marks the access key in a menu text and is taken out, so that the texts can be
    // compared and used as keys.
    QString text = action->text().remove(QLatin1Char('&'));
    texts << text;
    actions[text] = action;
  }
  EXPECT_EQ(texts, (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
  EXPECT_FALSE(actions["Copy"]->isEnabled()) << "nothing selected";
  actions["Select All"]->trigger();
  // The second menu is made with everything selected, and its Copy must be enabled. The first menu
  // is destroyed here, so the pointers kept in actions are not to be used from here on.
  menu.reset(pane.createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->text().remove(QLatin1Char('&')) == QLatin1String("Copy")) {
      EXPECT_TRUE(action->isEnabled());
      action->trigger();
    }
  }
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc\ndef"));
}

}  // namespace
}  // namespace tessarin::testing
