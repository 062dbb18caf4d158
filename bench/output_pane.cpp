// The output pane of the real window, offscreen: how long showing a script
// takes from the end of its generation to the pane being filled and painted,
// for the 12,101-line sample cross script and a cross script of 2,017,157
// lines; then whether the window stays usable with the large one (scrolling,
// typing), and what it holds in memory. Usage: output_pane [--screenshot FILE]
#include <sys/resource.h>

#include <QApplication>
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
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripts/generators.h"
#include "tessarin_main/pane_text.h"
#include "scripts/regional.h"
#include "tessarin_main/script_pane.h"
#include "tessarin_main/tf.h"
#include "uLib/file_io.h"

namespace {

using namespace tessarin;

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
    "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=103\r\nYn=102\r\nLayS=AFR11\r\n";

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
  std::optional<Script> script = BuildCrossScript(settings, env);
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QTemporaryDir settingsHome, appFolder, scriptFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
  }

  ProgramInfo program;
  program.AppFolder = appFolder.path().toStdString() + "/";
  program.AppBaseName = "Tessarin";
  program.AppInfo.ReadVersionStrings();
  TFServices services;
  services.errorBox = [](const QString& message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); };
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
  std::printf("%-26s script %zu bytes; peak while building %+ld KB = %.2f x the script (target <= 2); held after: %+ld KB\n",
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
  std::printf("%-26s scrolling, slowest step: Ctrl+End/Ctrl+Home %.2f ms, page down %.2f ms, wheel %.2f ms, scroll bar %.2f ms\n",
              "", toEnd, pages, wheel, drag);

  QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
  const double typing = Slowest(b, 40, [&] { QTest::keyClick(pane, Qt::Key_A); });
  const double split = Slowest(b, 10, [&] { Key(pane, Qt::Key_Return); });
  const double join = Slowest(b, 10, [&] { Key(pane, Qt::Key_Backspace); });
  std::printf("%-26s typing, slowest key: a letter %.2f ms, Enter (line split) %.2f ms, Backspace (join) %.2f ms\n", "",
              typing, split, join);

  if (!screenshot.empty()) {
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
    window.grab().save(QString::fromStdString(screenshot));
  }
  return 0;
}
