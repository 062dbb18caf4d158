// What the Windows programs carry besides their code: the subsystem (the
// window opens no console, the command line is a console program), the
// version block the window's own version strings must agree with, the
// window's icon, and both programs' manifests.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uLib/cp1252.h"
#include "uLib/program_info.h"

namespace tessarin::testing {
namespace {

// The first call only measures, the second fills the string. The length is passed explicitly, so
// the count n has no terminator in it. An empty text gives n = 0 and an empty result.
std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string FileBytes(const std::string& path) {
  // Binary mode matters on Windows: text mode would turn CR LF into LF and shift the header
  // offsets. A file that can't be opened gives an empty string, which SubsystemOf answers with 0.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PE subsystem from the file's headers.
WORD SubsystemOf(const std::string& path) {
  const std::string bytes = FileBytes(path);
  // The size is checked before the bytes are viewed as a header. The result 0 is
  // IMAGE_SUBSYSTEM_UNKNOWN, so a failure can't match the window or console value the test
  // expects.
  if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE ||
      static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > bytes.size()) {
    return 0;
  }
  // e_lfanew is the offset of the PE headers from the start of the file.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt->OptionalHeader.Subsystem : 0;
}

// A program's version block, read as the system reads it.
class VersionBlock {
 public:
  // Loads the whole block into data_. A file without version information, or a failed read, leaves
  // data_ empty, and Present() then returns false. The other methods query data_, so check
  // Present() first.
  explicit VersionBlock(const std::string& path) {
    const std::wstring file = Wide(path);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool Present() const { return !data_.empty(); }
  // A string of the Swedish code page 1252 table, as code page 1252 bytes.
  std::string String(const wchar_t* key) const {
    void* value = nullptr;
    UINT length = 0;
    // The table name is language and code page in hex: 041D is Swedish, and 04E4 is 1252.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041D04E4\\") + key;
    // For a string the length counts characters including the terminator, hence the length - 1
    // below. An entry that isn't there gives "(none)", which shows up plainly in a failed
    // comparison.
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || length == 0) return "(none)";
    std::wstring text(static_cast<const wchar_t*>(value), length - 1);
    int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
  }
  // The length is in bytes here, unlike in String, so it is divided by the size of a DWORD. Each
  // DWORD holds the language in its low word and the code page in its high word.
  std::vector<DWORD> Translations() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length)) return {};
    const auto* words = static_cast<const DWORD*>(value);
    return std::vector<DWORD>(words, words + length / sizeof(DWORD));
  }
  // The numeric file version, "a.b.c.d".
  std::string FileVersion() const {
    // The path "\\" selects the fixed, numeric part of the block. Each DWORD packs two numbers,
    // the high word first: an MS of 0x00010002 gives "1.2".
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return "(none)";
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  }

 private:
  std::vector<char> data_;
};

TEST(WindowsResources, ProgramsCarryTheirSubsystemAndVersionBlock) {
  TAppInfo built;  // the strings the programs show, fixed by the build
  // Fills the strings compared below, so it must run before the loop.
  built.ReadVersionStrings();
  struct Program {
    const char* path;
    WORD subsystem;
    const char* internalName;
  };
  const Program programs[] = {{TESSARIN_WINDOW_EXE, IMAGE_SUBSYSTEM_WINDOWS_GUI, "Tessarin"},
                              {TESSARIN_CLI_EXE, IMAGE_SUBSYSTEM_WINDOWS_CUI, "tessarin-cli"}};
  for (const Program& p : programs) {
    SCOPED_TRACE(p.path);
    EXPECT_EQ(SubsystemOf(p.path), p.subsystem);
    VersionBlock block(p.path);
    // Stops the test here, since the queries below need a loaded block.
    ASSERT_TRUE(block.Present());
    EXPECT_EQ(block.String(L"FileDescription"), built.FileDescription);
    // The literal pins the text itself, where the line above only shows that block and program
    // agree. \xF6 and \xE4 are single code page 1252 bytes, as String returns them.
    EXPECT_EQ(block.String(L"FileDescription"), "Skapa autocad script f\xF6r rutn\xE4t");
    EXPECT_EQ(block.String(L"FileVersion"), built.FileVersion);
    EXPECT_EQ(block.String(L"ProductName"), built.ProductName);
    EXPECT_EQ(block.String(L"ProductVersion"), built.ProductVersion);
    EXPECT_EQ(block.String(L"CompanyName"), "Nordvinkel");
    EXPECT_EQ(block.String(L"InternalName"), p.internalName);
    // The numeric version must spell the same text as the string, so the built version needs all
    // four parts.
    EXPECT_EQ(block.FileVersion(), built.FileVersion);
    // Exactly one translation is expected, 0x04E4041D, the same pair that names the table in
    // String.
    EXPECT_EQ(block.Translations(), std::vector<DWORD>{MAKELONG(0x041D, 1252)});
  }
}

TEST(WindowsResources, TheWindowHasItsIcon) {
  // As a data file the program is only mapped for its resources: its code doesn't run and its DLLs
  // aren't loaded.
  HMODULE window = LoadLibraryExW(Wide(TESSARIN_WINDOW_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(window, nullptr);
  // The icon in every size Windows asks for, 16 to 256 pixels.
  HRSRC group = FindResourceW(window, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  // The pointer leads into the mapped module and is valid until FreeLibrary; it isn't freed by
  // itself.
  const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(window, group)));
  ASSERT_NE(dir, nullptr);
  // An icon group starts with three words: reserved, type and the number of images, so dir[2] is
  // that number.
  EXPECT_GE(dir[2], 6) << "icon sizes";
  for (int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(window, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size;
    // Loaded without LR_SHARED, the icon belongs to the caller and has to be destroyed.
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(window);
}

// The program's own manifest, as the loader reads it; empty when it has none.
std::string ManifestOf(const std::string& path) {
  HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return {};
  std::string text;
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (manifest != nullptr) {
    // The resource has no terminating zero to rely on, so its size is asked for. The text is
    // copied before FreeLibrary unmaps the module.
    text.assign(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                SizeofResource(module, manifest));
  }
  FreeLibrary(module);
  return text;
}

TEST(WindowsResources, BothProgramsDeclareLongPathsTheWindowAlsoItsDisplay) {
  // Holds only what differs between the programs. The command line program adds nothing of its
  // own; the loop appends the entries they share.
  const struct {
    const char* path;
    std::vector<const char*> needles;
  } programs[] = {
      {TESSARIN_WINDOW_EXE,
       // Per-monitor DPI awareness (V2, else V1), and common controls 6.
       {">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}},
      {TESSARIN_CLI_EXE, {}},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.path);
    const std::string text = ManifestOf(p.path);
    ASSERT_FALSE(text.empty()) << "no manifest";
    std::vector<const char*> needles = p.needles;
    needles.push_back(
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>");
    // The text stops after the level, so whatever attributes follow in the element don't matter.
    needles.push_back("<requestedExecutionLevel level=\"asInvoker\"");
    for (const char* needle : needles) EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

}  // namespace
}  // namespace tessarin::testing
