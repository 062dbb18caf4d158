// Our INI reader against the system's own profile reader
// (GetPrivateProfileStringA, GetPrivateProfileSectionNamesA), on Windows only.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "settings/ini_file.h"

namespace tessarin {
namespace {

// What the system reads for section/key, or nullopt for "not there". The
// buffer is the form library's: 2048 bytes, so a value is cut at 2047.
std::optional<std::string> SystemValue(const std::string& path, const std::string& section, const std::string& key) {
  const char kMissing[] = "\x01missing\x01";
  std::string buf(2048, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buf.data(), static_cast<DWORD>(buf.size()),
                                     path.c_str());
  buf.resize(n);
  if (buf == kMissing) return std::nullopt;
  return buf;
}

std::vector<std::string> SystemSections(const std::string& path) {
  std::string buf(65536, '\0');
  DWORD n = GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), path.c_str());
  std::vector<std::string> names;
  for (std::size_t start = 0; start < n;) {
    std::size_t end = buf.find('\0', start);
    if (end == start || end == std::string::npos || end > n) break;
    names.push_back(buf.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string Shown(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

struct Query {
  const char* section;
  const char* key;
  // Where the system's reader and the design part ways, the design decides:
  // this is its answer (nullptr: both agree).
  const char* designAnswer = nullptr;
};

struct PeerCase {
  const char* what;
  std::string file;
  std::vector<Query> queries;
};

TEST(IniPeer, SameAnswersAsTheSystemsProfileReader) {
  const std::string longValue(3000, 'v');
  const std::vector<PeerCase> cases = {
      {"spaces around names and values",
       "[ S ]\r\n  Key  =  value with spaces  \r\n\tTab\t=\tx\t\r\n",
       {{"S", "Key"}, {"S", "Tab"}, {" S ", "Key"}, {"S", " Key "}}},
      {"duplicate keys and sections",
       "[S]\r\nk=1\r\nk=2\r\n[T]\r\nk=3\r\n[S]\r\nk=4\r\nj=5\r\n",
       {{"S", "k"}, {"T", "k"}, {"S", "j"}}},
      {"case of names",
       "[Sect]\r\nKey=v\r\n[\xC4ngen]\r\nLay=1\r\n",
       {{"SECT", "KEY"}, {"sect", "key"}, {"\xC4ngen", "lay"}, {"\xE4ngen", "Lay"}}},
      {"comments",
       ";c=1\r\n[S]\r\n;k=2\r\nk=3 ; not a comment\r\n# h=4\r\n",
       {{"S", ";k"}, {"S", "k"}, {"S", "# h"}, {"S", "#h"}}},
      {"quotes",
       "[S]\r\na=\"x\"\r\nb='y'\r\nc=\"z'\r\nd=\"\r\ne=\" q \"\r\nf=\"\"\r\n",
       {{"S", "a"}, {"S", "b"}, {"S", "c"}, {"S", "d"}, {"S", "e"}, {"S", "f"}}},
      // The system files keys before the first section under a nameless one;
      // here they belong to no section, and a nameless section is never asked for.
      {"keys before the first section", "k=0\r\n[S]\r\nk=1\r\n", {{"S", "k"}, {"", "k", "(none)"}}},
      {"long lines", "[S]\r\nlong=" + longValue + "\r\nafter=1\r\n", {{"S", "long"}, {"S", "after"}}},
      {"empty values and names",
       "[S]\r\nempty=\r\n=novalue\r\nnoequals\r\n[]\r\nk=1\r\n",
       {{"S", "empty"}, {"S", "noequals"}, {"", "k"}}},
      {"line ends", "[S]\na=1\rb=2\r\nc=3", {{"S", "a"}, {"S", "b"}, {"S", "c"}}},
      {"section lines", "[S] trailing\r\nk=1\r\n[U\r\nk=2\r\n", {{"S", "k"}, {"U", "k"}}},
  };
  testing::TempFolder folder;
  int n = 0;
  for (const PeerCase& c : cases) {
    const std::string path = folder.Write("peer" + std::to_string(n++) + ".ini", c.file);
    IniFile ours = IniFile::Load(path);
    for (const Query& q : c.queries) {
      const std::string expected = q.designAnswer ? q.designAnswer : Shown(SystemValue(path, q.section, q.key));
      EXPECT_EQ(Shown(ours.Value(q.section, q.key)), expected) << c.what << ": [" << q.section << "] " << q.key;
    }
    EXPECT_EQ(ours.Sections(), SystemSections(path)) << c.what;
  }
}

}  // namespace
}  // namespace tessarin
#endif
