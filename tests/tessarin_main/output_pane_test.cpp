// The output pane: the whole script shown line by line from the script's
// own buffer, typing, scrolling, and its place in the window.
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/pane_text_from_script.h"
#include "tessarin_main/pane_text.h"
#include "tessarin_main/script_pane.h"
#include "uLib/file_io.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

std::shared_ptr<const ScriptLines> ScriptOf(std::initializer_list<std::string_view> lines) {
  auto script = std::make_shared<ScriptLines>();
  for (std::string_view line : lines) script->Add(line);
  return script;
}

// A pane of the window's size on its own.
class OutputPaneTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    pane.resize(546, 102);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  }

  // Clicks into a line of those in view, left of its first character.
  void ClickLine(qsizetype visibleRow) {
    const int height = pane.fontMetrics().height();
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 4 + height / 2 + height * static_cast<int>(visibleRow)));
  }

  // Types text into the pane, whatever has the focus.
  void TypeIntoPane(const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  ScriptPane pane;
};

TEST_F(OutputPaneTest, ShowsEveryLineAsTheFileReadsIt) {
  const struct {
    const char* what;
    std::shared_ptr<const ScriptLines> script;
  } cases[] = {
      {"plain lines, code page 1252", ScriptOf({"; Skapa autocad script f\xF6r rutn\xE4t v0.10.0.9", "-layer M AFR11 ", "", "X=1660"})},
      // Texts of the script with line ends of their own (an odd folder name
      // in the header, say) end lines in the pane, as in the file.
      {"LF in a text", ScriptOf({"; Skript sparat i filen: /tmp/a\nb/x.scr", "-layer M 0 "})},
      {"CR in a text", ScriptOf({"a\rb", "c\r"})},
      {"CR LF in a text", ScriptOf({"a\r\nb", "\n"})},
      {"no lines", ScriptOf({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pane.ShowScript(c.script);
    EXPECT_EQ(pane.Text(), PaneTextFromScript(c.script->Bytes()));
    EXPECT_EQ(pane.LineCount(), PaneTextFromScript(c.script->Bytes()).count(QLatin1Char('\n')) + 1);
    EXPECT_EQ(pane.CursorLine(), 0);
  }
}

TEST_F(OutputPaneTest, TypingEditsTheShownLinesAndLeavesTheScriptAlone) {
  const auto script = ScriptOf({"-layer M AFR11 ", "-insert KK", "1660,2560 1 1 0 Y=2560", "X=1660"});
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
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Backspace);
  QTest::keyClick(&pane, Qt::Key_Up);
  QTest::keyClick(&pane, Qt::Key_End);
  QTest::keyClick(&pane, Qt::Key_Delete);  // joins the last line
  QTest::keyClick(&pane, Qt::Key_A, Qt::AltModifier);  // an access key, not text
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);

  EXPECT_EQ(pane.Text(), QStringLiteral("-layer M AFR11 \nx\xE4-insert KK\nnew1660,2560 1 1 0 Y=2560X=166"));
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
  const int page = bar->pageStep();
  ASSERT_GT(page, 2);
  EXPECT_EQ(bar->maximum(), 1000000 - page) << "the last page ends with the last line";

  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(pane.CursorLine(), 999999);
  EXPECT_EQ(pane.FirstVisibleLine(), 1000000 - page) << "the cursor's line comes into view";
  QTest::keyClick(&pane, Qt::Key_PageUp);
  EXPECT_EQ(pane.FirstVisibleLine(), 1000000 - 2 * page);
  EXPECT_EQ(pane.CursorLine(), 999999 - page);
  ClickLine(0);
  EXPECT_EQ(pane.LineText(pane.CursorLine()), QString::fromLatin1("line ") + QString::number(1000000 - 2 * page));

  bar->setValue(500000);
  EXPECT_EQ(pane.FirstVisibleLine(), 500000);
  QWheelEvent down(QPointF(40, 40), pane.mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pane.viewport(), &down);
  EXPECT_GT(pane.FirstVisibleLine(), 500000);
}

TEST_F(OutputPaneTest, InTheWindowItShowsTheScriptTakesTypingAndTabLeavesIt) {
  Open();
  Eroot()->setText(scriptFolder.path() + "/");
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  const std::optional<std::string> file = ReadWholeFile(scriptFolder.path().toStdString() + "/R-Test-1200_Kryss_240305140709.scr");
  ASSERT_TRUE(file);
  EXPECT_EQ(OutputPane()->LineCount(), 12101);
  EXPECT_EQ(TextOf(OutputPane()), PaneTextFromScript(*file));

  QTest::mouseClick(OutputPane()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 6));
  EXPECT_EQ(Focused(), OutputPane());
  Type(QStringLiteral(";;"));
  Tab();
  EXPECT_EQ(Focused(), Pane("Mbild")) << "Tab moves on instead of typing a tab";
  EXPECT_EQ(OutputPane()->LineText(0), ";;" + FromCp1252("; Skapa autocad script f\xF6r rutn\xE4t v0.10.0.9"));
}

}  // namespace
}  // namespace tessarin::testing
