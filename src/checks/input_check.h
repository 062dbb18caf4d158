#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tessarin {

// One thing the input file says that is not read the way it looks.
struct Finding {
  std::size_t line = 1;  // from 1; findings about the whole file name line 1
  std::string message;   // code page 1252
};

struct CheckRequest {
  std::string inputFile;
  std::string section;          // with sectionGiven: the section to be used
  bool sectionGiven = false;    // then only it and its parent are looked into
  char decimalSeparator = '.';  // regional, for Xo and Yo
};

// Findings about the input file, in line order:
// keys that no section uses (with the nearest known key, and whether the
// reading of keys, which ignores case, still takes it), keys given twice in a
// section, sections given twice, keys before the first section, lines that
// are neither section, key, comment nor blank, a Default that names no
// section of the file or the section itself, values that do not read as the
// number the key wants (with the value used instead), numbers whose "," or
// "." the decimal separator does not take, a requested section the file does
// not hold, values cut at 2,047 bytes, and sections whose scripts would be
// refused as too large. A file that cannot be read is one finding.
std::vector<Finding> CheckInput(const CheckRequest& request);

// "FILE:LINE: warning: message"
std::string FindingLine(const std::string& file, const Finding& finding);

}  // namespace tessarin
