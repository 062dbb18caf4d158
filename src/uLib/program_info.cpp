/*
 * Works out the program's folder, base name and version strings from its own path, then picks and
 * writes the .ini input file. AppFolder and AppBaseName from InitProgramInfo are what
 * LocateInputFile joins into a path, and the InputLocation it returns tells WriteInputFile whether
 * a folder may have to be made first. Nothing is remembered between calls, so a caller that keeps
 * an InputLocation keeps the decision made at that moment.
 */
#include "uLib/program_info.h"

#include <vector>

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
  // Counts from the first dot and takes at most 12 characters: "a.b.exe" gives "a", while
  // "a.bcdefghijklmn" loses ".bcdefghijkl" and gives "amn".
  if (dot != std::string::npos) name.erase(dot, 12);
  return name;
}

NativePath AppFolderOf(const NativePath& programPath) {
  const std::string& path = programPath.Spelling();
  std::string folder;
  std::size_t slash = path.rfind(kPathDelimiter);
  if (slash != std::string::npos) folder = path.substr(0, slash + 1);
  // A bare file name leaves folder empty, which becomes the current folder here. If the current
  // folder is unknown, the relative folder is returned as it stands.
  if (!platform::IsAbsolutePath(folder)) {
    std::string base = platform::CurrentFolder();
    if (!base.empty()) {
      if (base.back() != kPathDelimiter) base += kPathDelimiter;
      folder = base + folder;
    }
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "\\?\C:\App\" becomes "C:\App\".
  if (folder.rfind("\\\\?\\", 0) == 0) folder.erase(0, 4);
  return folder;
}

ProgramInfo InitProgramInfo(const NativePath& programPath) {
  const std::string& path = programPath.Spelling();
  ProgramInfo info;
  info.AppFolder = AppFolderOf(programPath);
  info.AppInfo.LanguageCode = "041D";
  info.AppInfo.FileName = programPath;
  info.AppInfo.ReadVersionStrings();
  std::size_t slash = path.rfind(kPathDelimiter);
  info.AppBaseName = AppBaseNameOf(slash == std::string::npos ? path : path.substr(slash + 1));
  return info;
}

bool IsInstalledCopy(const NativePath& appFolder) {
  if (appFolder.empty()) return false;
  std::vector<std::string> folders = platform::InstallerRecordedFolders(TESSARIN_INSTALLER_KEY);
  for (const char* built : {TESSARIN_PACKAGE_FOLDER, TESSARIN_INSTALL_FOLDER}) {
    // A build may define either folder as empty; such an entry names no folder and is not
    // compared.
    if (*built != '\0') folders.emplace_back(built);
  }
  for (const std::string& folder : folders) {
    if (platform::SameFolder(folder, appFolder.Spelling())) return true;
  }
  return false;
}

InputLocation LocateInputFile(const NativePath& appFolder, const std::string& baseName, platform::FileSystem& files) {
  return LocateInputFile(appFolder, baseName, IsInstalledCopy(appFolder), files);
}

InputLocation LocateInputFile(const NativePath& appFolder, const std::string& baseName, bool installed,
                              platform::FileSystem& files) {
  const NativePath beside = appFolder + baseName + ".ini";
  const platform::FileKind besideKind = files.KindOf(beside.Spelling());
  const bool besideExists = besideKind != platform::FileKind::kMissing;
  // The order matters: an installed copy is turned away before its folder is tested for writing. A
  // folder standing under the .ini name counts as existing, so it must pass MayWriteFile too.
  if (!installed && files.MayWriteFolder(appFolder.Spelling()) &&
      (!besideExists || files.MayWriteFile(beside.Spelling()))) {
    return {beside, true, {}};
  }
  std::string settings = platform::UserSettingsFolder();
  // No home to go to: the designed place, whose writing then reports itself.
  if (settings.empty()) return {beside, true, {}};
  if (settings.back() != kPathDelimiter) settings += kPathDelimiter;
  InputLocation user{settings + "Nordvinkel" + kPathDelimiter + baseName + ".ini", false, {}};
  // Only a regular file beside the program is offered as first text, and only until the user's own
  // file exists; after that the user's file is the sole source.
  if (files.KindOf(user.file.Spelling()) == platform::FileKind::kMissing &&
      besideKind == platform::FileKind::kRegular) {
    user.firstText = beside;
  }
  return user;
}

void WriteInputFile(const InputLocation& location, std::string_view bytes, platform::FileSystem& files) {
  if (!location.beside) {
    // A failure shows as the write's own "Cannot create file" below.
    const std::string& file = location.file.Spelling();
    std::size_t slash = file.rfind(kPathDelimiter);
    // The path is cut before its last delimiter, so the .ini name itself is never made as a
    // folder.
    if (slash != std::string::npos) files.MakeFolders(file.substr(0, slash));
  }
  WriteFileAtomically(location.file, bytes, Durability::kSynced, Existing::kReplace, files);
}

NativePath ProgramPath() { return platform::ProgramPath(); }

std::string CurrentUserName() {
  std::string name = Utf8ToCp1252(platform::UserName());
  // The limit applies to the converted name, in code page 1252 bytes. A longer name is dropped
  // whole, not cut.
  return name.size() > 255 ? std::string() : name;
}

bool FolderExists(const NativePath& path) {
  return platform::SystemFiles().KindOf(path.Spelling()) == platform::FileKind::kFolder;
}

}  // namespace tessarin
