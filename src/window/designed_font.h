#pragma once
// The window's fonts. Its designed faces ("MS Sans Serif", "Lucida Console")
// are Windows fonts; a machine without them gets the platform's own sans or
// fixed font at the designed pixel size, and never a face of the wrong pitch.
#include <QFont>

namespace tessarin {

enum class Pitch { Proportional, Fixed };

// `designed` with its family kept where the font database lists that very
// family, else the platform's general or fixed font; then `pixelSize`. The
// result is checked with QFontInfo: when even the platform's font resolves to
// the wrong pitch (a font configuration with no monospace alias), the first
// listed family of the right pitch is taken.
QFont DesignedFont(const QFont& designed, int pixelSize, Pitch pitch);

}  // namespace tessarin
