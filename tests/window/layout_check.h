#pragma once
// What every size and scale of the main window must hold: each control
// inside the window, no two overlapping, each caption within its control.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <string>
#include <vector>

namespace tessarin::testing {

inline const char* const kLaidOutControls[] = {"Linput", "Lhelp", "Mindata", "Mbild",    "Luse",
                                               "CBuse",  "Lroot", "Eroot",   "Lscript",  "Bblad",
                                               "Bkryss", "Bsave", "Bplot",   "Bpreview", "Mutdata"};

// The faults found, one line each; empty when the layout holds.
inline std::vector<std::string> LayoutFaults(const QWidget& window) {
  std::vector<std::string> faults;
  std::vector<const QWidget*> controls;
  for (const char* name : kLaidOutControls) {
    const QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name));
    if (!control) {
      faults.push_back(std::string(name) + " missing");
      continue;
    }
    controls.push_back(control);
    if (!window.rect().contains(control->geometry())) faults.push_back(std::string(name) + " not inside the window");
    QString caption = control->property("text").toString();
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control)) {
      caption.remove(QLatin1Char('&'));
      const QFontMetrics metrics(control->font());
      int needed = metrics.horizontalAdvance(caption);
      if (qobject_cast<const QAbstractButton*>(control)) {
        // The style's margins and frame on both sides of the caption.
        needed += 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control) +
                  2 * control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
      }
      if (needed > control->width()) {
        faults.push_back(std::string(name) + " caption needs " + std::to_string(needed) + " of " +
                         std::to_string(control->width()));
      }
      if (metrics.height() > control->height()) faults.push_back(std::string(name) + " caption too high");
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (controls[i]->geometry().intersects(controls[j]->geometry())) {
        faults.push_back(controls[i]->objectName().toStdString() + " overlaps " +
                         controls[j]->objectName().toStdString());
      }
    }
  }
  return faults;
}

}  // namespace tessarin::testing
