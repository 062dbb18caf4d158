#pragma once
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "scripts/script_frame.h"
#include "window/input_document.h"
#include "window/preview_window.h"

namespace tessarin {

// The window's preview: the button "PREVIEW" right of the
// script buttons (its tab stop follows the last of them), the preview window
// it opens, and the section box's amber mark. The picture is drawn from the
// scripts the buttons would make from the input file on disk, with the checks'
// findings under it; it is drawn again when the input file is saved, and
// when the section box's text has stood unchanged for kRedrawDelay (typing a
// name draws once, not once a key). The picture is fitted to the window when
// the window opens, when the section changes and when the drawing's extent
// changes; otherwise a redraw keeps the user's view.
//
// The section box's mark: amber text (a warning, not an error like the
// folder box's red) while the box names no section of the input file as it
// was last loaded or saved.
class PreviewControl {
 public:
  // How long the section box's text stands before the picture follows it.
  static constexpr int kRedrawDelay = 300;  // ms

  // environment gives what a script button's run would get (section, input
  // file, separator), taken only to draw; readInput reads the input file
  // (once for a picture and its findings), whose sections the section box is
  // checked against. appBaseName names the
  // remembered state. errorBox is the window's error box, which the preview
  // window's Save as reports to.
  PreviewControl(QWidget* window, QPushButton* after, QComboBox* sectionBox,
                 std::function<ScriptEnvironment()> environment, std::function<InputRead()> readInput,
                 std::string appBaseName, std::function<void(const Error& error)> errorBox = {});
  ~PreviewControl();
  PreviewControl(const PreviewControl&) = delete;
  PreviewControl& operator=(const PreviewControl&) = delete;

  // Asked before the button opens the window: the input as the picture is to
  // be drawn from it, or null to keep the window shut (the input pane could
  // not be saved, or the user went back to it).
  void SetBeforeOpen(std::function<InputRead()> beforeOpen) { beforeOpen_ = std::move(beforeOpen); }
  // The window's questions, which the preview window's Save as asks.
  void SetQuestionBox(PreviewWindow::QuestionBox questionBox) { questionBox_ = std::move(questionBox); }

  // The input pane the preview window's proposal buttons write into, and how
  // the window saves it (which draws the picture again); the save's result
  // is not needed.
  void SetPane(QPlainTextEdit* pane, std::function<void()> savePane) {
    pane_ = pane;
    savePane_ = std::move(savePane);
  }

  // The window wrote the input pane to the file, or loaded it: what the file
  // now holds.
  void InputFileSaved(InputRead input);
  // Marks the section box again (its palette may have changed).
  void MarkSection();

  // Remembers the preview window's size and place, and its drawing, in the window's state
  // store, beside the window's own (nothing before the window is first
  // opened). Raises Error as WriteStateValue.
  void SaveState(QSettings& store);

  // Opens (or raises) the preview window, drawn anew (from input, else from
  // the file as it is now): the button's click.
  void Open(InputRead input = nullptr);

  QPushButton* Button() const { return button_; }
  // Null until the button is first used.
  PreviewWindow* Window() const { return window_; }

 private:
  // Draws from input, else from the file as it is now.
  void Redraw(InputRead input = nullptr);
  // Reads the drawing box's drawing for the section's LayU, when the file,
  // its time or size, or LayU differ from those last read, and marks the box.
  void ReadDrawing(const std::string& layU);
  // Fit grid (grid) or Pick sheets: the proposal written into the section's
  // own lines of the pane as one edit, then the pane saved.
  void Propose(bool grid);

  QWidget* main_;
  QPushButton* button_;
  QComboBox* sectionBox_;
  std::function<ScriptEnvironment()> environment_;
  std::function<InputRead()> readInput_;
  std::string appBaseName_;
  std::function<void(const Error& error)> errorBox_;
  PreviewWindow::QuestionBox questionBox_;
  std::function<InputRead()> beforeOpen_;
  QPointer<PreviewWindow> window_;
  QTimer* redrawTimer_;             // restarted by each change of the section box
  QTimer* drawingTimer_ = nullptr;  // restarted by each change of the drawing box
  QPlainTextEdit* pane_ = nullptr;
  std::function<void()> savePane_;
  std::string layU_;  // the section's LayU at the last picture
  // What the drawing last read was read from.
  struct DrawingRead {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    std::string layU;
    friend bool operator==(const DrawingRead&, const DrawingRead&) = default;
  };
  DrawingRead drawingRead_;
  QString drawnSection_;    // the section box's text when last drawn
  bool drawnOnce_ = false;  // drawnSection_ names a picture shown since the window opened
  // The section names of the input file as last loaded or saved, folded.
  std::vector<std::string> sections_;
};

}  // namespace tessarin
