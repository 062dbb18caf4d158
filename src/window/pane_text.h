#pragma once
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace tessarin {

// Code page 1252 bytes as a Qt string, byte for byte.
QString FromCp1252(std::string_view bytes);

// A Qt string as code page 1252 bytes; characters the code page lacks become "?".
std::string ToCp1252(const QString& text);

// The input file's bytes as the input pane shows them: code page 1252, and
// every carriage return or line feed that is not part of a CR LF pair counts
// as one line end of its own (so LF CR gives two).
QString PaneTextFromFile(std::string_view bytes);

// The pane's raw text (QTextDocument::toRawText: blocks separated by U+2029)
// as the file holds it: CR LF between lines, code page 1252, nothing added.
std::string FileTextFromPane(const QString& rawText);

// Where a text holds characters that code page 1252 lacks (which ToCp1252
// and FileTextFromPane write as "?"): their positions in the text (UTF-16
// units, a surrogate pair at its first), and the line (from 1) of the first.
// Line ends are "\n", U+2029 and U+2028, as the pane's raw text has them.
struct Unencodable {
  std::vector<qsizetype> positions;
  qsizetype firstLine = 0;
  QString firstLetter;  // one character, a surrogate pair whole
};
Unencodable FindUnencodable(const QString& text);

class Error;

// An error's message as the window shows it (Error::Shown): the full stop,
// the real names of files, and control characters (a NUL from a setting,
// which would end a box's text there) quoted as "\x00".
QString ShownErrorText(const Error& error);

// Code page 1252 text of a message (a finding) as the window shows it, its
// control characters quoted.
QString ShownMessageText(std::string_view cp1252);

// A path Qt gave (the folder box, Save as) as the system spells it: UTF-16
// kept whole on Windows, the file-name bytes Qt makes of it elsewhere.
NativePath PathOf(const QString& text);

// A path for Qt's own file calls.
QString QtPath(const NativePath& path);

// A path as a message names it (control characters quoted).
QString ShownPathText(const NativePath& path);

}  // namespace tessarin
