// The preview in the window: its button, its window drawn from the file on
// disk and redrawn on changes, zoom and pan, the level of detail, its
// remembered place, and the section box's amber mark.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "fixtures/sample_input.h"
#include "fixtures/temp_folder.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/preview_window.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

class PreviewTest : public WindowTest {
 protected:
  QPushButton* Button() const { return Control<QPushButton>("Bpreview"); }
  PreviewWindow* Preview() const { return window->findChild<PreviewWindow*>(); }
  PreviewCanvas* Canvas() const { return Preview()->Canvas(); }
  QStringList FindingTexts() const {
    QStringList texts;
    for (int i = 0; i < Preview()->Findings()->count(); ++i) texts << Preview()->Findings()->item(i)->text();
    return texts;
  }
  // Until the redraw the section box's edits started has been made.
  void WaitForRedraw() {
    const QTimer* timer = Button()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }));
  }
  void Wheel(QPointF at, int steps) {
    QWheelEvent wheel(at, Canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Canvas(), &wheel);
  }
};

TEST_F(PreviewTest, ButtonStandsRightOfTheScriptButtonsAndTabsAfterThem) {
  Open();
  EXPECT_EQ(Button()->geometry(), QRect(416, 400, 129, 25));
  EXPECT_EQ(Button()->text(), QStringLiteral("PREVIEW"));
  EXPECT_EQ(Control<QPushButton>("Bplot")->geometry(), QRect(288, 400, 121, 25));
  EXPECT_EQ(window->size(), QSize(546, 535));
  Control<QPushButton>("Bplot")->setFocus();
  Tab();
  EXPECT_EQ(Focused(), Button());
  Tab();
  EXPECT_EQ(Focused(), OutputPane());
}

TEST_F(PreviewTest, DrawsTheSectionFromTheSavedPaneAndRedrawsOnChanges) {
  Open();
  CBuse()->setEditText(QStringLiteral("New:1"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[New:1]\nXn=2\nYn=1\nXd=100\nYd=50\nXs=25\nYs=25\nxN=2\n");
  QTest::mouseClick(Button(), Qt::LeftButton);
  EXPECT_EQ(InputFileBytes(), std::string("[New:1]\r\nXn=2\r\nYn=1\r\nXd=100\r\nYd=50\r\nXs=25\r\nYs=25\r\nxN=2\r\n"));
  ASSERT_NE(Preview(), nullptr);
  EXPECT_TRUE(Preview()->isVisible());
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  // Three vertical and two horizontal grid lines; three crosses a cell along x, one along y.
  EXPECT_EQ(Canvas()->CurrentDrawing()->lines.size(), 5u);
  EXPECT_EQ(Canvas()->CurrentDrawing()->sheets.size(), 2u);
  QStringList findings = FindingTexts();
  ASSERT_EQ(findings.size(), 2);
  // A note and a warning, each with its severity.
  EXPECT_EQ(findings[0], QStringLiteral("8: note: 'xN' is read as 'Xn': keys ignore case"));
  EXPECT_TRUE(findings[1].startsWith(QStringLiteral("8: warning: key 'xN' is given again")))
      << findings[1].toStdString();

  // Saving the pane (the focus leaves it) redraws.
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[New:1]\nXn=4\nYn=1\nXd=100\nYd=50\n");
  Tab();
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr) << FindingTexts().join('|').toStdString();
  EXPECT_EQ(Canvas()->CurrentDrawing()->lines.size(), 7u);
  EXPECT_EQ(FindingTexts(), QStringList{FromCp1252("No findings / inga anm\xE4rkningar")});

  // So does the section box, once the typing pauses; a section the file
  // lacks, or none, is refused as the script buttons refuse it: no grid of
  // defaults, no finding on a line that has nothing to do with it.
  for (const char* section : {"Nope", ""}) {
    SCOPED_TRACE(section);
    const std::size_t shown = Preview()->Shown();
    CBuse()->setEditText(QString::fromLatin1(section));
    EXPECT_EQ(Preview()->Shown(), shown);
    WaitForRedraw();
    EXPECT_EQ(Preview()->Shown(), shown + 1);
    EXPECT_EQ(Canvas()->CurrentDrawing(), nullptr);
    EXPECT_EQ(FindingTexts(), QStringList{QStringLiteral("error: Section '%1' is not in %2; its sections are New:1.")
                                              .arg(QString::fromLatin1(section), QString::fromStdString(InputFile()))});
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, TypingASectionNameRedrawsOnceWhenTheTypingPausesAndSavingRedrawsAtOnce) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QString());
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  WaitForRedraw();
  const std::size_t shown = Preview()->Shown();
  const QColor normal = CBuse()->lineEdit()->palette().color(QPalette::Text);

  // Each key marks the box at once; the picture waits for the pause.
  window->activateWindow();  // back from the preview window
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  CBuse()->lineEdit()->setFocus();
  QTest::keyClicks(CBuse()->lineEdit(), QStringLiteral("R-Test-1:2"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), AmberColour(QApplication::palette()));
  QTest::keyClicks(CBuse()->lineEdit(), QStringLiteral("00"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);
  EXPECT_EQ(Preview()->Shown(), shown);
  WaitForRedraw();
  EXPECT_EQ(Preview()->Shown(), shown + 1);
  EXPECT_EQ(Canvas()->CurrentDrawing()->sheets.size(), 6u);

  // A save draws at once, and takes the place of a redraw still waiting.
  QTest::keyClick(CBuse()->lineEdit(), Qt::Key_Backspace);
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("\n");
  Tab();
  EXPECT_EQ(Preview()->Shown(), shown + 2);
  WaitForRedraw();
  EXPECT_EQ(Preview()->Shown(), shown + 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, SectionBoxTurnsAmberWhenItNamesNoSectionAndTheButtonsRefuseIt) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  const QColor normal = CBuse()->lineEdit()->palette().color(QPalette::Text);
  CBuse()->setEditText(QStringLiteral("Nope"));
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), AmberColour(QApplication::palette()));
  EXPECT_FALSE(CBuse()->toolTip().isEmpty());
  CBuse()->setEditText(QStringLiteral("r-test-1:200"));  // the reading ignores case
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);
  EXPECT_TRUE(CBuse()->toolTip().isEmpty());

  // A section added to the pane clears the mark once the pane is saved.
  CBuse()->setEditText(QStringLiteral("Added"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("\n[Added]\n");
  Tab();
  EXPECT_EQ(CBuse()->lineEdit()->palette().color(QPalette::Text), normal);

  // A script button refuses what the amber box names (script_flow_test).
  CBuse()->setEditText(QStringLiteral("Nope"));
  Eroot()->setText(FolderText(scriptFolder.path()));
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_FALSE(QFileInfo::exists(scriptFolder.path() + "/Nope_Blad_240305140709.scr"));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PreviewTest, ZoomsAroundThePointerPansByDraggingAndFitsWithHome) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  Preview()->resize(700, 520);
  QTest::keyClick(Canvas(), Qt::Key_Home);
  // A picture of the preview window when asked for, as of the main window.
  if (const QString path = qEnvironmentVariable("TESSARIN_PREVIEW_SCREENSHOT"); !path.isEmpty()) {
    EXPECT_TRUE(Preview()->grab().save(path)) << path.toStdString();
  }
  const double fitted = Canvas()->Scale();
  const QPointF at(200, 150);
  const QPointF under = Canvas()->DrawingPoint(at);
  Wheel(at, 3);
  EXPECT_GT(Canvas()->Scale(), fitted * 1.9);
  EXPECT_NEAR(Canvas()->DrawingPoint(at).x(), under.x(), 1e-6);
  EXPECT_NEAR(Canvas()->DrawingPoint(at).y(), under.y(), 1e-6);

  const QPointF before = Canvas()->DrawingPoint(QPointF(0, 0));
  QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 280), Canvas()->mapToGlobal(QPointF(340, 280)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Canvas(), &move);
  QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 280));
  const QPointF after = Canvas()->DrawingPoint(QPointF(0, 0));
  // The picture follows the pointer: 40 pixels right and 20 up moves the view left and down.
  EXPECT_NEAR((before.x() - after.x()) * Canvas()->Scale(), 40, 1e-6);
  EXPECT_NEAR((before.y() - after.y()) * Canvas()->Scale(), 20, 1e-6);

  QTest::keyClick(Canvas(), Qt::Key_Home);
  EXPECT_DOUBLE_EQ(Canvas()->Scale(), fitted);
}

TEST_F(PreviewTest, SmallCrossesBecomeDotsAndTinyTextsAreSkipped) {
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  const QPointF middle(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
  Wheel(middle, -6);  // far out: every cross a dot, the small texts gone
  Canvas()->repaint();
  EXPECT_GT(Canvas()->LastPaint().dots, 1000u);
  EXPECT_EQ(Canvas()->LastPaint().crosses, 0u);
  EXPECT_GT(Canvas()->LastPaint().skippedTexts, 0u);
  Wheel(middle, 16);  // close in: the crosses in view drawn as crosses, no dots
  Canvas()->repaint();
  EXPECT_GT(Canvas()->LastPaint().crosses, 0u);
  EXPECT_EQ(Canvas()->LastPaint().dots, 0u);
  EXPECT_GT(Canvas()->LastPaint().texts, 0u);
}

TEST_F(PreviewTest, ThePreviewWindowKeepsItsSizeAndPlaceBesideTheWindowState) {
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  Preview()->resize(640, 430);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Preview()->size() == QSize(640, 430); }));
  Close();
  EXPECT_TRUE(State()->contains(QStringLiteral("PreviewGeometry")));
  EXPECT_TRUE(State()->contains(QStringLiteral("WinTop")));
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->size(), QSize(640, 430));
}

TEST_F(PreviewTest, SaveAsWritesTheDrawingTheSheetIndexOrThePictureByTheFilesEnding) {
  Open();
  CBuse()->setEditText(QStringLiteral("New:1"));
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type("[New:1]\nXn=2\nYn=1\nXd=100\nYd=50\nXs=25\nYs=25\nNrUrval=N21\nPrefixC=N\n");
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  const std::string folder = InputFile().substr(0, InputFile().find_last_of("/\\") + 1);
  for (const char* name : {"new.dxf", "new.svg", "new.geojson", "new.csv"}) {
    ASSERT_TRUE(Preview()->SaveAs(QString::fromStdString(folder + name))) << name;
  }
  const std::string dxf = ReadBytes(folder + "new.dxf");
  // The head after the comments that fill the room kept for it.
  EXPECT_EQ(dxf.rfind("999\n", 0), 0u);
  EXPECT_NE(dxf.find("\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"), std::string::npos);
  EXPECT_EQ(dxf.substr(dxf.size() - 6), "0\nEOF\n");
  EXPECT_NE(dxf.find("\nTESSARIN-SHEETS\n"), std::string::npos);
  EXPECT_NE(ReadBytes(folder + "new.svg").find("<svg"), std::string::npos);
  // The one sheet the save script visits.
  const std::string index = ReadBytes(folder + "new.geojson");
  EXPECT_NE(index.find(R"j("properties":{"name":"N21","drawing":"N21","number":"N21","page":1,"row":1,"col":2,)j"),
            std::string::npos)
      << index;
  EXPECT_EQ(index.find("\"page\":2"), std::string::npos);
  // The drawing register of the same sheet, its neighbour left out by the selection.
  EXPECT_EQ(ReadBytes(folder + "new.csv"),
            "\xEF\xBB\xBFpage,number,drawing,name,row,col,x_min,y_min,x_max,y_max,north,south,east,west\r\n"
            "1,N21,N21,N21,1,2,100,0,200,50,,,,\r\n");

  // Names outside code page 1252 are written as given, never with "?".
  const QString named = QString::fromStdString(folder) + QStringLiteral("named");
  ASSERT_TRUE(QDir().mkpath(named));
  for (const char16_t* name : {u"\u043F\u043B\u0430\u043D.dxf", u"\u65E5\u672C.svg", u"\u0141\u00F3d\u017A.geojson"}) {
    const QString path = named + QStringLiteral("/") + QString::fromUtf16(name);
    ASSERT_TRUE(Preview()->SaveAs(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  }
  EXPECT_EQ(QDir(named).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(QDir(named).entryList(QDir::Files).filter(QStringLiteral("?")), QStringList());
}

// The name's own ending chooses the type, whatever type the dialog had; a
// name without one of the endings gets the chosen type's.
TEST_F(PreviewTest, SaveAsTakesTheTypeFromATypedEndingAndRemembersTheLastType) {
  using Kind = PreviewWindow::SaveKind;
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  struct Case {
    const char* name;
    Kind chosen;
    const char* written;
    const char* begins;  // the written file's first bytes
  };
  const Case cases[] = {
      {"plan.svg", Kind::kDxf, "plan.svg", "<?xml"},
      {"plan", Kind::kSvg, "plan.svg", "<?xml"},
      {"karta.JSON", Kind::kDxf, "karta.JSON", "{"},
      {"blad.CSV", Kind::kIndex, "blad.CSV", "\xEF\xBB\xBFpage,"},
      {"blad.txt", Kind::kRegister, "blad.txt.csv", "\xEF\xBB\xBFpage,"},
      {"ritning", Kind::kDxf, "ritning.dxf", "999\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = scriptFolder.path() + QStringLiteral("/") + QString::number(&c - cases);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Preview()->SaveAs(folder + QStringLiteral("/") + QString::fromLatin1(c.name), c.chosen));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});
    EXPECT_EQ(
        ReadBytes((folder + QStringLiteral("/") + QString::fromLatin1(c.written)).toStdString()).rfind(c.begins, 0),
        0u);
  }
  // The last type written is the next dialog's, in this run and the next.
  ASSERT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/last.svg")));
  EXPECT_EQ(Preview()->LastSaveType(), QStringLiteral("svg"));
  Close();
  EXPECT_EQ(State()->value(QStringLiteral("PreviewSaveType")).toString(), QStringLiteral("svg"));
  Open();
  QTest::mouseClick(Button(), Qt::LeftButton);
  EXPECT_EQ(Preview()->LastSaveType(), QStringLiteral("svg"));
  ASSERT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/again")));
  EXPECT_TRUE(QFileInfo::exists(scriptFolder.path() + QStringLiteral("/again.svg")));
  EXPECT_TRUE(errors.empty());

  // The file dialog asks only about the name as typed ("again"): the name the
  // ending completes is asked about here, and No keeps that file.
  const QString again = scriptFolder.path() + QStringLiteral("/again.svg");
  const std::string before = "kept";
  {
    QFile file(again);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before.c_str());
  }
  questions.clear();
  answers = {QStringLiteral("No")};
  EXPECT_FALSE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/again")));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith(Native(again) + QStringLiteral(" already exists.")))
      << questions[0].toStdString();
  EXPECT_EQ(ReadBytes(again.toStdString()), before);
  answers = {QStringLiteral("Yes")};
  ASSERT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/again")));
  EXPECT_EQ(ReadBytes(again.toStdString()).rfind("<?xml", 0), 0u);
  // A name typed with its ending was the dialog's to ask about.
  questions.clear();
  ASSERT_TRUE(Preview()->SaveAs(again));
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(errors.empty());
}

// What the dialog offers: the last type chosen, and without a picture only
// what needs none, so no name is asked for a picture that is not there; a
// section that is refused itself is said before any dialog.
TEST_F(PreviewTest, SaveAsOffersThePicturesTypesOnlyWithAPicture) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's own file dialog";
#endif
  struct Offer {
    QStringList filters;
    QString selected;
  };
  // Cancels the next file dialog once it has opened, noting what it offered.
  auto look = [](Offer& offer) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [timer = poll.get(), &offer] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      timer->stop();
      offer = {dialog->nameFilters(), dialog->selectedNameFilter()};
      dialog->reject();
    });
    poll->start();
    return poll;
  };
  // Crosses far too many for a picture; the sheets are as any.
  WriteInputFile(
      "[Fine]\r\nXn=2\r\nYn=1\r\nXd=100\r\nYd=50\r\n"
      "[Dense]\r\nXn=2\r\nYn=1\r\nXd=1000000\r\nYd=1000000\r\nXs=1\r\nYs=1\r\n");
  Open();
  CBuse()->setEditText(QStringLiteral("Fine"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  ASSERT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/index.geojson")));
  Offer offer;
  {
    auto poll = look(offer);
    EXPECT_FALSE(Preview()->SaveAs());
  }
  EXPECT_EQ(offer.filters, (QStringList{"DXF drawing (*.dxf)", "SVG picture (*.svg)", "GeoJSON sheet index (*.geojson)",
                                        "Drawing register (*.csv)"}));
  EXPECT_EQ(offer.selected, QStringLiteral("GeoJSON sheet index (*.geojson)"));
  ASSERT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/plan.dxf")));

  // No picture: the index and the register are offered and written.
  CBuse()->setEditText(QStringLiteral("Dense"));
  WaitForRedraw();
  ASSERT_EQ(Canvas()->CurrentDrawing(), nullptr);
  {
    auto poll = look(offer);
    EXPECT_FALSE(Preview()->SaveAs());
  }
  EXPECT_EQ(offer.filters, (QStringList{"GeoJSON sheet index (*.geojson)", "Drawing register (*.csv)"}));
  EXPECT_EQ(offer.selected, QStringLiteral("GeoJSON sheet index (*.geojson)"));
  EXPECT_TRUE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/dense.csv")));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(Preview()->SaveAs(scriptFolder.path() + QStringLiteral("/dense.svg")));
  EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("There is no picture to save.")});

  // A section the file lacks: said at once, no dialog, nothing written.
  errors.clear();
  CBuse()->setEditText(QStringLiteral("Nope"));
  WaitForRedraw();
  offer = {};
  {
    auto poll = look(offer);
    EXPECT_FALSE(Preview()->SaveAs());
  }
  EXPECT_TRUE(offer.filters.isEmpty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Section 'Nope' is not in "))) << errors[0].toStdString();
  EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::Files), (QStringList{"dense.csv", "index.geojson", "plan.dxf"}));
}

// The neighbour marks as the preview draws them: every side whose neighbour
// the script saves too, with that sheet's number.
TEST_F(PreviewTest, DrawsTheNeighbourMarksOfEverySheet) {
  WriteInputFile(
      "[Pil]\r\nXo=0\r\nYo=0\r\nXd=120\r\nYd=80\r\nXs=0\r\nXn=3\r\nYn=3\r\nPrefixC=R\r\n"
      "TextC=6\r\nTextB=20\r\nNrPrefix=Blad-\r\nBlockNeighbour=PIL\r\n");
  Open();
  CBuse()->setEditText(QStringLiteral("Pil"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  const Drawing* d = Canvas()->CurrentDrawing();
  ASSERT_NE(d, nullptr);
  // 3 x 3 cells share 12 sides: a mark on each side of each.
  std::vector<std::string> values;
  for (const DrawInsertion& ins : d->insertions) {
    if (ins.paperSpace || d->blocks[ins.block] != "PIL") continue;
    ASSERT_EQ(ins.attributeCount, 1u);
    values.emplace_back(d->Text(d->attributes[ins.firstAttribute]));
  }
  EXPECT_EQ(values.size(), 24u);
  EXPECT_EQ(std::count(values.begin(), values.end(), "Blad-R22"), 4);
  Preview()->resize(900, 640);
  QTest::keyClick(Canvas(), Qt::Key_Home);
  Canvas()->ZoomAroundCentre(1.8);
  Canvas()->Pan(-0.22, 0);
  if (const QString path = qEnvironmentVariable("TESSARIN_NEIGHBOUR_SCREENSHOT"); !path.isEmpty()) {
    EXPECT_TRUE(Preview()->grab().save(path)) << path.toStdString();
  }
}

TEST_F(PreviewTest, SaveAsOffersTheSectionsNameInTheScriptFolderSaysWhereItWroteAndReportsToTheErrorBox) {
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  // The script folder and the section's name without the characters no file name may hold.
  EXPECT_EQ(Preview()->SuggestedPath(QStringLiteral(".dxf")), Native(scriptFolder.path() + "/R-Test-1200.dxf"));
  auto* saved = Preview()->findChild<QLabel*>(QStringLiteral("PreviewSaved"));
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->text().isEmpty());

  // After a Save as elsewhere, the next one opens there.
  const QString other = scriptFolder.path() + QString::fromUtf16(u"/\u00C5sa");
  ASSERT_TRUE(QDir().mkpath(other));
  const QString written = other + "/mine.svg";
  ASSERT_TRUE(Preview()->SaveAs(written));
  EXPECT_TRUE(saved->text().endsWith(Native(written))) << saved->text().toStdString();
  EXPECT_EQ(Preview()->SuggestedPath(QStringLiteral(".svg")), Native(other + "/R-Test-1200.svg"));

  // A file that cannot be written: the window's error box, and the note is gone.
  EXPECT_FALSE(Preview()->SaveAs(scriptFolder.path() + "/no/such/folder/x.dxf"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("x.dxf"))) << errors[0].toStdString();
  EXPECT_TRUE(saved->text().isEmpty());

  // Another section drawn: the line no longer speaks of it.
  ASSERT_TRUE(Preview()->SaveAs(written));
  ASSERT_FALSE(saved->text().isEmpty());
  CBuse()->setEditText(QStringLiteral("S-Test-1:500"));
  WaitForRedraw();
  ASSERT_NE(Canvas()->CurrentDrawing(), nullptr);
  EXPECT_TRUE(saved->text().isEmpty()) << saved->text().toStdString();

  // Names that keep nothing fall back to the program's.
  CBuse()->setEditText(QStringLiteral("::"));
  WaitForRedraw();
  EXPECT_EQ(Preview()->SuggestedPath(QStringLiteral(".geojson")), Native(other + "/Tessarin.geojson"));
}

}  // namespace
}  // namespace tessarin::testing

namespace tessarin::testing {
namespace {

// A grid of n x n cells with headings and a key plan.
std::string BigSection(const char* name, int n, int textR = 24) {
  return std::string("[") + name +
         "]\r\nXo=0\r\nYo=0\r\nXd=100\r\nYd=100\r\nXs=50\r\nYs=50\r\nXn=" + std::to_string(n) +
         "\r\nYn=" + std::to_string(n) + "\r\nTextR=" + std::to_string(textR) +
         "\r\nUCS-PS=KEYPLAN\r\nUCS-PS-Skala=0.1\r\nBlockKeyplanNr=S-KEYPLAN-NR\r\n";
}

class PreviewFitTest : public PreviewTest {
 protected:
  // The whole drawing, headings in full, inside the picture and clear of the
  // key-plan box.
  void ExpectWholeDrawingInView(const char* when) const {
    SCOPED_TRACE(when);
    const DrawBounds extent = Canvas()->ExtentOfDrawing();
    ASSERT_FALSE(extent.empty);
    const QRectF drawn =
        QRectF(Canvas()->Pixel(extent.minX, extent.maxY), Canvas()->Pixel(extent.maxX, extent.minY)).normalized();
    EXPECT_TRUE(QRectF(Canvas()->rect()).contains(drawn))
        << drawn.left() << "," << drawn.top() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_FALSE(drawn.intersects(Canvas()->KeyPlanBox())) << "the key plan covers the drawing";
    // And not needlessly small: one side nearly fills its room.
    EXPECT_GT(std::max(drawn.width() / Canvas()->width(), drawn.height() / Canvas()->height()), 0.6);
  }
  void ZoomIn() {
    Wheel(QPointF(50, 50), 6);
    ASSERT_GT(Canvas()->Scale(), 0);
  }
};

TEST_F(PreviewFitTest, FitsOnOpeningOnAnotherSectionAndOnAnotherExtentAndKeepsTheViewOtherwise) {
  WriteInputFile(BigSection("Big-100", 100) + "\r\n" + BigSection("Small-3", 3) + "\r\n" + BigSection("Wide", 3, 90));
  Open();
  CBuse()->setEditText(QStringLiteral("Big-100"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  ExpectWholeDrawingInView("on opening");

  // Zoomed in, closed, another section, opened again: the new section, fitted.
  ZoomIn();
  Preview()->close();
  CBuse()->setEditText(QStringLiteral("Small-3"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
  ExpectWholeDrawingInView("opened on another section");

  // Another section while open: fitted once it is drawn.
  ZoomIn();
  window->activateWindow();
  const std::size_t shown = Preview()->Shown();
  CBuse()->setEditText(QStringLiteral("Wide"));
  WaitForRedraw();
  ASSERT_EQ(Preview()->Shown(), shown + 1);
  ExpectWholeDrawingInView("another section while open");

  // A save that leaves the extent as it was keeps the user's view; one that
  // changes it fits again.
  ZoomIn();
  const double zoomed = Canvas()->Scale();
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  ToEnd(Pane("Mindata"));
  Type("\n");
  Tab();
  EXPECT_DOUBLE_EQ(Canvas()->Scale(), zoomed);
  QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
  Pane("Mindata")->selectAll();
  Type(QString::fromStdString(BigSection("Wide", 5, 90)).remove(QLatin1Char('\r')));
  Tab();
  ExpectWholeDrawingInView("another extent");

  // Home fits from anywhere in the preview window, and so does a resize of a fitted view.
  ZoomIn();
  Preview()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Preview()));
  Preview()->Findings()->setFocus();
  QTest::keyClick(Preview()->Findings(), Qt::Key_Home);
  ExpectWholeDrawingInView("Home in the findings list");
  Preview()->resize(500, 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Canvas()->window()->size() == QSize(500, 700); }));
  ExpectWholeDrawingInView("a resize");
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, ADrawingErrorIsListedBesideTheFindingsNotInsteadOfThem) {
  WriteInputFile("[Bad]\r\nXn=2\r\nYn=2\r\nTextC=abc\r\nLayQ=1\r\n");
  Open();
  CBuse()->setEditText(QStringLiteral("Bad"));
  QTest::mouseClick(Button(), Qt::LeftButton);
  ASSERT_NE(Preview(), nullptr);
  const QStringList texts = FindingTexts();
  ASSERT_GE(texts.size(), 2) << texts.join('|').toStdString();
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("error: "))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.filter(QStringLiteral("LayQ")).size() >= 1) << texts.join('|').toStdString();
  EXPECT_EQ(Canvas()->CurrentDrawing(), nullptr);
}

}  // namespace
}  // namespace tessarin::testing
