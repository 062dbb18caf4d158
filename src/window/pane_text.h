#pragma once
#include <QString>
#include <string>
#include <string_view>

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

// An error's message as the window shows it: ShownMessage's full stop, and a
// NUL byte (from a setting quoted in the message), which would end a box's
// text there, as the symbol for NUL.
QString ShownErrorText(const std::string& message);

}  // namespace tessarin
