#include "window/tf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "scripts/generators.h"
#include "scripts/regional.h"
#include "settings/ini_file.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "ui_tf.h"
#include "version.h"
#include "window/busy_cursor.h"
#include "window/designed_font.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/script_pane.h"

namespace tessarin {

namespace {

// Left and top edge where the window was designed to open.
constexpr int kDesignedLeft = 1167;
constexpr int kDesignedTop = 128;

// A pane's whole text with "\n" between lines. toPlainText() would turn
// non-breaking spaces (byte A0) into spaces, so the raw text is used.
QString PaneText(const QPlainTextEdit* pane) {
  QString text = pane->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

enum class InputFileState { Missing, Regular, Unreadable };

// "Exists" as a file, not a folder. Anything that stands under the name but
// cannot be read as an ordinary file (a pipe that would block, a link loop)
// exists and is unreadable, so it is never written over.
InputFileState StateOf(const std::string& path) {
  switch (platform::KindOf(NativePath(path))) {
    case platform::FileKind::kMissing:
    case platform::FileKind::kFolder: return InputFileState::Missing;
    case platform::FileKind::kRegular: return InputFileState::Regular;
    case platform::FileKind::kOther: break;
  }
  return InputFileState::Unreadable;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), message, QMessageBox::Ok,
                  parent && parent->isVisible() ? parent : nullptr);
  // Messages quote file names and values as they are: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// A question box: "Yes", "No" and "Cancel" are the platform's own buttons,
// any other answer a button of that caption.
int AskBox(QWidget* parent, const QString& question, const QStringList& answers) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), question, QMessageBox::NoButton,
                  parent && parent->isVisible() ? parent : nullptr);
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const QString& answer : answers) {
    if (answer == QLatin1String("Yes")) {
      buttons.push_back(box.addButton(QMessageBox::Yes));
    } else if (answer == QLatin1String("No")) {
      buttons.push_back(box.addButton(QMessageBox::No));
    } else if (answer == QLatin1String("Cancel")) {
      buttons.push_back(box.addButton(QMessageBox::Cancel));
    } else {
      buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
    }
  }
  box.exec();
  auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

}  // namespace

TF::TF(ProgramInfo program, TFServices injected, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services(std::move(injected)),
      ui(std::make_unique<Ui::TF>()),
      program_(std::move(program)) {
  ui->setupUi(this);
#ifdef _WIN32
  ui->Eroot->setText(QStringLiteral("c:\\temp\\"));
#endif
  setFixedSize(546, 535);
  move(kDesignedLeft, kDesignedTop);
  ApplyFonts();

  QPalette link = ui->Lhelp->palette();
  link.setColor(QPalette::WindowText, QColor(0, 0, 255));
  ui->Lhelp->setPalette(link);
  // The reference pane blends into the window.
  QPalette reference = ui->Mbild->palette();
  reference.setColor(QPalette::Base, palette().color(QPalette::Window));
  ui->Mbild->setPalette(reference);

  ui->Linput->setBuddy(ui->Mindata);
  ui->Luse->setBuddy(ui->CBuse);
  ui->Lroot->setBuddy(ui->Eroot);
  // These two have an access key but no control to go to: as their own
  // buddy (a label takes no focus) the letter is underlined and the key
  // does nothing.
  ui->Lscript->setBuddy(ui->Lscript);
  ui->Lhelp->setBuddy(ui->Lhelp);

  // The section box keeps exactly what is typed: no completion from the list.
  ui->CBuse->setCompleter(nullptr);

  ui->Mindata->installEventFilter(this);
  ui->CBuse->installEventFilter(this);
  ui->Eroot->installEventFilter(this);
  ui->Lhelp->installEventFilter(this);
  connect(ui->Eroot, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guarded([&] { ChkDirExistChange(text); }); });
  connect(ui->Bblad, &QPushButton::clicked, this, [this] { Guarded([this] { BbladClick(); }); });
  connect(ui->Bkryss, &QPushButton::clicked, this, [this] { Guarded([this] { BkryssClick(); }); });
  connect(ui->Bsave, &QPushButton::clicked, this, [this] { Guarded([this] { BsaveClick(); }); });
  connect(ui->Bplot, &QPushButton::clicked, this, [this] { Guarded([this] { BplotClick(); }); });

  preview_ = std::make_unique<PreviewControl>(
      this, ui->Bplot, ui->CBuse, [this] { return Environment(); }, [this] { return program_.InputFile(); },
      program_.AppBaseName);

  ui->Mindata->setFocus();
  FormCreate();
}

TF::~TF() { FormDestroy(); }

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TF::FormCreate() {
  // Each step reports its own error and start-up goes on: a remembered state
  // that cannot be read must not keep the input file from being loaded, or
  // the sample input would later be written over it.
  Guarded([this] {
    ApplyCaptions();
    setWindowTitle(FromCp1252(program_.AppInfo.ProductName + " v" + program_.AppInfo.ProductVersion));
  });
  Guarded([this] { LoadWindowState(); });
  KeepOnScreen();
  Guarded([this] { LoadInputFile(); });
  inputPaneKnown_ = PaneText(ui->Mindata);
}

void TF::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Guarded([this] { SaveWindowState(); });
}

void TF::ApplyFonts() {
  setFont(DesignedFont(font(), 11, Pitch::Proportional));
  ui->Lhelp->setFont(DesignedFont(ui->Lhelp->font(), 11, Pitch::Proportional));
  ui->Mindata->setFont(DesignedFont(ui->Mindata->font(), 11, Pitch::Fixed));
  ui->Mbild->setFont(DesignedFont(ui->Mbild->font(), 13, Pitch::Fixed));
}

void TF::ApplyCaptions() {
  struct Caption {
    QWidget* control;
    const char* caption;  // code page 1252
    const char* hint;
  };
  const Caption captions[] = {
      {ui->Linput, "1. &Input / indata", "Use windows-ini-file-format [Section] etc..."},
      {ui->Lhelp, "&Help / hj\xE4lptext", "Click to link web-help-page"},
      {ui->Luse, "2. &Use section / anv\xE4nd indata", "Use this section of input to generate script"},
      {ui->Lroot, "&Script folder / utdata katalog", "Save output scripts to this folder"},
      {ui->Lscript, "3. &Make script", "Click button to make a autocad script in the above folder"},
      {ui->Bblad, "RUTN\xC4T", "Make script to produce square"},
      {ui->Bkryss, "KRYSS", "Make script to produce coordinate cross"},
      {ui->Bsave, "SAVE", "Make script to pan and save dwg drawings"},
      {ui->Bplot, "SAVE/PLOT", "Make script to pan and save + plot dwg drawings"},
  };
  for (const Caption& c : captions) {
    if (auto* label = qobject_cast<QLabel*>(c.control)) {
      label->setText(FromCp1252(c.caption));
      label->adjustSize();  // labels size themselves to their captions
    } else {
      static_cast<QPushButton*>(c.control)->setText(FromCp1252(c.caption));
    }
    c.control->setToolTip(FromCp1252(c.hint));
  }
  MutdataClear();
}

void TF::LoadInputFile() {
  const std::string path = program_.InputFile();
  InputFileState state = StateOf(path);
  if (state == InputFileState::Missing) return;
  std::optional<std::string> bytes;
  if (state == InputFileState::Regular) bytes = ReadWholeFile(path);
  if (!bytes) {
    // Typing here could never be saved, so none is taken.
    inputFileUnread_ = true;
    ui->Mindata->clear();
    ui->Mindata->setReadOnly(true);
    ui->Mindata->setPlaceholderText(FromCp1252("The input file could not be read: " + path));
    throw Error("Cannot open file " + path);
  }
  ShowInputText(*bytes);
}

void TF::ShowInputText(const std::string& bytes) {
  QString text = PaneTextFromFile(bytes);
  if (text != PaneText(ui->Mindata)) ui->Mindata->setPlainText(text);
  inputFileKnown_ = bytes;
  inputPaneKnown_ = PaneText(ui->Mindata);
}

bool TF::HasUnsavedInput() const { return !inputFileUnread_ && PaneText(ui->Mindata) != inputPaneKnown_; }

void TF::closeEvent(QCloseEvent* e) {
  if (!destroyed_ && HasUnsavedInput()) {
    const int answer = Ask(FromCp1252("Save changes to " + program_.InputFile() + "?"),
                           {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")});
    if (answer == 0) {
      Guarded([this] { MindataExit(); });
      // A failed save, or a question left open, keeps the window.
      if (HasUnsavedInput()) e->ignore();
    } else if (answer != 1) {
      e->ignore();
    }
    if (!e->isAccepted()) return;
  }
  QWidget::closeEvent(e);
}

int TF::Ask(const QString& question, const QStringList& answers) {
  return services.ask ? services.ask(question, answers) : AskBox(this, question, answers);
}

void TF::KeepOnScreen() {
  const QRect rect(pos(), size());
  // The screen sharing the most of the window, else the one closest to it.
  const QScreen* nearest = nullptr;
  qint64 mostShared = 0;
  qint64 leastDistance = -1;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    if (area.contains(rect)) return;
    const QRect common = area.intersected(rect);
    const qint64 shared = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
    const qint64 dx = std::max({0, area.left() - rect.right(), rect.left() - area.right()});
    const qint64 dy = std::max({0, area.top() - rect.bottom(), rect.top() - area.bottom()});
    const qint64 distance = dx * dx + dy * dy;
    if (shared > mostShared || (mostShared == 0 && (leastDistance < 0 || distance < leastDistance))) {
      nearest = screen;
      mostShared = shared;
      leastDistance = distance;
    }
  }
  if (!nearest) return;
  const QRect area = nearest->availableGeometry();
  const int left = std::max(area.left(), std::min(rect.left(), area.right() + 1 - rect.width()));
  const int top = std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - rect.height()));
  move(left, top);
}

// ---------------------------------------------------------------------------
// Focus, text and click events

bool TF::IsFocusMoveWithinWindow(const QWidget* from, Qt::FocusReason reason) const {
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) {
    return false;
  }
  // By the time the leaving control hears of it, the new one holds the focus.
  const QWidget* to = QApplication::focusWidget();
  return to != nullptr && to != from && to->window() == this;
}

bool TF::eventFilter(QObject* watched, QEvent* e) {
  if (destroyed_) return false;
  switch (e->type()) {
    case QEvent::FocusOut: {
      auto reason = static_cast<QFocusEvent*>(e)->reason();
      if (watched == ui->Mindata && IsFocusMoveWithinWindow(ui->Mindata, reason)) {
        Guarded([this] { MindataExit(); });
      } else if (watched == ui->Eroot && IsFocusMoveWithinWindow(ui->Eroot, reason)) {
        Guarded([this] { ErootExit(); });
      }
      break;
    }
    case QEvent::FocusIn: {
      auto reason = static_cast<QFocusEvent*>(e)->reason();
      // Not when the window is reactivated or the box's own list closes.
      if (watched == ui->CBuse && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
          reason != Qt::MenuBarFocusReason) {
        Guarded([this] { CBuseEnter(); });
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(e);
      if (watched == ui->Lhelp && mouse->button() == Qt::LeftButton &&
          ui->Lhelp->rect().contains(mouse->position().toPoint())) {
        Guarded([this] { LhelpClick(); });
      }
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, e);
}

bool TF::event(QEvent* e) {
  // The window's help event: a context-help request addressed to the window
  // (F1 on a control is not one).
  if (e->type() == QEvent::WhatsThis) {
    Guarded([this] { FormHelp(); });
    return true;
  }
  return QWidget::event(e);
}

void TF::MindataExit() {
  if (inputFileUnread_) return;
  const std::string path = program_.InputFile();
  // Another program (or another copy of this one) may have changed the file
  // since it was loaded or saved: that text is not written over unasked.
  std::optional<std::string> onDisk;
  if (StateOf(path) == InputFileState::Regular) onDisk = ReadWholeFile(path);
  if (onDisk && onDisk != inputFileKnown_) {
    int answer = 1;  // not edited here: the file's text is the newer
    if (HasUnsavedInput()) {
      answer =
          Ask(FromCp1252("The file " + path + " was changed by another program since it was loaded or saved here."),
              {QStringLiteral("Keep my text"), QStringLiteral("Load the file")});
    }
    if (answer == 1) {
      ShowInputText(*onDisk);
      if (preview_) preview_->InputFileSaved();  // the file on disk is new to the picture too
      return;
    }
    if (answer != 0) return;  // no answer: neither text is lost
  }
  std::string bytes = FileTextFromPane(ui->Mindata->document()->toRawText());
  WriteFileAtomically(path, bytes);
  inputFileKnown_ = std::move(bytes);
  inputPaneKnown_ = PaneText(ui->Mindata);
  if (preview_) preview_->InputFileSaved();
}

void TF::CBuseEnter() {
  QComboBox* box = ui->CBuse;
  const QString text = box->currentText();
  const int cursor = box->lineEdit()->cursorPosition();
  box->clear();
  // Only an ordinary file is read: a pipe under the name would block.
  const std::string path = program_.InputFile();
  if (StateOf(path) == InputFileState::Regular) {
    for (const std::string& name : IniFile::Load(path).Sections()) box->addItem(FromCp1252(name));
  }
  // Refilling the list may pick an item; the box's text stays as it was.
  box->setCurrentIndex(-1);
  box->setEditText(text);
  box->lineEdit()->setCursorPosition(cursor);
}

void TF::ChkDirExistChange(const QString& text) {
  QPalette p = ui->Eroot->palette();
  p.setColor(QPalette::Text,
             FolderExists(ToCp1252(text)) ? QApplication::palette(ui->Eroot).color(QPalette::Text) : QColor(255, 0, 0));
  ui->Eroot->setPalette(p);
}

void TF::ErootExit() {
  const QString text = ui->Eroot->text();
  const QChar delimiter = QLatin1Char(kPathDelimiter);
  if (text.isEmpty() || text.back() != delimiter) ui->Eroot->setText(text + delimiter);
}

void TF::LhelpClick() { OpenHelpPage(); }

void TF::FormHelp() { OpenHelpPage(); }

void TF::BbladClick() { MakeGridScript(); }

void TF::BkryssClick() { MakeCrossScript(); }

void TF::BsaveClick() {
  PlotAfterSave = false;
  MakeSheetScript();
}

void TF::BplotClick() {
  PlotAfterSave = true;
  MakeSheetScript();
}

// ---------------------------------------------------------------------------
// Help page and scripts

QUrl TF::HelpPageAddress() const {
  const std::string configured = TESSARIN_HELP_PAGE_ADDRESS;
  if (!configured.empty()) return QUrl(FromCp1252(configured));
  return QUrl::fromLocalFile(QString::fromStdString(NativePath(program_.AppFolder + "help/index.html")));
}

void TF::OpenHelpPage() {
  MutdataClear();
  MutdataAddLine(QStringLiteral("Linking help page, wait..."));
  const QUrl address = HelpPageAddress();
  const bool opened = services.openUrl ? services.openUrl(address) : QDesktopServices::openUrl(address);
  if (opened) return;
  // No browser or launcher: the page in a window of our own, from the page
  // installed beside the program when the address is not a file.
  if (!helpWindow_) {
    auto* browser = new QTextBrowser(this);
    browser->setWindowFlags(Qt::Window);
    browser->setObjectName(QStringLiteral("HelpWindow"));
    browser->setOpenExternalLinks(true);
    browser->resize(700, 600);
    helpWindow_ = browser;
  }
  auto* browser = static_cast<QTextBrowser*>(helpWindow_);
  const QUrl page =
      address.isLocalFile()
          ? address
          : QUrl::fromLocalFile(QString::fromStdString(NativePath(program_.AppFolder + "help/index.html")));
  browser->setSource(page);
  browser->setWindowTitle(browser->documentTitle().isEmpty() ? QString::fromLatin1(kApplicationTitle)
                                                             : browser->documentTitle());
  browser->show();
  browser->raise();
  browser->activateWindow();
}

ScriptEnvironment TF::Environment() const {
  ScriptEnvironment env = LocalEnvironment(program_, program_.InputFile(), ToCp1252(ui->CBuse->currentText()));
  env.folder = ToCp1252(ui->Eroot->text());
  env.lineIndex = false;  // the output pane finds the lines itself
  if (services.adjustEnvironment) services.adjustEnvironment(env);
  return env;
}

// The pane keeps the lines (no copy of a large script); the file is written
// from them afterwards.
void TF::MakeGridScript() { MakeScript(ScriptKind::kGrid); }

void TF::MakeCrossScript() { MakeScript(ScriptKind::kCross); }

void TF::MakeSheetScript() { MakeScript(PlotAfterSave ? ScriptKind::kPlot : ScriptKind::kSave); }

// The section box's section is loaded into the window's record (an empty box
// keeps the last load), then the script is built, shown and written.
void TF::MakeScript(ScriptKind kind) {
  BusyCursor busy;
  std::optional<Script> script = tessarin::MakeScript(kind, SectionSettings, Environment());
  if (!script) {
    // No cross spacing: nothing shown, nothing written; a note by the
    // button says so, as the pane keeps its text.
    QToolTip::showText(ui->Bkryss->mapToGlobal(QPoint(0, ui->Bkryss->height())),
                       QStringLiteral("No crosses made: Xs or Ys is 0"), ui->Bkryss);
    return;
  }
  OutputScript(std::move(*script),
               [this](std::shared_ptr<const ScriptLines> lines) { MutdataShowScript(std::move(lines)); });
}

// ---------------------------------------------------------------------------
// Output pane

void TF::MutdataClear() { ui->Mutdata->clear(); }

void TF::MutdataAddLine(const QString& line) { ui->Mutdata->AddLine(line); }

void TF::MutdataShowScript(std::shared_ptr<const ScriptLines> lines) { ui->Mutdata->ShowScript(std::move(lines)); }

// ---------------------------------------------------------------------------
// Errors

template <typename Handler>
void TF::Guarded(Handler&& handler) {
  tessarin::Guarded(std::forward<Handler>(handler), [this](const Error& e) { ShowError(e.Message()); });
}

void TF::ShowError(const std::string& message) {
  const QString shown = ShownErrorText(message);
  if (services.errorBox) {
    services.errorBox(shown);
  } else {
    ShowErrorBox(this, shown);
  }
}

}  // namespace tessarin
