// Qt's own texts (the standard buttons, the text panes' context menu) in
// Swedish for a Swedish user, and in English for everyone else.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <memory>

#include "window/qt_translations.h"

namespace tessarin::testing {
namespace {

// The captions of a box's Yes, No and Cancel, as AskBox makes them.
QStringList StandardButtonTexts() {
  QMessageBox box;
  QStringList texts;
  for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
    texts << box.addButton(b)->text();
  }
  return texts;
}

QStringList ContextMenuTexts(QWidget& pane) {
  std::unique_ptr<QMenu> menu;
  if (auto* line = qobject_cast<QLineEdit*>(&pane)) menu.reset(line->createStandardContextMenu());
  if (auto* text = qobject_cast<QPlainTextEdit*>(&pane)) menu.reset(text->createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  return texts.mid(0, 2);
}

// Qt's own file dialog for saving (the preview's Save as on Linux): its
// labels and buttons.
QStringList FileDialogTexts() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList texts;
  for (const char* name : {"fileNameLabel", "fileTypeLabel"}) {
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    texts << (label != nullptr ? label->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(name)));
  }
  QStringList buttons;  // in their order on this platform
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
  }
  buttons.sort();
  return texts + buttons;
}

// Where the catalogue is for this build: beside the program on Windows (as
// in the zip), Qt's own folder on Linux (as the Debian package has it).
QStringList Folders() { return QtTranslationFolders(QCoreApplication::applicationDirPath()); }

class QtTranslationsTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveQtTranslations(); }
};

TEST_F(QtTranslationsTest, SwedishFirstGivesSwedishButtonsAndMenus) {
  const QStringList english{"&Yes", "&No", "Cancel"};
  ASSERT_EQ(StandardButtonTexts(), english);
  const struct {
    QStringList languages;
    bool swedish;
  } cases[] = {
      // clang-format off
      {{"sv-SE", "sv"}, true},
      {{"sv"}, true},
      {{"sv-FI", "fi-FI"}, true},
      {{"en-US", "sv-SE"}, false},  // English first: Qt's own English
      {{"pl-PL"}, false},
      {{}, false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languages.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(InstallQtTranslations(c.languages, Folders()), c.swedish);
    EXPECT_EQ(StandardButtonTexts(), (c.swedish ? QStringList{"&Ja", "&Nej", "Avbryt"} : english));
    QLineEdit line;
    QPlainTextEdit pane;
    const QStringList undoRedo = c.swedish ? QStringList{"&\u00C5ngra", "&G\u00F6r om"} : QStringList{"&Undo", "&Redo"};
    EXPECT_EQ(ContextMenuTexts(line), undoRedo);
    EXPECT_EQ(ContextMenuTexts(pane), undoRedo);
    EXPECT_EQ(FileDialogTexts(), (c.swedish ? QStringList{"Fil&namn:", "Filer av typen:", "&Spara", "Avbryt"}
                                            : QStringList{"File &name:", "Files of type:", "&Save", "Cancel"}));
    RemoveQtTranslations();
  }
  EXPECT_EQ(StandardButtonTexts(), english);
}

TEST_F(QtTranslationsTest, AFolderWithoutTheCatalogueLeavesEnglish) {
  EXPECT_FALSE(InstallQtTranslations({"sv-SE"}, {QStringLiteral("/no/such/folder")}));
  EXPECT_EQ(StandardButtonTexts(), (QStringList{"&Yes", "&No", "Cancel"}));
#ifdef _WIN32
  // The Windows build carries it beside the program, as the zip does.
  EXPECT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/translations/" + kQtSwedishCatalogue));
#endif
}

#ifndef _WIN32
// The user's language as Qt reads it from the environment (LANGUAGE, then
// LC_ALL, LC_MESSAGES, LANG), in a run of this program of its own.
TEST_F(QtTranslationsTest, TheLanguageOfTheEnvironmentCounts) {
  if (qEnvironmentVariableIsSet("TESSARIN_TEST_LANGUAGE_RUN")) {
    ASSERT_TRUE(InstallQtTranslations(QLocale::system().uiLanguages(), Folders()))
        << QLocale::system().uiLanguages().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(StandardButtonTexts(), (QStringList{"&Ja", "&Nej", "Avbryt"}));
    return;
  }
  for (const char* variable : {"LANGUAGE", "LANG"}) {
    SCOPED_TRACE(variable);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TESSARIN_TEST_LANGUAGE_RUN"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(variable), QStringLiteral("sv_SE.UTF-8"));
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=QtTranslationsTest.TheLanguageOfTheEnvironmentCounts")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
  }
}
#endif

}  // namespace
}  // namespace tessarin::testing
