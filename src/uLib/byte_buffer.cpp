/*
 * Manages the block of memory behind ByteBuffer and raises Error for writes that miss their room.
 * MakeRoom is reached when the space left is too small: it first hands full pieces to the drain,
 * then grows the block if that was not enough.
 */
#include "uLib/byte_buffer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "uLib/error.h"

namespace tessarin {

namespace {

// A buffer's first block: most texts made in one are small.
constexpr std::size_t kFirstBlock = 4096;

}  // namespace

void ByteRoom::Overrun(std::size_t wanted, std::size_t left) {
  throw Error("Internal error: " + std::to_string(wanted) + " bytes written into room for " + std::to_string(left));
}

void ByteBuffer::Misplaced() { throw Error("Internal error: bytes kept outside their buffer"); }

ByteBuffer::~ByteBuffer() { platform::FreeBulk(begin_); }

void ByteBuffer::Swap(ByteBuffer& other) noexcept {
  std::swap(begin_, other.begin_);
  std::swap(end_, other.end_);
  std::swap(limit_, other.limit_);
  std::swap(piece_, other.piece_);
  std::swap(drain_, other.drain_);
}

void ByteBuffer::Flush() {
  if (Empty() || !drain_) return;
  const std::string_view bytes = View();
  // Emptied before the call, so the bytes count as handed on even if the drain throws.
  end_ = begin_;
  drain_(bytes);
}

void ByteBuffer::MakeRoom(std::size_t n) {
  if (drain_ && !Empty() && Capacity() >= piece_) {
    Flush();
    if (Left() >= n) return;
  }
  const std::size_t keep = Size();
  // Keeps keep + n from wrapping around.
  if (n > SIZE_MAX / 2 - keep) throw std::bad_alloc();
  // Doubling; a large block grows in place or by remapping, not by copying.
  std::size_t wanted = std::max({keep + n, 2 * Capacity(), kFirstBlock});
  // Growth stops at the piece size unless one request needs more: piece 10000, 7000 held of 8192
  // and n 2000 give 10000, not 16384.
  if (drain_) wanted = std::min(wanted, std::max(piece_, keep + n));
  void* grown = platform::ResizeBulk(begin_, wanted);
  if (grown == nullptr) throw std::bad_alloc();
  begin_ = static_cast<char*>(grown);
  end_ = begin_ + keep;
  limit_ = begin_ + wanted;
}

}  // namespace tessarin
