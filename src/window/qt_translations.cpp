#include "window/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace tessarin {

namespace {

// Qt's Swedish catalogue was translated for Qt 4 and is not maintained for
// Qt 6, which asks for some texts under newer names: the standard buttons
// under QPlatformTheme (QDialogButtonBox in Qt 4), the text panes' context
// menu under QWidgetTextControl (QTextControl). The same texts are asked of
// the catalogue under their old names.
class QtSwedish : public QTranslator {
 public:
  bool Load(const QString& file) { return catalogue_.load(file); }

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override {
    QString text = catalogue_.translate(context, sourceText, disambiguation, n);
    if (!text.isEmpty() || context == nullptr) return text;
    static const struct {
      const char* now;
      const char* before;
    } renamed[] = {{"QPlatformTheme", "QDialogButtonBox"}, {"QWidgetTextControl", "QTextControl"}};
    for (const auto& r : renamed) {
      if (qstrcmp(context, r.now) == 0) return catalogue_.translate(r.before, sourceText, disambiguation, n);
    }
    return text;
  }
  bool isEmpty() const override { return catalogue_.isEmpty(); }

 private:
  QTranslator catalogue_;
};

std::unique_ptr<QtSwedish>& Installed() {
  static std::unique_ptr<QtSwedish> installed;
  return installed;
}

}  // namespace

QStringList QtTranslationFolders(const QString& programFolder) {
  return {QDir(programFolder).filePath(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool InstallQtTranslations(const QStringList& uiLanguages, const QStringList& folders) {
  // The user's first language counts: one who puts English first keeps it.
  if (uiLanguages.isEmpty()) return false;
  const QString first = uiLanguages.first().toLower();
  if (first != QLatin1String("sv") && !first.startsWith(QLatin1String("sv-")) &&
      !first.startsWith(QLatin1String("sv_"))) {
    return false;
  }
  for (const QString& folder : folders) {
    auto translator = std::make_unique<QtSwedish>();
    if (!translator->Load(QDir(folder).filePath(QString::fromLatin1(kQtSwedishCatalogue)))) continue;
    RemoveQtTranslations();
    QCoreApplication::installTranslator(translator.get());
    Installed() = std::move(translator);
    return true;
  }
  return false;
}

void RemoveQtTranslations() {
  if (Installed()) QCoreApplication::removeTranslator(Installed().get());
  Installed().reset();
}

}  // namespace tessarin
