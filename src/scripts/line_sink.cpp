#include "scripts/line_sink.h"

#include <cassert>
#include <utility>

#include "platform/platform.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

// While writing, the bytes go out in pieces of this size: large enough that
// the system calls cost nothing, small enough to stay in the cache.
constexpr std::size_t kWriteChunk = 1 << 20;

// Pieces small enough that the reader finds them still in the cache.
constexpr std::size_t kReadChunk = 256 << 10;

}  // namespace

LineSink::~LineSink() = default;

void LineSink::IndexLineEnds(std::size_t from) {
  const char* bytes = bytes_.Data();
  const std::size_t to = bytes_.Size();
  for (std::size_t i = from + 1; i < to; ++i) {
    if (bytes[i] == '\n' && bytes[i - 1] == '\r') lineEnds_->push_back(i + 1);
  }
  assert(lineEnds_->size() == count_);
}

void LineSink::Watched() {
  watchAt_ = count_ + every_;
  watch_(count_);
}

ScriptLines::ScriptLines(ScriptLines&& other) noexcept : ScriptLines() { *this = std::move(other); }

ScriptLines& ScriptLines::operator=(ScriptLines&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    count_ = std::exchange(other.count_, 0);
    ends_ = std::move(other.ends_);
    other.ends_.clear();
    lineEnds_ = other.lineEnds_ ? &ends_ : nullptr;
    other.lineEnds_ = &other.ends_;
  }
  return *this;
}

void ScriptLines::Reserve(std::size_t bytes, std::size_t lines) {
  bytes_.Reserve(bytes);
  if (lineEnds_) ends_.reserve(lines);
  platform::AdviseBulk(ends_.data(), ends_.capacity() * sizeof(std::size_t));
}

ScriptFileLines::ScriptFileLines(const NativePath& path, platform::FileSystem& files)
    : file_(std::make_unique<AtomicFileWriter>(path, Durability::kUnsynced, Existing::kKeep, files)) {
  bytes_ = ByteBuffer(kWriteChunk, [file = file_.get()](std::string_view piece) { file->Write(piece); });
}

ScriptFileLines::~ScriptFileLines() = default;

void ScriptFileLines::Finish() {
  bytes_.Flush();
  file_->Commit();
}

ScriptPieceLines::ScriptPieceLines(std::function<void(std::string_view)> take)
    : LineSink(ByteBuffer(kReadChunk, std::move(take))) {}

void ScriptPieceLines::Finish() { bytes_.Flush(); }

}  // namespace tessarin
