// How often one action reads the input file: once, whatever it checks,
// refuses and builds from it. Counted from the system's own record of the
// file's openings (inotify), so nothing in the program is there for tests.
#include <QDir>
#include <QTest>
#include <string>

#include "fixtures/sample_input.h"
#include "window/preview_window.h"
#include "window_fixture.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#endif

namespace tessarin::testing {
namespace {

#ifdef __linux__
// Counts the times a file in a folder is opened and closed without being
// written (a read), and written (another file renamed onto its name). The
// openings are watched too: the system merges an event into the one before
// when they are alike, and an opening stands between two closings.
class FileReads {
 public:
  FileReads(const std::string& folder, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~FileReads() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ready() const { return fd_ >= 0; }
  // The reads and writes (a file renamed onto the name) since the last call.
  std::pair<int, int> Take() {
    int reads = 0, writes = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && name_ == e->name) {
          if (e->mask & IN_CLOSE_NOWRITE) ++reads;
          if (e->mask & IN_MOVED_TO) ++writes;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return {reads, writes};
  }

 private:
  std::string name_;
  int fd_ = -1;
};
#endif

using InputReadsTest = WindowTest;

TEST_F(InputReadsTest, EachButtonPressReadsTheInputFileOnce) {
#ifndef __linux__
  GTEST_SKIP() << "counted with inotify";
#else
  WriteInputFile(FixtureBytes(TESSARIN_SAMPLE_INPUT));
  Open();
  Eroot()->setText(FolderText(scriptFolder.path()));
  CBuse()->setEditText(QStringLiteral("R-Test-1:200"));
  FileReads reads(appFolder.path().toStdString(), program.AppBaseName + ".ini");
  ASSERT_TRUE(reads.Ready());
  struct Case {
    const char* button;
    bool fromPane;  // the focus in the pane, which was typed in
    std::pair<int, int> readsAndWrites;
  };
  const Case cases[] = {
      {"Bblad", false, {1, 0}},
      {"Bsave", false, {1, 0}},
      {"Bpreview", false, {1, 0}},
      // The exit from the pane reads the file once to see whether another
      // program changed it, and writes it; the click reads it once.
      {"Bkryss", true, {2, 1}},
      {"Bpreview", true, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.fromPane ? " from the pane" : ""));
    if (c.fromPane) {
      QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
      ToEnd(Pane("Mindata"));
      Type("\n");
    } else {
      Control<QPushButton>(c.button)->setFocus();
    }
    reads.Take();
    QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
    EXPECT_EQ(reads.Take(), c.readsAndWrites);
    window->activateWindow();
  }
  EXPECT_EQ(QDir(scriptFolder.path()).entryList(QDir::Files).size(), 3);
  EXPECT_TRUE(errors.empty());
#endif
}

}  // namespace
}  // namespace tessarin::testing
