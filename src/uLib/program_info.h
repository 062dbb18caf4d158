#pragma once
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/platform.h"

namespace tessarin {

// The program's version strings.
class TAppInfo {
 public:
  std::string LanguageCode = "0409";
  NativePath FileName;
  std::string FileDescription;
  std::string FileVersion;
  std::string ProductName;
  std::string ProductVersion;

  // This platform keeps no version block in the program file: the values
  // come from the build.
  void ReadVersionStrings();
};

// Where the input file lives.
struct InputLocation {
  NativePath file;
  // The file is the one beside the program (the portable case), not the
  // user's own.
  bool beside = false;
  // While the user's own file does not exist yet: the file beside the
  // program whose text the first start shows (a firm's template, which this
  // user may not write); empty when there is none and the sample is shown.
  NativePath firstText;
};

// Facts about the running program, worked out once at start.
struct ProgramInfo {
  NativePath AppFolder;     // ends with the path delimiter
  std::string AppBaseName;  // file name without extension (12-character cut), as the system spells it
  TAppInfo AppInfo;
  // Decided by the front end that edits it (LocateInputFile); left empty (as
  // tests that name their own folder leave it) it is the file beside the
  // program.
  InputLocation Input;

  NativePath InputFile() const { return Input.file.empty() ? AppFolder + AppBaseName + ".ini" : Input.file; }
};

inline constexpr char kPathDelimiter = platform::kPathDelimiter;
using platform::IsPathDelimiter;

// True when the program in appFolder is an installed copy: the Windows
// installer recorded that folder as its install folder, or it is the Debian
// package's program folder (or that of cmake --install). An unpacked zip or a
// copied folder is not.
bool IsInstalledCopy(const NativePath& appFolder);

// The one rule for where the input file lives, for the window and the
// command line alike:
//   - beside the program, appFolder + baseName + ".ini", for a copy that is
//     not installed (an unpacked zip, a copied folder) when this user may
//     write that file and its folder, or when it does not exist yet and the
//     folder may be written: the designed place, and it wins over the user's
//     own file when both exist;
//   - otherwise, and always for an installed copy (which may write its
//     program folder when run as administrator, or under wine), the user's
//     own file, UserSettingsFolder/Nordvinkel/baseName + ".ini"
//     (%APPDATA%\Nordvinkel\... on Windows, ~/.config/Nordvinkel/...
//     elsewhere); while it does not exist, a file beside the program is the
//     first text (firstText).
// Writing a file means replacing it through its folder, so the folder must be
// writable even where the file is. Nothing is made or written here.
InputLocation LocateInputFile(const NativePath& appFolder, const std::string& baseName,
                              platform::FileSystem& files = platform::SystemFiles());
// The same with the copy's kind given (IsInstalledCopy decides it above).
InputLocation LocateInputFile(const NativePath& appFolder, const std::string& baseName, bool installed,
                              platform::FileSystem& files = platform::SystemFiles());

// Writes the pane's bytes to the input file as WriteFileAtomically does; the
// user's own settings folder is made first when it is missing. Raises
// "Cannot create file <path>" when the file cannot be written.
void WriteInputFile(const InputLocation& location, std::string_view bytes,
                    platform::FileSystem& files = platform::SystemFiles());

// From the program file's full path (as the platform reports it): its folder,
// name and version strings. The input file's place is not decided here, so
// nothing is asked of the file system (no file is made to try the folder).
ProgramInfo InitProgramInfo(const NativePath& programPath);

// The file name with 12 characters removed from its first "." on.
std::string AppBaseNameOf(const std::string& fileName);

// The folder part of a program path, made absolute, ending with the delimiter.
NativePath AppFolderOf(const NativePath& programPath);

// The full path of the running program, as the system reports it.
NativePath ProgramPath();

// Logged-on user's name; empty when unknown or longer than 255 characters.
std::string CurrentUserName();

// True when path names an existing folder (a trailing delimiter does not matter).
bool FolderExists(const NativePath& path);

}  // namespace tessarin
