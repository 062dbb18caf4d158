#pragma once
// What the window benchmarks (their own main, a QApplication) share: the
// application on an offscreen desktop with settings of its own, times in
// milliseconds and the median of repeated runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointF>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <utility>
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

// Turns the wheel over widget at at, steps notches (positive: away from the user).
inline void Wheel(QWidget* widget, QPointF at, int steps) {
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

// One zoom step round the middle (in for even k, out for odd) and one drag,
// each painted at once: their times in milliseconds.
inline std::pair<double, double> ZoomAndDrag(QWidget* widget, int k) {
  QElapsedTimer t;
  t.start();
  Wheel(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0), k % 2 == 0 ? 1 : -1);
  widget->repaint();
  const double zoom = Ms(t);
  t.start();
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 120), widget->mapToGlobal(QPointF(140, 120)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(140, 120));
  widget->repaint();
  return {zoom, Ms(t)};
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tessarin::bench
