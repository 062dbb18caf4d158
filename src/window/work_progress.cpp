/*
 * Shows a long job's progress in a modal dialog that is built only when there is a first
 * percentage to show. The job calls the function from Report(), which feeds ProgressReport; that
 * calls Show(), which runs the event loop so that a click on Cancel is taken before the same call
 * tests for it and throws. It all runs on the caller's thread, and a file-wide count kept by
 * constructor and destructor answers Active().
 */
#include "window/work_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>
#include <utility>

#include "window/pane_text.h"

namespace tessarin {

namespace {

int activeWork = 0;

std::function<double()> SteadyClock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer] { return static_cast<double>(timer->nsecsElapsed()) / 1e9; };
}

}  // namespace

WorkProgress::WorkProgress(QWidget* parent, QString what, bool cancellable, std::function<double()> clock)
    : parent_(parent),
      what_(std::move(what)),
      cancellable_(cancellable),
      report_(clock ? std::move(clock) : SteadyClock(), [this](int percent) { Show(percent); }) {
  ++activeWork;
}

WorkProgress::~WorkProgress() { --activeWork; }

bool WorkProgress::Active() { return activeWork > 0; }

std::function<void(std::uint64_t, std::uint64_t)> WorkProgress::Report() {
  return [this](std::uint64_t lines, std::uint64_t expected) {
    report_(lines, expected);
    if (dialog_ && dialog_->wasCanceled()) throw WorkCancelled();
  };
}

void WorkProgress::Show(int percent) {
  if (!dialog_) {
    dialog_ = std::make_unique<QProgressDialog>(what_, QString(), 0, 100, parent_);
    dialog_->setObjectName(QStringLiteral("WorkProgress"));
    dialog_->setWindowTitle(parent_ ? parent_->window()->windowTitle() : QString());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    // At 100 the dialog would otherwise reset and hide itself, though the work may still go on to
    // Finishing().
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    if (cancellable_) {
      dialog_->setCancelButtonText(FromCp1252("Avbryt / Cancel"));
    } else {
      dialog_->setCancelButton(nullptr);
    }
    dialog_->show();
  }
  dialog_->setValue(percent);
  // The windows painted and the dialog's clicks taken (a modal dialog's
  // setValue does it too, but not on every platform's first show).
  QApplication::processEvents();
}

void WorkProgress::Finishing(const QString& what) {
  // Also covers a dialog not yet built: Show() then makes it without Cancel.
  cancellable_ = false;
  if (!dialog_) return;
  dialog_->setCancelButton(nullptr);
  dialog_->setLabelText(what);
  QApplication::processEvents();
}

}  // namespace tessarin
