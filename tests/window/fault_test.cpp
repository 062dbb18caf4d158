// Writes that fail part-way or lose their folder: the message is the one the
// window names, the earlier file is intact and no temporary file is left.
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "fixtures/faults.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using FaultTest = WindowTest;

TEST_F(FaultTest, AFullDiskWhileSavingTheInputKeepsTheEarlierFile) {
  if (!kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  const std::string earlier = "[Old]\r\nXn=1\r\n";
  WriteInputFile(earlier);
  Open();
  Type("typed ");
  {
    FileSizeLimit full(8);
    Tab();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Stream write error."));
  EXPECT_EQ(InputFileBytes(), earlier);
  EXPECT_EQ(EntriesOf(appFolder.path()), QStringList{QStringLiteral("Tessarin.ini")});
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("typed [Old]")));

  // With room again, the next exit saves.
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  Tab();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(InputFileBytes(), "typed [Old]\r\nXn=1\r\n");
}

TEST_F(FaultTest, AProgramFolderThatVanishesIsReportedOnTheNextSave) {
  Open();
  ASSERT_TRUE(QDir(appFolder.path()).removeRecursively());
  Type("x");
  Tab();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], FromCp1252("Cannot create file " + InputFile() + "."));
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("x[R-Test-1:200]")));
}

TEST_F(FaultTest, AFullDiskWhileWritingAScriptKeepsTheEarlierScript) {
  if (!kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  const QString folder = FolderText(scriptFolder.path());
  const std::string name = "R-Test-1200_Blad_240305140709.scr";
  const std::string path = Utf8ToCp1252(folder.toStdString()) + name;
  WriteFileAtomically(path, "; earlier script\r\n");
  Open();
  Eroot()->setText(folder);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  {
    FileSizeLimit full(4096);
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Stream write error."));
  EXPECT_EQ(ReadWholeFile(path), "; earlier script\r\n");
  EXPECT_EQ(EntriesOf(scriptFolder.path()), QStringList{QString::fromStdString(name)});
}

TEST_F(FaultTest, AScriptFolderThatVanishesIsReported) {
  const QString folder = FolderText(scriptFolder.path() + "/gone");
  ASSERT_TRUE(QDir().mkpath(folder));
  Open();
  Eroot()->setText(folder);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QTest::mouseClick(Control<QPushButton>("Bkryss"), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            QStringLiteral("Cannot create file ") + folder + QStringLiteral("R-Test-1200_Kryss_240305140709.scr."));
  EXPECT_TRUE(EntriesOf(scriptFolder.path()).isEmpty());
}

TEST_F(FaultTest, AFullDiskAtCloseKeepsTheEarlierStateAndNamesTheValue) {
  if (!kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  Open();
  window->move(40, 50);
  Close();
  ASSERT_EQ(State()->value("WinLeft").toInt(), 40);

  Open();
  window->move(70, 80);
  errors.clear();
  {
    FileSizeLimit full(1);
    Close();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], QStringLiteral("Failed to set data for 'WinTop'"));
  // The file on disk (this process's QSettings objects share unsaved values).
  const std::optional<std::string> stored =
      ReadWholeFile(settingsFolder.path().toStdString() + "/Nordvinkel/Tessarin.conf");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find("WinLeft=40"), std::string::npos) << *stored;
  EXPECT_NE(stored->find("WinTop=50"), std::string::npos) << *stored;
  EXPECT_EQ(EntriesOf(settingsFolder.path() + QStringLiteral("/Nordvinkel")),
            QStringList{QStringLiteral("Tessarin.conf")});
}

}  // namespace
}  // namespace tessarin::testing
