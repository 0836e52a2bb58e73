// What the role-panel page and sheet tests read back over HTTP: the toasts shown, the requests
// the stand-in logged for one path, and a stored row.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/core/widgets/app_toast.h"
#include "backend/dev_backend.h"
#include "tests/support/dio_client_fixture.h"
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

// Signed-in HTTP against the stand-in with a right-to-left window and its overlay host, for
// the pages.
class RolePageFixture : public DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(900, 1200);
    window_->show();
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    window_.reset();
    host_.reset();
    DioClientFixture::TearDown();
  }
  int arrivals(const char* method, const QString& path) const { return int(requestsTo(backend(), method, path).size()); }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
};

}  // namespace brivel::test
