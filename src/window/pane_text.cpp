/*
 * Converts between the bytes of files and messages and the UTF-16 strings Qt shows, and does the
 * same for paths. ToCp1252, FindUnencodable and FileTextFromPane share one walk by code point, so
 * they agree on what one character is and on which ones become "?". PaneTextFromFile and
 * FileTextFromPane are the two directions for the input file, and both settle line ends on the
 * way. No state is kept between calls.
 */
#include "window/pane_text.h"

#include <QFile>

#include "uLib/cp1252.h"
#include "uLib/error.h"

namespace tessarin {

QString FromCp1252(std::string_view bytes) {
  // The string starts uninitialized, so the loop must fill every unit; it does, as each byte gives
  // exactly one.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char c : bytes) *out++ = QChar(Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return text;
}

namespace {

// Appends the byte of one character, or "?" when code page 1252 has none.
void AppendCp1252(std::string& out, char32_t codePoint) {
  int byte = UnicodeToCp1252(codePoint);
  out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
}

// Walks a Qt string by code point, so a surrogate pair is one character.
template <typename Sink>
void ForEachCodePoint(const QString& text, Sink sink) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char16_t u = text.at(i).unicode();
    // The bound is checked before the next unit is read, so a high surrogate at the very end is
    // safe to meet. An unpaired half goes to the sink as a character of its own.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      sink(QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
      ++i;
    } else {
      sink(static_cast<char32_t>(u));
    }
  }
}

}  // namespace

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  ForEachCodePoint(text, [&](char32_t c) { AppendCp1252(out, c); });
  return out;
}

Unencodable FindUnencodable(const QString& text) {
  Unencodable found;
  qsizetype line = 1;
  qsizetype at = 0;
  ForEachCodePoint(text, [&](char32_t c) {
    const qsizetype here = at;
    // Advances by the UTF-16 units the walk consumed, keeping positions usable in the string. In
    // "a", line feed, emoji, "b", emoji the positions are 2 and 5, and firstLine is 2.
    at += c > 0xFFFF ? 2 : 1;
    if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      // Line ends are tested before the code page lookup, because FileTextFromPane writes U+2029
      // and U+2028 as CR LF, not as "?". A carriage return is likewise not reported, but it does
      // not advance the line.
      ++line;
    } else if (c != u'\r' && UnicodeToCp1252(c) < 0) {
      if (found.positions.empty()) {
        found.firstLine = line;
        found.firstLetter = text.mid(here, at - here);
      }
      found.positions.push_back(here);
    }
  });
  return found;
}

QString PaneTextFromFile(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      // Skips the LF of a pair so that CR LF gives one line end; in LF CR each byte gives its own.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text.append(QLatin1Char('\n'));
    } else if (c == '\n') {
      text.append(QLatin1Char('\n'));
    } else {
      text.append(QChar(Cp1252ToUnicode(c)));
    }
  }
  return text;
}

std::string FileTextFromPane(const QString& rawText) {
  std::string out;
  out.reserve(static_cast<std::size_t>(rawText.size()) + 1024);
  bool afterCr = false;
  ForEachCodePoint(rawText, [&](char32_t c) {
    // The flag is taken and cleared for each character, so only an LF directly after a CR is
    // swallowed: CR LF writes one line end, CR CR LF writes two.
    bool wasAfterCr = afterCr;
    afterCr = false;
    switch (c) {
      case u'\n':
        if (wasAfterCr) return;  // the LF of a CR LF pair
        [[fallthrough]];
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:  // Shift+Enter in the pane
        out.append("\r\n", 2);
        return;
      case u'\r':
        // The document keeps no bare CR; should one come, it is a line end.
        out.append("\r\n", 2);
        afterCr = true;
        return;
      default: AppendCp1252(out, c);
    }
  });
  return out;
}

QString ShownErrorText(const Error& error) { return QString::fromStdString(error.Shown()); }

QString ShownMessageText(std::string_view cp1252) { return QString::fromStdString(ShownText(cp1252)); }

NativePath PathOf(const QString& text) {
#ifdef _WIN32
  return NativePath(text.toStdString());
#else
  // QFile's encodeName here and decodeName in QtPath are opposite directions of one conversion;
  // change them together, or a path will not survive the round trip.
  return NativePath(QFile::encodeName(text).toStdString());
#endif
}

QString QtPath(const NativePath& path) {
#ifdef _WIN32
  return QString::fromStdString(path.Spelling());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.Spelling()));
#endif
}

QString ShownPathText(const NativePath& path) { return QString::fromStdString(ShownPath(path)); }

}  // namespace tessarin
