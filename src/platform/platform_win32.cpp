// The services on Windows: the system's own wide-character calls.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Below windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <malloc.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "platform/platform.h"
#include "platform/read_all.h"
#include "platform/system_files.h"
#include "platform/temp_name.h"

namespace tessarin::platform {

namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

SYSTEMTIME SystemTimeOf(const LocalTime& when) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(when.year);
  st.wMonth = static_cast<WORD>(when.month);
  st.wDay = static_cast<WORD>(when.day);
  st.wHour = static_cast<WORD>(when.hour);
  st.wMinute = static_cast<WORD>(when.minute);
  st.wSecond = static_cast<WORD>(when.second);
  return st;
}

bool IsDelimiter(wchar_t c) { return c == L'\\' || c == L'/'; }

// A name the system takes for a device in every folder (NUL, CON, COM1 ...,
// with any extension), or a path in the device namespace (\\.\).
bool IsDeviceName(const std::wstring& path) {
  if (path.size() >= 4 && IsDelimiter(path[0]) && IsDelimiter(path[1]) && path[2] == L'.' && IsDelimiter(path[3])) {
    return true;
  }
  std::size_t start = path.find_last_of(L"\\/:");
  std::wstring name = path.substr(start == std::wstring::npos ? 0 : start + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) && name[3] >= L'0' &&
         name[3] <= L'9';
}

// The folder part of a path, with its delimiter ("" for a bare name).
std::wstring FolderOf(const std::wstring& path) {
  std::size_t end = path.find_last_of(L"\\/");
  if (end == std::wstring::npos) {
    // "c:name" lies in drive c's current folder.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  }
  return path.substr(0, end + 1);
}

}  // namespace

std::string ErrorText(int error) {
  // English where the system has it, else the user's own language.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  std::string text;
  for (DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
    LPWSTR buffer = nullptr;
    DWORD n = FormatMessageW(flags, nullptr, static_cast<DWORD>(error), language, reinterpret_cast<LPWSTR>(&buffer), 0,
                             nullptr);
    if (n != 0 && buffer != nullptr) text = Utf8(buffer, n);
    LocalFree(buffer);
    if (!text.empty()) break;
  }
  // The system's texts end with a full stop and a line end: the message adds its own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(error) : text;
}

std::string ErrorText(CommonError error) {
  switch (error) {
    case CommonError::kDiskFull: return ErrorText(ERROR_DISK_FULL);
    case CommonError::kNoSuchFolder: return ErrorText(ERROR_PATH_NOT_FOUND);
    case CommonError::kAccessDenied: return ErrorText(ERROR_ACCESS_DENIED);
    // What MoveFileExW says when it may not replace.
    case CommonError::kNameTaken: return ErrorText(ERROR_ALREADY_EXISTS);
    case CommonError::kIoError: break;
  }
  return ErrorText(ERROR_WRITE_FAULT);
}

LocalTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string ShortDateText(const LocalTime& when) {
  SYSTEMTIME st = SystemTimeOf(when);
  wchar_t buf[256];
  int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 256, nullptr);
  return n > 1 ? Utf8(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::string LongTimeText(const LocalTime& when) {
  // The user's long time format; Windows time formats carry no time zone.
  SYSTEMTIME st = SystemTimeOf(when);
  wchar_t buf[256];
  int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buf, 256);
  return n > 1 ? Utf8(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::string DecimalSeparator() {
  wchar_t buf[8];
  int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
  return n > 1 ? Utf8(buf, static_cast<std::size_t>(n - 1)) : std::string(".");
}

std::string UserName() {
  // 256 characters and the terminating zero; a longer name fails the call.
  wchar_t buf[257];
  DWORD size = 257;
  if (!GetUserNameW(buf, &size) || size == 0) return {};
  return Utf8(buf, size - 1);
}

std::string ProgramPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Utf8(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::string CurrentFolder() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buf(n, L'\0');
  n = GetCurrentDirectoryW(n, buf.data());
  buf.resize(n);
  // "c:\" keeps its delimiter; any other folder is given without one.
  if (buf.size() > 3 && IsDelimiter(buf.back())) buf.pop_back();
  return Utf8(buf);
}

std::string TemporaryFolder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return {};
  std::wstring folder(buf, n);
  if (!IsDelimiter(folder.back())) folder += L'\\';
  return Utf8(folder);
}

bool IsAbsolutePath(std::string_view path) {
  auto isDelimiter = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && isDelimiter(path[2]) &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return true;
  }
  return path.size() >= 2 && isDelimiter(path[0]) && isDelimiter(path[1]);  // \\server\share
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // argv holds the ANSI code page's idea of the arguments; the wide command
  // line holds what the user typed.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(std::wstring(wide[i])));
  LocalFree(wide);
  return args;
}

void UseBinaryStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

std::FILE* FileOf(StandardStream stream) { return stream == StandardStream::kOutput ? stdout : stderr; }

DWORD StdHandleOf(StandardStream stream) {
  return stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// The stream's handle when it is a console window, else nullptr.
HANDLE ConsoleOf(StandardStream stream) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(FileOf(stream))));
  // A program without a console of its own may have been given one later.
  if (h == INVALID_HANDLE_VALUE || h == nullptr) h = GetStdHandle(StdHandleOf(stream));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_CHAR || !GetConsoleMode(h, &mode)) {
    return nullptr;  // a file, a pipe, NUL, or no stream at all
  }
  return h;
}

}  // namespace

bool IsConsole(StandardStream stream) { return ConsoleOf(stream) != nullptr; }

bool IsTerminal(StandardStream stream) { return IsConsole(stream); }

void UseParentConsole() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  SetStdHandle(STD_ERROR_HANDLE, console);
}

void WriteText(StandardStream stream, std::string_view utf8) {
  std::FILE* file = FileOf(stream);
  HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    return;
  }
  // What went through the C library before comes first.
  std::fflush(file);
  std::wstring wide = Wide(utf8);
  std::size_t done = 0;
  while (done < wide.size()) {
    // Pieces that old consoles take whole, never splitting a surrogate pair.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    if (done + chunk < wide.size() && IS_HIGH_SURROGATE(wide[done + chunk - 1])) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

FileKind KindOf(const std::string& path) {
  if (path.empty()) return FileKind::kMissing;
  std::wstring wide = Wide(path);
  if (IsDeviceName(wide)) return FileKind::kOther;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
                   error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_DRIVE
               ? FileKind::kMissing
               : FileKind::kOther;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  return attributes & FILE_ATTRIBUTE_DEVICE ? FileKind::kOther : FileKind::kRegular;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || IsDeviceName(wide)) return std::nullopt;
  // Binary: no CR LF translation, and a Ctrl-Z byte is data, not the end.
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return std::nullopt;
  struct _stat64 st;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK || _fstat64(fd, &st) != 0 ||
      (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return std::nullopt;
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  const bool whole =
      ReadAll(data, [fd](char* buf, std::size_t size) { return _read(fd, buf, static_cast<unsigned>(size)); });
  _close(fd);
  if (!whole) return std::nullopt;
  return data;
}

PieceRead::PieceRead(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || IsDeviceName(wide)) return;
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT | _O_SEQUENTIAL);
  if (fd < 0) return;
  struct _stat64 st;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK || _fstat64(fd, &st) != 0 ||
      (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return;
  }
  handle_ = fd;
}

PieceRead::~PieceRead() {
  if (handle_ >= 0) _close(static_cast<int>(handle_));
}

std::ptrdiff_t PieceRead::Read(char* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  return _read(static_cast<int>(handle_), buffer, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
}

bool MayReadFile(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || IsDeviceName(wide)) return false;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  bool regular = disk && GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return regular;
}

bool MayWriteFolder(const std::string& folder) {
  if (folder.empty() || KindOf(folder) != FileKind::kFolder) return false;
  // The rights on a folder are an access list the program cannot judge
  // alone (Program Files, say): making a file there is the sure answer. It
  // is gone again when its handle closes.
  std::wstring base = Wide(folder);
  if (!IsDelimiter(base.back())) base += L'\\';
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    wchar_t name[32];
    swprintf(name, 32, L".tessarin-%08x", seed);
    HANDLE h = CreateFileW((base + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool MayWriteFile(const std::string& path) {
  if (path.empty() || KindOf(path) != FileKind::kRegular) return false;
  std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // Opened for writing and closed at once: nothing is written.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string HomeFolder(const std::string&) { return {}; }

namespace {

// A known folder's path without a trailing delimiter; empty when unknown.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)) && folder) {
    out = Utf8(std::wstring(folder));
  }
  CoTaskMemFree(folder);
  while (out.size() > 3 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out;
}

}  // namespace

std::string UserSettingsFolder() { return KnownFolder(FOLDERID_RoamingAppData); }

std::string DocumentsFolder() { return KnownFolder(FOLDERID_Documents); }

bool SameFolder(const std::string& a, const std::string& b) {
  // The volume and file index name a folder whatever path reaches it.
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (!a.empty() && !b.empty() && identity(a, ia) && identity(b, ib)) {
    return (ia.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  }
  auto trimmed = [](const std::string& path) {
    std::wstring wide = Wide(path);
    while (wide.size() > 3 && IsDelimiter(wide.back())) wide.pop_back();
    return wide;
  };
  const std::wstring wa = trimmed(a), wb = trimmed(b);
  return !wa.empty() && CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                             static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::string> InstallerRecordedFolders(const std::string& key) {
  std::vector<std::string> folders;
  const std::wstring subkey = L"Software\\" + Wide(key);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) continue;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(opened, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
      std::wstring text(bytes / sizeof(wchar_t), L'\0');
      if (RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
          ERROR_SUCCESS) {
        text.resize(std::min<std::size_t>(text.size(), bytes / sizeof(wchar_t)));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (!text.empty()) folders.push_back(Utf8(text));
      }
    }
    RegCloseKey(opened);
  }
  return folders;
}

bool MakeFolders(const std::string& folder) {
  std::wstring wide = Wide(folder);
  if (wide.empty()) return false;
  // Each folder on the way is made where missing; one that cannot be made
  // shows in the answer at the end.
  for (std::size_t end = 1; end <= wide.size(); ++end) {
    if (end != wide.size() && !IsDelimiter(wide[end])) continue;
    std::wstring part = wide.substr(0, end);
    if (part.size() > 2 && part.back() != L':') CreateDirectoryW(part.c_str(), nullptr);
  }
  return KindOf(folder) == FileKind::kFolder;
}

namespace {

// Removes the temporary files of this program in folder that a killed run
// left behind: only names of its own pattern, only files, only those not
// written to for an hour (a write under way in another process is newer).
void RemoveStaleTemporaries(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L".tessarin-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {  // 100 ns since 1601
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long stale = static_cast<unsigned long long>(kStaleTemporarySeconds) * 10000000ull;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
    if (!IsOwnTemporaryName(Utf8(found.cFileName, wcslen(found.cFileName)))) continue;
    const unsigned long long written = ticks(found.ftLastWriteTime);
    if (ticks(now) > written && ticks(now) - written > stale) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

void SafeFileWrite::Failed() { reason_ = ErrorText(static_cast<int>(GetLastError())); }

void SafeFileWrite::SyncFolder() {}

SafeFileWrite::Status SafeFileWrite::Open() {
  target_ = path_;
  std::wstring target = Wide(target_);
  if (target.empty() || IsDelimiter(target.back())) {
    Failed(ErrorText(ERROR_INVALID_NAME));
    return Status::kCannotCreate;
  }
  // CON, NUL.svg and their kind open a device in every folder: never a file.
  if (IsDeviceName(target)) {
    Failed("the name is one Windows keeps for a device");
    return Status::kCannotCreate;
  }

  // An existing file keeps its attributes (hidden, system, ...); one that is
  // read-only is reported, not replaced.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!options_.replace) {
      Failed(ErrorText(CommonError::kNameTaken));
      return Status::kCannotCreate;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) {
      Failed(ErrorText(ERROR_ACCESS_DENIED));
      return Status::kCannotCreate;
    }
    keep_ = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    hasKeep_ = true;
  }

  // A short name beside the target, made afresh until one is free. Those a
  // killed run left behind go first.
  std::wstring folder = FolderOf(target);
  RemoveStaleTemporaries(folder);
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    wchar_t name[32];
    swprintf(name, 32, L".tessarin-%08x", seed);
    std::wstring temp = folder + name;
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp_ = Utf8(temp);
      handle_ = reinterpret_cast<std::intptr_t>(h);
      return Status::kOk;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  Failed();
  return Status::kCannotCreate;
}

bool SafeFileWrite::Write(std::string_view data) {
  if (handle_ == -1) return false;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(data.size() < (1u << 30) ? data.size() : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) {
      Failed();
      return false;
    }
    if (written == 0) {
      Failed(ErrorText(ERROR_DISK_FULL));
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

bool SafeFileWrite::WriteAt(std::uint64_t offset, std::string_view data) {
  if (handle_ == -1) return false;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!data.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD chunk = static_cast<DWORD>(data.size() < (1u << 30) ? data.size() : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, &at)) {
      Failed();
      return false;
    }
    if (written == 0) {
      Failed(ErrorText(ERROR_DISK_FULL));
      return false;
    }
    data.remove_prefix(written);
    offset += written;
  }
  // A write at an offset moves the file pointer: back to the end.
  LARGE_INTEGER none{};
  if (SetFilePointerEx(h, none, nullptr, FILE_END) != 0) return true;
  Failed();
  return false;
}

SafeFileWrite::Status SafeFileWrite::Commit() {
  if (handle_ == -1) return Status::kCannotCreate;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  bool written = !options_.durable || FlushFileBuffers(h);
  if (!written) Failed();
  bool closed = CloseHandle(h);
  if (!closed && written) Failed();
  handle_ = -1;
  if (!written || !closed) {
    Discard();
    return Status::kWriteFailed;
  }
  std::wstring temp = Wide(temp_);
  std::wstring target = Wide(target_);
  // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a taken name.
  DWORD flags = (options_.replace ? MOVEFILE_REPLACE_EXISTING : 0) | (options_.durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExW(temp.c_str(), target.c_str(), flags)) {
    Failed();
    Discard();
    return Status::kCannotCreate;
  }
  temp_.clear();
  if (hasKeep_ && keep_ != 0) SetFileAttributesW(target.c_str(), keep_);
  return Status::kOk;
}

void SafeFileWrite::Discard() {
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
  }
  if (!temp_.empty()) {
    DeleteFileW(Wide(temp_).c_str());
    temp_.clear();
  }
}

// Windows gives large pages only to a privileged process: plain memory.
void* ResizeBulk(void* block, std::size_t size) { return std::realloc(block, size); }

void FreeBulk(void* block) { std::free(block); }

void AdviseBulk(void*, std::size_t) {}

std::size_t LongestPath() {
  // MAX_PATH counts the terminating NUL; past it only where the system allows
  // long paths (the program's manifest declares that it takes them).
  using Query = BOOLEAN(WINAPI*)();
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "RtlAreLongPathsEnabled") : nullptr;
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(found));
  return query != nullptr && query() ? 32767 - 1 : MAX_PATH - 1;
}

std::size_t PathLength(const std::string& path) {
  std::size_t units = Wide(path).size();
  if (!IsAbsolutePath(path)) units += Wide(CurrentFolder()).size() + 1;
  return units;
}

}  // namespace tessarin::platform
