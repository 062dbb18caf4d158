#include "uLib/byte_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "uLib/error.h"

namespace tessarin {
namespace {

// Every kind of write into a room: what fits is written, what does not
// raises Error before a byte goes past the room, and the buffer keeps only
// what was kept before.
TEST(ByteRoomTest, AWriteLongerThanItsRoomIsAnErrorAndWritesNothing) {
  struct Case {
    const char* what;
    std::size_t room;
    std::function<void(ByteRoom&)> write;
    bool fits;
  };
  const Case cases[] = {
      {"text that fills the room", 5, [](ByteRoom& r) { r.Put("abcde"); }, true},
      {"text one byte too long", 5, [](ByteRoom& r) { r.Put("abcdef"); }, false},
      {"a byte into a full room", 2, [](ByteRoom& r) { r.Put("ab").Put('c'); }, false},
      {"a writer within its bound", 8, [](ByteRoom& r) { r.Make(8, [](char* p) { return std::fill_n(p, 8, 'x'); }); },
       true},
      {"a writer whose bound passes the room", 8,
       [](ByteRoom& r) { r.Make(9, [](char* p) { return std::fill_n(p, 1, 'x'); }); }, false},
      {"nothing into no room", 0, [](ByteRoom& r) { r.Put(""); }, true},
      {"a record within its bound", 8, [](ByteRoom& r) { r.Record(8, [](char* p) { return std::fill_n(p, 8, 'x'); }); },
       true},
      {"a record whose bound passes the room", 8,
       [](ByteRoom& r) { r.Record(9, [](char* p) { return std::fill_n(p, 1, 'x'); }); }, false},
      // The room holds the stray bytes here; the record is refused all the same.
      {"a record longer than its bound", 8,
       [](ByteRoom& r) { r.Record(4, [](char* p) { return std::fill_n(p, 6, 'x'); }); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuffer buffer;
    buffer.Append("kept");
    ByteRoom room = buffer.Room(c.room);
    const std::size_t limit = buffer.Capacity() - buffer.Size();
    if (c.fits) {
      c.write(room);
      buffer.Done(room);
      EXPECT_EQ(buffer.Size(), 4 + c.room);
    } else {
      EXPECT_THROW(c.write(room), Error);
      EXPECT_EQ(buffer.View(), "kept");
    }
    EXPECT_LE(room.At() - buffer.Data(), static_cast<std::ptrdiff_t>(4 + limit));
  }
}

// A room given back that lies outside the buffer (one asked of another
// buffer, or of this one before it moved) is an error, not a length.
TEST(ByteRoomTest, ARoomOfAnotherBufferIsRefused) {
  ByteBuffer a, b;
  a.Append("aaaa");
  ByteRoom room = b.Room(16);
  room.Put("bb");
  EXPECT_THROW(a.Done(room), Error);
  EXPECT_EQ(a.View(), "aaaa");
}

// A buffer with a drain hands every byte on, in order, and never holds more
// than its piece (or the one write larger than that); one without keeps
// every byte however it grows.
TEST(ByteBufferTest, ADrainedBufferHandsOnEveryByteInOrderInBoundedPieces) {
  constexpr std::size_t kPiece = 10000;
  std::string handed;
  std::size_t largest = 0;
  ByteBuffer drained(kPiece, [&](std::string_view piece) {
    handed.append(piece);
    largest = std::max(largest, piece.size());
  });
  ByteBuffer kept;
  std::string expected;
  for (std::size_t i = 0; i < 3000; ++i) {
    // Writes of many sizes, one of them larger than the piece.
    const std::string text(i == 1500 ? 3 * kPiece : i % 37, static_cast<char>('a' + i % 26));
    drained.Append(text);
    kept.Append(text);
    ByteRoom room = kept.Room(1);
    kept.Done(room.Put('.'));
    room = drained.Room(1);
    drained.Done(room.Put('.'));
    expected += text + '.';
  }
  drained.Flush();
  EXPECT_EQ(handed, expected);
  EXPECT_EQ(kept.View(), expected);
  EXPECT_LE(largest, 3 * kPiece + kPiece);
  EXPECT_LE(drained.Capacity(), 3 * kPiece + kPiece);
}

// Room reserved ahead is room the appends use without moving the bytes held
// (a reader keeps views into them).
TEST(ByteBufferTest, ReservedRoomKeepsTheBytesInPlace) {
  ByteBuffer buffer;
  buffer.Append("start");
  buffer.Reserve(100000);
  const char* data = buffer.Data();
  for (int i = 0; i < 10000; ++i) buffer.Append("0123456789");
  EXPECT_EQ(buffer.Data(), data);
  EXPECT_EQ(buffer.View().substr(0, 7), "start01");
  buffer.DropBack(10);
  EXPECT_EQ(buffer.Size(), 5 + 99990u);
}

}  // namespace
}  // namespace tessarin
