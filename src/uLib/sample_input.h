#pragma once
#include <string_view>

namespace tessarin {

// The input the window shows before any input file exists, as the file
// holds it (CR LF after each line): two sections to start from.
std::string_view SampleInput();

}  // namespace tessarin
