#pragma once
// The operating system's services, behind one interface: a POSIX and a Win32
// implementation, one of which the build picks. Every text here is UTF-8; a
// path is a NativePath's spelling (the bytes given on POSIX, UTF-8 for
// Windows' UTF-16), which only this layer hands to the system.
// Nothing here raises: failures come back as results.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tessarin::platform {

// The path delimiter of this system.
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif

// True for a character this system takes as a path delimiter: "/", and on
// Windows the backslash as well.
inline constexpr bool IsPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local clock, to the second.
LocalTime Now();

// The user's regional formats: the short date, and the long time without any
// time-zone part.
std::string ShortDateText(const LocalTime& when);
std::string LongTimeText(const LocalTime& when);
// The regional decimal separator (one character, UTF-8).
std::string DecimalSeparator();

// The logged-on user's name; empty when the system cannot tell.
std::string UserName();

// The full path of the running program file; empty when the system cannot tell.
std::string ProgramPath();

// The current working folder, without a trailing delimiter; empty when unknown.
std::string CurrentFolder();

// The user's folder for temporary files, ending with the delimiter (on
// Windows from the wide TMP/TEMP, so a name such as "\u00C5sa" survives); empty
// when the system cannot tell.
std::string TemporaryFolder();

// True for a path that does not depend on the current folder (on Windows a
// drive letter with a delimiter, or \\server\share).
bool IsAbsolutePath(std::string_view path);

// The program's arguments, argv[0] included, in UTF-8 (on Windows read from the
// wide command line, not from the ANSI argv).
std::vector<std::string> Arguments(int argc, char** argv);

// Standard output and error take bytes as they are (no CR added on Windows).
void UseBinaryStandardStreams();

enum class StandardStream { kOutput, kError };

// True when the stream is a console window (Windows), which takes characters
// rather than bytes. False for files, pipes and every POSIX terminal.
bool IsConsole(StandardStream stream);

// True when the stream is a terminal (POSIX) or a console window (Windows):
// a person reads it, so no raw control character should reach it.
bool IsTerminal(StandardStream stream);

// Writes UTF-8 text (whole characters) to standard output or error. A console
// window gets it as UTF-16 (WriteConsoleW), so it shows whatever the console's
// code page; anywhere else the bytes go as they are.
void WriteText(StandardStream stream, std::string_view utf8);

// For a program without a console of its own (the Windows window): when its
// standard output goes nowhere, it writes to the console it was started from,
// if any (cmd's). Output redirected to a file or pipe stays there.
void UseParentConsole();

// The user's Documents folder (Windows' known folder FOLDERID_Documents),
// without a trailing delimiter; empty where the system has none (POSIX) or
// cannot tell.
std::string DocumentsFolder();

// The longest path a file can be made under, and a path's length, in the
// system's own units: bytes on POSIX; on Windows UTF-16 units of the path
// made whole with the current folder, where the longest depends on whether
// the system allows long paths.
std::size_t LongestPath();
std::size_t PathLength(const std::string& path);

// The folder of the user's own settings, without a trailing delimiter: on
// Windows the roaming application data folder (%APPDATA%), elsewhere
// $XDG_CONFIG_HOME, or ~/.config when that is unset or not absolute. Empty
// when the system cannot tell.
std::string UserSettingsFolder();

// The home folder a shell puts for "~" (user empty: $HOME, else the password
// database) or "~user", without a trailing delimiter; empty when the user is
// unknown, and always on Windows, where "~" is no one's home.
std::string HomeFolder(const std::string& user);

// True when both paths name the same existing folder, however each is spelt
// (letter case on Windows, a trailing delimiter, short names, links); for
// paths that do not both exist, true when they are spelt alike but for a
// trailing delimiter.
bool SameFolder(const std::string& a, const std::string& b);

// The folders an installer of this system recorded for a program it put
// there: on Windows the text of the default value of Software\<key> under
// HKEY_LOCAL_MACHINE and under HKEY_CURRENT_USER (64-bit view), where an NSIS
// installer notes its install folder; none elsewhere, where a package's files
// lie in folders fixed when it was built.
std::vector<std::string> InstallerRecordedFolders(const std::string& key);

// The system's words for one of its error codes (errno on POSIX, a
// GetLastError() code on Windows): English where the system has it, without
// a full stop at the end.
std::string ErrorText(int error);

// Causes a test may give a failure, as this system words them.
enum class CommonError { kDiskFull, kNoSuchFolder, kAccessDenied, kNameTaken, kIoError };
std::string ErrorText(CommonError error);

// An ordinary file read from its start in pieces, for files larger than
// what should be held at once. Opened as ReadRegularFile opens (never waits
// on a pipe or a device); Read fills up to size bytes and returns how many,
// 0 at the end, -1 when the system fails to read.
class PieceRead {
 public:
  explicit PieceRead(const std::string& path);
  ~PieceRead();
  PieceRead(const PieceRead&) = delete;
  PieceRead& operator=(const PieceRead&) = delete;

  bool IsOpen() const { return handle_ >= 0; }
  std::ptrdiff_t Read(char* buffer, std::size_t size);

 private:
  std::intptr_t handle_ = -1;
};

// A buffer's block of memory made `size` bytes long, keeping what it holds
// (block nullptr: a new one; realloc's rules). Where the system gives large
// pages only on request (Linux) it is asked for them on the block's whole 2 MB
// units, so that the first touch of a large buffer costs one fault per 2 MB
// instead of one per 4 KB (a 121 MB script kept in memory: 2 s of faults
// against 0.2 s of building). nullptr when there is no memory; the block is
// then as it was. FreeBulk frees it.
inline constexpr std::size_t kBulkUnit = std::size_t{2} << 20;
void* ResizeBulk(void* block, std::size_t size);
void FreeBulk(void* block);
// Asks for large pages on the whole 2 MB units of memory held elsewhere (a
// large std::vector), where the system gives them only on request.
void AdviseBulk(void* block, std::size_t size);

}  // namespace tessarin::platform
