#pragma once
#include <QApplication>

namespace tessarin {

// The busy cursor for as long as it lives: while a script is made and shown,
// or a picture drawn.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tessarin
