#pragma once
#include <QIcon>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scripts/generators.h"
#include "scripts/script_frame.h"
#include "settings/section_settings.h"
#include "uLib/program_info.h"
#include "window/input_document.h"

namespace Ui {
class TF;
}

namespace tessarin {

class Error;
class PreviewControl;

// The application title: task bar, error box caption.
inline constexpr char kApplicationTitle[] = "Tessarin";

// The program's icon in every size it is drawn in.
QIcon ProgramIcon();

// What the window asks of the desktop. Empty members take the real thing;
// tests put their own in, so no modal box or browser is needed.
struct TFServices {
  // The error box, given the message as it is shown (full stop rule applied).
  std::function<void(const QString& message)> errorBox;
  // Opens an address in the desktop's browser; false when nothing could.
  std::function<bool(const QUrl& address)> openUrl;
  // Asks a question in a box; returns the index of the answer chosen, or -1
  // when the box was closed without one.
  std::function<int(const QString& question, const QStringList& answers)> ask;
  // The help page's web address; unset takes the build's
  // TESSARIN_HELP_PAGE_ADDRESS, and an empty one means the installed page.
  std::optional<QUrl> helpPageAddress;
  // Has the last word on a generator run's environment (a fixed clock, say).
  std::function<void(ScriptEnvironment& env)> adjustEnvironment;
  // The clock a long run's progress dialog is timed by (seconds from any
  // start); unset, a steady clock.
  std::function<double()> progressClock;
  // Where the input file and the scripts are written; null: the system's files.
  platform::FileSystem* files = nullptr;
};

// The one window: input pane, section box, folder box, four script buttons,
// output pane, reference pane and the help link.
//
// Its controls keep their designed names (tf.ui), a kind prefix before a
// Swedish or English word:
//   TF        the window's class (T for a class, F for the form)
//   Mindata   input pane: the input file's text ("indata"), edited here
//   Mutdata   output pane: the last script made ("utdata")
//   Mbild     reference pane: a fixed picture ("bild") and a line per key
//   CBuse     section box (combo box): the section to use
//   Eroot     folder box (edit): the folder the scripts are written to
//   B*        script buttons: Bblad grid ("blad", sheet), Bkryss crosses
//             ("kryss"), Bsave sheet save, Bplot sheet save and plot
//   L*        labels: Linput, Luse, Lroot, Lscript, and Lhelp (the help link)
// Event handlers are the control's name and the event: MindataExit,
// CBuseEnter, BbladClick; the window's own are FormCreate, FormDestroy.
class TF : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its stored layout and runs FormCreate. The input
  // file and the remembered state are found through `program`.
  explicit TF(ProgramInfo program, TFServices services = {}, QWidget* parent = nullptr);
  // FormDestroy: the remembered state is written here, once.
  ~TF() override;

  TFServices services;

  // The web help page the build names (TESSARIN_HELP_PAGE_ADDRESS), opened
  // in the browser; empty when it names none.
  QUrl HelpPageAddress() const;
  // The help page installed beside the program, shown in the program's own
  // help window.
  QUrl InstalledHelpPage() const;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Asks before typing in the input pane is lost.
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The access keys, event filters and signals of the stored controls.
  void ConnectControls();
  // What eventFilter does with focus moves and keys of the window's controls.
  void FocusLeft(QObject* control, Qt::FocusReason reason);
  void FocusEntered(QObject* control, Qt::FocusReason reason);
  bool KeyPressed(QObject* control, const QKeyEvent& key);

  // Event handlers.
  void CBuseEnter();
  void MindataExit();
  void BbladClick();
  void FormCreate();
  void FormDestroy();
  void BkryssClick();
  void BsaveClick();
  void BplotClick();
  void ChkDirExistChange(const QString& text);
  void ErootExit();
  void LhelpClick();
  void FormHelp();

  // Operations.
  void MakeGridScript();
  void MakeCrossScript();
  void MakeSheetScript();
  void MakeScript(ScriptKind kind);
  // Asks before a script of a section with warnings from the check about
  // scripts of that kind is made: true for Yes (No is the default); the third
  // answer opens the preview with its findings. Raises the refusal when the
  // check knows the script will be refused.
  bool AcceptWarnings(const ScriptEnvironment& env, ScriptKind kind);
  // The pane saved if the file does not hold it (the rule of every action
  // that reads the file), then the file as the action reads it: once, for
  // all the action does. Null when the pane could not be saved, or the user
  // went back to it.
  InputRead SaveBeforeUse();
  // MindataExit's work: what the file holds after it, null when the pane
  // was not saved (the user went back, or left both texts as they were).
  InputRead SavePane();
  // The section box's text as the file spells names; raises Error for a
  // letter code page 1252 lacks.
  std::string SectionName() const;
  void LoadWindowState();
  // On Windows, when the folder box holds the designed folder and it is
  // missing: the user's Documents folder in its place.
  void OfferDocumentsFolder();
  void SaveWindowState();
  void OpenHelpPage();
  void ShowHelpWindow();
  void ApplyCaptions();
  void ApplyFonts();
  // The input file's text into the pane at start; what it read, null when
  // the pane shows no input file (the sample, or a template beside the
  // program while the user's own file is still to be made).
  InputRead LoadInputFile();
  // Moves the window onto the nearest screen when it stands off every one.
  void KeepOnScreen();
  // Makes the window, its frame included, no larger than the available area
  // of its screen, shrinking its minimum size with it when the designed size
  // does not fit there.
  void FitToScreen();
  // Puts the controls where they stand for the window's present size.
  void ApplyLayout();
  // The link, red and amber colours from the palette in use.
  void ApplyColours();
  void ApplyLinkColour();
  // Colours the folder box by whether its folder exists.
  void CheckFolder();
  // The window's position and size when neither maximised nor full screen.
  QPoint NormalPosition() const;
  QSize NormalSize() const;
  // The input pane shows text that was neither loaded from nor saved to
  // the input file.
  bool HasUnsavedInput() const;
  // The input file on disk holds what the pane shows (it was loaded or
  // saved, and the pane is unchanged since).
  bool InputFileHoldsPane() const;
  // The pane shows the file's bytes, now known as loaded.
  InputRead ShowInputText(std::string bytes);
  // Before the pane is written: true when it holds only letters code page
  // 1252 has, or the user chose to save the others as "?" (the pane then
  // shows them so); false when the user went back to the pane.
  bool AcceptUnencodable();
  // A question in a box over the window (over another of its windows when
  // given); the answer's index.
  int Ask(const QString& question, const QStringList& answers, int defaultAnswer = -1, QWidget* over = nullptr);
  ScriptEnvironment Environment() const;

  // The output pane, kept behind these so its widget can be swapped.
  void MutdataClear();
  void MutdataShowScript(std::shared_ptr<const ScriptLines> lines);
  // After a failed write: the header line that names the file says it was not saved.
  void MutdataNotSaved(const NativePath& fileName);

  // Runs a handler as the form library would: an error ends it and is shown
  // in the error box, and the window goes on.
  template <typename Handler>
  void Guarded(Handler&& handler);
  void ShowError(const Error& error);

  // True when the focus left `from` for another control of this window (not
  // for the window losing activation or a popup opening).
  bool IsFocusMoveWithinWindow(const QWidget* from, Qt::FocusReason reason) const;

  std::unique_ptr<Ui::TF> ui;
  ProgramInfo program_;
  bool PlotAfterSave = false;
  tessarin::SectionSettings SectionSettings;
  // The input file the pane edits, its saved state and its reading.
  InputDocument document_{program_, services.files ? *services.files : platform::SystemFiles()};
  // The user went back to the pane from the code page question; the click
  // that moved the focus away does not ask again.
  bool wentBack_ = false;
  // The program's own help window: the input file's name over the page.
  QWidget* helpWindow_ = nullptr;
  bool destroyed_ = false;
  // The position and size the remembered state gave (the designed ones where
  // it gave none), and where the window was put from them. A run in which
  // the user neither moves nor resizes the window stores them back as they
  // were, even when the screen made the window stand elsewhere.
  QPoint storedPosition_;
  QSize storedSize_;
  QPoint placedPosition_;
  QSize placedSize_;
  // The frame's offset from the client area, as last seen in a normal state.
  QPoint frameOffset_;
  bool fittedAfterShow_ = false;
  // The remembered state says the window was maximised.
  bool maximiseWhenShown_ = false;
  // The preview button, its window and the section box's mark.
  std::unique_ptr<PreviewControl> preview_;
};

}  // namespace tessarin
