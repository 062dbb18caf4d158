#pragma once
#include <string>

#include "platform/platform.h"

namespace tessarin {

// The program's version strings.
class TAppInfo {
 public:
  std::string LanguageCode = "0409";
  std::string FileName;
  std::string FileDescription;
  std::string FileVersion;
  std::string ProductName;
  std::string ProductVersion;

  // This platform keeps no version block in the program file: the values
  // come from the build.
  void ReadVersionStrings();
};

// Facts about the running program, worked out once at start.
struct ProgramInfo {
  std::string AppFolder;    // ends with the path delimiter
  std::string AppBaseName;  // file name without extension (12-character cut)
  TAppInfo AppInfo;

  // AppFolder + AppBaseName + ".ini"
  std::string InputFile() const { return AppFolder + AppBaseName + ".ini"; }
};

inline constexpr char kPathDelimiter = platform::kPathDelimiter;

// From the program file's full path (as the platform reports it).
ProgramInfo InitProgramInfo(const std::string& programPath);

// The file name with 12 characters removed from its first "." on.
std::string AppBaseNameOf(const std::string& fileName);

// The folder part of a program path, made absolute, ending with the delimiter.
std::string AppFolderOf(const std::string& programPath);

// The full path of the running program, as the system reports it (UTF-8).
std::string ProgramPath();

// Logged-on user's name; empty when unknown or longer than 255 characters.
std::string CurrentUserName();

// True when path names an existing folder (a trailing delimiter does not matter).
bool FolderExists(const std::string& path);

}  // namespace tessarin
