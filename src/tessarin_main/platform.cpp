/*
 * Reads the system clock and the user's regional settings through Qt and turns them into plain
 * values and code page 1252 text.
 */
#include "tessarin_main/platform.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "uLib/cp1252.h"

namespace tessarin {

DateTime LocalNow() {
  QDateTime now = QDateTime::currentDateTime();
  QDate d = now.date();
  QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::string RegionalDateTimeText(const DateTime& when) {
  QLocale locale = QLocale::system();
  QString text = locale.toString(QDate(when.year, when.month, when.day), QLocale::ShortFormat);
  if (when.hour != 0 || when.minute != 0 || when.second != 0) {
    // The long time format may carry a time-zone name ("t"); drop it.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // "HH:mm:ss (t)" becomes "HH:mm:ss": the blanks and brackets around the zone go with it.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    text += QLatin1Char(' ') + locale.toString(QTime(when.hour, when.minute, when.second), format.trimmed());
  }
  return Utf8ToCp1252(text.toStdString());
}

char RegionalDecimalSeparator() {
  QString sep = QLocale::system().decimalPoint();
  // A separator of several UTF-16 units, or one without a code page 1252 byte (negative result),
  // falls back to '.'.
  int byte = sep.size() == 1 ? UnicodeToCp1252(sep.at(0).unicode()) : -1;
  return byte < 0 ? '.' : static_cast<char>(byte);
}

}  // namespace tessarin
