#pragma once
#include <QRect>
#include <QSize>

class QKeyEvent;
class QScreen;
class QWidget;

namespace tessarin {

// Keeps top-level windows inside the available area of a screen, frame
// included: a window manager puts its frame (a title bar of its own size, in
// its own pixels) around the client area, and a window whose title bar or
// buttons stand off the screen cannot be reached.

// The frame's extra size around the client area: the window's own once the
// window manager has framed it, else the last one seen on any window (none
// before the first).
QSize FrameExtra(const QWidget& window);

// The screen sharing the most of rect, else the one nearest to it; null when
// there are none.
QScreen* NearestScreen(const QRect& rect);

// Where a frame of this size goes inside area: as near to frame's place as
// fits, its size bounded by area's.
QRect FitInto(const QRect& frame, const QRect& area);

// Shrinks window (frame included) to the available area of its screen and
// moves it onto it. Its minimum size becomes designedMinimum, bounded by that
// area but never below smallest. move: also the place (a window not yet
// placed is left to the window manager).
void PlaceOnScreen(QWidget& window, QSize designedMinimum, QSize smallest, bool move = true);

// For windows without state of their own (the preview, the help): placed
// before each show, and again once the window manager has framed it.
void KeepOnScreenWhenShown(QWidget& window);

// Whether the window has been fitted to its screen again, frame and all,
// since it was last shown (what a test of its place waits for); set by the
// windows that make that fit.
bool FittedSinceShown(const QWidget& window);
void MarkFittedSinceShown(QWidget& window, bool fitted);

// Esc without modifiers: what closes the preview and the help window.
bool IsEscape(const QKeyEvent& e);

}  // namespace tessarin
