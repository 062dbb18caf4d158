#include "settings/ini_file.h"

namespace tessarin {

IniFile::IniFile(std::string_view) {}
IniFile IniFile::Load(const std::string&) { return IniFile(); }
std::optional<std::string> IniFile::Value(std::string_view, std::string_view) const { return std::nullopt; }
std::vector<std::string> IniFile::Sections() const { return {}; }

}  // namespace tessarin
