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
  info.Input = LocateInputFile(info.AppFolder, info.AppBaseName);
  return info;
}

InputLocation LocateInputFile(const std::string& appFolder, const std::string& baseName) {
  const std::string beside = appFolder + baseName + ".ini";
  const std::string nativeBeside = NativePath(beside);
  const platform::FileKind besideKind = platform::KindOf(nativeBeside);
  const bool besideExists = besideKind != platform::FileKind::kMissing;
  if (platform::MayWriteFolder(NativePath(appFolder)) && (!besideExists || platform::MayWriteFile(nativeBeside))) {
    return {beside, true, {}};
  }
  std::string settings = platform::UserSettingsFolder();
  // No home to go to: the designed place, whose writing then reports itself.
  if (settings.empty()) return {beside, true, {}};
  if (settings.back() != kPathDelimiter) settings += kPathDelimiter;
  InputLocation user{Utf8ToCp1252(settings) + "Nordvinkel" + kPathDelimiter + baseName + ".ini", false, {}};
  if (platform::KindOf(NativePath(user.file)) == platform::FileKind::kMissing &&
      besideKind == platform::FileKind::kRegular) {
    user.firstText = beside;
  }
  return user;
}

void WriteInputFile(const InputLocation& location, std::string_view bytes) {
  if (!location.beside) {
    // A failure shows as the write's own "Cannot create file" below.
    std::size_t slash = location.file.rfind(kPathDelimiter);
    if (slash != std::string::npos) platform::MakeFolders(NativePath(location.file.substr(0, slash)));
  }
  WriteFileAtomically(location.file, bytes);
}

std::string ProgramPath() { return platform::ProgramPath(); }

std::string CurrentUserName() {
  std::string name = Utf8ToCp1252(platform::UserName());
  return name.size() > 255 ? std::string() : name;
}

bool FolderExists(const std::string& path) { return platform::FolderExists(NativePath(path)); }

}  // namespace tessarin
