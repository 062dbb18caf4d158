// The remembered window state: first run, round trip, negative positions,
// values of the wrong type, and a program under another name.
#include <QDir>
#include <QFile>
#include <QTest>

#include "fixtures/sample_input.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

class WindowStateTest : public WindowTest {
 protected:
  // The store as text, to put values of any type in place.
  void WriteStore(const QByteArray& ini) const {
    QDir(settingsFolder.path()).mkpath(QStringLiteral("Nordvinkel"));
    QFile file(settingsFolder.path() + "/Nordvinkel/" + QString::fromStdString(program.AppBaseName) + ".conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
  }
  bool RedFolder() const { return Eroot()->palette().color(QPalette::Text) == QColor(255, 0, 0); }
};

TEST_F(WindowStateTest, FirstRunOpensAsDesignedAndTheCloseStoresAllFour) {
  Open();
  EXPECT_EQ(window->pos(), QPoint(1167, 128));
  EXPECT_TRUE(State()->allKeys().isEmpty());
  Close();
  auto state = State();
  QStringList keys = state->allKeys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"Root", "Use", "WinHeight", "WinLeft", "WinMaximized", "WinTop", "WinWidth"}));
  EXPECT_EQ(state->value("WinWidth").toString(), QStringLiteral("546"));
  EXPECT_EQ(state->value("WinHeight").toString(), QStringLiteral("535"));
  EXPECT_EQ(state->value("WinTop").toString(), QStringLiteral("128"));
  EXPECT_EQ(state->value("WinLeft").toString(), QStringLiteral("1167"));
  EXPECT_EQ(state->value("WinMaximized").toString(), QStringLiteral("0"));
  // No section was remembered: the box held the input's first.
  EXPECT_EQ(state->value("Use"), QVariant(QStringLiteral("R-Test-1:200")));
  EXPECT_EQ(state->value("Root"), QVariant(DesignedFolder()));
  EXPECT_TRUE(errors.empty());
}

TEST_F(WindowStateTest, PositionSectionAndFolderComeBackAsTheyWere) {
  struct Case {
    QPoint pos;
    QString use;
    QString root;
    QString rootBack;
    bool red;
  };
  const Case cases[] = {
      {{300, 200},
       QStringLiteral("S-Test-1:500"),
       QStringLiteral("/no/such/folder/"),
       QStringLiteral("/no/such/folder/"),
       true},
      // A monitor left of the main one; texts as the box holds them, commas
      // and all, in code page 1252.
      {{-600, 50},
       QString::fromUtf16(u"a, b \u00E4\u0142"),
       Native(scriptFolder.path()),
       Native(scriptFolder.path()),
       false},
      {{0, 20}, QStringLiteral("@x"), QString(), QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use.toStdString());
    Open();
    window->move(c.pos);
    CBuse()->setEditText(c.use);
    Eroot()->setText(c.root);
    Close();
    Open();
    EXPECT_EQ(window->pos(), c.pos);
    EXPECT_EQ(CBuse()->currentText(), FromCp1252(ToCp1252(c.use)));
    EXPECT_EQ(CBuse()->count(), 0) << "the list waits for the box's first entry";
    EXPECT_EQ(Eroot()->text(), c.rootBack);
    EXPECT_EQ(RedFolder(), c.red);
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(WindowStateTest, AStoreWithOnlyWinTopMovesOnlyTheTopEdge) {
  State()->setValue("WinTop", 77);
  Open();
  EXPECT_EQ(window->pos(), QPoint(1167, 77));
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("R-Test-1:200"));
  EXPECT_EQ(Eroot()->text(), DesignedFolder());
  EXPECT_TRUE(errors.empty());
}

// A value of the wrong type ends the reading there: what came before stays
// applied, the rest is not read, the window opens with its input file, and
// the next close writes all four with their proper types.
TEST_F(WindowStateTest, AValueOfTheWrongTypeStopsTheReadingThere) {
  struct Case {
    const char* store;
    const char* message;
    QPoint pos;
    const char* use;
  };
  const Case cases[] = {
      {"WinTop=77\nWinLeft=abc\nUse=Sec\nRoot=/nowhere/\n", "Invalid data type for 'WinLeft'", {1167, 77}, "Mine"},
      {"WinTop=77\nWinLeft=99999999999\nUse=Sec\nRoot=/nowhere/\n",
       "Failed to get data for 'WinLeft'",
       {1167, 77},
       "Mine"},
      {"WinTop=2147483648\nWinLeft=5\n", "Failed to get data for 'WinTop'", {1167, 128}, "Mine"},
      {"WinTop=1.5\nWinLeft=5\n", "Invalid data type for 'WinTop'", {1167, 128}, "Mine"},
      {"WinTop=\nWinLeft=5\n", "Invalid data type for 'WinTop'", {1167, 128}, "Mine"},
      // Read as signed, then moved from far above onto the screen.
      {"WinTop=-2147483648\nWinLeft=5\nUse=one, two\nRoot=/nowhere/\n", "Invalid data type for 'Use'", {5, 0}, "Mine"},
      {"WinTop=1\nWinLeft=2\nUse=Sec\nRoot=@ByteArray(/x)\n", "Invalid data type for 'Root'", {2, 1}, "Sec"},
  };
#ifdef _WIN32
  GTEST_SKIP() << "a settings file's texts; the registry's own types are RegistryStateTest's";
#endif
  WriteInputFile("[Mine]\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    errors.clear();
    WriteStore(QByteArray("[General]\n") + c.store);
    Open();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QString::fromLatin1(c.message)) << "no full stop after the closing quote";
    EXPECT_EQ(window->pos(), c.pos);
    EXPECT_EQ(CBuse()->currentText(), QString::fromLatin1(c.use));
    EXPECT_EQ(Eroot()->text(), DesignedFolder());
    EXPECT_EQ(TextOf(Pane("Mindata")), QStringLiteral("[Mine]\n")) << "the input file is loaded all the same";
    window->move(10, 20);
    Close();
    auto state = State();
    EXPECT_EQ(state->value("WinTop").toString(), QStringLiteral("20"));
    EXPECT_EQ(state->value("WinLeft").toString(), QStringLiteral("10"));
    Open();
    EXPECT_EQ(window->pos(), QPoint(10, 20));
    EXPECT_EQ(errors.size(), 1u) << "the fault is cleared";
    Close();
  }
}

TEST_F(WindowStateTest, ARenamedProgramKeepsStateAndInputOfItsOwn) {
  Open();
  window->move(40, 60);
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  Tab();  // writes Tessarin.ini
  Close();
  ASSERT_TRUE(InputFileBytes());

  program.AppBaseName = "Tessarin2";
  Open();
  EXPECT_EQ(window->pos(), QPoint(1167, 128));
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("R-Test-1:200")) << "the sample's first section";
  EXPECT_EQ(TextOf(Pane("Mindata")), PaneTextFromFile(FixtureBytes(TESSARIN_SAMPLE_INPUT)));
  EXPECT_FALSE(InputFileBytes()) << "Tessarin2.ini does not exist yet";
  Close();
  EXPECT_EQ(State()->value("WinLeft").toString(), QStringLiteral("1167"));
  program.AppBaseName = "Tessarin";
  EXPECT_EQ(State()->value("WinLeft").toString(), QStringLiteral("40"));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
