#include "window/tf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "checks/input_check.h"
#include "scripts/generators.h"
#include "scripts/regional.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/sample_input.h"
#include "ui_tf.h"
#include "version.h"
#include "window/busy_cursor.h"
#include "window/designed_font.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/screen_place.h"
#include "window/script_pane.h"
#include "window/window_layout.h"
#include "window/work_progress.h"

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
InputFileState StateOf(const NativePath& path) {
  switch (platform::KindOf(path.Spelling())) {
    case platform::FileKind::kMissing:
    case platform::FileKind::kFolder: return InputFileState::Missing;
    case platform::FileKind::kRegular: return InputFileState::Regular;
    case platform::FileKind::kOther: break;
  }
  return InputFileState::Unreadable;
}

// The folder box's text with a leading "~" or "~user" expanded as a shell
// expands it; as it stands where no such home is known (and on Windows).
QString ExpandedFolder(const QString& text) {
  if (!text.startsWith(QLatin1Char('~'))) return text;
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
  const std::string home = platform::HomeFolder(user.toStdString());
  if (home.empty()) return text;
  return QString::fromStdString(home == "/" && slash >= 0 ? std::string() : home) +
         (slash < 0 ? QString() : text.mid(slash));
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

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 256}) icon.addFile(QStringLiteral(":/icons/tessarin-%1.png").arg(size));
  return icon;
}

TF::TF(ProgramInfo program, TFServices injected, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      services(std::move(injected)),
      ui(std::make_unique<Ui::TF>()),
      program_(std::move(program)) {
  ui->setupUi(this);
  // The first start's input, until a file is loaded: the command line reads
  // the same sample for a new user.
  ui->Mindata->setPlainText(PaneTextFromFile(SampleInput()));
  setWindowIcon(ProgramIcon());
#ifdef _WIN32
  ui->Eroot->setText(QStringLiteral("c:\\temp\\"));
#endif
  // The designed size is the size the window opens at and its smallest.
  setMinimumSize(WindowLayout::kDesigned);
  resize(WindowLayout::kDesigned);
  move(kDesignedLeft, kDesignedTop);
  storedPosition_ = pos();
  storedSize_ = size();
  ApplyFonts();

  // Long reference lines scroll sideways.
  ui->Mbild->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  ui->Linput->setBuddy(ui->Mindata);
  ui->Luse->setBuddy(ui->CBuse);
  ui->Lroot->setBuddy(ui->Eroot);
  // "3. &Make script" goes to the first script button (focus only: the
  // window keeps the key from clicking it, see eventFilter).
  ui->Lscript->setBuddy(ui->Bblad);
  ui->Lscript->installEventFilter(this);
  // The help link takes the focus, last in the tab order; Enter or Space
  // opens the page, and its access key moves to it.
  ui->Lhelp->setFocusPolicy(Qt::TabFocus);  // a click opens the page and leaves the focus where it was
  ui->Lhelp->setBuddy(ui->Lhelp);
  ui->Lhelp->setAutoFillBackground(false);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::WindowShortcut);
  connect(help, &QShortcut::activated, this, [this] { Guarded([this] { FormHelp(); }); });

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
      program_.AppBaseName, [this](const Error& error) { ShowError(error); });
  QWidget::setTabOrder(ui->Mbild, ui->Lhelp);
  ApplyColours();
  ApplyLayout();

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
  FitToScreen();
  KeepOnScreen();
  placedPosition_ = pos();
  placedSize_ = size();
  // Shown maximised; restored, it takes the remembered normal place and size.
  if (maximiseWhenShown_) setWindowState(windowState() | Qt::WindowMaximized);
  Guarded([this] { LoadInputFile(); });
  inputPaneKnown_ = PaneText(ui->Mindata);
  // The folder may be missing from the start, whatever the box was given.
  CheckFolder();
  if (preview_) preview_->InputFileSaved();  // the section box's mark, from the file as loaded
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
  // Which file the pane edits: beside the program or the user's own.
  ui->Linput->setToolTip(ui->Linput->toolTip() + QStringLiteral("\n") + QStringLiteral("File: ") +
                         ShownPathText(program_.InputFile()));
  MutdataClear();
}

void TF::LoadInputFile() {
  const NativePath path = program_.InputFile();
  InputFileState state = StateOf(path);
  if (state == InputFileState::Missing) {
    // The user's own file is made at the first save; until then the pane
    // shows the file beside the program (a firm's template), else the sample.
    const NativePath& first = program_.Input.firstText;
    if (first.empty() || StateOf(first) != InputFileState::Regular) return;
    std::optional<std::string> bytes = ReadWholeFile(first);
    if (!bytes) throw Error("Cannot open file ", first);
    QString text = PaneTextFromFile(*bytes);
    if (text != PaneText(ui->Mindata)) ui->Mindata->setPlainText(text);
    return;
  }
  std::optional<std::string> bytes;
  if (state == InputFileState::Regular) bytes = ReadWholeFile(path);
  if (!bytes) {
    // Typing here could never be saved, so none is taken.
    inputFileUnread_ = true;
    ui->Mindata->clear();
    ui->Mindata->setReadOnly(true);
    ui->Mindata->setPlaceholderText(QStringLiteral("The input file could not be read: ") + ShownPathText(path));
    throw Error("Cannot open file ", path);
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

bool TF::InputFileHoldsPane() const { return inputFileKnown_ && PaneText(ui->Mindata) == inputPaneKnown_; }

InputLocation TF::InputPlace() const {
  InputLocation place = program_.Input;
  if (place.file.empty()) place = {program_.InputFile(), true, {}};
  return place;
}

void TF::closeEvent(QCloseEvent* e) {
  if (!destroyed_ && HasUnsavedInput()) {
    const int answer =
        Ask(QStringLiteral("Save changes to ") + ShownPathText(program_.InputFile()) + QStringLiteral("?"),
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

void TF::ApplyLayout() {
  const WindowLayout at(size());
  ui->Mindata->setGeometry(at.Mindata);
  ui->Mbild->setGeometry(at.Mbild);
  ui->CBuse->setGeometry(at.CBuse);
  ui->Eroot->setGeometry(at.Eroot);
  ui->Mutdata->setGeometry(at.Mutdata);
  ui->Bblad->setGeometry(at.Bblad);
  ui->Bkryss->setGeometry(at.Bkryss);
  ui->Bsave->setGeometry(at.Bsave);
  ui->Bplot->setGeometry(at.Bplot);
  if (preview_) preview_->Button()->setGeometry(at.Bpreview);
  ui->Linput->move(at.Linput);
  ui->Lhelp->move(at.Lhelp);
  ui->Luse->move(at.Luse);
  ui->Lroot->move(at.Lroot);
  ui->Lscript->move(at.Lscript);
}

void TF::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ApplyLayout();
}

void TF::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (fittedAfterShow_) return;
  fittedAfterShow_ = true;
  MarkFittedSinceShown(*this, false);
  // The frame is known only once the window manager has framed the window:
  // the window, frame and all, is then fitted to the screen once more.
  QTimer::singleShot(200, this, [this] {
    if (isMaximized() || isFullScreen()) {
      MarkFittedSinceShown(*this, true);
      return;
    }
    frameOffset_ = geometry().topLeft() - pos();
    const bool placed = pos() == placedPosition_ && size() == placedSize_;
    FitToScreen();
    KeepOnScreen();
    if (placed) {
      placedPosition_ = pos();
      placedSize_ = size();
    }
    MarkFittedSinceShown(*this, true);
  });
}

void TF::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) ApplyColours();
}

void TF::ApplyLinkColour() {
  QPalette link = QApplication::palette(ui->Lhelp);
  link.setColor(QPalette::WindowText, LinkColour(QApplication::palette(this)));
  ui->Lhelp->setPalette(link);
}

void TF::ApplyColours() {
  const QPalette window = QApplication::palette(this);
  if (!ui->Lhelp->hasFocus()) ApplyLinkColour();
  // The reference pane blends into the window.
  QPalette reference = ui->Mbild->palette();
  reference.setColor(QPalette::Base, window.color(QPalette::Window));
  ui->Mbild->setPalette(reference);
  if (destroyed_) return;
  if (ui->Eroot->palette().color(QPalette::Text) != QApplication::palette(ui->Eroot).color(QPalette::Text)) {
    CheckFolder();
  }
  if (preview_) preview_->MarkSection();
}

void TF::FitToScreen() { PlaceOnScreen(*this, WindowLayout::kDesigned, WindowLayout::Smallest(), false); }

QPoint TF::NormalPosition() const {
  if (!isMaximized() && !isFullScreen()) return pos();
  return normalGeometry().topLeft() - frameOffset_;
}

QSize TF::NormalSize() const {
  if (!isMaximized() && !isFullScreen()) return size();
  return normalGeometry().size();
}

void TF::KeepOnScreen() {
  const QRect frame(pos(), size() + FrameExtra(*this));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().contains(frame)) return;
  }
  if (const QScreen* nearest = NearestScreen(frame)) move(FitInto(frame, nearest->availableGeometry()).topLeft());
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
      } else if (watched == ui->Eroot) {
        if (IsFocusMoveWithinWindow(ui->Eroot, reason)) Guarded([this] { ErootExit(); });
        // The folder may have come or gone while the box had the focus.
        CheckFolder();
      } else if (watched == ui->Lhelp) {
        ui->Lhelp->setAutoFillBackground(false);
        ApplyLinkColour();
      }
      break;
    }
    case QEvent::FocusIn: {
      auto reason = static_cast<QFocusEvent*>(e)->reason();
      // Not when the window is reactivated or the box's own list closes.
      if (watched == ui->CBuse && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
          reason != Qt::MenuBarFocusReason) {
        Guarded([this] { CBuseEnter(); });
      } else if (watched == ui->Eroot) {
        CheckFolder();
      } else if (watched == ui->Lhelp) {
        // The link shows that it has the focus as a selection would.
        QPalette focused = ui->Lhelp->palette();
        focused.setColor(QPalette::Window, focused.color(QPalette::Highlight));
        focused.setColor(QPalette::WindowText, focused.color(QPalette::HighlightedText));
        ui->Lhelp->setPalette(focused);
        ui->Lhelp->setAutoFillBackground(true);
      }
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (helpWindow_ && (watched == helpWindow_ || watched->parent() == helpWindow_) &&
          IsEscape(*static_cast<QKeyEvent*>(e))) {
        helpWindow_->close();
        return true;
      }
      if (watched == ui->Lhelp && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Guarded([this] { LhelpClick(); });
        return true;
      }
      break;
    }
    case QEvent::Shortcut: {
      // The script label's access key moves to its button without pressing it.
      if (watched == ui->Lscript) {
        ui->Bblad->setFocus(Qt::ShortcutFocusReason);
        return true;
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
  // A theme changed while the window is open: its own colours follow once
  // every control has the new palette.
  if (e->type() == QEvent::ApplicationPaletteChange) {
    QTimer::singleShot(0, this, [this] { ApplyColours(); });
  }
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
  const NativePath path = program_.InputFile();
  // Another program (or another copy of this one) may have changed the file
  // since it was loaded or saved: that text is not written over unasked.
  std::optional<std::string> onDisk;
  if (StateOf(path) == InputFileState::Regular) onDisk = ReadWholeFile(path);
  if (onDisk && onDisk != inputFileKnown_) {
    int answer = 1;  // not edited here: the file's text is the newer
    if (HasUnsavedInput()) {
      answer = Ask(QStringLiteral("The file ") + ShownPathText(path) +
                       QStringLiteral(" was changed by another program since it was loaded or saved here."),
                   {QStringLiteral("Keep my text"), QStringLiteral("Load the file")});
    }
    if (answer == 1) {
      ShowInputText(*onDisk);
      if (preview_) preview_->InputFileSaved();  // the file on disk is new to the picture too
      return;
    }
    if (answer != 0) return;  // no answer: neither text is lost
  }
  // Nothing typed since the file was loaded or saved: it holds the pane
  // already, and writing it again would only change its line ends (or write
  // a large file for nothing).
  if (onDisk && InputFileHoldsPane()) return;
  std::string bytes = FileTextFromPane(ui->Mindata->document()->toRawText());
  WriteInputFile(InputPlace(), bytes);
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
  const NativePath path = program_.InputFile();
  if (StateOf(path) == InputFileState::Regular) {
    for (const std::string& name : IniFile::Load(path).Sections()) box->addItem(FromCp1252(name));
  }
  // Refilling the list may pick an item; the box's text stays as it was.
  box->setCurrentIndex(-1);
  box->setEditText(text);
  box->lineEdit()->setCursorPosition(cursor);
}

void TF::ChkDirExistChange(const QString& text) {
  const QPalette normal = QApplication::palette(ui->Eroot);
  QPalette p = ui->Eroot->palette();
  p.setColor(QPalette::Text,
             FolderExists(PathOf(ExpandedFolder(text))) ? normal.color(QPalette::Text) : MissingColour(normal));
  ui->Eroot->setPalette(p);
}

void TF::CheckFolder() {
  Guarded([this] { ChkDirExistChange(ui->Eroot->text()); });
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
  if (services.helpPageAddress) return *services.helpPageAddress;
  const std::string configured = TESSARIN_HELP_PAGE_ADDRESS;
  return configured.empty() ? QUrl() : QUrl(FromCp1252(configured));
}

QUrl TF::InstalledHelpPage() const { return QUrl::fromLocalFile(QtPath(program_.AppFolder + "help/index.html")); }

void TF::OpenHelpPage() {
  // A web address the build names goes to the browser; the installed page,
  // and any address no browser took, shows in the program's own window. The
  // output pane keeps the last script.
  const QUrl address = HelpPageAddress();
  if (!address.isEmpty()) {
    const bool opened = services.openUrl ? services.openUrl(address) : QDesktopServices::openUrl(address);
    if (opened) return;
  }
  ShowHelpWindow();
}

void TF::ShowHelpWindow() {
  if (!helpWindow_) {
    helpWindow_ = new QWidget(this, Qt::Window);
    helpWindow_->setObjectName(QStringLiteral("HelpWindow"));
    auto* layout = new QVBoxLayout(helpWindow_);
    // Which file the input pane edits: beside the program or the user's own.
    auto* inputFile = new QLabel(helpWindow_);
    inputFile->setObjectName(QStringLiteral("HelpInputFile"));
    inputFile->setTextFormat(Qt::PlainText);
    inputFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inputFile->setWordWrap(true);
    layout->addWidget(inputFile);
    auto* page = new QTextBrowser(helpWindow_);
    page->setObjectName(QStringLiteral("HelpPage"));
    page->setOpenExternalLinks(true);
    layout->addWidget(page, 1);
    helpWindow_->resize(720, 640);
    // Esc closes it, from the page or the window.
    page->installEventFilter(this);
    helpWindow_->installEventFilter(this);
    KeepOnScreenWhenShown(*helpWindow_);
  }
  auto* inputFile = helpWindow_->findChild<QLabel*>(QStringLiteral("HelpInputFile"));
  inputFile->setText(QStringLiteral("Input file / indatafil: ") + ShownPathText(program_.InputFile()));
  auto* page = helpWindow_->findChild<QTextBrowser*>(QStringLiteral("HelpPage"));
  const QUrl installed = InstalledHelpPage();
  if (QFileInfo(installed.toLocalFile()).isFile()) {
    page->setSource(installed);
  } else {
    page->setPlainText(QStringLiteral("The help page is missing: ") + installed.toLocalFile());
  }
  helpWindow_->setWindowTitle(page->documentTitle().isEmpty() ? QString::fromLatin1(kApplicationTitle)
                                                              : page->documentTitle());
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

ScriptEnvironment TF::Environment() const {
  ScriptEnvironment env = LocalEnvironment(program_, program_.InputFile(), ToCp1252(ui->CBuse->currentText()));
  env.folder = PathOf(ExpandedFolder(ui->Eroot->text()));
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
  // The folder may have been made or removed since the box was last checked.
  CheckFolder();
  // Scripts are built from the file, so it must hold the pane's text: after
  // a save that failed (or before the first one) the pane is saved now, and
  // when that fails too, nothing is built from a file that holds something
  // else or nothing at all.
  if (!inputFileUnread_ && !InputFileHoldsPane()) {
    MindataExit();
    if (!InputFileHoldsPane()) return;
  }
  // An empty box keeps the last load; a name the file does not hold would
  // give a script of defaults alone.
  const std::string section = ToCp1252(ui->CBuse->currentText());
  if (!section.empty()) {
    const NativePath input = program_.InputFile();
    RequireSection(IniFile::Load(input), section, input);
    if (!AcceptWarnings(LocalEnvironment(program_, input, section))) return;
  }
  BusyCursor busy;
  // A large script shows how far it has come. Stopping it while it is built
  // is safe: nothing is shown or written before it is whole.
  WorkProgress progress(this, FromCp1252("Skapar skriptet / making the script"), true, services.progressClock);
  ScriptEnvironment env = Environment();
  env.progress = progress.Report();
  std::optional<Script> script;
  try {
    // The output pane finds the lines itself.
    script = tessarin::MakeScript(kind, SectionSettings, env, KeptLines{false});
  } catch (const WorkCancelled&) {
    return;  // the pane and the folder as they were
  }
  if (!script) {
    // No cross spacing: nothing shown, nothing written; a note by the
    // button says so, as the pane keeps its text.
    QToolTip::showText(ui->Bkryss->mapToGlobal(QPoint(0, ui->Bkryss->height())),
                       QStringLiteral("No crosses made: Xs or Ys is 0"), ui->Bkryss);
    return;
  }
  progress.Finishing(FromCp1252("Visar och skriver skriptet / showing and writing the script"));
  OutputScript(std::move(*script),
               [this](std::shared_ptr<const ScriptLines> lines) { MutdataShowScript(std::move(lines)); });
}

bool TF::AcceptWarnings(const ScriptEnvironment& env) {
  CheckRequest request;
  request.inputFile = env.inputFile;
  request.section = env.section;
  request.sectionGiven = true;
  request.decimalSeparator = env.decimalSeparator;
  std::vector<Finding> warnings;
  {
    BusyCursor busy;
    for (Finding& f : CheckInput(request)) {
      if (f.severity == Severity::kWarning) warnings.push_back(std::move(f));
    }
  }
  // Notes are harmless and never asked about.
  if (warnings.empty()) return true;
  const std::string count =
      warnings.size() == 1 ? std::string("1 warning") : std::to_string(warnings.size()) + " warnings";
  const int answer = Ask(FromCp1252(count + "; the first: line " + std::to_string(warnings.front().line) + ": " +
                                    warnings.front().message + "; make the script anyway?"),
                         {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Show in preview")});
  if (answer == 2 && preview_) preview_->Open();
  return answer == 0;
}

// ---------------------------------------------------------------------------
// Output pane

void TF::MutdataClear() { ui->Mutdata->clear(); }

void TF::MutdataShowScript(std::shared_ptr<const ScriptLines> lines) { ui->Mutdata->ShowScript(std::move(lines)); }

// ---------------------------------------------------------------------------
// Errors

template <typename Handler>
void TF::Guarded(Handler&& handler) {
  tessarin::Guarded(std::forward<Handler>(handler), [this](const Error& e) { ShowError(e); });
}

void TF::ShowError(const Error& error) {
  const QString shown = ShownErrorText(error);
  if (services.errorBox) {
    services.errorBox(shown);
  } else {
    ShowErrorBox(this, shown);
  }
}

}  // namespace tessarin
