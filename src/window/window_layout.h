#pragma once
#include <QRect>
#include <QSize>

namespace tessarin {

// Where the main window's controls stand for a client area of a given size.
//
// At the designed size (546 x 535) every control stands where it was
// designed. Sizes are device-independent pixels, so a screen of device pixel
// ratio 2 shows the designed window at 1092 x 1070 of its own pixels.
//
// A larger window gives its extra width to the input and reference panes,
// half each (the reference pane, the help link above it, moving right by the
// input pane's half); the section box follows the input pane's width, the
// folder box and the output pane span the whole width. Extra height goes one
// third to the two upper panes and two thirds to the output pane; the rows
// between them (section box, folder box, script buttons) move down with the
// upper panes. Labels, boxes and buttons keep their designed height.
//
// A window lower than designed (a screen too small for it) takes the missing
// height from the upper panes first, down to kSmallestUpperPane for the input
// pane, then from the output pane, down to kSmallestOutputPane. It is never
// narrower than designed: the row of script buttons needs the whole width.
struct WindowLayout {
  static constexpr QSize kDesigned{546, 535};
  static constexpr int kSmallestUpperPane = 60;
  static constexpr int kSmallestOutputPane = 40;
  // The smallest client area the layout works in.
  static QSize Smallest();

  explicit WindowLayout(QSize client);

  QRect Mindata, Mbild, CBuse, Eroot, Mutdata;
  QRect Bblad, Bkryss, Bsave, Bplot, Bpreview;
  // Labels size themselves to their captions: only their top-left corner.
  QPoint Linput, Lhelp, Luse, Lroot, Lscript;
};

}  // namespace tessarin
