#pragma once
#include <QSettings>
#include <QVariant>
#include <memory>
#include <string>

namespace tessarin {

// The remembered state, per user and per program name:
// QSettings("Nordvinkel", appBaseName), the registry key
// HKEY_CURRENT_USER\Software\Nordvinkel\<AppBaseName> on Windows and an INI
// file under the user's config folder elsewhere. Everything the window keeps
// between runs goes through here.
//
// Opened for full access, without the organization-wide fallbacks. A store
// that cannot be read or written counts as a key that cannot be opened:
// nullptr, and nothing is read or written (no error).
std::unique_ptr<QSettings> OpenStateStore(const std::string& appBaseName);

// Writes one value at once, so a failure names it and leaves the earlier
// ones written: raises Error "Failed to set data for '<name>'".
void WriteStateValue(QSettings& store, const char* name, const QVariant& value);

}  // namespace tessarin
