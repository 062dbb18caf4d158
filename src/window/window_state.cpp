// The remembered window state: top and left edge, section box and folder box,
// the window's width and height, and whether it was maximised,
// kept per user and per program name through QSettings("Nordvinkel",
// AppBaseName), which is the registry key
// HKEY_CURRENT_USER\Software\Nordvinkel\<AppBaseName> on Windows and an INI
// file under the user's config folder elsewhere.
//
// How a stored value's type is judged. The registry keeps types: only a
// REG_DWORD is an integer, only REG_SZ / REG_EXPAND_SZ a text. An INI file
// keeps every value as text, so there the text decides:
//  - WinTop, WinLeft, WinWidth, WinHeight, WinMaximized: a 32-bit integer from the registry, or a text that is a
//    whole decimal number (an optional sign, then digits only) within the
//    32-bit range, is an integer. A whole number beyond that range does not
//    fit: "Failed to get data for '%s'" (as a registry value longer than four
//    bytes). Anything else ("abc", "", "1.5", a list) is of the wrong type:
//    "Invalid data type for '%s'".
//  - Use, Root: a text is a text, cut at its first zero character; anything
//    else (a list, a byte array, a number from the registry) is of the wrong
//    type.
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <cstdint>

#include "uLib/error.h"
#include "ui_tf.h"
#include "window/pane_text.h"
#include "window/preview_control.h"
#include "window/state_store.h"
#include "window/tf.h"

namespace tessarin {

namespace {

[[noreturn]] void InvalidType(const char* name) { throw Error(std::string("Invalid data type for '") + name + "'"); }

[[noreturn]] void CannotGet(const char* name) { throw Error(std::string("Failed to get data for '") + name + "'"); }

std::int32_t ReadInteger(const QSettings& key, const char* name) {
  const QVariant value = key.value(QLatin1String(name));
  switch (value.typeId()) {
    case QMetaType::Int: return value.toInt();
    case QMetaType::UInt:  // four bytes read as signed
      return static_cast<std::int32_t>(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::ULongLong: CannotGet(name);
#ifndef _WIN32
    case QMetaType::QString: break;
#endif
    default:
      // In the registry, which keeps types, a text is of the wrong type too.
      InvalidType(name);
  }
  const QString text = value.toString();
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  if (i == n) InvalidType(name);
  std::int64_t magnitude = 0;
  bool tooLarge = false;
  for (; i < n; ++i) {
    char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') InvalidType(name);
    if (!tooLarge) {
      magnitude = magnitude * 10 + (c - u'0');
      tooLarge = magnitude > std::int64_t{1} << 31;
    }
  }
  if (tooLarge || (!negative && magnitude > INT32_MAX)) CannotGet(name);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

QString ReadText(const QSettings& key, const char* name) {
  const QVariant value = key.value(QLatin1String(name));
  if (value.typeId() != QMetaType::QString) InvalidType(name);
  QString text = value.toString();
  qsizetype zero = text.indexOf(QChar(u'\0'));
  if (zero >= 0) text.truncate(zero);
  return text;
}

// The section is code page 1252 text, as the input file's names are; the
// folder is kept as the user typed it, whatever letters it holds.
QString AsStoredText(const QString& text) { return FromCp1252(ToCp1252(text)); }

}  // namespace

// Positions are the window frame's top-left corner and sizes the client
// area's, both in device-independent pixels (Qt's own unit), so a value is
// read back in the unit it was written in at any screen scale. The size comes
// last, after the four values the window has always kept: a state without it
// opens at the designed size. WinMaximized (not 0: maximised) came later
// still; the place and size beside it are the window's normal ones, which it
// takes when the user restores it.
void TF::LoadWindowState() {
  std::unique_ptr<QSettings> key = OpenStateStore(program_.AppBaseName);
  if (!key) return;
  if (key->contains(QStringLiteral("WinTop"))) {
    move(x(), ReadInteger(*key, "WinTop"));
    storedPosition_.setY(y());
  }
  if (key->contains(QStringLiteral("WinLeft"))) {
    move(ReadInteger(*key, "WinLeft"), y());
    storedPosition_.setX(x());
  }
  if (key->contains(QStringLiteral("Use"))) ui->CBuse->setEditText(ReadText(*key, "Use"));
  // A text that differs from the box's raises the folder check.
  if (key->contains(QStringLiteral("Root"))) ui->Eroot->setText(ReadText(*key, "Root"));
  // A size below the smallest the window takes is stored back unchanged when
  // the user does not resize the window; the window itself opens at its
  // smallest.
  if (key->contains(QStringLiteral("WinWidth"))) {
    storedSize_.setWidth(ReadInteger(*key, "WinWidth"));
    resize(std::max(storedSize_.width(), minimumWidth()), height());
  }
  if (key->contains(QStringLiteral("WinHeight"))) {
    storedSize_.setHeight(ReadInteger(*key, "WinHeight"));
    resize(width(), std::max(storedSize_.height(), minimumHeight()));
  }
  if (key->contains(QStringLiteral("WinMaximized"))) maximiseWhenShown_ = ReadInteger(*key, "WinMaximized") != 0;
}

void TF::SaveWindowState() {
  std::unique_ptr<QSettings> key = OpenStateStore(program_.AppBaseName);
  if (!key) return;
  // Where the user left the window; the values it was given when it still
  // stands where they put it (a screen too small or too scaled for them may
  // have moved or shrunk it, which is not the user's doing).
  const QPoint position = NormalPosition() == placedPosition_ ? storedPosition_ : NormalPosition();
  const QSize size = NormalSize() == placedSize_ ? storedSize_ : NormalSize();
  WriteStateValue(*key, "WinTop", QVariant(static_cast<qint32>(position.y())));
  WriteStateValue(*key, "WinLeft", QVariant(static_cast<qint32>(position.x())));
  WriteStateValue(*key, "Use", QVariant(AsStoredText(ui->CBuse->currentText())));
  WriteStateValue(*key, "Root", QVariant(ui->Eroot->text()));
  WriteStateValue(*key, "WinWidth", QVariant(static_cast<qint32>(size.width())));
  WriteStateValue(*key, "WinHeight", QVariant(static_cast<qint32>(size.height())));
  WriteStateValue(*key, "WinMaximized", QVariant(static_cast<qint32>(isMaximized() ? 1 : 0)));
  if (preview_) preview_->SaveState(*key);
}

}  // namespace tessarin
