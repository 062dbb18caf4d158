#pragma once
// The operating system's services, behind one interface: a POSIX and a Win32
// implementation, one of which the build picks. Every text here is UTF-8 (paths
// included); callers convert to and from code page 1252 at their own edge.
// Nothing here raises: failures come back as results.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarin::platform {

// The path delimiter of this system.
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif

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

enum class FileKind {
  kMissing,  // nothing stands under the name (or its folder is missing)
  kFolder,
  kRegular,  // an ordinary file
  kOther,    // a device, pipe, socket, or a name that cannot be looked at
};
FileKind KindOf(const std::string& path);

// True when path names an existing folder; a trailing delimiter does not matter.
bool FolderExists(const std::string& path);

// The whole content of an ordinary file, read as bytes. nullopt when it does
// not exist, cannot be read, or is not an ordinary file (never waits on a pipe
// or a device).
std::optional<std::string> ReadRegularFile(const std::string& path);

// Replaces a file's content safely: the data goes to a temporary file in the
// same folder, which is then renamed over the target. An existing target's
// permissions (POSIX mode, Windows attributes) are kept; a symbolic link is
// written through. When durable, the data and the rename reach the disk before
// Commit returns (data synced, rename written through, folder synced).
class SafeFileWrite {
 public:
  enum class Status { kOk, kCannotCreate, kWriteFailed };

  SafeFileWrite(std::string path, bool durable) : path_(std::move(path)), durable_(durable) {}
  ~SafeFileWrite() { Discard(); }  // removes the temporary file unless committed
  SafeFileWrite(const SafeFileWrite&) = delete;
  SafeFileWrite& operator=(const SafeFileWrite&) = delete;

  // Makes the temporary file. kCannotCreate when the target cannot be
  // replaced (missing folder, a folder or device in its place, no rights).
  Status Open();
  // Appends to the temporary file; false when a write fails (disk full).
  bool Write(std::string_view data);
  // Completes the file: renamed over the target. On failure the target is
  // untouched and the temporary file removed.
  Status Commit();
  // Gives up: the temporary file is removed, the target untouched.
  void Discard();

 private:
  std::string path_;
  std::string target_;
  std::string temp_;
  bool durable_;
  std::intptr_t handle_ = -1;
  std::uint32_t keep_ = 0;  // POSIX mode or Windows attributes to give the file
  bool hasKeep_ = false;
};

// Memory for a large buffer that is filled once from its start: `size` bytes
// (rounded up to kBulkUnit) aligned to kBulkUnit, which Linux is asked to
// back with large pages (there only on request), so that the first touch of
// its pages costs one fault per 2 MB instead of one per 4 KB. nullptr when
// there is no memory. FreeBulk frees it.
inline constexpr std::size_t kBulkUnit = std::size_t{2} << 20;
void* AllocateBulk(std::size_t size);
void FreeBulk(void* block);

}  // namespace tessarin::platform
