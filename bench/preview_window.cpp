// The preview window of the real window, offscreen, for a 100 x 100 grid with
// crosses: from the press of "F\xF6rhandsvisa / Preview" to the first picture
// painted (target < 1 s), median of 5; then single frames of zooming and
// panning, at the whole grid (crosses as dots) and close in (crosses drawn).
// Usage: preview_window [--screenshot FILE]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "uLib/file_io.h"
#include "window/preview_window.h"
#include "window/tf.h"
#include "window_bench.h"

namespace {

using namespace tessarin;

using bench::Median;
using bench::Ms;

constexpr char kSection[] =
    "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=100\r\nYn=100\r\nLayS=AFR11\r\n"
    "LayL=AFR03\r\n";

// The slowest of a few frames after each of a zoom step in and out and a drag.
double SlowestFrame(PreviewCanvas* canvas) {
  double slowest = 0;
  for (int k = 0; k < 4; ++k) {
    const auto [zoom, pan] = bench::ZoomAndDrag(canvas, k);
    slowest = std::max({slowest, zoom, pan});
  }
  return slowest;
}

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApp app(argc, argv);
  QTemporaryDir appFolder;
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
  }

  ProgramInfo program;
  program.AppFolder = appFolder.path().toStdString() + "/";
  program.AppBaseName = "Tessarin";
  program.AppInfo.ReadVersionStrings();
  WriteFileAtomically(program.InputFile(), kSection);
  TFServices services;
  services.errorBox = [](const QString& message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); };

  std::vector<double> firsts;
  double fitFrame = 0, closeFrame = 0;
  PreviewCanvas::PaintCounts fitCounts, closeCounts;
  for (int run = 0; run < 5; ++run) {
    TF window(program, services);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.findChild<QComboBox*>("CBuse")->setEditText(QStringLiteral("Big"));
    auto* button = window.findChild<QPushButton*>("Bpreview");
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(button, Qt::LeftButton);
    auto* preview = window.findChild<PreviewWindow*>();
    preview->Canvas()->repaint();
    firsts.push_back(Ms(t));
    if (run == 0) {
      if (!QTest::qWaitForWindowExposed(preview)) return 1;
      PreviewCanvas* canvas = preview->Canvas();
      canvas->Fit();
      fitFrame = SlowestFrame(canvas);
      canvas->Fit();
      canvas->repaint();
      fitCounts = canvas->LastPaint();
      if (!screenshot.empty()) preview->grab().save(QString::fromStdString(screenshot));
      bench::Wheel(canvas, QPointF(canvas->width() / 2.0, canvas->height() / 2.0), 12);
      closeFrame = SlowestFrame(canvas);
      canvas->repaint();
      closeCounts = canvas->LastPaint();
    }
  }
  std::printf("first picture of the 100 x 100 grid with crosses: median %.0f ms of 5 (target < 1000 ms); runs:",
              Median(firsts));
  for (double f : firsts) std::printf(" %.0f", f);
  std::printf(
      "\nslowest frame zooming or panning, whole grid in view:  %.1f ms (%zu dots, %zu crosses, %zu texts of "
      "which %zu bars, %zu texts skipped)\n",
      fitFrame, fitCounts.dots, fitCounts.crosses, fitCounts.texts, fitCounts.bars, fitCounts.skippedTexts);
  std::printf(
      "slowest frame zooming or panning, close in:           %.1f ms (%zu dots, %zu crosses, %zu texts of "
      "which %zu bars, %zu texts skipped)\n",
      closeFrame, closeCounts.dots, closeCounts.crosses, closeCounts.texts, closeCounts.bars, closeCounts.skippedTexts);
  return 0;
}
