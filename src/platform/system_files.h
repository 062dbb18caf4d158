#pragma once
// The system's own file services, behind SystemFiles() (file_system.h): one
// implementation per system, in platform_posix.cpp and platform_win32.cpp.
// Code above platform/ reaches them only through the FileSystem seam; only
// the tests of these implementations include this header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace tessarin::platform {

// What stands under the name.
FileKind KindOf(const std::string& path);

// True when this user may read the ordinary file under path (it is opened
// and closed again; never waits on a pipe or a device).
bool MayReadFile(const std::string& path);

// True when this user may make and replace files in folder: a file is made
// there and removed again, so rights, read-only mounts and immutable folders
// all count, for root too.
bool MayWriteFolder(const std::string& folder);

// True when this user may write the existing file under path.
bool MayWriteFile(const std::string& path);

// Makes folder and any missing folders above it (mode 0700 on POSIX for the
// ones made, as settings folders are private); true when it exists after.
bool MakeFolders(const std::string& folder);

// The whole content of an ordinary file, read as bytes. nullopt when it does
// not exist, cannot be read, or is not an ordinary file (never waits on a pipe
// or a device).
std::optional<std::string> ReadRegularFile(const std::string& path);

// The system's safe write (SystemFiles().StartFile): the data goes to a
// temporary file in the same folder, which is then renamed onto the target.
// An existing target's permissions (POSIX mode, Windows attributes) are kept;
// a symbolic link is written through. When durable, the data and the rename
// reach the disk before Commit returns (data synced, rename written through,
// folder synced). A run killed part-way leaves nothing: on Linux the
// temporary file has no name until Commit (O_TMPFILE) where the file system
// allows it. Elsewhere Open removes this program's temporary files in the
// folder that are older than an hour, left there by a run that was killed.
class SafeFileWrite final : public NewFile {
 public:
  SafeFileWrite(std::string path, WriteOptions options) : path_(std::move(path)), options_(options) {}
  SafeFileWrite(std::string path, bool durable) : SafeFileWrite(std::move(path), WriteOptions{durable, true}) {}
  ~SafeFileWrite() override { Discard(); }
  SafeFileWrite(const SafeFileWrite&) = delete;
  SafeFileWrite& operator=(const SafeFileWrite&) = delete;

  Status Open() override;
  bool Write(std::string_view data) override;
  bool WriteAt(std::uint64_t offset, std::string_view data) override;
  Status Commit() override;
  void Discard() override;
  const std::string& Reason() const override { return reason_; }

 private:
  // Keeps the reason of the system's last error (errno, GetLastError()).
  void Failed();
  void SyncFolder();
  void Failed(std::string reason) { reason_ = std::move(reason); }

  std::string path_;
  std::string target_;
  std::string temp_;
  WriteOptions options_;
  std::string reason_;
  std::intptr_t handle_ = -1;
  std::uint32_t keep_ = 0;  // POSIX mode or Windows attributes to give the file
  bool hasKeep_ = false;
  bool unnamed_ = false;  // handle_ is a file without a name yet (O_TMPFILE)
};

}  // namespace tessarin::platform
