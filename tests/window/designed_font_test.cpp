// The window's faces: the designed one only where the machine really has it,
// else the platform's, and always of the designed pitch and pixel size.
#include "window/designed_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <algorithm>

namespace tessarin::testing {
namespace {

TEST(DesignedFontTest, KeepsTheDesignedFaceOnlyWhereListedAndAlwaysThePitch) {
  // A face this machine has (whatever the platform's fixed font is) and two
  // it has not: fontconfig would answer those with a proportional sans.
  const QStringList families = QFontDatabase::families();
  if (std::none_of(families.begin(), families.end(), [](const QString& f) { return QFontDatabase::isFixedPitch(f); })) {
    GTEST_SKIP() << "this machine has no face of fixed pitch (a fresh wine prefix has only bitmap ones)";
  }
  const QString present = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  ASSERT_FALSE(present.isEmpty());
  struct Case {
    QString family;
    Pitch pitch;
    int pixelSize;
  } cases[] = {
      {QStringLiteral("Lucida Console"), Pitch::Fixed, 11},
      {QStringLiteral("Lucida Console"), Pitch::Fixed, 13},
      {QStringLiteral("MS Sans Serif"), Pitch::Proportional, 11},
      {QStringLiteral("No Such Face 1252"), Pitch::Fixed, 11},
  };
  for (const Case& c : cases) {
    QFont designed(c.family);
    designed.setUnderline(true);
    const QFont font = DesignedFont(designed, c.pixelSize, c.pitch);
    const QFontInfo info(font);
    EXPECT_EQ(info.fixedPitch(), c.pitch == Pitch::Fixed)
        << c.family.toStdString() << " became " << info.family().toStdString();
    EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.family.toStdString();
    EXPECT_TRUE(font.underline()) << "the rest of the designed font is kept";
    if (!QFontDatabase::families().contains(c.family, Qt::CaseInsensitive)) {
      EXPECT_NE(font.family(), c.family) << "a fontconfig substitute is no match";
    }
  }
  // A listed family of the right pitch is kept as it is.
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    EXPECT_EQ(DesignedFont(QFont(family), 11, Pitch::Fixed).family(), family);
    break;
  }
}

}  // namespace
}  // namespace tessarin::testing
