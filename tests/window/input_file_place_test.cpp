// Which input file the window edits: beside the program where it may be
// written, else the user's own, filled at first from a file beside the
// program; and no script from a file that does not hold the pane's text.
#include <QDir>
#include <QTest>
#include <cstdlib>

#include "fixtures/file_doubles.h"
#include "fixtures/sample_input.h"
#include "platform/platform.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

class InputFilePlaceTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
#ifdef _WIN32
    GTEST_SKIP() << "the user's own folder is the known folder %APPDATA%, which no test can move; "
                    "the Windows stage's installer check covers it";
#endif
    ASSERT_TRUE(configFolder.isValid());
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit());
  }
  void TearDown() override {
    WindowTest::TearDown();
    if (hadConfig_) {
      qputenv("XDG_CONFIG_HOME", oldConfig_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }
  // The decision the program makes at start.
  void Locate(bool programFolderReadOnly) {
    FaultyFiles files(platform::SystemFiles());
    files.readOnlyFolder = programFolderReadOnly ? appFolder.path().toStdString() : "";
    program.Input = LocateInputFile(program.AppFolder, program.AppBaseName, files);
  }
  std::string Beside() const { return (program.AppFolder + "Tessarin.ini").Spelling(); }
  std::string UserFile() const { return configFolder.path().toStdString() + "/Nordvinkel/Tessarin.ini"; }
  void MakeScript() {
    CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
    Eroot()->setText(scriptFolder.path() + "/");
    QTest::mouseClick(Control<QPushButton>("Bblad"), Qt::LeftButton);
  }
  QStringList Scripts() const { return QDir(scriptFolder.path()).entryList(QDir::Files); }

  QTemporaryDir configFolder;
  QByteArray oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(InputFilePlaceTest, AProgramFolderThatMayNotBeWrittenSendsThePaneToTheUsersFile) {
  const std::string firm = "[R-Test-1:200]\r\nXn=2\r\nYn=1\r\nXd=100\r\nYd=50";
  const struct {
    const char* name;
    bool template_;  // a file beside the program
  } cases[] = {{"no file beside the program: the sample", false}, {"the firm's file beside the program", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(QString::fromStdString(Beside()));
    QDir(configFolder.path()).removeRecursively();
    if (c.template_) WriteFileAtomically(Beside(), firm);
    Locate(/*programFolderReadOnly=*/true);
    ASSERT_EQ(InputFile(), UserFile());
    const std::string shown = c.template_ ? firm : FixtureBytes(TESSARIN_SAMPLE_INPUT);

    Open();
    EXPECT_EQ(TextOf(Pane("Mindata")), PaneTextFromFile(shown).replace(QChar::ParagraphSeparator, '\n'));
    EXPECT_TRUE(Control<QLabel>("Linput")->toolTip().endsWith(QString::fromStdString("File: " + UserFile())));
    EXPECT_FALSE(ReadWholeFile(UserFile())) << "nothing written before the pane is left";
    MakeScript();  // leaves the pane: the user's file is made, then read
    EXPECT_EQ(ReadWholeFile(UserFile()), shown);
    EXPECT_EQ(Scripts().size(), 1);
    EXPECT_EQ(QDir(appFolder.path()).entryList(QDir::Files).size(), c.template_ ? 1 : 0);
    if (c.template_) {
      EXPECT_EQ(ReadWholeFile(Beside()), firm) << "the firm's file is only read";
    }
    Close();
    for (const QString& script : Scripts()) QFile::remove(scriptFolder.filePath(script));

    // The next start edits the user's file, the firm's file notwithstanding.
    WriteFileAtomically(UserFile(), "[Mine]\r\n");
    Locate(/*programFolderReadOnly=*/true);
    Open();
    EXPECT_EQ(TextOf(Pane("Mindata")), QStringLiteral("[Mine]\n"));
    Close();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(InputFilePlaceTest, BesideTheProgramWinsWhenBothExistAndItMayBeWritten) {
  WriteFileAtomically(Beside(), "[Beside]\r\n");
  QDir(configFolder.path()).mkpath(QStringLiteral("Nordvinkel"));
  WriteFileAtomically(UserFile(), "[User]\r\n");
  Locate(/*programFolderReadOnly=*/false);
  Open();
  EXPECT_EQ(TextOf(Pane("Mindata")), QStringLiteral("[Beside]\n"));
  Type("; kept\n");
  Tab();
  EXPECT_EQ(ReadWholeFile(Beside()), "; kept\r\n[Beside]\r\n");
  EXPECT_EQ(ReadWholeFile(UserFile()), "[User]\r\n");
  EXPECT_TRUE(errors.empty());
}

// A user folder that cannot be made (a plain file stands in its way, which
// holds for root too): the designed message with the user's path, the pane
// keeps its text, and no button builds a script from a file that does not
// hold it, however often it is pressed.
TEST_F(InputFilePlaceTest, AUsersFolderThatCannotBeWrittenKeepsThePaneAndBuildsNothing) {
  QFile blocker(configFolder.filePath(QStringLiteral("Nordvinkel")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Locate(/*programFolderReadOnly=*/true);
  const QString message = QString::fromStdString("Cannot create file " + UserFile() + ": Not a directory.");
  Open();
  Type("typed ");
  Tab();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], message);
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("typed [R-Test-1:200]\n")));
  for (int press = 0; press < 2; ++press) {
    MakeScript();
    EXPECT_EQ(errors.size(), 2u + press) << "each press tries to save the pane again";
    EXPECT_EQ(errors.back(), message);
  }
  EXPECT_TRUE(Scripts().isEmpty()) << "no script from defaults";
  EXPECT_TRUE(TextOf(OutputPane()).isEmpty());
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("typed [R-Test-1:200]\n")));
  EXPECT_TRUE(QDir(appFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A settings folder named with letters outside code page 1252
// (XDG_CONFIG_HOME=~/Łódź/cfg): the user's file is made there under the real
// name, never under a "?" spelling, and found again at the next start.
TEST_F(InputFilePlaceTest, AUsersFolderNamedOutsideTheCodePageHoldsTheUsersFile) {
  const QString config = configFolder.path() + QString::fromUtf16(u"/\u0141\u00F3d\u017A/cfg");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
  const std::string user = QFile::encodeName(config).toStdString() + "/Nordvinkel/Tessarin.ini";
  Locate(/*programFolderReadOnly=*/true);
  ASSERT_EQ(InputFile(), user);
  Open();
  EXPECT_TRUE(Control<QLabel>("Linput")->toolTip().endsWith(config + QStringLiteral("/Nordvinkel/Tessarin.ini")));
  Type("; mine\n");
  Tab();
  EXPECT_EQ(ReadWholeFile(user).value_or("").rfind("; mine\r\n", 0), 0u);
  Close();
  Locate(/*programFolderReadOnly=*/true);
  Open();
  EXPECT_TRUE(TextOf(Pane("Mindata")).startsWith(QStringLiteral("; mine\n")));
  Close();
  EXPECT_EQ(QDir(configFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QString::fromUtf16(u"\u0141\u00F3d\u017A")});
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tessarin::testing
