#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarin {

// The sheet-number and drawing-name formats (NrFormat, DwgFormat), applied to
// one text argument, the cell's name. Our own routine: the format is user
// text, so it is never handed to printf.
//
//   "%" ["0:"] ["-"] [width] ["." precision] ("s" | "S")  -> the name, cut to
//       at most precision characters, then padded with spaces to at least
//       width characters (on the right with "-", else on the left)
//   "%%"  -> "%"
//   any other character is copied.
//
// Errors (tessarin::Error), the placeholder quoted from its "%" through its
// conversion letter, cut to 31 characters:
//   "No argument for format '<p>'": a placeholder that needs a second
//       argument: an index of 1 or more, or a second placeholder without an
//       index (after "%0:s" the next one without an index needs argument 1).
//       This comes first, whatever else is wrong with the placeholder
//       ("%1:d", "%s%!": no argument).
//   "Format '<p>' invalid or incompatible with argument": a conversion letter
//       other than s/S, a placeholder without a letter (a lone "%" at the end,
//       "%-" at the end, "%!"), a ":" without index digits before it ("%:s"),
//       a "*" width, precision or index (it would take a number from the
//       argument list, which holds only the name).
// "." without digits is precision 0 (the name is dropped). A precision of any
// size only cuts. A width of any size is taken as it stands: the sheet script
// counts the padded lines (FormattedCellLength) in its size check, so a typo
// such as "%99999999999s" is refused there before anything is built. Any
// other caller bounds the text with FormattedCellLength first.
void AppendCellFormat(std::string& out, std::string_view format, std::string_view name);

// The same, as a new text.
std::string FormatCellName(std::string_view format, std::string_view name);

// The length of the text AppendCellFormat makes for a name of nameLength
// characters, without making it; up to the first placeholder that would fail
// (the run ends there). Saturates at the largest std::uint64_t.
std::uint64_t FormattedCellLength(std::string_view format, std::size_t nameLength);

}  // namespace tessarin
