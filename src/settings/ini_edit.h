#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarin {

// The input file's bytes with keys of one section set: each key's line in
// the section (the first of that name, the one the reader takes) gets the new
// value after its "=", and a key the section lacks is added after its last
// key line. Every other byte stays: other sections, a parent section,
// comments, the line ends (CR LF or LF as the file has them) and the code
// page (a file with a UTF-8 byte-order mark gets UTF-8 values).
//
// section, keys and values are code page 1252. Raises Error when the file
// holds no such section, or when a value would not read back as given.
std::string WithSectionKeys(std::string_view bytes, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace tessarin
