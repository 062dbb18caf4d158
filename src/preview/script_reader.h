#pragma once
#include <string>
#include <string_view>

#include "preview/drawing.h"

namespace tessarin {

// Reads back the commands that this program's scripts are made of and adds
// what they draw to drawing:
//   line P P ...                         lines between the points
//   -text [J JUST] P HEIGHT ROTATION TEXT
//   -insert NAME, then P XSCALE YSCALE ROTATION ATTRIBUTE on the same or the
//     next line, and one more attribute value on each following line that
//     starts no command
//   -layer M|S NAME                      the layer of what follows
//   -pan P ...                           a sheet: the view moves to P
//   SAVEAS FORMAT NAME, -PLOT (its answers up to the first non-empty line),
//   MSPACE, PSPACE, UNDO, UCS, TILEMODE, FILEDIA, -osnap
// Command words are read without regard to case; ";" lines are comments (a
// "; RUTA: NAME" comment names the next sheet); an empty line is an Enter.
// Points are x,y in drawing units; a named coordinate system (UCS) is not
// known here, so points are drawn as they stand.
//
// A command it does not know, or a value it cannot read, raises Error with
// the message "SOURCE:LINE: what" (lines counted from 1); drawing then holds
// what came before that line.
void ReadScript(std::string_view bytes, const std::string& source, Drawing& drawing);

}  // namespace tessarin
