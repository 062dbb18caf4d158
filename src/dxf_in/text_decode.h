#pragma once
// The texts of a DXF file as UTF-8. Up to R2004 a file's texts are in the
// ANSI code page its header names ($DWGCODEPAGE), with letters outside it
// written as \U+xxxx (and, from old Asian releases, \M+nxxxx); from R2007 they
// are UTF-8. Nothing a file holds makes the result anything but valid UTF-8.
#include <string>
#include <string_view>

namespace tessarin::dxf_in {

class TextDecoder {
 public:
  // Code page 1252 until told otherwise (what AutoCAD assumes of a file
  // without $DWGCODEPAGE).
  TextDecoder();

  // Takes $DWGCODEPAGE's value ("ANSI_1251", "ansi_932", "DOS850" ...). False
  // for a name it does not know (the texts then stay code page 1252).
  bool UseCodePage(std::string_view name);
  void UseUtf8() { utf8_ = true; }
  bool IsUtf8() const { return utf8_; }

  // Appends raw's text to out as UTF-8: code page letters mapped, escapes
  // decoded, each byte of malformed UTF-8 (and each unmapped byte) as U+FFFD.
  void Append(std::string_view raw, std::string& out) const;
  std::string Decode(std::string_view raw) const {
    std::string out;
    Append(raw, out);
    return out;
  }

  struct DoubleByte;  // a double-byte code page's tables

 private:
  bool utf8_ = false;
  const char16_t* high_;                // bytes 0x80..0xFF of a single-byte code page
  const DoubleByte* double_ = nullptr;  // or the double-byte code page
  int codePage_ = 1252;
};

}  // namespace tessarin::dxf_in
