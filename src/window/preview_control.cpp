#include "window/preview_control.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QSettings>
#include <memory>
#include <new>
#include <utility>

#include "checks/input_check.h"
#include "preview/section_preview.h"
#include "settings/ini_file.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "window/busy_cursor.h"
#include "window/pane_text.h"
#include "window/state_store.h"

namespace tessarin {

namespace {

// Remembered beside the main window's state, in the same store.
constexpr char kGeometryValue[] = "PreviewGeometry";

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether the section reading would find a section of that name. Only an
// ordinary file is read (a pipe under the name would block).
bool FileHoldsSection(const std::string& inputFile, const std::string& section) {
  if (platform::KindOf(NativePath(inputFile)) != platform::FileKind::kRegular) return false;
  const std::string_view wanted = Trimmed(section);
  for (const std::string& name : IniFile::Load(inputFile).Sections()) {
    if (SameName(Trimmed(name), wanted)) return true;
  }
  return false;
}

}  // namespace

PreviewControl::PreviewControl(QWidget* window, QPushButton* after, QComboBox* sectionBox,
                               std::function<ScriptEnvironment()> environment, std::function<std::string()> inputFile,
                               std::string appBaseName)
    : main_(window),
      sectionBox_(sectionBox),
      environment_(std::move(environment)),
      inputFile_(std::move(inputFile)),
      appBaseName_(std::move(appBaseName)) {
  // In the free space right of the script buttons, in their row and height.
  button_ = new QPushButton(window);
  button_->setObjectName(QStringLiteral("Bpreview"));
  button_->setGeometry(416, 400, 129, 25);
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setAutoDefault(true);
  button_->setText(FromCp1252("F\xF6rhandsvisa / Preview"));
  button_->setToolTip(FromCp1252("Show a picture of what the section's scripts draw / visa en bild av skripten"));
  QWidget::setTabOrder(after, button_);
  // The click comes after the focus has moved to the button, so the input
  // pane has been written to the file as for the script buttons.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { Open(); });
  redrawTimer_ = new QTimer(button_);
  redrawTimer_->setSingleShot(true);
  redrawTimer_->setInterval(kRedrawDelay);
  QObject::connect(redrawTimer_, &QTimer::timeout, button_, [this] { Redraw(); });
  // The mark follows each key at once (it reads only the section names); the
  // picture, which makes every script, once the typing pauses.
  // A text back to the one drawn (the window refills the box's list on
  // entering it, and puts the text back) needs no new picture.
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
  if (window_) WriteStateValue(store, kGeometryValue, window_->saveGeometry());
}

void PreviewControl::InputFileSaved() {
  MarkSection();
  Redraw();
}

void PreviewControl::Open() {
  if (!window_) {
    window_ = new PreviewWindow(main_);
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    if (std::unique_ptr<QSettings> store = OpenStateStore(appBaseName_)) {
      const QVariant geometry = store->value(QLatin1String(kGeometryValue));
      if (geometry.typeId() == QMetaType::QByteArray) window_->restoreGeometry(geometry.toByteArray());
    }
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  Redraw();
}

void PreviewControl::Redraw() {
  redrawTimer_->stop();  // drawn now, whatever the box did before
  if (!window_ || !window_->isVisible()) return;
  // A busy cursor while the scripts are made and read back, as for the script buttons.
  BusyCursor busy;
  drawnSection_ = sectionBox_->currentText();
  std::shared_ptr<const Drawing> drawing;
  std::vector<Finding> findings;
  QString error;
  // An error is shown in the picture's place; the window goes on.
  Guarded(
      [&] {
        const ScriptEnvironment env = environment_();
        drawing = std::make_shared<const Drawing>(PreviewSection(env, PreviewKind::kAll));
        CheckRequest request;
        request.inputFile = env.inputFile;
        request.section = env.section;
        request.sectionGiven = true;
        request.decimalSeparator = env.decimalSeparator;
        findings = CheckInput(request);
      },
      [&](const Error& e) { error = ShownErrorText(e.Message()); });
  window_->Show(FromCp1252("F\xF6rhandsvisa / Preview - ") + sectionBox_->currentText(), std::move(drawing), findings,
                error);
}

void PreviewControl::MarkSection() {
  const QString text = sectionBox_->currentText();
  const bool unknown = !text.isEmpty() && !FileHoldsSection(inputFile_(), ToCp1252(text));
  QLineEdit* edit = sectionBox_->lineEdit();
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, unknown ? kAmber : QApplication::palette(edit).color(QPalette::Text));
  edit->setPalette(p);
  sectionBox_->setToolTip(unknown ? FromCp1252("No section of this name in the input file: every value takes its "
                                               "default / ingen sektion med detta namn i indata")
                                  : QString());
}

}  // namespace tessarin
