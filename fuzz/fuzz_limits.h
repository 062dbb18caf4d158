#pragma once
// Column and row counts in the millions make the section load complete label
// texts of that many characters; correct, but too slow and large for a fuzz
// run, so such inputs are passed over.
#include <string>
#include <vector>

#include "settings/ini_file.h"

inline bool HasHugeCounts(const tessarin::IniFile& ini) {
  std::vector<std::string> sections = ini.Sections();
  for (const std::string& section : sections) {
    for (const char* key : {"Xn", "Yn"}) {
      std::optional<std::string> value = ini.Value(section, key);
      if (value && value->find_first_not_of(' ') != std::string::npos &&
          value->size() - value->find_first_not_of(' ') > 6) {
        return true;
      }
    }
  }
  return false;
}
