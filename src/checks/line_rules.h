#pragma once
#include "checks/checked_input.h"
#include "checks/finding_cap.h"

namespace tessarin {

// The rules of the lines: what each line of the file holds, as a reader of
// the file sees it. Lines that open no section or hold no key, sections and
// keys given twice, keys the reader does not know (with the nearest known
// key), values cut at the reader's limit, and values that do not read as the
// key takes them (numbers, the parent's name, and the texts the scripts hand
// to the CAD program as numbers). With a section asked for, the keys of it
// and its parent only.
void CheckLines(const CheckRequest& request, const CheckedInput& input, FindingCap& findings);

}  // namespace tessarin
