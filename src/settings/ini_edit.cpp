#include "settings/ini_edit.h"

#include "settings/ini_file.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"

namespace tessarin {

namespace {

struct Line {
  std::size_t begin = 0, end = 0;  // the text, without its end
  std::size_t next = 0;            // where the next line begins
  IniLine::Kind kind = IniLine::Kind::kBlank;
  std::string name;  // code page 1252
};

// The lines as IniLines splits them, each with where it lies in the bytes.
std::vector<Line> LinesOf(std::string_view bytes, bool utf8) {
  std::vector<Line> lines;
  std::size_t pos = utf8 ? 3 : 0;
  while (pos < bytes.size()) {
    Line line;
    line.begin = pos;
    line.end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    pos = line.end;
    if (pos < bytes.size()) {
      if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
      ++pos;
    }
    line.next = pos;
    const std::string_view raw = bytes.substr(line.begin, line.end - line.begin);
    const std::string text = utf8 ? Utf8ToCp1252(raw) : std::string(raw);
    IniLines one(text);
    IniLine read;
    if (one.Next(read)) {
      line.kind = read.kind;
      line.name = std::string(read.name);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::string WithSectionKeys(std::string_view bytes, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& keys) {
  const bool utf8 = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const std::vector<Line> lines = LinesOf(bytes, utf8);
  std::size_t head = 0;
  while (head < lines.size() && !(lines[head].kind == IniLine::Kind::kSection && SameName(lines[head].name, section))) {
    ++head;
  }
  if (head == lines.size()) throw Error("the input file holds no section '" + std::string(section) + "'");
  std::size_t stop = head + 1;
  while (stop < lines.size() && lines[stop].kind != IniLine::Kind::kSection) ++stop;
  // New keys go after the section's last line that is not blank, so that a
  // blank line before the next section stays where it is.
  std::size_t last = head;
  for (std::size_t i = head + 1; i < stop; ++i) {
    if (lines[i].kind != IniLine::Kind::kBlank) last = i;
  }
  // The file's own line end, CR LF when it has none yet.
  std::string lineEnd = "\r\n";
  for (const Line& l : lines) {
    if (l.next > l.end) {
      lineEnd = std::string(bytes.substr(l.end, l.next - l.end));
      break;
    }
  }
  auto encoded = [&](const std::string& cp1252) { return utf8 ? Cp1252ToUtf8(cp1252) : cp1252; };

  // Each line replaced (by its index), and what is added after `last`.
  std::vector<std::pair<std::size_t, std::string>> replaced;
  std::string added;
  for (const auto& [key, value] : keys) {
    std::size_t at = head + 1;
    while (at < stop && !(lines[at].kind == IniLine::Kind::kKey && SameName(lines[at].name, key))) ++at;
    if (at < stop) {
      const std::string_view raw = bytes.substr(lines[at].begin, lines[at].end - lines[at].begin);
      replaced.emplace_back(at, std::string(raw.substr(0, raw.find('=') + 1)) + encoded(value));
    } else {
      added += encoded(key + "=" + value) + lineEnd;
    }
  }

  std::string out;
  out.reserve(bytes.size() + added.size() + 64);
  if (utf8) out.append(bytes.substr(0, 3));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    bool done = false;
    for (const auto& [index, text] : replaced) {
      if (index != i) continue;
      out += text;
      done = true;
    }
    if (!done) out.append(bytes.substr(l.begin, l.end - l.begin));
    out.append(bytes.substr(l.end, l.next - l.end));
    if (i == last && !added.empty()) {
      if (l.next == l.end) out += lineEnd;  // the file's last line had no end
      out += added;
    }
  }

  // What the reader takes from the new text must be what was meant: a value
  // with blanks round it or quotes about it would read as another.
  const IniFile reread(out);
  for (const auto& [key, value] : keys) {
    if (reread.Value(section, key) != value) {
      throw Error("'" + key + "=" + value + "' would not read back as written, so the input file is left as it is");
    }
  }
  return out;
}

}  // namespace tessarin
