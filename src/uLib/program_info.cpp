#include "uLib/program_info.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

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
  if (folder.empty() || folder[0] != kPathDelimiter) {
    std::vector<char> cwd(PATH_MAX + 1);
    if (getcwd(cwd.data(), cwd.size()) != nullptr) {
      std::string base = cwd.data();
      if (base.empty() || base.back() != kPathDelimiter) base += kPathDelimiter;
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

std::string ProgramPath() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string CurrentUserName() {
  struct passwd pwd;
  struct passwd* result = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(geteuid(), &pwd, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
      result->pw_name == nullptr) {
    return {};
  }
  std::string name = result->pw_name;
  if (name.size() > 255) return {};
  return name;
}

bool FolderExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(NativePath(path).c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

}  // namespace tessarin
