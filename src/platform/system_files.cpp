// The system's own files through the FileSystem seam: the services of
// platform.h, whichever system the build is for.
#include <memory>

#include "platform/file_system.h"
#include "platform/system_files.h"

namespace tessarin::platform {

namespace {

class SystemFileSystem final : public FileSystem {
 public:
  // These methods bear the names of the free functions they forward to, so each call needs
  // platform:: in front; without it the name would find the method itself and call it without end.
  FileKind KindOf(const std::string& path) override { return platform::KindOf(path); }
  std::optional<std::string> ReadRegularFile(const std::string& path) override {
    return platform::ReadRegularFile(path);
  }
  bool MayReadFile(const std::string& path) override { return platform::MayReadFile(path); }
  bool MayWriteFolder(const std::string& folder) override { return platform::MayWriteFolder(folder); }
  bool MayWriteFile(const std::string& path) override { return platform::MayWriteFile(path); }
  bool MakeFolders(const std::string& folder) override { return platform::MakeFolders(folder); }
  std::unique_ptr<NewFile> StartFile(const std::string& path, WriteOptions options) override {
    // Nothing is opened yet: the constructor just keeps path and options, and Open is left to the
    // caller.
    return std::make_unique<SafeFileWrite>(path, options);
  }
};

}  // namespace

FileSystem& SystemFiles() {
  // Built on the first call and shared by later ones; it holds no data of its own.
  static SystemFileSystem files;
  return files;
}

}  // namespace tessarin::platform
