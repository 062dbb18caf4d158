#pragma once
// The one seam of all file access: the system's own files (SystemFiles(), a
// POSIX and a Win32 implementation), and in tests a FileSystem in memory or
// one that fails on purpose. Paths are a NativePath's spelling; a failure
// comes back with the system's own words for its cause (Reason()), never as
// an exception.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessarin::platform {

enum class FileKind {
  kMissing,  // nothing stands under the name (or its folder is missing)
  kFolder,
  kRegular,  // an ordinary file
  kOther,    // a device, pipe, socket, or a name that cannot be looked at
};

struct WriteOptions {
  // The data and the rename reach the disk before Commit returns.
  bool durable = true;
  // Commit may replace a file that stands under the name. Without it the
  // final step itself refuses (a link, RENAME_NOREPLACE, MoveFileExW without
  // MOVEFILE_REPLACE_EXISTING), so a file made meanwhile is never replaced.
  bool replace = true;
};

// One safe write: the data goes to a temporary file in the target's folder,
// which Commit renames onto the target. Until then, and whenever a step
// fails, the target is untouched; the destructor discards an uncommitted file.
class NewFile {
 public:
  enum class Status { kOk, kCannotCreate, kWriteFailed };

  virtual ~NewFile() = default;
  // Makes the temporary file. kCannotCreate when the target cannot be made
  // or replaced (missing folder, a folder or device in its place, no rights).
  virtual Status Open() = 0;
  // Appends; false when a write fails (disk full).
  virtual bool Write(std::string_view data) = 0;
  // Writes over bytes already written, from offset on; after the last Write.
  virtual bool WriteAt(std::uint64_t offset, std::string_view data) = 0;
  // Completes the file: kWriteFailed when its data could not be completed
  // (close or sync failed), kCannotCreate when the rename failed or, without
  // replace, the name is taken. On failure the temporary file is removed.
  virtual Status Commit() = 0;
  // Gives up: the temporary file is removed, the target untouched.
  virtual void Discard() = 0;
  // The system's words for why the last failed step failed (UTF-8, no full
  // stop at the end); empty before any failure.
  virtual const std::string& Reason() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileKind KindOf(const std::string& path) = 0;
  // The whole content of an ordinary file, read as bytes. nullopt when it
  // does not exist, cannot be read, or is not an ordinary file (never waits
  // on a pipe or a device).
  virtual std::optional<std::string> ReadRegularFile(const std::string& path) = 0;
  // True when this user may read the ordinary file under path.
  virtual bool MayReadFile(const std::string& path) = 0;
  // True when this user may make and replace files in folder.
  virtual bool MayWriteFolder(const std::string& folder) = 0;
  // True when this user may write the existing file under path.
  virtual bool MayWriteFile(const std::string& path) = 0;
  // Makes folder and any missing folders above it; true when it exists after.
  virtual bool MakeFolders(const std::string& folder) = 0;
  // A safe write of path, not yet opened.
  virtual std::unique_ptr<NewFile> StartFile(const std::string& path, WriteOptions options) = 0;
};

// The system's own files.
FileSystem& SystemFiles();

}  // namespace tessarin::platform
