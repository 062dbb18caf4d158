#pragma once
#include <string>

#include "scripts/script_frame.h"
#include "uLib/program_info.h"

namespace tessarin {

// The user's local clock and regional formats, shared by the window and the
// command line so both write the same header on one machine.
DateTime LocalNow();

// Regional short date, then (unless the time is exactly midnight) a space and
// the regional long time without any time-zone part; code page 1252.
std::string RegionalDateTimeText(const DateTime& when);

// The regional decimal separator (for the Xo and Yo keys); "." when code page
// 1252 has no single character for it.
char RegionalDecimalSeparator();

// A run on this machine, as the window and the command line make it: the
// section from inputFile, the regional decimal separator and date and time
// text, the local clock, the logged-on user, and the program's description
// and version for the header. The folder is left empty (the current folder);
// a caller changes what its user chose otherwise.
ScriptEnvironment LocalEnvironment(const ProgramInfo& program, NativePath inputFile, std::string section);

}  // namespace tessarin
