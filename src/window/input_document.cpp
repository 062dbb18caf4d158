#include "window/input_document.h"

#include "platform/platform.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"

namespace tessarin {

namespace {

enum class FileState { kMissing, kRegular, kUnreadable };

// "Exists" as a file, not a folder. Anything that stands under the name but
// cannot be read as an ordinary file (a pipe that would block, a link loop)
// exists and is unreadable, so it is never written over.
FileState StateOf(platform::FileSystem& files, const NativePath& path) {
  switch (files.KindOf(path.Spelling())) {
    case platform::FileKind::kMissing:
    case platform::FileKind::kFolder: return FileState::kMissing;
    case platform::FileKind::kRegular: return FileState::kRegular;
    case platform::FileKind::kOther: break;
  }
  return FileState::kUnreadable;
}

}  // namespace

InputDocument::InputDocument(const ProgramInfo& program, platform::FileSystem& files)
    : program_(program), files_(files) {}

NativePath InputDocument::Path() const { return program_.InputFile(); }

InputLocation InputDocument::Place() const {
  InputLocation place = program_.Input;
  if (place.file.empty()) place = {program_.InputFile(), true, {}};
  return place;
}

std::optional<InputDocument::StartText> InputDocument::Load() {
  const NativePath path = Path();
  const FileState state = StateOf(files_, path);
  if (state == FileState::kMissing) {
    // The user's own file is made at the first save; until then the pane
    // shows the file beside the program, else the sample.
    const NativePath& first = program_.Input.firstText;
    if (first.empty() || StateOf(files_, first) != FileState::kRegular) return std::nullopt;
    std::optional<std::string> bytes = ReadWholeFile(first, files_);
    if (!bytes) throw Error("Cannot open file ", first);
    return StartText{std::move(*bytes), false};
  }
  std::optional<std::string> bytes;
  if (state == FileState::kRegular) bytes = ReadWholeFile(path, files_);
  if (!bytes) {
    unread_ = true;
    throw Error("Cannot open file ", path);
  }
  return StartText{std::move(*bytes), true};
}

void InputDocument::Known(std::string bytes, QString paneText) {
  fileKnown_ = std::move(bytes);
  paneKnown_ = std::move(paneText);
}

bool InputDocument::Unsaved(const QString& paneText) const { return !unread_ && paneText != paneKnown_; }

bool InputDocument::FileHolds(const QString& paneText) const { return fileKnown_ && paneText == paneKnown_; }

InputRead InputDocument::Read() const {
  const NativePath path = Path();
  return LoadedInput::Of(StateOf(files_, path) == FileState::kRegular ? ReadWholeFile(path, files_) : std::nullopt);
}

bool InputDocument::ChangedElsewhere(const LoadedInput& now) const { return now.bytes && now.bytes != fileKnown_; }

InputRead InputDocument::Save(const QString& rawText, const QString& paneText) {
  std::string bytes = FileTextFromPane(rawText);
  WriteInputFile(Place(), bytes, files_);
  InputRead saved = LoadedInput::Of(bytes);
  Known(std::move(bytes), paneText);
  return saved;
}

}  // namespace tessarin
