#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tessarin {

// Widths and precisions above this are refused as an invalid format, so a
// typo such as "%99999999999s" cannot ask for gigabytes of padding.
inline constexpr std::size_t kMaxFormatWidth = 10000;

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
//   "Format '<p>' invalid or incompatible with argument": a conversion letter
//       other than s/S, a placeholder without a letter (a lone "%" at the end,
//       "%-" at the end, "%!"), a "*" width, precision or index (it would take
//       a number from the argument list, which holds only the name), a width
//       or precision above kMaxFormatWidth;
//   "No argument for format '<p>'": a placeholder that needs a second
//       argument: an index of 1 or more, or a second placeholder without an
//       index (after "%0:s" the next one without an index needs argument 1).
//   The missing argument is reported before a wrong letter ("%1:d": no argument).
// "." without digits is precision 0 (the name is dropped).
void AppendCellFormat(std::string& out, std::string_view format, std::string_view name);

// The same, as a new text.
std::string FormatCellName(std::string_view format, std::string_view name);

}  // namespace tessarin
