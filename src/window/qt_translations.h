#pragma once
// Qt's own texts (the Yes, No and Cancel of every box, the file dialog, the
// context menus of the text panes) in the user's language where it is
// Swedish, as users of a Swedish program expect: "Ja", "Nej", "Avbryt".
#include <QString>
#include <QStringList>

namespace tessarin {

// The name of Qt's Swedish catalogue (qttranslations' qt_sv.qm), which the
// Windows zip and installer carry in translations/ beside the programs.
inline constexpr const char* kQtSwedishCatalogue = "qt_sv.qm";

// The folders the catalogue is looked for in, in this order: translations/
// in the program folder (Windows), then Qt's own translations folder (on
// Debian /usr/share/qt6/translations).
QStringList QtTranslationFolders(const QString& programFolder);

// When the first of uiLanguages (QLocale::system().uiLanguages()) is Swedish,
// installs Qt's Swedish texts from the first of folders that holds the
// catalogue into the running application; true when they were installed.
// Anything else leaves Qt's English texts.
bool InstallQtTranslations(const QStringList& uiLanguages, const QStringList& folders);

// Takes them away again (for tests).
void RemoveQtTranslations();

}  // namespace tessarin
