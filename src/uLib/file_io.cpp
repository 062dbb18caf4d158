/*
 * Reads whole files, and writes new ones through a platform::NewFile that is completed only by
 * Commit. AtomicFileWriter is driven by state_: the first Write opens the file, a failure stops
 * further writing and is remembered, and Commit raises it as an Error with the system's reason.
 * WriteFileAtomically is that sequence with a single piece.
 */
#include "uLib/file_io.h"

#include <utility>

#include "uLib/error.h"

namespace tessarin {

std::optional<std::string> ReadWholeFile(const NativePath& path, platform::FileSystem& files) {
  return files.ReadRegularFile(path.Spelling());
}

// path_ is declared before file_, so path has already been moved from when file_ is made; hence
// path_.Spelling().
AtomicFileWriter::AtomicFileWriter(NativePath path, Durability durability, Existing existing,
                                   platform::FileSystem& files)
    : path_(std::move(path)),
      file_(files.StartFile(path_.Spelling(), {durability == Durability::kSynced, existing == Existing::kReplace})) {}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Write(std::string_view data) {
  if (state_ == State::kNotOpened) {
    state_ = file_->Open() == platform::NewFile::Status::kOk ? State::kOpen : State::kCannotCreate;
  }
  // After a failure state_ is no longer kOpen, so later pieces are dropped and the first failure
  // stands.
  if (state_ == State::kOpen && !file_->Write(data)) state_ = State::kWriteFailed;
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, std::string_view data) {
  if (state_ == State::kOpen && !file_->WriteAt(offset, data)) state_ = State::kWriteFailed;
}

void AtomicFileWriter::Commit() {
  // With no piece written the file is opened here, so empty content still goes through the open
  // and commit steps.
  if (state_ == State::kNotOpened) Write({});
  State state = state_;
  // Set before the outcome is known, so a later Write or WriteAt does nothing even when this
  // throws.
  state_ = State::kDone;
  if (state == State::kOpen) {
    switch (file_->Commit()) {
      case platform::NewFile::Status::kOk: return;
      case platform::NewFile::Status::kWriteFailed: state = State::kWriteFailed; break;
      case platform::NewFile::Status::kCannotCreate: state = State::kCannotCreate; break;
    }
  }
  // The reason outlives the discard.
  const std::string reason = file_->Reason();
  file_->Discard();
  if (state == State::kWriteFailed) throw WriteError(path_, reason);
  if (state == State::kCannotCreate) throw CannotCreateError(path_, reason);
}

void WriteFileAtomically(const NativePath& path, std::string_view data, Durability durability, Existing existing,
                         platform::FileSystem& files) {
  AtomicFileWriter file(path, durability, existing, files);
  file.Write(data);
  file.Commit();
}

Error CannotCreateError(const NativePath& path, std::string_view reason) {
  Error e("Cannot create file ", path);
  if (!reason.empty()) e.AddReason(reason);
  return e;
}

Error WriteError(const NativePath& path, std::string_view reason) {
  Error e("Stream write error in file ", path);
  if (!reason.empty()) e.AddReason(reason);
  return e;
}

}  // namespace tessarin
