#include "settings/section_settings.h"

namespace tessarin {

void LoadSectionSettings(SectionSettings&, const std::string&, const std::string&, char) {}
std::string CellName(const SectionSettings&, const std::string&, int, int) { return {}; }
char NextLabelChar(char) { return '?'; }
std::string SettingsListing(const SectionSettings&) { return {}; }

}  // namespace tessarin
