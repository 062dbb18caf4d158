#include "window/window_layout.h"

#include <algorithm>

namespace tessarin {

namespace {

// Designed heights of the panes that give up height on a low window.
constexpr int kDesignedInputPane = 265;
constexpr int kDesignedOutputPane = 102;

}  // namespace

QSize WindowLayout::Smallest() {
  return {kDesigned.width(),
          kDesigned.height() - (kDesignedInputPane - kSmallestUpperPane) - (kDesignedOutputPane - kSmallestOutputPane)};
}

WindowLayout::WindowLayout(QSize client) {
  const int dw = std::max(0, client.width() - kDesigned.width());
  const int dh = client.height() - kDesigned.height();
  const int inputWidth = dw / 2;
  const int referenceWidth = dw - inputWidth;
  int upper = 0;  // extra height of the upper panes, negative when lower
  int lower = 0;  // extra height of the output pane
  if (dh >= 0) {
    upper = dh / 3;
    lower = dh - upper;
  } else {
    upper = std::max(dh, kSmallestUpperPane - kDesignedInputPane);
    lower = std::max(dh - upper, kSmallestOutputPane - kDesignedOutputPane);
  }

  Linput = {0, 8};
  Lhelp = {256 + inputWidth, 8};
  Mindata = {0, 24, 257 + inputWidth, 265 + upper};
  Mbild = {264 + inputWidth, 32, 281 + referenceWidth, 313 + upper};
  Luse = {0, 296 + upper};
  CBuse = {0, 312 + upper, 257 + inputWidth, 21};
  Lroot = {0, 336 + upper};
  Eroot = {0, 352 + upper, 545 + dw, 21};
  Lscript = {0, 384 + upper};
  Bblad = {0, 400 + upper, 89, 25};
  Bkryss = {96, 400 + upper, 89, 25};
  Bsave = {192, 400 + upper, 89, 25};
  Bplot = {288, 400 + upper, 121, 25};
  Bpreview = {416, 400 + upper, 129, 25};
  Mutdata = {0, 433 + upper, 546 + dw, 102 + lower};
}

}  // namespace tessarin
