#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/platform.h"

namespace tessarin {

// The whole file, or nullopt when it does not exist, cannot be read or is not
// an ordinary file.
std::optional<std::string> ReadWholeFile(const NativePath& path, platform::FileSystem& files = platform::SystemFiles());

// Whether a saved file must be on the disk before the save returns: the
// user's own typing must survive a crash right after the save.
enum class Durability { kSynced, kUnsynced };

// Whether a file that stands under the name may be replaced. A script never
// replaces one: its name is chosen free, and a file made under it meanwhile
// makes the write fail rather than be lost.
enum class Existing { kReplace, kKeep };

// Replaces path's content with data safely: written in full to a temporary
// file in the same folder, then renamed over path; an existing file keeps its
// permissions. On failure the old file is untouched, no temporary file is
// left, and Error is raised with "Cannot create file <path>: <reason>" (cannot
// create) or "Stream write error in file <path>: <reason>", the reason in the
// system's own words (disk full, no such folder, access denied ...).
void WriteFileAtomically(const NativePath& path, std::string_view data, Durability durability = Durability::kSynced,
                         Existing existing = Existing::kReplace, platform::FileSystem& files = platform::SystemFiles());

// The same, for content that comes in pieces: a script written while it is
// built. The temporary file is made on the first piece. Write never raises:
// a failure is kept and raised by Commit, so an error of whoever makes the
// pieces comes first. Without Commit (an error on the way) the temporary
// file is removed and path is untouched.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(NativePath path, Durability durability = Durability::kSynced,
                            Existing existing = Existing::kReplace,
                            platform::FileSystem& files = platform::SystemFiles());
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::string_view data);
  // Writes over bytes written before, from offset on (a head known only at
  // the end); after the last Write. Never raises, as Write.
  void WriteAt(std::uint64_t offset, std::string_view data);
  // Completes the file: renamed over path, or Error as WriteFileAtomically.
  void Commit();

 private:
  enum class State { kNotOpened, kOpen, kCannotCreate, kWriteFailed, kDone };

  NativePath path_;  // as given, for the message
  std::unique_ptr<platform::NewFile> file_;
  State state_ = State::kNotOpened;
};

// The error of a write that failed: "Cannot create file <path>: <reason>"
// or "Stream write error in file <path>: <reason>" (reason UTF-8, as the
// system words it; none when empty).
class Error;
Error CannotCreateError(const NativePath& path, std::string_view reason);
Error WriteError(const NativePath& path, std::string_view reason);

}  // namespace tessarin
