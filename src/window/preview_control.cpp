#include "window/preview_control.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "checks/input_check.h"
#include "fit/drawing_content.h"
#include "fit/proposals.h"
#include "formats/drawing_underlay.h"
#include "formats/section_preview.h"
#include "settings/ini_edit.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "window/busy_cursor.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/state_store.h"
#include "window/work_progress.h"

namespace tessarin {

namespace {

// Remembered beside the main window's state, in the same store.
constexpr char kGeometryValue[] = "PreviewGeometry";
// The type of the last Save as, by its ending ("dxf").
constexpr char kSaveTypeValue[] = "PreviewSaveType";

// A section name trimmed and folded as the section reading compares names.
std::string SectionKeyOf(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return FoldedName(s);
}

// The user's drawing, by the path typed or chosen.
constexpr char kDrawingValue[] = "PreviewDrawing";

// A pane's whole text with "\n" between lines, exactly as held.
QString PaneTextOf(const QPlainTextEdit& pane) {
  QString text = pane.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

// The pane's position of the byte at offset in its code page 1252 text: a
// letter outside the code page (a surrogate pair whole) is one byte there.
int PanePosition(const QString& text, std::size_t offset) {
  qsizetype at = 0;
  for (std::size_t byte = 0; byte < offset && at < text.size(); ++byte) {
    at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
  }
  return static_cast<int>(at);
}

// Puts after (the pane's bytes with keys set) into the pane as one edit of
// the part that differs, so one undo restores it and the rest, letters the
// code page lacks included, stays as it is. False when nothing differs.
bool EditPane(QPlainTextEdit& pane, const QString& text, const std::string& before, const std::string& after) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  if (head == before.size() && head == after.size()) return false;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  QTextCursor cursor(pane.document());
  cursor.beginEditBlock();
  cursor.setPosition(PanePosition(text, head));
  cursor.setPosition(PanePosition(text, before.size() - tail), QTextCursor::KeepAnchor);
  cursor.insertText(FromCp1252(std::string_view(after).substr(head, after.size() - tail - head)));
  cursor.endEditBlock();
  pane.setTextCursor(cursor);
  pane.ensureCursorVisible();
  return true;
}

}  // namespace

PreviewControl::PreviewControl(QWidget* window, QPushButton* after, QComboBox* sectionBox,
                               std::function<ScriptEnvironment()> environment, std::function<InputRead()> readInput,
                               std::string appBaseName, std::function<void(const Error& error)> errorBox)
    : main_(window),
      sectionBox_(sectionBox),
      environment_(std::move(environment)),
      readInput_(std::move(readInput)),
      appBaseName_(std::move(appBaseName)),
      errorBox_(std::move(errorBox)) {
  // In the free space right of the script buttons, in their row and height.
  button_ = new QPushButton(window);
  button_->setObjectName(QStringLiteral("Bpreview"));
  button_->setGeometry(416, 400, 129, 25);
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setAutoDefault(true);
  // Named in capitals as the script buttons are; the longer bilingual name
  // ("F\xF6rhandsvisa / Preview", its window's title) does not fit the
  // button's designed width in every face and scale.
  button_->setText(QStringLiteral("PREVIEW"));
  button_->setAccessibleName(FromCp1252("F\xF6rhandsvisa / Preview"));
  button_->setToolTip(FromCp1252("Show a picture of what the section's scripts draw / visa en bild av skripten"));
  QWidget::setTabOrder(after, button_);
  // The click comes after the focus has moved to the button, so the input
  // pane has been written to the file as for the script buttons.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] {
    InputRead input;
    if (beforeOpen_ && !(input = beforeOpen_())) return;
    Open(std::move(input));
  });
  redrawTimer_ = new QTimer(button_);
  redrawTimer_->setSingleShot(true);
  redrawTimer_->setInterval(kRedrawDelay);
  QObject::connect(redrawTimer_, &QTimer::timeout, button_, [this] { Redraw(); });
  // The mark follows each key at once (it reads only the section names); the
  // picture, which makes every script, once the typing pauses.
  // A text back to the one drawn (the window refills the box's list on
  // entering it, and puts the text back) needs no new picture.
  QObject::connect(sectionBox_, &QComboBox::currentIndexChanged, button_, [this] { MarkSection(); });
  QObject::connect(sectionBox_, &QComboBox::editTextChanged, button_, [this](const QString& text) {
    MarkSection();
    if (text == drawnSection_) {
      redrawTimer_->stop();
    } else if (window_ && window_->isVisible()) {
      redrawTimer_->start();
    }
  });
}

PreviewControl::~PreviewControl() {
  QObject::disconnect(sectionBox_, nullptr, button_, nullptr);
  delete redrawTimer_;
}

void PreviewControl::SaveState(QSettings& store) {
  if (!window_) return;
  WriteStateValue(store, kGeometryValue, window_->saveGeometry());
  WriteStateValue(store, kSaveTypeValue, window_->LastSaveType());
  WriteStateValue(store, kDrawingValue, window_->DrawingBox()->text());
}

void PreviewControl::InputFileSaved(InputRead input) {
  sections_.clear();
  for (const std::string& name : input->ini.Sections()) sections_.push_back(SectionKeyOf(name));
  MarkSection();
  Redraw(std::move(input));
}

void PreviewControl::Open(InputRead input) {
  if (!window_) {
    window_ = new PreviewWindow(main_);
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->SetErrorBox(errorBox_);
    window_->SetQuestionBox(questionBox_);
    if (std::unique_ptr<QSettings> store = OpenStateStore(appBaseName_)) {
      const QVariant geometry = store->value(QLatin1String(kGeometryValue));
      if (geometry.typeId() == QMetaType::QByteArray) window_->restoreGeometry(geometry.toByteArray());
      const QVariant saveType = store->value(QLatin1String(kSaveTypeValue));
      if (saveType.typeId() == QMetaType::QString) window_->SetLastSaveType(saveType.toString());
      const QVariant drawing = store->value(QLatin1String(kDrawingValue));
      if (drawing.typeId() == QMetaType::QString) window_->DrawingBox()->setText(drawing.toString());
    }
    // A typed path is read once the typing pauses, a chosen one at once.
    drawingTimer_ = new QTimer(window_);
    drawingTimer_->setSingleShot(true);
    drawingTimer_->setInterval(kRedrawDelay);
    QObject::connect(drawingTimer_, &QTimer::timeout, window_, [this] { ReadDrawing(layU_); });
    QObject::connect(window_->DrawingBox(), &QLineEdit::textEdited, drawingTimer_, [this] { drawingTimer_->start(); });
    QObject::connect(window_->DrawingBox(), &QLineEdit::textChanged, drawingTimer_, [this] {
      if (!window_->DrawingBox()->isModified()) ReadDrawing(layU_);
    });
    QObject::connect(window_->DrawingBox(), &QLineEdit::editingFinished, drawingTimer_, [this] {
      drawingTimer_->stop();
      ReadDrawing(layU_);
    });
    QObject::connect(window_->FitButton(), &QPushButton::clicked, window_, [this] { Propose(true); });
    QObject::connect(window_->PickSheetsButton(), &QPushButton::clicked, window_, [this] { Propose(false); });
  }
  const bool opening = !window_->isVisible();
  if (opening) drawnOnce_ = false;  // a window opening fits its picture anew
  window_->show();
  window_->raise();
  window_->activateWindow();
  Redraw(std::move(input));
}

void PreviewControl::Redraw(InputRead input) {
  redrawTimer_->stop();  // drawn now, whatever the box did before
  if (!window_ || !window_->isVisible()) return;
  if (WorkProgress::Active()) {
    // Other work is under way (its dialog lets the timers run): drawn after it.
    redrawTimer_->start();
    return;
  }
  // A busy cursor while the scripts are made and read back, as for the script buttons.
  BusyCursor busy;
  const bool newSection = !drawnOnce_ || sectionBox_->currentText() != drawnSection_;
  drawnSection_ = sectionBox_->currentText();
  drawnOnce_ = true;
  std::shared_ptr<const Drawing> drawing;
  std::vector<Finding> findings;
  QString error;
  ScriptEnvironment env;
  // The checks' findings are listed whether or not the picture could be
  // drawn: they often say why it could not. An error is shown in the
  // picture's place; the window goes on.
  // A section the file does not hold is refused as the script buttons
  // refuse it, not drawn as a grid of defaults. The file is read once, for
  // the refusal, the picture and the findings.
  std::optional<Error> refused;
  Guarded(
      [&] {
        env = environment_();
        env.input = input ? std::move(input) : readInput_();
        RequireSection(env.input->ini, env.section, env.inputFile);
      },
      [&](const Error& e) {
        error = ShownErrorText(e);
        refused = e;
      });
  if (error.isEmpty()) {
    // A large picture shows how far it has come, and may be stopped: it
    // writes nothing. A stopped one says so in the picture's place.
    WorkProgress progress(window_, FromCp1252("Ritar f\xF6rhandsvisningen / drawing the preview"), true);
    env.progress = progress.Report();
    Guarded([&] { drawing = std::make_shared<const Drawing>(PreviewSection(env, PreviewKind::kAll)); },
            [&](const Error& e) { error = ShownErrorText(e); });
    QString checkError;
    Guarded([&] { findings = CheckInput(SectionCheckRequest(env)); },
            [&](const Error& e) { checkError = ShownErrorText(e); });
    if (!checkError.isEmpty() && checkError != error)
      error = error.isEmpty() ? checkError : error + QStringLiteral(" / ") + checkError;
  }
  // The drawing under the grid, its layers by the section's LayU.
  layU_.clear();
  if (env.input) {
    Guarded([&] { layU_ = LoadSectionSettings(env.input->ini, env.section, env.decimalSeparator).LayU; },
            [](const Error&) {});
  }
  ReadDrawing(layU_);
  // Save as reads the file when it writes, as the command line does.
  env.input = nullptr;
  window_->SetSection(env, std::move(refused));
  window_->Show(FromCp1252("F\xF6rhandsvisa / Preview - ") + sectionBox_->currentText(), std::move(drawing), findings,
                error, newSection);
}

void PreviewControl::ReadDrawing(const std::string& layU) {
  if (!window_) return;
  if (drawingTimer_) drawingTimer_->stop();
  const QString text = window_->DrawingBox()->text();
  DrawingRead now;
  now.path = text;
  now.layU = layU;
  if (!text.isEmpty()) {
    const QFileInfo info(QtPath(PathOf(text)));
    now.modified = info.lastModified();
    now.size = info.exists() ? info.size() : -1;
  }
  if (now == drawingRead_) return;
  drawingRead_ = now;
  std::shared_ptr<const UnderlayOutlines> outlines;
  QString problem;
  if (!text.isEmpty()) {
    BusyCursor busy;
    Guarded([&] { outlines = std::make_shared<const UnderlayOutlines>(DrawingOutlines(PathOf(text), layU)); },
            [&](const Error& e) { problem = ShownErrorText(e); });
  }
  window_->MarkDrawing(problem);
  window_->Canvas()->SetUnderlay(std::move(outlines));
}

void PreviewControl::Propose(bool grid) {
  if (!window_ || !pane_) return;
  bool edited = false;
  Guarded(
      [&] {
        const QString drawing = window_->DrawingBox()->text();
        if (drawing.isEmpty()) throw Error("Name the drawing first: a DXF file in the box Ritning / Drawing");
        const ScriptEnvironment env = environment_();
        // The section as the pane shows it, read as the file would be.
        const QString text = PaneTextOf(*pane_);
        const std::string bytes = ToCp1252(text);
        const IniFile ini(bytes);
        RequireSection(ini, env.section, env.inputFile);
        const SectionSettings s = LoadSectionSettings(ini, env.section, env.decimalSeparator, CheckLabelSizes);
        BusyCursor busy;
        std::vector<std::pair<std::string, std::string>> keys;
        if (grid) {
          const fit::DrawingContent content = fit::ReadDrawingContent(PathOf(drawing), s, false);
          keys = fit::GridKeys(fit::FitGrid(content.extent, s), env.decimalSeparator);
        } else {
          if (!fit::Grid::Of(s).HasCells()) {
            throw Error("section '" + env.section + "' has no cells (Xd=" + std::to_string(s.Xd) +
                        ", Yd=" + std::to_string(s.Yd) + ", Xn=" + std::to_string(s.Xn) +
                        ", Yn=" + std::to_string(s.Yn) + "), so no sheet can hold content");
          }
          const fit::DrawingContent content = fit::ReadDrawingContent(PathOf(drawing), s);
          const fit::SelectionProposal proposal = fit::ProposeSelection(s, content.cells);
          if (!proposal.problem.empty()) throw Error("no NrUrval is proposed: " + proposal.problem);
          keys = {{"NrUrval", proposal.text}};
        }
        edited = EditPane(*pane_, text, bytes, WithSectionKeys(bytes, env.section, keys));
      },
      [this](const Error& e) {
        if (errorBox_) errorBox_(e);
      });
  // Saved as a move out of the pane saves it; the picture follows.
  if (edited && savePane_) savePane_();
}

void PreviewControl::MarkSection() {
  const QString text = sectionBox_->currentText();
  // A letter the file cannot hold names no section, whatever "?" would match.
  const bool unknown = !text.isEmpty() &&
                       (!FindUnencodable(text).positions.empty() ||
                        std::find(sections_.begin(), sections_.end(), SectionKeyOf(ToCp1252(text))) == sections_.end());
  QLineEdit* edit = sectionBox_->lineEdit();
  if (!edit) return;
  const QPalette normal = QApplication::palette(edit);
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, unknown ? AmberColour(normal) : normal.color(QPalette::Text));
  edit->setPalette(p);
  sectionBox_->setToolTip(unknown ? FromCp1252("No section of this name in the input file: the script buttons make "
                                               "no script of it / ingen sektion med detta namn i indata")
                                  : QString());
}

}  // namespace tessarin
