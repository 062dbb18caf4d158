// The window tests' main: one QApplication on the offscreen platform, with
// every per-user settings file kept in a folder of its own.
//
// The offscreen desktop: a main screen of 1920 x 1200 at the origin and a
// second one of 1920 x 1080 left of it, so the designed position and one on
// a monitor left of the main one are both on a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing of the machine's desktop: no theme or style of its own, one locale
  // that every Debian has.
  qunsetenv("QT_QPA_PLATFORMTHEME");
  qunsetenv("QT_STYLE_OVERRIDE");
  qunsetenv("XDG_CURRENT_DESKTOP");
  // (A run of its own for the user's language keeps the language it was given.)
  if (!qEnvironmentVariableIsSet("TESSARIN_TEST_LANGUAGE_RUN")) qputenv("LC_ALL", "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir runtimeDir;  // Qt wants one; a CI machine may have none
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
  // The platform's arguments are split at ':', so on Windows the file is
  // named relative to the current folder, which is the runtime folder while
  // the application starts.
  const QString before = QDir::currentPath();
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    QFile screens(runtimeDir.filePath(QStringLiteral("screens.json")));
    // A test may run this program again on a desktop of its own.
    const QByteArray own = qgetenv("TESSARIN_TEST_SCREENS");
    if (screens.open(QIODevice::WriteOnly) && !own.isEmpty()) {
      screens.write(own);
      screens.close();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    } else if (screens.isOpen()) {
      screens.write(R"({"screens": [
          {"name": "Main", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96},
          {"name": "Left", "x": -1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
      screens.close();
      QDir::setCurrent(runtimeDir.path());
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    }
  }
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QDir::setCurrent(before);
  QTemporaryDir settingsHome;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
  return RUN_ALL_TESTS();
}
