/*
 * Opens the user's settings store and writes single values to it; a null store means there is
 * nothing to pass to the write.
 */
#include "window/state_store.h"

#include "uLib/error.h"
#include "window/pane_text.h"

namespace tessarin {

std::unique_ptr<QSettings> OpenStateStore(const std::string& appBaseName) {
  auto store = std::make_unique<QSettings>(QStringLiteral("Nordvinkel"), QtPath(NativePath(appBaseName)));
  store->setFallbacksEnabled(false);
  // isWritable also creates the missing folder.
  if (store->status() != QSettings::NoError || !store->isWritable()) return nullptr;
  return store;
}

void WriteStateValue(QSettings& store, const char* name, const QVariant& value) {
  store.setValue(QLatin1String(name), value);
  // setValue may only hold the value in memory; sync forces it out, so the status read next covers
  // this write.
  store.sync();
  if (store.status() != QSettings::NoError) {
    throw Error(std::string("Failed to set data for '") + name + "'");
  }
}

}  // namespace tessarin
