/*
 * Finds, loads and calls the call media module. The factory only remembers a path; calling it goes
 * through callMediaEntry(), which loads the library or takes the stored result, and then has the
 * module make a new session.
 */
#include "app/features/consultation/data/call_media_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>

#include <memory>
#include <vector>

#include "app/features/consultation/data/call_media_session.h"
#include "app/features/consultation/data/consultation_call_controller.h"

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcCallMediaModule, "brivel.call.media")

using CallMediaCreate = CallMediaSession* (*)();

// One load per module path for the process; a failed load is not tried again.
CallMediaCreate callMediaEntry(const QString& modulePath) {
  static QHash<QString, CallMediaCreate> entries;
  // Never unloaded: sessions, their deferred deletes and GStreamer's threads run its code.
  static auto* const libraries = new std::vector<QLibrary*>;
  // A stored null is found too, so a failed path returns null without another load or log line.
  if (const auto found = entries.constFind(modulePath); found != entries.constEnd()) return *found;
  // Owned here until the entry resolves; a library without it is deleted on return.
  auto library = std::make_unique<QLibrary>(modulePath);
  auto create = reinterpret_cast<CallMediaCreate>(library->resolve(kCallMediaModuleEntry));
  if (create == nullptr)
    qCWarning(lcCallMediaModule).noquote() << "call media module unusable:" << library->errorString();
  else
    libraries->push_back(library.release());
  entries.insert(modulePath, create);
  return create;
}

}  // namespace

QString callMediaModulePath() {
  // No file extension: QLibrary tries the platform's own, such as .so or .dll.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/brivel_call_media"));
}

std::function<CallMediaSession*()> callMediaModuleFactory(const QString& modulePath) {
  return [modulePath]() -> CallMediaSession* {
    const CallMediaCreate create = callMediaEntry(modulePath);
    return create != nullptr ? create() : nullptr;
  };
}

std::function<CallMediaSession*()> defaultCallMediaFactory() { return callMediaModuleFactory(); }

}  // namespace brivel
