/*
 * Works out where a window with its frame fits on a screen, and resizes and moves it there. The
 * frame's size is known only once the window manager has added it, so the last size seen is kept
 * for all windows and used as the estimate until then. A window that is watched is therefore
 * placed twice: at its show event with the estimate, and after a short delay with its real frame,
 * when the property that marks the fit is set.
 */
#include "window/screen_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tessarin {

namespace {

// The frame a window manager gave the last window it framed.
QSize lastFrameExtra;

// How long the window manager is given to frame a window just shown.
constexpr int kFrameDelay = 200;  // ms

// A child of the window it watches, so it is deleted with it and needs no other owner.
class ShowWatcher : public QObject {
 public:
  explicit ShowWatcher(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::Show) {
      const QSize minimum = window_->minimumSize();
      // The same size as designed and smallest minimum leaves the window's minimum unchanged. A
      // window not yet placed is only resized here; the delayed pass also moves it.
      PlaceOnScreen(*window_, minimum, minimum, window_->testAttribute(Qt::WA_Moved));
      MarkFittedSinceShown(*window_, false);
      QPointer<QWidget> shown = window_;
      QTimer::singleShot(kFrameDelay, window_, [shown, minimum] {
        if (!shown) return;
        if (shown->isVisible() && !shown->isMaximized() && !shown->isFullScreen()) {
          PlaceOnScreen(*shown, minimum, minimum);
        }
        MarkFittedSinceShown(*shown, true);
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

QSize FrameExtra(const QWidget& window) {
  const QSize own = window.frameGeometry().size() - window.size();
  // Equal frame and client sizes mean that no frame has been added yet.
  if (!window.isVisible() || own == QSize(0, 0)) return lastFrameExtra;
  lastFrameExtra = own;
  return own;
}

QScreen* NearestScreen(const QRect& rect) {
  QScreen* nearest = nullptr;
  qint64 mostShared = 0;
  qint64 leastDistance = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const QRect common = area.intersected(rect);
    const qint64 shared = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
    // The gap between the edges, 0 where they overlap: an area ending at 1919 and a rect starting
    // at 2000 give 81.
    const qint64 dx = std::max({0, area.left() - rect.right(), rect.left() - area.right()});
    const qint64 dy = std::max({0, area.top() - rect.bottom(), rect.top() - area.bottom()});
    const qint64 distance = dx * dx + dy * dy;
    // Distance counts only until some screen shares pixels with rect; from then on only a larger
    // shared area wins.
    if (shared > mostShared || (mostShared == 0 && (leastDistance < 0 || distance < leastDistance))) {
      nearest = screen;
      mostShared = shared;
      leastDistance = distance;
    }
  }
  return nearest;
}

QRect FitInto(const QRect& frame, const QRect& area) {
  const QSize size = frame.size().boundedTo(area.size());
  // QRect's right() is the last pixel inside, hence the + 1: in an area 1920 wide from 0, a frame
  // 600 wide at 1500 goes to 1320.
  const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - size.width()));
  const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - size.height()));
  return {QPoint(left, top), size};
}

void PlaceOnScreen(QWidget& window, QSize designedMinimum, QSize smallest, bool move) {
  const QSize extra = FrameExtra(window);
  // A window not yet placed stands where the window manager will put it: on
  // its parent's screen.
  const QScreen* screen =
      window.testAttribute(Qt::WA_Moved) ? NearestScreen(QRect(window.pos(), window.size() + extra)) : window.screen();
  if (!screen) screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize room = area.size() - extra;
  // The order matters: smallest is applied last, so it holds even where the screen has less room.
  const QSize minimum = designedMinimum.boundedTo(room).expandedTo(smallest);
  window.setMinimumSize(minimum);
  const QSize fitted = window.size().boundedTo(room).expandedTo(minimum);
  if (fitted != window.size()) window.resize(fitted);
  if (!move) return;
  const QRect frame = FitInto(QRect(window.pos(), fitted + extra), area);
  if (frame.topLeft() != window.pos()) window.move(frame.topLeft());
}

void KeepOnScreenWhenShown(QWidget& window) { new ShowWatcher(window); }

namespace {
constexpr char kFittedProperty[] = "tessarinFittedSinceShown";
}  // namespace

bool FittedSinceShown(const QWidget& window) { return window.property(kFittedProperty).toBool(); }

void MarkFittedSinceShown(QWidget& window, bool fitted) { window.setProperty(kFittedProperty, fitted); }

bool IsEscape(const QKeyEvent& e) {
  return e.key() == Qt::Key_Escape && (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace tessarin
