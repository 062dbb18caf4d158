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
#include <QTextCursor>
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
#include "window/input_document.h"
#include "window/palette_colours.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/question_box.h"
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

// "0141" for "\u0141": the code point in hexadecimal, at least four digits.
QString CodePointText(const QString& letter) {
  return QString::number(letter.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), message, QMessageBox::Ok,
                  parent && parent->isVisible() ? parent : nullptr);
  // Messages quote file names and values as they are: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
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
  ConnectControls();

  preview_ = std::make_unique<PreviewControl>(
      this, ui->Bplot, ui->CBuse, [this] { return Environment(); }, [this] { return document_.Read(); },
      program_.AppBaseName, [this](const Error& error) { ShowError(error); });
  // PREVIEW draws from the file, so it saves the pane first as the buttons do.
  preview_->SetBeforeOpen([this] {
    InputRead input;
    Guarded([&] { input = SaveBeforeUse(); });
    return input;
  });
  preview_->SetQuestionBox([this](QWidget* over, const QString& question, const QStringList& answers,
                                  int defaultAnswer) { return Ask(question, answers, defaultAnswer, over); });
  // The preview window's proposals are edits of the pane, saved as leaving it saves it.
  preview_->SetPane(ui->Mindata, [this] { Guarded([this] { SavePane(); }); });
  QWidget::setTabOrder(ui->Mbild, ui->Lhelp);
  ApplyColours();
  ApplyLayout();

  ui->Mindata->setFocus();
  FormCreate();
}

TF::~TF() { FormDestroy(); }

void TF::ConnectControls() {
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
}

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
  OfferDocumentsFolder();
  FitToScreen();
  KeepOnScreen();
  placedPosition_ = pos();
  placedSize_ = size();
  // Shown maximised; restored, it takes the remembered normal place and size.
  if (maximiseWhenShown_) setWindowState(windowState() | Qt::WindowMaximized);
  InputRead loaded;
  Guarded([&] { loaded = LoadInputFile(); });
  // What the file holds, or will hold at the first save: the sample or the
  // template the pane shows (nothing when the file could not be read).
  const InputRead shown = loaded ? loaded
                          : document_.Unreadable()
                              ? LoadedInput::Of(std::nullopt)
                              : LoadedInput::Of(FileTextFromPane(ui->Mindata->document()->toRawText()));
  // No section remembered (a first start): the input's first, so the first
  // click makes a script of a section the file holds.
  if (ui->CBuse->currentText().isEmpty()) {
    const std::vector<std::string> sections = shown->ini.Sections();
    if (!sections.empty()) ui->CBuse->setEditText(FromCp1252(sections.front()));
  }
  // The folder may be missing from the start, whatever the box was given.
  CheckFolder();
  // The section box's mark.
  if (preview_) preview_->InputFileSaved(shown);
}

void TF::OfferDocumentsFolder() {
#ifdef _WIN32
  // Where the designed c:\temp\ is missing, the first click would fail: the
  // user's Documents folder is the box's text instead.
  if (ui->Eroot->text() != QStringLiteral("c:\\temp\\") || FolderExists(PathOf(ui->Eroot->text()))) return;
  const std::string documents = platform::DocumentsFolder();
  if (!documents.empty() && FolderExists(NativePath(documents))) {
    ui->Eroot->setText(QtPath(NativePath(documents)) + QLatin1Char(kPathDelimiter));
  }
#endif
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

InputRead TF::LoadInputFile() {
  std::optional<InputDocument::StartText> start;
  try {
    start = document_.Load();
  } catch (const Error&) {
    if (document_.Unreadable()) {
      // Typing here could never be saved, so none is taken.
      ui->Mindata->clear();
      ui->Mindata->setReadOnly(true);
      ui->Mindata->setPlaceholderText(QStringLiteral("The input file could not be read: ") +
                                      ShownPathText(document_.Path()));
    }
    document_.Shown(PaneText(ui->Mindata));
    throw;
  }
  if (start && start->inputFile) return ShowInputText(std::move(start->bytes));
  // The sample, or the template: the user's own file is still to be made.
  if (start) {
    const QString text = PaneTextFromFile(start->bytes);
    if (text != PaneText(ui->Mindata)) ui->Mindata->setPlainText(text);
  }
  document_.Shown(PaneText(ui->Mindata));
  return nullptr;
}

InputRead TF::ShowInputText(std::string bytes) {
  const QString text = PaneTextFromFile(bytes);
  if (text != PaneText(ui->Mindata)) ui->Mindata->setPlainText(text);
  InputRead shown = LoadedInput::Of(bytes);
  document_.Known(std::move(bytes), PaneText(ui->Mindata));
  return shown;
}

bool TF::HasUnsavedInput() const { return document_.Unsaved(PaneText(ui->Mindata)); }

bool TF::InputFileHoldsPane() const { return document_.FileHolds(PaneText(ui->Mindata)); }

void TF::closeEvent(QCloseEvent* e) {
  if (!destroyed_ && HasUnsavedInput()) {
    wentBack_ = false;
    const int answer = Ask(QStringLiteral("Save changes to ") + ShownPathText(document_.Path()) + QStringLiteral("?"),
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

int TF::Ask(const QString& question, const QStringList& answers, int defaultAnswer, QWidget* over) {
  return services.ask ? services.ask(question, answers) : AskBox(over ? over : this, question, answers, defaultAnswer);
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
    case QEvent::FocusOut: FocusLeft(watched, static_cast<QFocusEvent*>(e)->reason()); break;
    case QEvent::FocusIn: FocusEntered(watched, static_cast<QFocusEvent*>(e)->reason()); break;
    case QEvent::KeyPress:
      if (KeyPressed(watched, *static_cast<QKeyEvent*>(e))) return true;
      break;
    case QEvent::Shortcut:
      // The script label's access key moves to its button without pressing it.
      if (watched == ui->Lscript) {
        ui->Bblad->setFocus(Qt::ShortcutFocusReason);
        return true;
      }
      break;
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

void TF::FocusLeft(QObject* control, Qt::FocusReason reason) {
  if (control == ui->Mindata && IsFocusMoveWithinWindow(ui->Mindata, reason)) {
    wentBack_ = false;  // a new move away asks anew
    Guarded([this] { MindataExit(); });
  } else if (control == ui->Eroot) {
    if (IsFocusMoveWithinWindow(ui->Eroot, reason)) Guarded([this] { ErootExit(); });
    // The folder may have come or gone while the box had the focus.
    CheckFolder();
  } else if (control == ui->Lhelp) {
    ui->Lhelp->setAutoFillBackground(false);
    ApplyLinkColour();
  }
}

void TF::FocusEntered(QObject* control, Qt::FocusReason reason) {
  // Not when the window is reactivated or the box's own list closes.
  if (control == ui->CBuse && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
      reason != Qt::MenuBarFocusReason) {
    Guarded([this] { CBuseEnter(); });
  } else if (control == ui->Eroot) {
    CheckFolder();
  } else if (control == ui->Lhelp) {
    // The link shows that it has the focus as a selection would.
    QPalette focused = ui->Lhelp->palette();
    focused.setColor(QPalette::Window, focused.color(QPalette::Highlight));
    focused.setColor(QPalette::WindowText, focused.color(QPalette::HighlightedText));
    ui->Lhelp->setPalette(focused);
    ui->Lhelp->setAutoFillBackground(true);
  }
}

bool TF::KeyPressed(QObject* control, const QKeyEvent& key) {
  if (helpWindow_ && (control == helpWindow_ || control->parent() == helpWindow_) && IsEscape(key)) {
    helpWindow_->close();
    return true;
  }
  if (control == ui->Lhelp &&
      (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space)) {
    Guarded([this] { LhelpClick(); });
    return true;
  }
  return false;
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

void TF::MindataExit() { SavePane(); }

InputRead TF::SavePane() {
  if (document_.Unreadable()) return nullptr;
  // Another program (or another copy of this one) may have changed the file
  // since it was loaded or saved: that text is not written over unasked.
  InputRead onDisk = document_.Read();
  if (document_.ChangedElsewhere(*onDisk)) {
    int answer = 1;  // not edited here: the file's text is the newer
    if (HasUnsavedInput()) {
      answer = Ask(QStringLiteral("The file ") + ShownPathText(document_.Path()) +
                       QStringLiteral(" was changed by another program since it was loaded or saved here."),
                   {QStringLiteral("Keep my text"), QStringLiteral("Load the file")});
    }
    if (answer == 1) {
      InputRead shown = ShowInputText(*onDisk->bytes);
      if (preview_) preview_->InputFileSaved(shown);  // the file on disk is new to the picture too
      return shown;
    }
    if (answer != 0) return nullptr;  // no answer: neither text is lost
  }
  // Nothing typed since the file was loaded or saved: it holds the pane
  // already, and writing it again would only change its line ends (or write
  // a large file for nothing).
  if (onDisk->bytes && InputFileHoldsPane()) return onDisk;
  if (!AcceptUnencodable()) return nullptr;
  InputRead saved = document_.Save(ui->Mindata->document()->toRawText(), PaneText(ui->Mindata));
  if (preview_) preview_->InputFileSaved(saved);
  return saved;
}

bool TF::AcceptUnencodable() {
  // The user went back to the pane for this very text, and the click that
  // moved the focus away comes now: it is not asked again.
  if (wentBack_) return false;
  const Unencodable found = FindUnencodable(PaneText(ui->Mindata));
  if (found.positions.empty()) return true;
  const qsizetype more = static_cast<qsizetype>(found.positions.size()) - 1;
  QString question = QStringLiteral(
                         "Line %1 holds the letter '%2' (U+%3), which the input file cannot hold: it is "
                         "written in code page 1252, where the letter would become '?'.")
                         .arg(found.firstLine)
                         .arg(found.firstLetter)
                         .arg(CodePointText(found.firstLetter));
  if (more > 0) question += QStringLiteral(" So would %1 more letter%2.").arg(more).arg(more == 1 ? "" : "s");
  question += QStringLiteral(" Go back to the text, or save it with '?'?");
  if (Ask(question, {QStringLiteral("Go back"), QStringLiteral("Save with ?")}) == 1) {
    // The pane shows what the file will hold.
    QTextCursor cursor(ui->Mindata->document());
    cursor.beginEditBlock();
    const QString text = PaneText(ui->Mindata);
    for (auto at = found.positions.rbegin(); at != found.positions.rend(); ++at) {
      // One letter, a surrogate pair whole, not a cluster with the marks after it.
      const int length = text.at(*at).isHighSurrogate() && *at + 1 < text.size() ? 2 : 1;
      cursor.setPosition(static_cast<int>(*at));
      cursor.setPosition(static_cast<int>(*at) + length, QTextCursor::KeepAnchor);
      cursor.insertText(QStringLiteral("?"));
    }
    cursor.endEditBlock();
    return true;
  }
  // Back to the pane, its text and its unsaved state as they were.
  wentBack_ = true;
  ui->Mindata->setFocus(Qt::OtherFocusReason);
  return false;
}

void TF::CBuseEnter() {
  QComboBox* box = ui->CBuse;
  const QString text = box->currentText();
  const int cursor = box->lineEdit()->cursorPosition();
  box->clear();
  for (const std::string& name : document_.Read()->ini.Sections()) box->addItem(FromCp1252(name));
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
  // An empty box stays empty: completed, it would name the root of the drive.
  const QString text = ui->Eroot->text();
  if (!text.isEmpty() && !EndsWithDelimiter(PathOf(text).Spelling())) {
    ui->Eroot->setText(text + QLatin1Char(kPathDelimiter));
  }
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
  ScriptEnvironment env = LocalEnvironment(program_, document_.Path(), SectionName());
  env.folder = PathOf(ExpandedFolder(ui->Eroot->text()));
  if (services.files) env.files = services.files;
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
  RequireScriptFolder(PathOf(ui->Eroot->text()));
  const InputRead input = SaveBeforeUse();
  if (!input) return;
  // Read once: the refusal, the check and the script all see this text.
  std::optional<BusyCursor> busy(std::in_place);
  ScriptEnvironment env = Environment();
  env.input = input;
  // An empty box, or a name the file does not hold, would give a script of
  // defaults alone.
  RequireSection(input->ini, env.section, env.inputFile);
  busy.reset();  // the check has its own, and a question comes without one
  if (!AcceptWarnings(env, kind)) return;
  busy.emplace();
  // A large script shows how far it has come. Stopping it while it is built
  // is safe: nothing is shown or written before it is whole.
  WorkProgress progress(this, FromCp1252("Skapar skriptet / making the script"), true, services.progressClock);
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
  const NativePath fileName = script->fileName;
  try {
    OutputScript(std::move(*script),
                 [this](std::shared_ptr<const ScriptLines> lines) { MutdataShowScript(std::move(lines)); });
  } catch (const std::exception&) {
    // The pane keeps the script to copy, but no longer says it was saved.
    MutdataNotSaved(fileName);
    throw;
  }
}

InputRead TF::SaveBeforeUse() {
  // Scripts are built from the file, so it must hold the pane's text: after
  // a save that failed (or before the first one) the pane is saved now, and
  // when that fails too, or the user went back to the pane, nothing is built
  // from a file that holds something else or nothing at all.
  if (!document_.Unreadable() && !InputFileHoldsPane()) {
    InputRead saved = SavePane();
    if (!InputFileHoldsPane()) return nullptr;
    if (saved) return saved;
  }
  return document_.Read();
}

std::string TF::SectionName() const {
  const QString text = ui->CBuse->currentText();
  // A letter the file cannot hold would name another section ("?" in its place).
  const Unencodable found = FindUnencodable(text);
  if (!found.positions.empty()) {
    throw Error("The section box holds the letter U+" + CodePointText(found.firstLetter).toStdString() +
                ", which no section name of the input file can hold: it is written in code page 1252");
  }
  return ToCp1252(text);
}

bool TF::AcceptWarnings(const ScriptEnvironment& env, ScriptKind kind) {
  CheckRequest request = SectionCheckRequest(env);
  request.scriptFolder = env.folder;
  std::vector<Finding> warnings;
  {
    BusyCursor busy;
    for (Finding& f : CheckInput(request)) {
      if (f.severity == Severity::kWarning && MattersTo(f, kind)) warnings.push_back(std::move(f));
    }
  }
  // Notes are harmless and never asked about. A script that will be refused
  // is refused now, not after a question.
  if (warnings.empty()) return true;
  for (const Finding& f : warnings) {
    if (!f.refusal.empty()) throw Error(f.refusal);
  }
  const std::string count =
      warnings.size() == 1 ? std::string("1 warning") : std::to_string(warnings.size()) + " warnings";
  const int answer = Ask(FromCp1252(count + "; the first: line " + std::to_string(warnings.front().line) + ": " +
                                    warnings.front().message + "; make the script anyway?"),
                         {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Show in &preview")},
                         1);                               // Enter keeps the script back
  if (answer == 2 && preview_) preview_->Open(env.input);  // drawn from the same read
  return answer == 0;
}

// ---------------------------------------------------------------------------
// Output pane

void TF::MutdataClear() { ui->Mutdata->clear(); }

void TF::MutdataShowScript(std::shared_ptr<const ScriptLines> lines) { ui->Mutdata->ShowScript(std::move(lines)); }

void TF::MutdataNotSaved(const NativePath& fileName) {
  constexpr qsizetype kNameLine = 2;  // the header's third line names the file
  if (ui->Mutdata->LineCount() <= kNameLine ||
      !ui->Mutdata->LineText(kNameLine).startsWith(QStringLiteral("; Skript sparat i filen: "))) {
    return;
  }
  ui->Mutdata->SetLine(kNameLine,
                       QStringLiteral("; Skript INTE sparat / script NOT saved: ") + ShownPathText(fileName));
}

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
