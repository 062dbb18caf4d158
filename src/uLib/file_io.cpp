#include "uLib/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "uLib/cp1252.h"
#include "uLib/error.h"

namespace tessarin {

std::string NativePath(const std::string& path) { return Cp1252ToUtf8(path); }

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Opened without blocking, so a named pipe in place of the file cannot hang
  // the program; only an ordinary file is read.
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

namespace {

mode_t NewFileMode() {
  // The mode an ordinary new file gets: 0666 less the process's umask.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data) {
  const std::string cannotCreate = "Cannot create file " + path;
  std::string target = NativePath(path);
  if (target.empty()) throw Error(cannotCreate);

  // Write through a symbolic link to the file it names, and keep the mode of
  // an existing file; a file we may not write is reported, not replaced.
  std::vector<char> resolved(PATH_MAX + 1);
  if (realpath(target.c_str(), resolved.data()) != nullptr) target = resolved.data();
  mode_t mode = NewFileMode();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || access(target.c_str(), W_OK) != 0) throw Error(cannotCreate);
    mode = st.st_mode & 07777;
  }

  // A short hidden name beside the target, so a long target name still fits.
  std::size_t slash = target.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".tessarin-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw Error(cannotCreate);
  bool written = WriteAll(fd, data);
  written = fchmod(fd, mode) == 0 && written;
  if (close(fd) != 0) written = false;
  if (!written) {
    unlink(temp.c_str());
    throw Error("Stream write error");
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    throw Error(cannotCreate);
  }
}

}  // namespace tessarin
