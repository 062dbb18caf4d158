#include "uLib/program_info.h"

#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "version.h"

namespace tessarin {

void TAppInfo::ReadVersionStrings() {
  FileDescription = TESSARIN_FILE_DESCRIPTION;
  FileVersion = TESSARIN_FILE_VERSION;
  ProductName = TESSARIN_PRODUCT_NAME;
  ProductVersion = TESSARIN_PRODUCT_VERSION;
}

std::string AppBaseNameOf(const std::string& fileName) {
  std::string name = fileName;
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot, 12);
  return name;
}

std::string AppFolderOf(const std::string& programPath) {
  std::string folder;
  std::size_t slash = programPath.rfind(kPathDelimiter);
  if (slash != std::string::npos) folder = programPath.substr(0, slash + 1);
  if (!platform::IsAbsolutePath(folder)) {
    std::string base = platform::CurrentFolder();
    if (!base.empty()) {
      if (base.back() != kPathDelimiter) base += kPathDelimiter;
      folder = base + folder;
    }
  }
  if (folder.rfind("\\\\?\\", 0) == 0) folder.erase(0, 4);
  return folder;
}

ProgramInfo InitProgramInfo(const std::string& programPath) {
  ProgramInfo info;
  info.AppFolder = AppFolderOf(programPath);
  info.AppInfo.LanguageCode = "041D";
  info.AppInfo.FileName = programPath;
  info.AppInfo.ReadVersionStrings();
  std::size_t slash = programPath.rfind(kPathDelimiter);
  info.AppBaseName = AppBaseNameOf(slash == std::string::npos ? programPath : programPath.substr(slash + 1));
  return info;
}

std::string ProgramPath() { return platform::ProgramPath(); }

std::string CurrentUserName() {
  std::string name = Utf8ToCp1252(platform::UserName());
  return name.size() > 255 ? std::string() : name;
}

bool FolderExists(const std::string& path) { return platform::FolderExists(NativePath(path)); }

}  // namespace tessarin
