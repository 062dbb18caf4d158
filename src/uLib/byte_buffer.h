#pragma once
// The one buffer every writer builds its bytes in: scripts, pictures,
// drawings, tables of ready-made pieces. Every write checks its room first,
// in every build: a write longer than the room asked for raises Error, and
// nothing is ever written beyond the buffer.
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

namespace tessarin {

// A place for a known number of bytes, filled front to back: what
// ByteBuffer::Room gives. A writer asks Need(n) for the n bytes it writes at
// most, writes them at the pointer and hands the end to Took.
class ByteRoom {
 public:
  ByteRoom() = default;
  ByteRoom(char* at, char* limit) : at_(at), limit_(limit) {}

  char* Need(std::size_t n) const {
    if (static_cast<std::size_t>(limit_ - at_) < n) [[unlikely]]
      Overrun(n, static_cast<std::size_t>(limit_ - at_));
    return at_;
  }
  // The end of what was written at Need's pointer.
  ByteRoom& Took(char* end) {
    at_ = end;
    return *this;
  }

  ByteRoom& Put(std::string_view s) {
    char* p = Need(s.size());
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    at_ = p + s.size();
    return *this;
  }
  ByteRoom& Put(char c) {
    *Need(1) = c;
    ++at_;
    return *this;
  }
  // What a writer of raw bytes makes: write(p) puts at most `most` bytes at
  // p and returns their end.
  template <typename Write>
  ByteRoom& Make(std::size_t most, Write&& write) {
    at_ = write(Need(most));
    return *this;
  }
  // A whole record (an entity, an element) of at most `most` bytes, written
  // by plain stores within the room checked once for it: write(p) puts it at
  // p and returns its end. A record longer than `most` raises Error.
  template <typename Write>
  ByteRoom& Record(std::size_t most, Write&& write) {
    char* const from = Need(most);
    char* const end = write(from);
    if (static_cast<std::size_t>(end - from) > most) [[unlikely]]
      Overrun(static_cast<std::size_t>(end - from), most);
    at_ = end;
    return *this;
  }

  char* At() const { return at_; }
  std::size_t Left() const { return static_cast<std::size_t>(limit_ - at_); }

 private:
  [[noreturn]] static void Overrun(std::size_t wanted, std::size_t left);

  char* at_ = nullptr;
  char* limit_ = nullptr;
};

// Bytes in one block of memory that grows as it is filled (a large block on
// large pages, where the system gives them only on request). Made with a
// piece size and a drain, it hands its bytes to the drain whenever it has
// grown to the piece size and more room is asked for, so a file of any size
// needs only that much memory; without, it keeps every byte.
class ByteBuffer {
 public:
  using Drain = std::function<void(std::string_view)>;

  ByteBuffer() = default;
  ByteBuffer(std::size_t piece, Drain drain) : piece_(piece), drain_(std::move(drain)) {}
  ByteBuffer(ByteBuffer&& other) noexcept { Swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      ByteBuffer old;
      Swap(old);
      Swap(other);
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // A place for n bytes behind what the buffer holds; Done keeps what was
  // written there. Room may move the bytes held (or hand them on), so
  // pointers into the buffer taken before it are invalid after it.
  ByteRoom Room(std::size_t n) {
    if (Left() < n) MakeRoom(n);
    return ByteRoom(end_, end_ + n);
  }
  void Done(const ByteRoom& room) {
    if (room.At() < end_ || room.At() > limit_) [[unlikely]]
      Misplaced();
    end_ = room.At();
  }

  void Append(std::string_view s) {
    if (Left() < s.size()) MakeRoom(s.size());
    if (!s.empty()) std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  void Append(char c) {
    if (end_ == limit_) MakeRoom(1);
    *end_++ = c;
  }
  // Copies `size` bytes of data by one move of `padded` bytes (a fixed size
  // the compiler inlines) where the source holds that many and they fit;
  // the bytes past size are overwritten later.
  void AppendPadded(const char* data, std::size_t size, std::size_t padded) {
    if (size <= padded && Left() >= padded) {
      std::memcpy(end_, data, padded);
      end_ += size;
      return;
    }
    Append(std::string_view(data, size));
  }

  // Room for n more bytes at once, so that as many appended do not move
  // what the buffer holds (ignored by a buffer with a drain beyond its piece).
  void Reserve(std::size_t n) {
    if (Left() < n) MakeRoom(n);
  }
  // Drops the last n bytes held.
  void DropBack(std::size_t n) { end_ -= n < Size() ? n : Size(); }
  void Clear() { end_ = begin_; }
  // Hands what it holds to the drain (a buffer with a drain).
  void Flush();

  const char* Data() const { return begin_; }
  std::size_t Size() const { return static_cast<std::size_t>(end_ - begin_); }
  std::size_t Capacity() const { return static_cast<std::size_t>(limit_ - begin_); }
  std::size_t Left() const { return static_cast<std::size_t>(limit_ - end_); }
  bool Empty() const { return end_ == begin_; }
  std::string_view View() const { return {begin_, Size()}; }

  void Swap(ByteBuffer& other) noexcept;

 private:
  // Room for at least n more bytes behind end_: handed on, or grown.
  void MakeRoom(std::size_t n);
  [[noreturn]] static void Misplaced();

  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
  std::size_t piece_ = 0;
  Drain drain_;
};

}  // namespace tessarin
