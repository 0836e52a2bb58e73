// What the role-panel page and sheet tests read back over HTTP: the toasts shown, the requests
// the stand-in logged for one path, and a stored row.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/core/widgets/app_toast.h"
#include "backend/dev_backend.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel::test {

inline QStringList toastTexts(const RecordingOverlayHost& host) {
  QStringList out;
  for (const auto& t : host.toasts)
    if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
  return out;
}

inline QList<backend::LoggedRequest> requestsTo(const backend::DevBackend& server, const QByteArray& method, const QString& path) {
  QList<backend::LoggedRequest> found;
  for (const backend::LoggedRequest& r : server.requestLog())
    if (r.method == method && r.path.compare(path, Qt::CaseInsensitive) == 0) found.append(r);
  return found;
}

inline QJsonObject storedRow(backend::DevBackend& server, const QString& table, qint64 id) {
  return server.store().byId(table, id).value_or(QJsonObject());
}

}  // namespace brivel::test
