#include "uLib/file_io.h"

#include <utility>

#include "uLib/error.h"

namespace tessarin {

std::optional<std::string> ReadWholeFile(const NativePath& path) { return platform::ReadRegularFile(path.Spelling()); }

AtomicFileWriter::AtomicFileWriter(NativePath path, Durability durability)
    : path_(std::move(path)), file_(path_.Spelling(), durability == Durability::kSynced) {}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Write(std::string_view data) {
  if (state_ == State::kNotOpened) {
    state_ = file_.Open() == platform::SafeFileWrite::Status::kOk ? State::kOpen : State::kCannotCreate;
  }
  if (state_ == State::kOpen && !file_.Write(data)) state_ = State::kWriteFailed;
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, std::string_view data) {
  if (state_ == State::kOpen && !file_.WriteAt(offset, data)) state_ = State::kWriteFailed;
}

void AtomicFileWriter::Commit() {
  if (state_ == State::kNotOpened) Write({});
  State state = state_;
  state_ = State::kDone;
  if (state == State::kOpen) {
    switch (file_.Commit()) {
      case platform::SafeFileWrite::Status::kOk: return;
      case platform::SafeFileWrite::Status::kWriteFailed: state = State::kWriteFailed; break;
      case platform::SafeFileWrite::Status::kCannotCreate: state = State::kCannotCreate; break;
    }
  }
  file_.Discard();
  if (state == State::kWriteFailed) throw Error("Stream write error");
  if (state == State::kCannotCreate) throw Error("Cannot create file ", path_);
}

void WriteFileAtomically(const NativePath& path, std::string_view data, Durability durability) {
  AtomicFileWriter file(path, durability);
  file.Write(data);
  file.Commit();
}

}  // namespace tessarin
