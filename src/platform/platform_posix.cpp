// The services on POSIX systems (Linux).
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
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/platform.h"
#include "platform/read_all.h"
#include "platform/utf8.h"

namespace tessarin::platform {

namespace {

// The locale the environment names (LC_ALL, LC_TIME, LANG ...), or the C
// locale where the named one is not installed.
locale_t EnvironmentLocale() {
  static locale_t loc = [] {
    locale_t named = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return named != static_cast<locale_t>(0) ? named : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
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

FileKind KindOf(const std::string& path) {
  struct stat st;
  if (path.empty()) return FileKind::kMissing;
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return FileKind::kFolder;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool FolderExists(const std::string& path) { return KindOf(path) == FileKind::kFolder; }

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

SafeFileWrite::Status SafeFileWrite::Open() {
  target_ = path_;
  if (target_.empty()) return Status::kCannotCreate;

  // Write through a symbolic link to the file it names, and keep the mode of
  // an existing file; a file we may not write is reported, not replaced, and
  // so is anything but an ordinary file (a device such as /dev/null, a pipe).
  std::string resolved(PATH_MAX + 1, '\0');
  if (realpath(target_.c_str(), resolved.data()) != nullptr) target_ = resolved.c_str();
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || access(target_.c_str(), W_OK) != 0) return Status::kCannotCreate;
    keep_ = st.st_mode & 07777;
  } else {
    // The mode an ordinary new file gets: 0666 less the process's umask.
    mode_t mask = umask(0);
    umask(mask);
    keep_ = 0666 & ~mask;
  }
  hasKeep_ = true;

  // A short hidden name beside the target, so a long target name still fits.
  std::size_t slash = target_.rfind('/');
  temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".tessarin-XXXXXX";
  int fd = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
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
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

SafeFileWrite::Status SafeFileWrite::Commit() {
  if (handle_ < 0) return Status::kCannotCreate;
  int fd = static_cast<int>(handle_);
  bool written = fchmod(fd, static_cast<mode_t>(keep_)) == 0;
  if (durable_ && written) written = fdatasync(fd) == 0;
  int closed = close(fd);
  handle_ = -1;
  if (closed != 0 || !written) {
    Discard();
    return Status::kWriteFailed;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return Status::kCannotCreate;
  }
  temp_.clear();
  if (durable_) {
    // The rename itself lives in the folder: sync it too.
    std::size_t slash = target_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return Status::kOk;
}

void SafeFileWrite::Discard() {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

void* AllocateBulk(std::size_t size) {
  if (size > SIZE_MAX - kBulkUnit) return nullptr;
  size = (size + kBulkUnit - 1) / kBulkUnit * kBulkUnit;
  void* block = std::aligned_alloc(kBulkUnit, size);
#if defined(MADV_HUGEPAGE)
  if (block != nullptr) madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeBulk(void* block) { std::free(block); }

}  // namespace tessarin::platform
