#include "scripts/line_sink.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "uLib/file_io.h"

namespace tessarin {

namespace {

// While writing, the bytes go out in pieces of this size: large enough that
// the system calls cost nothing, small enough to stay in the cache.
constexpr std::size_t kWriteChunk = 1 << 20;

// A script kept in memory touches every page of its buffers once, and the
// fault of each fresh 4 KB page cost more than building the script (a
// 121 MB script: 2 s against 0.2 s). Large pages, where Linux gives them
// only on request, make that a few hundred faults.
void AdviseLargePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (size < 4 * kLarge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

LineSink::~LineSink() { std::free(begin_); }

void LineSink::Grow(std::size_t keep, std::size_t bytes) {
  const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
  if (bytes > SIZE_MAX / 2 - keep) throw std::bad_alloc();
  // Doubling; a large block grows in place or by remapping, not by copying.
  const std::size_t wanted = std::max({keep + bytes, 2 * capacity, std::size_t{4096}});
  void* grown = std::realloc(begin_, wanted);
  if (grown == nullptr) throw std::bad_alloc();
  begin_ = static_cast<char*>(grown);
  end_ = begin_ + keep;
  limit_ = begin_ + wanted;
  AdviseLargePages(begin_, wanted);
}

void LineSink::SwapBuffer(LineSink& other) noexcept {
  std::swap(begin_, other.begin_);
  std::swap(end_, other.end_);
  std::swap(limit_, other.limit_);
  std::swap(count_, other.count_);
}

void LineSink::IndexLineEnds(std::size_t from) {
  const std::size_t to = static_cast<std::size_t>(end_ - begin_);
  for (std::size_t i = from + 1; i < to; ++i) {
    if (begin_[i] == '\n' && begin_[i - 1] == '\r') lineEnds_->push_back(i + 1);
  }
  assert(lineEnds_->size() == count_);
}

ScriptLines::ScriptLines(ScriptLines&& other) noexcept : ScriptLines() { *this = std::move(other); }

ScriptLines& ScriptLines::operator=(ScriptLines&& other) noexcept {
  if (this != &other) {
    ScriptLines old;
    SwapBuffer(old);  // this one's buffer goes with `old`
    SwapBuffer(other);
    ends_ = std::move(other.ends_);
    other.ends_.clear();
    lineEnds_ = other.lineEnds_ ? &ends_ : nullptr;
    other.lineEnds_ = &other.ends_;
  }
  return *this;
}

void ScriptLines::Reserve(std::size_t bytes, std::size_t lines) {
  if (bytes > static_cast<std::size_t>(limit_ - end_)) MakeRoom(bytes);
  if (lineEnds_) ends_.reserve(lines);
  AdviseLargePages(ends_.data(), ends_.capacity() * sizeof(std::size_t));
}

void ScriptLines::MakeRoom(std::size_t bytes) { Grow(static_cast<std::size_t>(end_ - begin_), bytes); }

ScriptFileLines::ScriptFileLines(const NativePath& path, platform::FileSystem& files)
    : file_(std::make_unique<AtomicFileWriter>(path, Durability::kUnsynced, Existing::kKeep, files)) {
  Grow(0, kWriteChunk);
}

ScriptFileLines::~ScriptFileLines() = default;

void ScriptFileLines::MakeRoom(std::size_t bytes) {
  const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
  if (end_ != begin_) {
    file_->Write(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
    end_ = begin_;
    if (bytes <= capacity) return;
  }
  Grow(0, bytes);
}

// Pieces small enough that the reader finds them still in the cache.
constexpr std::size_t kReadChunk = 256 << 10;

ScriptPieceLines::ScriptPieceLines(std::function<void(std::string_view)> take) : take_(std::move(take)) {
  Grow(0, kReadChunk);
}

ScriptPieceLines::~ScriptPieceLines() = default;

void ScriptPieceLines::MakeRoom(std::size_t bytes) {
  const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
  if (end_ != begin_) {
    const std::string_view piece(begin_, static_cast<std::size_t>(end_ - begin_));
    end_ = begin_;
    take_(piece);
    if (bytes <= capacity) return;
  }
  Grow(0, bytes);
}

void ScriptPieceLines::Finish() {
  const std::string_view piece(begin_, static_cast<std::size_t>(end_ - begin_));
  end_ = begin_;
  if (!piece.empty()) take_(piece);
}

void ScriptFileLines::Finish() {
  file_->Write(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
  end_ = begin_;
  file_->Commit();
}

}  // namespace tessarin
