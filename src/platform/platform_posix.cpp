// The services on POSIX systems (Linux).
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/platform.h"
#include "platform/read_all.h"
#include "platform/system_files.h"
#include "platform/temp_name.h"
#include "platform/utf8.h"

namespace tessarin::platform {

namespace {

// The locale the environment names (LC_ALL, LC_TIME, LANG ...), or the C
// locale where the named one is not installed.
locale_t EnvironmentLocale() {
  static locale_t loc = [] {
    locale_t named = newlocale(LC_ALL_MASK, "", nullptr);
    return named != nullptr ? named : newlocale(LC_ALL_MASK, "C", nullptr);
  }();
  return loc;
}

// strftime in the environment's locale, as UTF-8 whatever the locale's own
// character set (the wide form gives code points).
std::string FormatTime(const wchar_t* format, const LocalTime& when) {
  struct tm tm {};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  tm.tm_isdst = -1;
  wchar_t buf[256];
  std::size_t n = wcsftime_l(buf, sizeof buf / sizeof buf[0], format, &tm, EnvironmentLocale());
  std::string out;
  for (std::size_t i = 0; i < n; ++i) AppendUtf8(out, static_cast<char32_t>(buf[i]));
  return out;
}

}  // namespace

std::string ErrorText(int error) {
  // In the C locale: English, as every other message of the program, and
  // plain ASCII whatever the user's locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  const char* text = c != nullptr ? strerror_l(error, c) : nullptr;
  return text != nullptr ? std::string(text) : "error " + std::to_string(error);
}

std::string ErrorText(CommonError error) {
  switch (error) {
    case CommonError::kDiskFull: return ErrorText(ENOSPC);
    case CommonError::kNoSuchFolder: return ErrorText(ENOENT);
    case CommonError::kAccessDenied: return ErrorText(EACCES);
    case CommonError::kNameTaken: return ErrorText(EEXIST);
    case CommonError::kIoError: break;
  }
  return ErrorText(EIO);
}

LocalTime Now() {
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string ShortDateText(const LocalTime& when) { return FormatTime(L"%x", when); }

std::string LongTimeText(const LocalTime& when) {
  // The locale's time format with any time-zone field (%Z, %z) left out.
  const auto* format = reinterpret_cast<const wchar_t*>(nl_langinfo_l(_NL_WT_FMT, EnvironmentLocale()));
  std::wstring f = format != nullptr && *format != L'\0' ? format : L"%H:%M:%S";
  for (std::size_t i; (i = f.find(L"%Z")) != std::wstring::npos || (i = f.find(L"%z")) != std::wstring::npos;) {
    std::size_t begin = i;
    while (begin > 0 && f[begin - 1] == L' ') --begin;
    f.erase(begin, i + 2 - begin);
  }
  return FormatTime(f.c_str(), when);
}

std::string DecimalSeparator() {
  // The separator as a code point, whatever the locale's character set.
  auto wide = static_cast<char32_t>(
      reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_NUMERIC_DECIMAL_POINT_WC, EnvironmentLocale())));
  if (wide == 0) return ".";
  std::string out;
  AppendUtf8(out, wide);
  return out;
}

std::string UserName() {
  struct passwd pwd;
  struct passwd* result = nullptr;
  std::string buf(16384, '\0');
  if (getpwuid_r(geteuid(), &pwd, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
      result->pw_name == nullptr) {
    return {};
  }
  return result->pw_name;
}

std::string ProgramPath() {
  std::string buf(PATH_MAX + 1, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string CurrentFolder() {
  std::string buf(PATH_MAX + 1, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  if (buf.size() > 1 && buf.back() == '/') buf.pop_back();
  return buf;
}

std::string TemporaryFolder() {
  const char* given = std::getenv("TMPDIR");
  std::string folder = given != nullptr && given[0] == '/' ? given : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseBinaryStandardStreams() {}

bool IsConsole(StandardStream) { return false; }

bool IsTerminal(StandardStream stream) {
  return isatty(stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void UseParentConsole() {}

void WriteText(StandardStream stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream == StandardStream::kOutput ? stdout : stderr);
}

FileKind KindOf(const std::string& path) {
  struct stat st;
  if (path.empty()) return FileKind::kMissing;
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return FileKind::kFolder;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  // Opened without blocking, so a named pipe in place of the file cannot hang
  // the program; only an ordinary file is read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  const bool whole = ReadAll(data, [fd](char* buf, std::size_t size) {
    ssize_t n;
    do n = read(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
  });
  close(fd);
  if (!whole) return std::nullopt;
  return data;
}

PieceRead::PieceRead(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  handle_ = fd;
}

PieceRead::~PieceRead() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

std::ptrdiff_t PieceRead::Read(char* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  ssize_t n;
  do n = read(static_cast<int>(handle_), buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

bool MayReadFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

bool MayWriteFolder(const std::string& folder) {
  if (folder.empty() || KindOf(folder) != FileKind::kFolder) return false;
  // access() says yes to root in a folder made immutable or on a read-only
  // mount only in some cases: making a file there is the sure answer.
  std::string probe = folder;
  if (probe.back() != '/') probe += '/';
  probe += ".tessarin-XXXXXX";
  int fd = mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool MayWriteFile(const std::string& path) {
  if (path.empty() || KindOf(path) != FileKind::kRegular) return false;
  // The kernel's own answer, which counts immutable files and read-only
  // mounts for root too; the file is not opened, so nothing watching it stirs.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string HomeFolder(const std::string& user) {
  std::string base;
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') base = home;
  }
  if (base.empty()) {
    struct passwd pwd;
    struct passwd* result = nullptr;
    std::string buf(16384, '\0');
    const int failed = user.empty() ? getpwuid_r(geteuid(), &pwd, buf.data(), buf.size(), &result)
                                    : getpwnam_r(user.c_str(), &pwd, buf.data(), buf.size(), &result);
    if (failed == 0 && result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
      base = result->pw_dir;
    }
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string DocumentsFolder() { return {}; }

std::string UserSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const std::string base = HomeFolder({});
  if (base.empty()) return {};
  return (base == "/" ? std::string() : base) + "/.config";
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (!a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
    return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  auto trimmed = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  return !a.empty() && trimmed(a) == trimmed(b);
}

std::vector<std::string> InstallerRecordedFolders(const std::string&) { return {}; }

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  for (std::size_t end = 1; end <= folder.size(); ++end) {
    if (end != folder.size() && folder[end] != '/') continue;
    std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return KindOf(folder) == FileKind::kFolder;
}

namespace {

// The folder part of a path with its trailing '/', or "" for the current folder.
std::string FolderPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FdPath(int fd) {
  std::string path = "/proc/self/fd/";
  return path.append(std::to_string(fd));
}

// Removes the temporary files of this program in folder that a killed run
// left behind: only names of its own pattern, only ordinary files, only those
// not written to for an hour (a write under way in another process is newer).
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsOwnTemporaryName(entry->d_name)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime > kStaleTemporarySeconds) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Six letters or digits that differ from call to call and process to process.
std::string RandomTail() {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t counter = 0;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::uint64_t x = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(getpid()) << 42) ^ (++counter * 0x9E3779B97F4A7C15ull);
  // splitmix64's finish spreads every input bit over the result.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string tail(6, ' ');
  for (char& c : tail) {
    c = kSymbols[x % (sizeof kSymbols - 1)];
    x /= sizeof kSymbols - 1;
  }
  return tail;
}

// Gives the unnamed file open as fd a free temporary name in folder (name
// set to it); false when it cannot be linked.
bool LinkUnder(int fd, const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder;
    candidate.append(kTempPrefix).append(RandomTail());
    int linked = linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST) {
      // Without /proc; AT_EMPTY_PATH may need a privilege.
      linked = linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

void SafeFileWrite::Failed() { reason_ = ErrorText(errno); }

SafeFileWrite::Status SafeFileWrite::Open() {
  target_ = path_;
  if (target_.empty()) {
    Failed(ErrorText(ENOENT));
    return Status::kCannotCreate;
  }

  // Write through a symbolic link to the file it names, and keep the mode of
  // an existing file; a file we may not write is reported, not replaced, and
  // so is anything but an ordinary file (a device such as /dev/null, a pipe).
  std::string resolved(PATH_MAX + 1, '\0');
  if (realpath(target_.c_str(), resolved.data()) != nullptr) target_ = resolved.c_str();
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Failed(ErrorText(EISDIR));
      return Status::kCannotCreate;
    }
    if (!S_ISREG(st.st_mode)) {
      Failed("not an ordinary file");
      return Status::kCannotCreate;
    }
    if (!options_.replace) {
      Failed(ErrorText(EEXIST));
      return Status::kCannotCreate;
    }
    if (access(target_.c_str(), W_OK) != 0) {
      Failed();
      return Status::kCannotCreate;
    }
    keep_ = st.st_mode & 07777;
  } else {
    // The mode an ordinary new file gets: 0666 less the process's umask.
    mode_t mask = umask(0);
    umask(mask);
    keep_ = 0666 & ~mask;
  }
  hasKeep_ = true;

  const std::string folder = FolderPart(target_);
  RemoveStaleTemporaries(folder);

  // A file without a name, where the file system allows it: a run killed
  // before Commit leaves nothing behind. Its name is given in Commit, through
  // /proc/self/fd, so that is looked for here already.
#ifdef O_TMPFILE
  int unnamed = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    if (access(FdPath(unnamed).c_str(), F_OK) == 0) {
      handle_ = unnamed;
      unnamed_ = true;
      return Status::kOk;
    }
    close(unnamed);
  }
#endif

  // Else a short hidden name beside the target, so a long target name still fits.
  temp_ = folder;
  temp_.append(kTempPrefix).append("XXXXXX");
  int fd = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    Failed();
    temp_.clear();
    return Status::kCannotCreate;
  }
  handle_ = fd;
  return Status::kOk;
}

bool SafeFileWrite::Write(std::string_view data) {
  if (handle_ < 0) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(static_cast<int>(handle_), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing is a full disk.
      if (n == 0) errno = ENOSPC;
      Failed();
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SafeFileWrite::WriteAt(std::uint64_t offset, std::string_view data) {
  if (handle_ < 0) return false;
  while (!data.empty()) {
    ssize_t n = pwrite(static_cast<int>(handle_), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      Failed();
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

namespace {

// Renames from onto to unless a file stands there. 0, or the errno.
// RENAME_NOREPLACE where the file system has it, else a hard link (refused
// over a file) and the old name removed. A file system with neither (FAT
// takes no links) gets a look and a plain rename: a file made in between by
// another program could then be replaced, the one gap left.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return errno;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

SafeFileWrite::Status SafeFileWrite::Commit() {
  if (handle_ < 0) return Status::kCannotCreate;
  int fd = static_cast<int>(handle_);
  bool written = fchmod(fd, static_cast<mode_t>(keep_)) == 0;
  if (written && options_.durable) written = fdatasync(fd) == 0;
  if (!written) Failed();
  if (written && unnamed_ && !options_.replace) {
    // The unnamed file gets the target's name itself: a link never replaces.
    int linked = linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST) linked = linkat(fd, "", AT_FDCWD, target_.c_str(), AT_EMPTY_PATH);
    if (linked != 0) {
      Failed();
      Discard();
      return Status::kCannotCreate;
    }
    handle_ = -1;
    unnamed_ = false;
    if (close(fd) != 0) {
      // The data may not all be there: the name goes again.
      Failed();
      unlink(target_.c_str());
      return Status::kWriteFailed;
    }
    SyncFolder();
    return Status::kOk;
  }
  // A link cannot replace the target: the unnamed file gets a temporary name,
  // which is renamed over the target as a named one is.
  if (written && unnamed_ && !LinkUnder(fd, FolderPart(target_), temp_)) {
    Failed();
    Discard();
    return Status::kCannotCreate;
  }
  int closed = close(fd);
  if (closed != 0 && written) Failed();
  handle_ = -1;
  unnamed_ = false;
  if (closed != 0 || !written) {
    Discard();
    return Status::kWriteFailed;
  }
  const int renamed = options_.replace ? (rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                                       : RenameWithoutReplacing(temp_, target_);
  if (renamed != 0) {
    Failed(ErrorText(renamed));
    Discard();
    return Status::kCannotCreate;
  }
  temp_.clear();
  SyncFolder();
  return Status::kOk;
}

void SafeFileWrite::SyncFolder() {
  if (!options_.durable) return;
  // The rename itself lives in the folder: sync it too.
  const std::string folder = FolderPart(target_);
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

void SafeFileWrite::Discard() {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
  unnamed_ = false;
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

void* ResizeBulk(void* block, std::size_t size) {
  void* resized = nullptr;
  if (block == nullptr && size >= kBulkUnit && size <= SIZE_MAX - kBulkUnit) {
    // A large new block starts on a unit, so every unit of it can be large.
    resized = std::aligned_alloc(kBulkUnit, (size + kBulkUnit - 1) / kBulkUnit * kBulkUnit);
  } else {
    resized = std::realloc(block, size);
  }
  if (resized != nullptr) AdviseBulk(resized, size);
  return resized;
}

void AdviseBulk([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  if (size < kBulkUnit) return;
  // The whole units inside the block, found as offsets from its start.
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t skip = (kBulkUnit - at % kBulkUnit) % kBulkUnit;
  if (size <= skip) return;
  const std::size_t whole = (size - skip) / kBulkUnit * kBulkUnit;
  if (whole > 0) madvise(static_cast<char*>(block) + skip, whole, MADV_HUGEPAGE);
#endif
}

void FreeBulk(void* block) { std::free(block); }

std::size_t LongestPath() { return PATH_MAX - 1; }  // PATH_MAX counts the terminating NUL

std::size_t PathLength(const std::string& path) { return path.size(); }

}  // namespace tessarin::platform
