// Writes that fail part-way or lose their folder: the message is the one the
// window names, the earlier file is intact and no temporary file is left.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "fixtures/faults.h"
#include "fixtures/reasons.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

// Hidden entries and subfolders count too, so a leftover temporary file shows up whatever its
// name. Without the dot entries an untouched folder gives an empty list.
QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using FaultTest = WindowTest;

TEST_F(FaultTest, AFullDiskWhileSavingTheInputKeepsTheEarlierFile) {
  const std::string earlier = "[Old]\r\nXn=1\r\n";
  WriteInputFile(earlier);
  Open();
  Type("typed ");
  // The save has 19 bytes to write ("typed " plus the 13 of the earlier file), more than the 8 set
  // here, so it breaks off after it has begun.
  files.diskFullAfter = 8;
  Tab();
  files.diskFullAfter.reset();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QString::fromStdString("Stream write error in file " + InputFile() + ": " + DiskFull() + "."));
  EXPECT_EQ(InputFileBytes(), earlier);
  EXPECT_EQ(EntriesOf(appFolder.path()), QStringList{QStringLiteral("Tessarin.ini")});
  // The edit must survive in the pane, since the file still holds the earlier text.
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("typed [Old]")));

  // With room again, the next exit saves.
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  Tab();
  // The list was not cleared, so a second failed save would make this 2.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(InputFileBytes(), "typed [Old]\r\nXn=1\r\n");
}

TEST_F(FaultTest, AProgramFolderThatVanishesIsReportedOnTheNextSave) {
  Open();
  // Removed only after the window has opened, so the loss is first met when Tab leaves the pane
  // and saves it.
  ASSERT_TRUE(QDir(appFolder.path()).removeRecursively());
  Type("x");
  Tab();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QString::fromStdString("Cannot create file " + InputFile() + ": " + NoSuchFolder() + "."));
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("x[R-Test-1:200]")));
}

// A script that could not be written stays in the pane to be copied, but
// the pane no longer says it was saved; the box says why.
TEST_F(FaultTest, AScriptThatCannotBeWrittenIsNamedWithItsReasonAndThePaneSaysSo) {
  const QString folder = FolderText(scriptFolder.path());
  const std::string earlier = Utf8ToCp1252(folder.toStdString()) + "R-Test-1200_Blad_240305140709.scr";
  // With the plain name taken, a click on Bblad has to pick the name ending in "-2". The faults
  // therefore strike next to a finished script, which must come through unchanged.
  WriteFileAtomically(earlier, "; earlier script\r\n");
  const std::string written = Utf8ToCp1252(folder.toStdString()) + "R-Test-1200_Blad_240305140709-2.scr";
  const struct {
    const char* name;
    std::function<void(FaultyFiles&)> fault;
    // Held without the closing full stop, which the comparison below adds.
    std::string message;
  } cases[] = {
      {"a full disk", [](FaultyFiles& f) { f.diskFullAfter = 4096; },
       "Stream write error in file " + written + ": " + DiskFull()},
      {"a short write", [](FaultyFiles& f) { f.shortWrite = true; },
       "Stream write error in file " + written + ": " + DiskFull()},
      {"a failed sync", [](FaultyFiles& f) { f.syncFails = true; },
       "Stream write error in file " + written + ": " + platform::ErrorText(platform::CommonError::kIoError)},
      {"a failed rename", [](FaultyFiles& f) { f.renameFails = true; },
       "Cannot create file " + written + ": " + AccessDenied()},
      {"the name taken before the rename",
       [](FaultyFiles& f) {
         // Puts a file at the target path after the name was chosen as free but before the rename,
         // so a rename that replaces would destroy it. This case stays last because the check
         // after the loop reads that file.
         f.beforeCommit = [](const std::string& path) { WriteFileAtomically(path, "; another program's\r\n"); };
       },
       "Cannot create file " + written + ": " + NameTaken()},
  };
  Open();
  Eroot()->setText(folder);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    // Frees the "-2" name, so that what one case leaves cannot change the name chosen in the next.
    QFile::remove(QString::fromStdString(written));
    c.fault(files);
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
    // Cleared before the checks: a failed ASSERT leaves the test at once, and a fault still set
    // would carry over into the next case.
    files.Clear();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QString::fromStdString(c.message + "."));
    EXPECT_EQ(ReadWholeFile(earlier), "; earlier script\r\n");
    EXPECT_EQ(OutputPane()->LineText(2), QString::fromStdString("; Skript INTE sparat / script NOT saved: " + written));
    EXPECT_EQ(OutputPane()->LineText(3), FromCp1252("; Konnektionslinjer, rutn\xE4t")) << "the script is kept";
    // An undo step here could bring back a line claiming that the script was saved.
    EXPECT_EQ(OutputPane()->IsUndoAvailable(), false);
  }
  EXPECT_EQ(ReadWholeFile(written), "; another program's\r\n") << "made in between, and not replaced";

  // Written, the pane says where.
  QFile::remove(QString::fromStdString(written));
  // Still holds the error of the last case.
  errors.clear();
  QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(OutputPane()->LineText(2), QString::fromStdString("; Skript sparat i filen: " + written));
}

TEST_F(FaultTest, ARealFullDiskWhileWritingAScriptLeavesNothing) {
  if (!kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  const QString folder = FolderText(scriptFolder.path());
  const std::string path = Utf8ToCp1252(folder.toStdString()) + "R-Test-1200_Blad_240305140709.scr";
  Open();
  Eroot()->setText(folder);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  {
    // The limit applies to this block only; the checks after it run without one.
    FileSizeLimit full(4096);
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  }
  ASSERT_EQ(errors.size(), 1u);
  // Passing a file size limit has its own system reason, unlike the disk-full text of the injected
  // faults. The name has no "-2", as this folder starts empty.
  EXPECT_EQ(errors[0], QString::fromStdString("Stream write error in file " + path + ": File too large."));
  EXPECT_TRUE(EntriesOf(scriptFolder.path()).isEmpty());
}

TEST_F(FaultTest, AScriptFolderThatVanishesIsReported) {
  const QString folder = FolderText(scriptFolder.path() + "/gone");
  ASSERT_TRUE(QDir().mkpath(folder));
  Open();
  Eroot()->setText(folder);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  // The folder exists while its name is entered and is gone by the time the script is written.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  // The file name follows the folder directly, so the folder text must already end in a separator.
  EXPECT_EQ(errors[0], QStringLiteral("Cannot create file ") + folder +
                           QString::fromStdString("R-Test-1200_Kryss_240305140709.scr: " + NoSuchFolder() + "."));
  // The parent stays empty: the missing folder is not made again.
  EXPECT_TRUE(EntriesOf(scriptFolder.path()).isEmpty());
}

TEST_F(FaultTest, AFullDiskAtCloseKeepsTheEarlierStateAndNamesTheValue) {
  if (!kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  Open();
  window->move(40, 50);
  Close();
  // A first run that stores its place gives the failing one below something to lose.
  ASSERT_EQ(State()->value("WinLeft").toInt(), 40);

  Open();
  window->move(70, 80);
  errors.clear();
  {
    // One byte is less than any settings file with a value in it, so the write at closing must
    // fail.
    FileSizeLimit full(1);
    Close();
  }
  // Both coordinates changed, yet only one error is reported, and it names WinTop.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Failed to set data for 'WinTop'"));
  // The file on disk (this process's QSettings objects share unsaved values).
  const std::optional<std::string> stored =
      ReadWholeFile(settingsFolder.path().toStdString() + "/Nordvinkel/Tessarin.conf");
  ASSERT_TRUE(stored.has_value());
  // 40 and 50 come from the first run; 70 or 80 here would mean that the failed close had reached
  // the file.
  EXPECT_NE(stored->find("WinLeft=40"), std::string::npos) << *stored;
  EXPECT_NE(stored->find("WinTop=50"), std::string::npos) << *stored;
  // A lock or temporary file left beside the settings would be listed here.
  EXPECT_EQ(EntriesOf(settingsFolder.path() + QStringLiteral("/Nordvinkel")),
            QStringList{QStringLiteral("Tessarin.conf")});
}

}  // namespace
}  // namespace tessarin::testing
