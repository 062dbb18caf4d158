#pragma once
#include <string>

#include "scripts/script_frame.h"

namespace tessarin {

// The user's local clock and regional formats, for the window and the command line.
DateTime LocalNow();

// Regional short date, then (unless the time is exactly midnight) a space and
// the regional long time without any time-zone part; code page 1252.
std::string RegionalDateTimeText(const DateTime& when);

// The regional decimal separator (for the Xo and Yo keys).
char RegionalDecimalSeparator();

}  // namespace tessarin
