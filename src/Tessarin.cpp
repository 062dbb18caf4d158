// Tessarin: the program entry. Program facts, application title, the main
// window and its event loop.
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "uLib/error.h"
#include "uLib/program_info.h"
#include "version.h"
#include "window/pane_text.h"
#include "window/qt_translations.h"
#include "window/tf.h"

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

std::string Help(const tessarin::ProgramInfo& program) {
  return "Usage: Tessarin [--help | --version] [Qt's options, such as -platform offscreen]\n"
         "\n"
         "The Tessarin window writes AutoCAD command scripts for a grid of sheets.\n"
         "Its input pane edits the input file\n"
         "  " +
         tessarin::ShownPath(program.InputFile()) +
         "\n"
         "(" +
         tessarin::QuotedText(program.AppBaseName) +
         ".ini beside this program where that may be written and the program\n"
         "is not an installed one (an unpacked zip, a copied folder), else the user's\n"
         "own file in the Nordvinkel settings folder).\n"
         "tessarin-cli writes the same scripts without a window: tessarin-cli --help.\n";
}

// TESSARIN_SELF_CHECK=1: the window starts, the focus leaves the input pane
// as with Tab (which saves the pane to the input file), the help page the
// help window would show must exist, and the window closes. Errors go to
// standard error instead of a box, and make the status 1. For checking an
// installed program where no one is at the keyboard.
bool SelfCheckAsked() {
  const char* value = std::getenv("TESSARIN_SELF_CHECK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void RunSelfCheck(tessarin::TF& window) {
  auto* poll = new QTimer(&window);
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, &window, [poll, waited, &window] {
    // The first key goes where a user's would: to the input pane once the
    // window is active (or after ten seconds, whatever holds the focus).
    if (!window.isActiveWindow() && ++*waited < 200) return;
    poll->stop();
    if (QWidget* focus = QApplication::focusWidget()) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(focus, &press);
      QApplication::sendEvent(focus, &release);
    }
    // The page is found through the program folder's name, whatever its letters.
    const QString helpPage = window.InstalledHelpPage().toLocalFile();
    if (!QFileInfo(helpPage).isFile() && window.services.errorBox) {
      window.services.errorBox(QStringLiteral("The help page is missing: ") + helpPage);
    }
    window.close();
  });
  poll->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  tessarin::ProgramInfo program = tessarin::InitProgramInfo(tessarin::ProgramPath());
  program.Input = tessarin::LocateInputFile(program.AppFolder, program.AppBaseName);
  // Answered without a display, before Qt is started.
  for (int i = 1; i < argc; ++i) {
    // On Windows the window has no console: the answer goes to cmd's.
    if (std::strcmp(argv[i], "--version") == 0) {
      tessarin::platform::UseParentConsole();
      tessarin::platform::WriteText(tessarin::platform::StandardStream::kOutput,
                                    std::string(TESSARIN_PRODUCT_NAME) + " " + TESSARIN_FILE_VERSION + "\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      tessarin::platform::UseParentConsole();
      tessarin::platform::WriteText(tessarin::platform::StandardStream::kOutput, Help(program));
      return 0;
    }
  }
  if (!DisplayAvailable(argc, argv)) {
    std::fputs(
        "Tessarin: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "Start it from a desktop session, or set QT_QPA_PLATFORM=offscreen to run the\n"
        "window without showing it. tessarin-cli writes the same scripts without a window.\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(tessarin::kApplicationTitle));
  // Qt's own buttons and dialogs in the user's language where it is Swedish.
  tessarin::InstallQtTranslations(QLocale::system().uiLanguages(),
                                  tessarin::QtTranslationFolders(tessarin::QtPath(program.AppFolder)));
  // The title bar, the task bar and the window list show it, and every box.
  QApplication::setWindowIcon(tessarin::ProgramIcon());
  tessarin::TFServices services;
  const bool selfCheck = SelfCheckAsked();
  bool failed = false;
  if (selfCheck) {
    services.errorBox = [&failed](const QString& message) {
      std::fprintf(stderr, "Tessarin: %s\n", message.toUtf8().constData());
      failed = true;
    };
    services.ask = [](const QString&, const QStringList& answers) {
      return static_cast<int>(answers.indexOf(QStringLiteral("No")));
    };
  }
  tessarin::TF F(program, services);
  F.show();
  if (selfCheck) RunSelfCheck(F);
  const int status = app.exec();
  return failed ? 1 : status;
}
