/*
 * Supplies a run with this machine's clock, date and time text and decimal separator.
 * LocalEnvironment hands over the clock, date text and user name as functions, so they are called
 * when a script needs them, while the separator is read at once.
 */
#include "scripts/regional.h"

#include <utility>

#include "platform/platform.h"
#include "uLib/cp1252.h"

namespace tessarin {

DateTime LocalNow() {
  platform::LocalTime t = platform::Now();
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::string RegionalDateTimeText(const DateTime& when) {
  platform::LocalTime t{when.year, when.month, when.day, when.hour, when.minute, when.second};
  std::string text = platform::ShortDateText(t);
  if (when.hour != 0 || when.minute != 0 || when.second != 0) {
    text += ' ';
    text += platform::LongTimeText(t);
  }
  return Utf8ToCp1252(text);
}

char RegionalDecimalSeparator() {
  // A character without a counterpart comes back as '\0'; that, an empty text and a separator of
  // several characters all end as '.' below.
  std::string sep = Utf8ToCp1252(platform::DecimalSeparator(), '\0');
  return sep.size() == 1 && sep[0] != '\0' ? sep[0] : '.';
}

ScriptEnvironment LocalEnvironment(const ProgramInfo& program, NativePath inputFile, std::string section) {
  ScriptEnvironment env;
  env.section = std::move(section);
  env.inputFile = std::move(inputFile);
  env.decimalSeparator = RegionalDecimalSeparator();
  env.clock = LocalNow;
  env.dateTimeText = RegionalDateTimeText;
  env.userName = CurrentUserName;
  env.fileDescription = program.AppInfo.FileDescription;
  env.fileVersion = program.AppInfo.FileVersion;
  return env;
}

}  // namespace tessarin
