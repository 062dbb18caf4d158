// The output pane of the real window, offscreen: how long showing a script
// takes from the end of its generation to the pane being filled and painted,
// for the 12,101-line sample cross script and a cross script of 2,017,157
// lines; then whether the window stays usable with the large one (scrolling,
// typing), and what it holds in memory; copying the whole large script
// through the clipboard; and a 7,680,005-line run (200 x 200 cells) in the
// window against the command line's run of the same section, side by side.
// Usage: output_pane [--cli PATH-TO-tessarin-cli] [--screenshot FILE]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/pane_text_from_script.h"
#include "scripts/generators.h"
#include "scripts/regional.h"
#include "uLib/file_io.h"
#include "window/pane_text.h"
#include "window/script_pane.h"
#include "window/tf.h"
#include "window_bench.h"

namespace {

using namespace tessarin;

using bench::Median;
using bench::Ms;
using testing::PaneTextFromScript;

// Resident and peak resident size in KB (from /proc/self/status).
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return 0;
}

// Peak resident size counted from here on.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The section of 2,017,157 lines: 103 x 102 cells of the sample's spacing.
constexpr char kBigSection[] =
    "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=103\r\nYn=102\r\nLayS=AFR11\r\n"
    // 7,680,005 lines, 121 MB.
    "[Huge]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=200\r\nYn=200\r\nLayS=AFR11\r\n";

double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One whole run of the command line, wall time in ms; its CPU time (user
// and system) in cpuMs.
double RunCli(const std::vector<std::string>& args, double& cpuMs) {
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpuMs =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "tessarin-cli failed\n");
  return Ms(t);
}

void RemoveScripts(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".scr") std::filesystem::remove(entry.path());
  }
}

struct Bench {
  TF* window;
  ScriptPane* pane;
  ScriptEnvironment env;
};

// The lines as the window builds them for the section.
std::shared_ptr<const ScriptLines> Build(const Bench& b, const std::string& section) {
  ScriptEnvironment env = b.env;
  env.section = section;
  SectionSettings settings;
  std::optional<Script> script =
      MakeScript(ScriptKind::kCross, settings, env, KeptLines{false});  // as the window builds it
  return std::make_shared<const ScriptLines>(std::move(script->lines));
}

// From the end of generation to the pane filled and painted, median of 5.
double ShowTime(const Bench& b, const std::string& section, std::size_t& lines, std::size_t& bytes) {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    b.pane->clear();
    b.pane->repaint();
    std::shared_ptr<const ScriptLines> script = Build(b, section);
    lines = script->Count();
    bytes = script->Bytes().size();
    QElapsedTimer t;
    t.start();
    b.pane->ShowScript(std::move(script));
    b.window->repaint();
    times.push_back(Ms(t));
  }
  return Median(times);
}

// A button press as the user makes it: generation, pane, file, painted.
double ClickTime(const Bench& b, const std::string& section) {
  b.window->findChild<QComboBox*>("CBuse")->setEditText(QString::fromLatin1(section.c_str()));
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(b.window->findChild<QPushButton*>("Bkryss"), Qt::LeftButton);
    b.window->repaint();
    times.push_back(Ms(t));
  }
  return Median(times);
}

// The slowest of several runs of an action, each followed by a paint.
double Slowest(const Bench& b, int runs, const std::function<void()>& action) {
  double worst = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    action();
    b.window->repaint();
    QApplication::processEvents();
    worst = std::max(worst, Ms(t));
  }
  return worst;
}

void Key(ScriptPane* pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(pane, key, modifiers);
}

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApp app(argc, argv);
  QTemporaryDir appFolder, scriptFolder;
  std::string screenshot, cli;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
    if (std::strcmp(argv[i], "--cli") == 0) cli = argv[i + 1];
  }

  ProgramInfo program;
  program.AppFolder = appFolder.path().toStdString() + "/";
  program.AppBaseName = "Tessarin";
  program.AppInfo.ReadVersionStrings();
  TFServices services;
  services.errorBox = [](const QString& message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); };
  // The input is written below, behind the window's back: its pane keeps it.
  services.ask = [](const QString&, const QStringList&) { return 0; };
  TF window(program, services);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  // The input: the window's own sample sections and the large one, in the
  // input pane (which the window saves when the focus leaves it) and file.
  auto* input = window.findChild<QPlainTextEdit*>("Mindata");
  input->setPlainText(input->document()->toRawText() + PaneTextFromFile(kBigSection));
  WriteFileAtomically(program.InputFile(), FileTextFromPane(input->document()->toRawText()));
  window.findChild<QLineEdit*>("Eroot")->setText(scriptFolder.path() + "/");

  Bench b{&window, window.findChild<ScriptPane*>("Mutdata"), {}};
  b.env.inputFile = program.InputFile();
  b.env.folder = scriptFolder.path().toStdString() + "/";
  b.env.decimalSeparator = RegionalDecimalSeparator();
  b.env.clock = LocalNow;
  b.env.dateTimeText = RegionalDateTimeText;
  b.env.userName = CurrentUserName;
  b.env.fileDescription = program.AppInfo.FileDescription;
  b.env.fileVersion = program.AppInfo.FileVersion;

  std::size_t lines = 0, bytes = 0;
  double sample = ShowTime(b, "R-Test-1:200", lines, bytes);
  std::printf("sample cross script     %9zu lines  pane filled %8.2f ms  (target < 100 ms)\n", lines, sample);
  std::printf("%-26s button press to painted, generation and file included: %.1f ms\n", "",
              ClickTime(b, "R-Test-1:200"));

  double big = ShowTime(b, "Big", lines, bytes);
  std::printf("large cross script      %9zu lines  pane filled %8.2f ms  (target < 2000 ms)\n", lines, big);

  // Memory: the window's build holds the script once, the pane shares it.
  b.pane->clear();
  QApplication::processEvents();
  const long before = StatusKb("VmRSS:");
  ResetPeak();
  const double click = ClickTime(b, "Big");
  const long peak = StatusKb("VmHWM:");
  const long after = StatusKb("VmRSS:");
  std::printf("%-26s button press to painted, generation and file included: %.1f ms\n", "", click);
  std::printf(
      "%-26s script %zu bytes; peak while building %+ld KB = %.2f x the script (target <= 2); held after: %+ld KB\n",
      "", bytes, peak - before, (peak - before) * 1024.0 / static_cast<double>(bytes), after - before);

  // Usable afterwards: every step below is one user action, painted.
  ScriptPane* pane = b.pane;
  pane->setFocus();
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
  const double toEnd = Slowest(b, 3, [&] {
    Key(pane, Qt::Key_End, Qt::ControlModifier);
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
  });
  const double pages = Slowest(b, 50, [&] { Key(pane, Qt::Key_PageDown); });
  const double wheel = Slowest(b, 50, [&] {
    QWheelEvent event(QPointF(40, 40), pane->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane->viewport(), &event);
  });
  const double drag = Slowest(b, 20, [&] {
    QScrollBar* bar = pane->verticalScrollBar();
    bar->setValue(bar->value() + bar->maximum() / 25);
  });
  std::printf(
      "%-26s scrolling, slowest step: Ctrl+End/Ctrl+Home %.2f ms, page down %.2f ms, wheel %.2f ms, scroll bar %.2f "
      "ms\n",
      "", toEnd, pages, wheel, drag);

  QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
  const double typing = Slowest(b, 40, [&] { QTest::keyClick(pane, Qt::Key_A); });
  const double split = Slowest(b, 10, [&] { Key(pane, Qt::Key_Return); });
  const double join = Slowest(b, 10, [&] { Key(pane, Qt::Key_Backspace); });
  std::printf("%-26s typing, slowest key: a letter %.2f ms, Enter (line split) %.2f ms, Backspace (join) %.2f ms\n", "",
              typing, split, join);

  // Copying the whole large script: Ctrl+A, Ctrl+C, then the text taken
  // from the clipboard as a program pasting it does.
  pane->setFocus();
  {
    std::shared_ptr<const ScriptLines> shown = Build(b, "Big");
    b.pane->ShowScript(shown);
    QElapsedTimer t;
    t.start();
    Key(pane, Qt::Key_A, Qt::ControlModifier);
    Key(pane, Qt::Key_C, Qt::ControlModifier);
    const double copied = Ms(t);
    const QString text = QApplication::clipboard()->text();
    const double pasted = Ms(t);
    const bool exact = text == PaneTextFromScript(shown->Bytes());
    std::printf("%-26s select all + copy %.2f ms; the clipboard's text taken %.0f ms; %s\n", "", copied, pasted,
                exact ? "identical to the script, code page 1252 letters included" : "DIFFERS FROM THE SCRIPT");
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
    QApplication::clipboard()->clear();
  }

  if (!screenshot.empty()) {
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
    window.grab().save(QString::fromStdString(screenshot));
  }

  // The 200 x 200 run: the window from the click to the pane painted, the
  // command line as a whole process, in turns.
  if (!cli.empty()) {
    const std::string folder = scriptFolder.path().toStdString();
    const std::vector<std::string> args = {cli,         "cross", "--input",  program.InputFile().Spelling(),
                                           "--section", "Huge",  "--folder", folder + "/",
                                           "--user",    "bench"};
    b.window->findChild<QComboBox*>("CBuse")->setEditText(QStringLiteral("Huge"));
    auto* button = b.window->findChild<QPushButton*>("Bkryss");
    std::vector<double> windowTimes, windowCpu, cliTimes, cliCpu;
    double cpu = 0;
    RemoveScripts(folder);
    RunCli(args, cpu);  // warms both alike
    for (int run = 0; run < 5; ++run) {
      RemoveScripts(folder);
      b.pane->clear();
      QApplication::processEvents();
      QElapsedTimer t;
      t.start();
      const double cpuBefore = CpuMs();
      QTest::mouseClick(button, Qt::LeftButton);
      b.window->repaint();
      windowTimes.push_back(Ms(t));
      windowCpu.push_back(CpuMs() - cpuBefore);
      RemoveScripts(folder);
      cliTimes.push_back(RunCli(args, cpu));
      cliCpu.push_back(cpu);
    }
    const double w = Median(windowTimes), c = Median(cliTimes);
    std::printf(
        "KRYSS 200 x 200           %9zu lines  window, click to painted %7.1f ms (CPU %.0f ms)  "
        "tessarin-cli cross %6.1f ms (CPU %.0f ms)  ratio %.2f (target <= 2), of CPU times %.2f\n",
        static_cast<std::size_t>(b.pane->LineCount()), w, Median(windowCpu), c, Median(cliCpu), w / c,
        Median(windowCpu) / Median(cliCpu));
    std::printf("%-26s window runs %.0f-%.0f ms, command line runs %.0f-%.0f ms\n", "",
                *std::min_element(windowTimes.begin(), windowTimes.end()),
                *std::max_element(windowTimes.begin(), windowTimes.end()),
                *std::min_element(cliTimes.begin(), cliTimes.end()),
                *std::max_element(cliTimes.begin(), cliTimes.end()));
    // Typing right after the run, against scrolling.
    pane->setFocus();
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    const double firstKey = Slowest(b, 1, [&] { QTest::keyClick(pane, Qt::Key_A); });
    const double keys = Slowest(b, 40, [&] { QTest::keyClick(pane, Qt::Key_A); });
    const double pageDown = Slowest(b, 50, [&] { Key(pane, Qt::Key_PageDown); });
    std::printf("%-26s afterwards: first key %.2f ms, slowest of 40 more %.2f ms; slowest page down %.2f ms\n", "",
                firstKey, keys, pageDown);
    RemoveScripts(folder);
  }
  return 0;
}
