// Tessarin: the program entry. Program facts, application title, the main
// window and its event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/tf.h"
#include "uLib/cp1252.h"
#include "uLib/program_info.h"

namespace {

// Without a display Qt would abort; say what is missing instead. A platform
// chosen explicitly (QT_QPA_PLATFORM or -platform, offscreen say) is trusted.
bool DisplayAvailable(int argc, char** argv) {
#if defined(__unix__) && !defined(__APPLE__)
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  }
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
#else
  (void)argc;
  (void)argv;
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayAvailable(argc, argv)) {
    std::fputs(
        "Tessarin: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "Start it from a desktop session, or set QT_QPA_PLATFORM=offscreen to run the\n"
        "window without showing it. tessarin-cli writes the same scripts without a window.\n",
        stderr);
    return 1;
  }
  // Paths in the program's own texts are code page 1252.
  tessarin::ProgramInfo program = tessarin::InitProgramInfo(tessarin::Utf8ToCp1252(tessarin::ProgramPath()));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(tessarin::kApplicationTitle));
  tessarin::TF F(program);
  F.show();
  return app.exec();
}
