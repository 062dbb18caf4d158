#pragma once
#include <QColor>
#include <QPalette>
#include <cmath>

namespace tessarin {

// The window's few colours of its own, taken from the palette in use so they
// stay readable on a dark theme as on a light one.

// Whether text is written on a dark ground in this palette.
inline bool IsDark(const QPalette& palette) { return palette.color(QPalette::Base).lightnessF() < 0.5; }

// The help link: the palette's own link colour.
inline QColor LinkColour(const QPalette& palette) {
  // A palette whose link colour is barely apart from its ground (some dark
  // themes keep the light theme's blue) gets a light blue instead.
  const QColor link = palette.color(QPalette::Link);
  const QColor ground = palette.color(QPalette::Window);
  if (std::abs(link.lightnessF() - ground.lightnessF()) >= 0.3) return link;
  return IsDark(palette) ? QColor(120, 170, 255) : QColor(0, 0, 255);
}

// A folder that does not exist: red (255, 0, 0) on a light ground, a lighter
// red on a dark one.
inline QColor MissingColour(const QPalette& palette) {
  return IsDark(palette) ? QColor(255, 110, 110) : QColor(255, 0, 0);
}

// A section the input file lacks: amber, a lighter one on a dark ground.
inline QColor AmberColour(const QPalette& palette) {
  return IsDark(palette) ? QColor(255, 190, 90) : QColor(214, 128, 0);
}

// The user's drawing under the preview's grid, on the picture's ground: a
// quiet grey blue, fainter still for the layers LayU leaves out (the colours
// of the SVG picture's underlay on a light ground).
inline QColor DrawingColour(const QColor& ground, bool counted) {
  if (ground.lightnessF() >= 0.5) return counted ? QColor(0x7f, 0x95, 0xab) : QColor(0xcd, 0xd5, 0xde);
  return counted ? QColor(0x6a, 0x7f, 0x95) : QColor(0x3a, 0x44, 0x50);
}

}  // namespace tessarin
