#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "scripts/progress_report.h"
#include "uLib/error.h"

class QProgressDialog;

namespace tessarin {

// Raised out of work whose progress dialog was cancelled.
class WorkCancelled : public Error {
 public:
  WorkCancelled() : Error("Cancelled") {}
};

// A long piece of work's progress, in a dialog over the windows from half a
// second on (ProgressReport). The work runs on the window's one thread and
// reports at short intervals; each report that shows something also lets the
// windows paint and take the dialog's clicks. The dialog is modal, so
// nothing else can be started meanwhile. Where stopping is safe it offers
// Cancel, and the next report then raises WorkCancelled.
class WorkProgress {
 public:
  // clock: seconds from any start; unset, a steady clock.
  WorkProgress(QWidget* parent, QString what, bool cancellable, std::function<double()> clock = {});
  ~WorkProgress();
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // For ScriptEnvironment::progress (valid while this lives).
  std::function<void(std::uint64_t lines, std::uint64_t expected)> Report();
  // The work goes on to a step that cannot be stopped (the file being
  // written): the dialog, if shown, says so and offers no Cancel.
  void Finishing(const QString& what);

  // True while work in the window reports its progress: timers that would
  // start more work wait for it.
  static bool Active();

 private:
  void Show(int percent);

  QPointer<QWidget> parent_;
  QString what_;
  bool cancellable_;
  ProgressReport report_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace tessarin
