#pragma once
// What the window benchmarks (their own main, a QApplication) share: the
// application on an offscreen desktop with settings of its own, times in
// milliseconds and the median of repeated runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace tessarin::bench {

// The application, offscreen unless QT_QPA_PLATFORM says otherwise, with its
// settings in a temporary folder.
class OffscreenApp {
 public:
  OffscreenApp(int& argc, char** argv) : app_(argc, argv) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome_.path());
  }

 private:
  static bool Prepare(const QTemporaryDir& runtimeDir) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    return true;
  }

  QTemporaryDir runtimeDir_;  // Qt wants one; a CI machine may have none
  [[maybe_unused]] bool prepared_ = Prepare(runtimeDir_);
  QApplication app_;
  QTemporaryDir settingsHome_;
};

inline double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tessarin::bench
