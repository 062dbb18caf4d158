/*
 * Sets up each window test with its own folders and settings, then drives the window the way a
 * user would. SetUp fixes the settings path and the program's folder and name before Open builds a
 * window from them. The services Open hands over lead back into the fixture: messages, questions
 * and addresses land in its vectors, and replies come from its answers and browserOpens. The
 * keyboard helpers act on whatever widget has the focus, so they need an open, active window.
 */
#include "window_fixture.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFontDatabase>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "fixtures/script_env.h"
#include "platform/platform.h"
#include "uLib/cp1252.h"
#include "uLib/file_io.h"

namespace tessarin::testing {

namespace {

// The remembered states of earlier tests are gone: on Windows they live in
// the registry (of the test run's own wine prefix), which no folder holds.
void ForgetRememberedStates() {
#ifdef _WIN32
  // Clears the organisation's whole key, so the states of each AppBaseName a test used, such as
  // Tessarin and Tessarin2, go together.
  QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Nordvinkel"), QSettings::NativeFormat).clear();
#endif
}

}  // namespace

void WindowTest::SetUp() {
  ASSERT_TRUE(appFolder.isValid() && scriptFolder.isValid() && settingsFolder.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
  ForgetRememberedStates();
  program.AppFolder = FolderText(appFolder.path()).toStdString();
  program.AppBaseName = "Tessarin";
  program.AppInfo.ReadVersionStrings();
}

// The window goes first, so that whatever it stores on its way out is forgotten too.
void WindowTest::TearDown() {
  window.reset();
  ForgetRememberedStates();
}

QString WindowTest::Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString WindowTest::Delimiter() { return QString(QLatin1Char(platform::kPathDelimiter)); }

bool WindowTest::HasFixedPitchFace() {
  const QStringList families = QFontDatabase::families();
  return std::any_of(families.begin(), families.end(),
                     [](const QString& family) { return QFontDatabase::isFixedPitch(family); });
}

QString WindowTest::DesignedFolder() {
#ifdef _WIN32
  // Where c:\temp is missing the window offers the user's Documents folder.
  if (QDir(QStringLiteral("c:\\temp")).exists()) return QStringLiteral("c:\\temp\\");
  return QString::fromStdString(platform::DocumentsFolder()) + QStringLiteral("\\");
#else
  return QStringLiteral("/tmp/");
#endif
}

TF& WindowTest::Open(bool realErrorBox) {
  TFServices services;
  if (!realErrorBox) services.errorBox = [this](const QString& message) { errors.push_back(message); };
  services.openUrl = [this](const QUrl& address) {
    opened.push_back(address);
    return browserOpens;
  };
  services.helpPageAddress = helpPageAddress;
  services.files = &files;
  // The reply is an index into the offered answers: with Yes, No, Cancel offered, "No" gives 1 and
  // "" gives -1. Each question uses up one answer.
  services.ask = [this](const QString& question, const QStringList& offered) {
    questions.push_back(question);
    if (answers.empty()) return offered.contains(QStringLiteral("No")) ? static_cast<int>(offered.indexOf("No")) : 0;
    const QString answer = answers.front();
    answers.erase(answers.begin());
    return static_cast<int>(offered.indexOf(answer));  // one not offered closes the box
  };
  // Only the clock, date text, user name and decimal separator are replaced; input file, section
  // and folder stay as the window chose them, so tests still see its own choices.
  services.adjustEnvironment = [](ScriptEnvironment& env) {
    ScriptEnvironment fixed = TestEnvironment(env.inputFile.Spelling(), env.section, env.folder.Spelling());
    env.clock = fixed.clock;
    env.dateTimeText = fixed.dateTimeText;
    env.userName = fixed.userName;
    env.decimalSeparator = fixed.decimalSeparator;  // not the machine's locale
  };
  // When a window is still held, the new one is constructed before the old one is destroyed.
  window = std::make_unique<TF>(program, services);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  return *window;
}

// A close the window refuses, say after "Cancel", does not keep it: it is destroyed either way,
// and window is null until the next Open.
void WindowTest::Close() {
  window->close();
  window.reset();
}

// The raw text keeps no-break spaces, which toPlainText would turn into plain ones, but it parts
// paragraphs with U+2029.
QString WindowTest::TextOf(const QPlainTextEdit* pane) {
  QString text = pane->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void WindowTest::Tab() { QTest::keyClick(Focused(), Qt::Key_Tab); }

void WindowTest::Type(const QString& text) {
  for (QChar c : text) {
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(Focused(), Qt::Key_Return);
    } else {
      QTest::sendKeyEvent(QTest::Click, Focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

void WindowTest::ToEnd(QPlainTextEdit* pane) {
  QTextCursor cursor = pane->textCursor();
  cursor.movePosition(QTextCursor::End);
  // textCursor returned a copy, so the move shows only once it is set back.
  pane->setTextCursor(cursor);
}

std::optional<std::string> WindowTest::InputFileBytes() const { return ReadWholeFile(InputFile()); }

std::uint64_t WindowTest::FileIdentity(const std::string& path) {
#ifdef _WIN32
  // Access 0 asks for the file's attributes only, and sharing everything lets others read, write
  // or delete it meanwhile.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  // The two halves make one number: high 1 and low 5 give 4294967301.
  return known ? (std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) : 0;
#else
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
#endif
}

void WindowTest::WriteInputFile(const std::string& bytes) const { WriteFileAtomically(InputFile(), bytes); }

std::string WindowTest::FixtureBytes(const std::string& path) {
  // Binary mode keeps each "\r\n" as it stands; a file that cannot be opened yields an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<QSettings> WindowTest::State() const {
  auto state = std::make_unique<QSettings>(QStringLiteral("Nordvinkel"), QString::fromStdString(program.AppBaseName));
  // Without this, values from the organisation-wide or system-wide stores could show through as if
  // the program had written them.
  state->setFallbacksEnabled(false);
  return state;
}

void WindowTest::SaveScreenshotIfAsked() const {
  const QString path = qEnvironmentVariable("TESSARIN_SCREENSHOT");
  if (path.isEmpty()) return;
  EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

}  // namespace tessarin::testing
