#pragma once
// A window under test: its own program folder (so the input file lives in a
// temporary folder), its own settings store, the error box and the browser
// replaced by recorders, and a fixed clock and user for the generators.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/file_doubles.h"
#include "window/script_pane.h"
#include "window/tf.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessarin::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds and shows the window, waiting until it is active. With
  // realErrorBox the window shows its own modal error box.
  TF& Open(bool realErrorBox = false);
  // Closes and destroys it (FormDestroy runs).
  void Close();

  template <typename T>
  T* Control(const char* name) const {
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QPlainTextEdit* Pane(const char* name) const { return Control<QPlainTextEdit>(name); }
  ScriptPane* OutputPane() const { return Control<ScriptPane>("Mutdata"); }
  QComboBox* CBuse() const { return Control<QComboBox>("CBuse"); }
  QLineEdit* Eroot() const { return Control<QLineEdit>("Eroot"); }
  // A pane's text with "\n" between lines, exactly as held (no space folding).
  static QString TextOf(const QPlainTextEdit* pane);
  static QString TextOf(const ScriptPane* pane) { return pane->Text(); }

  // The focus moves on with the Tab key, from wherever it is.
  static void Tab();
  // Types text into the focused control.
  static void Type(const QString& text);
  // Moves the text cursor of a pane to its end.
  static void ToEnd(QPlainTextEdit* pane);
  static QWidget* Focused() { return QApplication::focusWidget(); }

  // Paths as the window writes and shows them: this system's delimiter.
  static QString Native(const QString& path);
  // A folder's path with the delimiter at its end, as the folder box completes it.
  static QString FolderText(const QString& path) { return Native(path) + Delimiter(); }
  static QString Delimiter();
  // The folder box's designed text on this system.
  static QString DesignedFolder();
  // Whether any face of this machine is of fixed pitch (a fresh wine prefix
  // has none Qt can use: only bitmap fonts).
  static bool HasFixedPitchFace();

  std::string InputFile() const { return program.InputFile().Spelling(); }
  std::optional<std::string> InputFileBytes() const;
  // Which file stands under the path (inode, or Windows file index); 0 when none.
  static std::uint64_t FileIdentity(const std::string& path);
  void WriteInputFile(const std::string& bytes) const;
  static std::string FixtureBytes(const std::string& path);

  // The remembered state of the program named program.AppBaseName.
  std::unique_ptr<QSettings> State() const;

  // Saves a picture of the window to $TESSARIN_SCREENSHOT when that is set.
  void SaveScreenshotIfAsked() const;

  // The system's files, failing where a test asks (a full disk, say).
  FaultyFiles files{platform::SystemFiles()};
  QTemporaryDir appFolder;
  QTemporaryDir scriptFolder;
  QTemporaryDir settingsFolder;
  ProgramInfo program;
  std::vector<QString> errors;
  std::vector<QUrl> opened;
  // Whether the desktop's browser opens a page.
  bool browserOpens = true;
  // The help page's web address as the build would set it (empty: none).
  QUrl helpPageAddress;
  // Every question asked, and the answers to give, first to last; with none
  // left the answer is "No" where it is offered, else the first answer.
  std::vector<QString> questions;
  std::vector<QString> answers;
  std::unique_ptr<TF> window;
};

}  // namespace tessarin::testing
