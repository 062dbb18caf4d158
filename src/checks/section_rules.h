#pragma once
#include "checks/checked_input.h"
#include "checks/finding_cap.h"

namespace tessarin {

// The rules of the sections: what a load of a section means for the scripts
// made from it. A requested section the file does not hold, a section that
// does not load, scripts that would be refused as too large (on the line of
// the count), text heights the CAD program refuses, script file names too
// long for any system, cell names with '?' as the labels run out, label
// texts replaced by generated ones (a note), drawing names of the SAVE script
// that several sheets share or that Windows does not take as file names,
// sheet formats that stop the SAVE script, NrUrval names that match no cell
// or select nothing, and neighbour marks' block names. With a section asked
// for, it alone; else every section of the file. The sheets are visited as
// the sheet plan visits them.
void CheckSections(const CheckRequest& request, const CheckedInput& input, FindingCap& findings);

}  // namespace tessarin
