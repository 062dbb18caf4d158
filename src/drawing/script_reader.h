#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "drawing/drawing.h"

namespace tessarin {

// Reads back the commands that this program's scripts are made of and hands
// what they draw to a receiver:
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
// CR LF, LF or a lone CR ends a line. Points are x,y in drawing units; a
// named coordinate system (UCS) is not known here, so points are drawn as
// they stand.
//
// The script may come in pieces of any size, as it is built: nothing of it
// is kept beyond the line being read. A command it does not know, or a value
// it cannot read, raises Error with the message "SOURCE:LINE: what" (lines
// counted from 1); the receiver then holds what came before that line.
class ScriptReader {
 public:
  ScriptReader(std::string source, DrawingReceiver& receiver);
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  // The next bytes of the script; a piece may end inside a line.
  void Feed(std::string_view piece);
  // The end of the script.
  void Finish();

  // Reads every line the general way, without the short cuts taken for the
  // lines of a cross as this program writes them (for the checks that both
  // read the same). Call it before the first Feed.
  void ReadWithoutShortCuts();

 private:
  class Lines;
  std::unique_ptr<Lines> lines_;
};

// A whole script read into drawing.
void ReadScript(std::string_view bytes, const std::string& source, Drawing& drawing);

}  // namespace tessarin
