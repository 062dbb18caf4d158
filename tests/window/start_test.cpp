// The window as it first shows: layout, texts, captions, tab order.
#include <QDir>
#include <QFontInfo>
#include <QTest>
#include <QTextBlock>

#include "fixtures/sample_input.h"
#include "version.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using StartTest = WindowTest;

// Checks the state straight after opening, before any key or click, since leaving the input pane
// would already write the file.
TEST_F(StartTest, FirstStartShowsTheDesignedWindow) {
  TF& w = Open();
  EXPECT_EQ(w.pos(), QPoint(1167, 128));
  EXPECT_EQ(w.size(), QSize(546, 535));
  EXPECT_EQ(w.minimumSize(), QSize(546, 535)) << "the designed size is the smallest";
  EXPECT_GT(w.maximumWidth(), 546);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tessarin v") + QString::fromLatin1(TESSARIN_PRODUCT_VERSION));

  // The 67 sample lines, each followed by a line end.
  QString sample = PaneTextFromFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  EXPECT_EQ(TextOf(Pane("Mindata")), sample);
  // Qt counts the empty block after the last line end, so 67 lines give 68 blocks.
  EXPECT_EQ(Pane("Mindata")->blockCount(), 68);
  EXPECT_EQ(Pane("Mindata")->document()->firstBlock().text(), QStringLiteral("[R-Test-1:200]"));

  // No section remembered: the input's first, so the first click makes a
  // script of a section the file holds.
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("R-Test-1:200"));
  // The section name stands only in the box's edit field; its drop-down list is still empty.
  EXPECT_EQ(CBuse()->count(), 0);
  // Not marked as a section the input lacks: the pane's text becomes the file.
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text),
            QApplication::palette(CBuse()->lineEdit()).color(QPalette::Text));
  EXPECT_EQ(Eroot()->text(), DesignedFolder());
  // The folder is checked at start: the designed one is red where it is missing.
  if (QDir(DesignedFolder()).exists()) {
    // Whether the designed folder exists depends on the machine, so the expected colour is chosen
    // here: the normal text colour if it does, any other if it does not.
    EXPECT_EQ(Eroot()->palette().color(QPalette::Text), QApplication::palette(Eroot()).color(QPalette::Text));
  } else {
    EXPECT_NE(Eroot()->palette().color(QPalette::Text), QApplication::palette(Eroot()).color(QPalette::Text));
  }
  EXPECT_TRUE(TextOf(OutputPane()).isEmpty());
  EXPECT_EQ(Focused(), Pane("Mindata"));
  EXPECT_TRUE(errors.empty());
  // The bytes come back as a value that is false when there is no file, which is different from an
  // empty file.
  EXPECT_FALSE(InputFileBytes()) << "nothing is written before the focus leaves the input pane";
  SaveScreenshotIfAsked();
}

TEST_F(StartTest, ReferencePaneHoldsTheGridPictureAndKeyReference) {
  Open();
  const QStringList lines = TextOf(Pane("Mbild")).split(QLatin1Char('\n'));
  // 60 lines and the empty string after the last line feed. This has to stop the test on failure,
  // because the checks below index up to lines[60].
  ASSERT_EQ(lines.size(), 61);
  EXPECT_EQ(lines[0], QStringLiteral("              R"));
  for (int i = 1; i < 12; ++i) EXPECT_EQ(lines[i].size(), 24) << "line " << i + 1 << " keeps its padding";
  EXPECT_EQ(lines[6], QStringLiteral("  R    K|     C    K|   "));
  // One picture row in full, trailing spaces included, so that a shift within the 24 characters is
  // noticed as well.
  EXPECT_EQ(lines[13], FromCp1252("Xo=[Start rutn\xE4t, LowerLeft, x]"));
  EXPECT_EQ(lines[52], FromCp1252("BlockStamp=[Block med st\xE4mpel(text) 1 attr, default S-STAMP-NR]"));
  EXPECT_EQ(lines[59], QStringLiteral("NrUrval=[Spara ned endast dessa rutor]"));
  EXPECT_EQ(lines[60], QString());
}

TEST_F(StartTest, CaptionsAndHintsReplaceTheStoredOnes) {
  Open();
  struct Expected {
    // The object name by which the control is looked up, not a text the user sees.
    const char* control;
    // Written as bytes, where \xE4 is the letter ä, and so converted before it is compared; the
    // ampersand marks the access key and is part of the expected text.
    const char* caption;  // code page 1252
    const char* hint;
  };
  const Expected expected[] = {
      {"Linput", "1. &Input / indata", "Use windows-ini-file-format [Section] etc..."},
      {"Lhelp", "&Help / hj\xE4lptext", "Click to link web-help-page"},
      {"Luse", "2. &Use section / anv\xE4nd indata", "Use this section of input to generate script"},
      {"Lroot", "&Script folder / utdata katalog", "Save output scripts to this folder"},
      {"Lscript", "3. &Make script", "Click button to make a autocad script in the above folder"},
      {"Bblad", "RUTN\xC4T", "Make script to produce square"},
      {"Bkryss", "KRYSS", "Make script to produce coordinate cross"},
      {"Bsave", "SAVE", "Make script to pan and save dwg drawings"},
      {"Bplot", "SAVE/PLOT", "Make script to pan and save + plot dwg drawings"},
  };
  for (const Expected& e : expected) {
    // Looked up as a plain QWidget because the table mixes labels and buttons. Both have a Qt
    // property named text, which gives the caption without a cast to either class.
    QWidget* control = Control<QWidget>(e.control);
    ASSERT_NE(control, nullptr);
    QString caption = control->property("text").toString();
    EXPECT_EQ(caption, FromCp1252(e.caption)) << e.control;
    // The input label's hint names the file the pane edits.
    const QString hint = QString::fromLatin1(e.hint) + (QLatin1String(e.control) == QLatin1String("Linput")
                                                            ? "\nFile: " + QString::fromStdString(InputFile())
                                                            : QString());
    EXPECT_EQ(control->toolTip(), hint) << e.control;
    // The cast gives null for the buttons, so only labels are measured. A label narrower than its
    // size hint would cut off its caption.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_GE(label->width(), label->sizeHint().width()) << e.control << " shows its whole caption";
    }
  }
  // The three panes must have no hint of their own.
  for (const char* pane : {"Mindata", "Mbild", "Mutdata"}) EXPECT_TRUE(Control<QWidget>(pane)->toolTip().isEmpty());
}

TEST_F(StartTest, ControlsStandWhereDesignedInTabOrder) {
  TF& w = Open();
  struct Place {
    const char* control;
    // For the labels further down only the top left corner is used.
    QRect rect;
  };
  // Tab order first, then the labels. The preview button stands in the free
  // space right of the script buttons, its tab stop after theirs; the help
  // link comes last.
  const Place places[] = {
      {"Mindata", {0, 24, 257, 265}}, {"CBuse", {0, 312, 257, 21}},      {"Eroot", {0, 352, 545, 21}},
      {"Bblad", {0, 400, 89, 25}},    {"Bkryss", {96, 400, 89, 25}},     {"Bsave", {192, 400, 89, 25}},
      {"Bplot", {288, 400, 121, 25}}, {"Bpreview", {416, 400, 129, 25}}, {"Mutdata", {0, 433, 546, 102}},
      {"Mbild", {264, 32, 281, 313}},
  };
  // Exact positions hold only at the designed size, where for example the output pane ends at 433
  // + 102 = 535, the window's height.
  for (const Place& p : places) EXPECT_EQ(Control<QWidget>(p.control)->geometry(), p.rect) << p.control;
  // Relies on the focus starting in Mindata and on the table's order. Each round checks the focus
  // first and then presses Tab, so after the ten entries the focus has moved one step past Mbild.
  for (const Place& p : places) {
    EXPECT_EQ(Focused()->objectName(), QString::fromLatin1(p.control)) << "tab order";
    Tab();
  }
  EXPECT_EQ(Focused()->objectName(), QStringLiteral("Lhelp")) << "then the help link";
  Tab();
  EXPECT_EQ(Focused(), Pane("Mindata")) << "the tab order wraps around";
  // Width and height are left at 0 because they depend on the font and the caption; only the
  // corner is compared.
  const Place labels[] = {{"Linput", {0, 8, 0, 0}},
                          {"Lhelp", {256, 8, 0, 0}},
                          {"Luse", {0, 296, 0, 0}},
                          {"Lroot", {0, 336, 0, 0}},
                          {"Lscript", {0, 384, 0, 0}}};
  for (const Place& p : labels) {
    QWidget* label = Control<QWidget>(p.control);
    EXPECT_EQ(label->pos(), p.rect.topLeft()) << p.control;
    // The help link is the one label that takes the focus, as the tab order above shows; the
    // others must stay out of it.
    if (label != Control<QWidget>("Lhelp")) {
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << p.control;
    }
  }
  // Monospace panes, the link drawn as one.
  if (HasFixedPitchFace()) {
    EXPECT_TRUE(QFontInfo(Pane("Mindata")->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(Pane("Mbild")->font()).fixedPitch());
  }
  // pixelSize() is -1 for a font set in points, so this also checks that the panes' sizes are set
  // in pixels.
  EXPECT_EQ(Pane("Mindata")->font().pixelSize(), 11);
  EXPECT_EQ(Pane("Mbild")->font().pixelSize(), 13);
  EXPECT_FALSE(QFontInfo(w.font()).fixedPitch()) << "the window's own text is in a sans face";
  QLabel* help = Control<QLabel>("Lhelp");
  EXPECT_TRUE(help->font().underline());
  // The expected colour is worked out from the application's palette, so the check does not depend
  // on a particular colour scheme.
  EXPECT_EQ(help->palette().color(QPalette::WindowText), LinkColour(QApplication::palette()));
  EXPECT_EQ(help->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace tessarin::testing
