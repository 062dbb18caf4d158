#include "uLib/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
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

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Open() {
  state_ = State::kCannotCreate;
  target_ = NativePath(path_);
  if (target_.empty()) return;

  // Write through a symbolic link to the file it names, and keep the mode of
  // an existing file; a file we may not write is reported, not replaced.
  std::vector<char> resolved(PATH_MAX + 1);
  if (realpath(target_.c_str(), resolved.data()) != nullptr) target_ = resolved.data();
  mode_t mode = NewFileMode();
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || access(target_.c_str(), W_OK) != 0) return;
    mode = st.st_mode & 07777;
  }
  mode_ = mode;

  // A short hidden name beside the target, so a long target name still fits.
  std::size_t slash = target_.rfind('/');
  temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".tessarin-XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ >= 0) state_ = State::kOpen;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (state_ == State::kOpen || state_ == State::kWriteFailed) unlink(temp_.c_str());
}

void AtomicFileWriter::Write(std::string_view data) {
  if (state_ == State::kNotOpened) Open();
  if (state_ == State::kOpen && !WriteAll(fd_, data)) state_ = State::kWriteFailed;
}

void AtomicFileWriter::Commit() {
  if (state_ == State::kNotOpened) Open();
  if (state_ == State::kOpen) {
    bool written = fchmod(fd_, static_cast<mode_t>(mode_)) == 0;
    int closed = close(fd_);
    fd_ = -1;
    if (closed != 0 || !written) state_ = State::kWriteFailed;
  }
  switch (state_) {
    case State::kOpen:
      if (rename(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        state_ = State::kDone;
        throw Error("Cannot create file " + path_);
      }
      state_ = State::kDone;
      return;
    case State::kWriteFailed:
      Discard();
      state_ = State::kDone;
      throw Error("Stream write error");
    case State::kCannotCreate:
      state_ = State::kDone;
      throw Error("Cannot create file " + path_);
    default:
      return;
  }
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
  AtomicFileWriter file(path);
  file.Write(data);
  file.Commit();
}

}  // namespace tessarin
