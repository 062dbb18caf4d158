#pragma once
// The lowest level of a DXF file: its (group code, value) pairs, read through
// a fixed buffer, so a file of any size reads in the same memory. ASCII files
// (CR LF or LF) and binary ones (one- or two-byte group codes) give the same
// tags; a binary file's numbers come already as numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace tessarin::dxf_in {

// Where the bytes come from: a file read in pieces, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to size bytes; 0 at the end. Raises Error when the read fails.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
};

struct Tag {
  int code = 0;
  std::string_view text;   // the value as written (ASCII), or a binary file's text
  double number = 0;       // a binary file's number
  bool isNumber = false;   // number holds the value (binary files only)
  std::uint64_t line = 0;  // where it is: the value's line (ASCII) or byte offset (binary)
};

class Tagger {
 public:
  // name is for messages. The buffer holds the longest value a file may have.
  Tagger(ByteSource& source, const NativePath& name, std::size_t bufferSize = std::size_t{1} << 20);

  // The next tag; false at the end of the bytes. The tag's text is valid until
  // the next call. Raises Error for bytes that are no DXF.
  bool Next(Tag& tag);

  bool Binary() const { return binary_; }
  const NativePath& Name() const { return name_; }
  // "line 12" or "byte 3456", for messages.
  std::string Where(std::uint64_t line) const;

 private:
  // At least n bytes after pos_ unless the end comes first; false then.
  bool Have(std::size_t n);
  void Start();
  bool NextAscii(Tag& tag);
  bool NextBinary(Tag& tag);
  // The next line without its line end; false at the end.
  bool Line(std::string_view& line);
  [[noreturn]] void Fail(const std::string& why) const;

  ByteSource& source_;
  NativePath name_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t consumed_ = 0;  // bytes dropped from the buffer's front
  std::uint64_t line_ = 0;
  bool eof_ = false;
  bool started_ = false;
  bool binary_ = false;
  bool twoByteCodes_ = true;
};

}  // namespace tessarin::dxf_in
