#include "window/designed_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tessarin {

namespace {

// fontconfig answers a request for any family with its nearest match, often
// a proportional sans for "Lucida Console", so a face counts as present only
// when the database lists the family itself.
bool Listed(const QString& family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

bool HasPitch(const QFont& font, Pitch pitch) { return QFontInfo(font).fixedPitch() == (pitch == Pitch::Fixed); }

}  // namespace

QFont DesignedFont(const QFont& designed, int pixelSize, Pitch pitch) {
  const bool fixed = pitch == Pitch::Fixed;
  QFont font = designed;
  if (!Listed(font.family())) {
    font.setFamily(QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family());
  }
  font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
  font.setPixelSize(pixelSize);
  if (HasPitch(font, pitch)) return font;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family) || QFontDatabase::isFixedPitch(family) != fixed) continue;
    font.setFamily(family);
    if (HasPitch(font, pitch)) return font;
  }
  return font;  // no face of that pitch at all: the best the machine has
}

}  // namespace tessarin
