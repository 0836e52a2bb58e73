// A signed-in client over the stand-in back end with a right-to-left window and a recording
// overlay host: what the role pages' tests open their page in, read toasts from and count
// requests with.
#pragma once

#include <QWidget>

#include <memory>

#include "app/core/widgets/app_toast.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel::test {

class RolePageFixture : public DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 1000);
    window_->show();
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    window_.reset();
    host_.reset();
    DioClientFixture::TearDown();
  }
  QString lastToast() const {
    auto* toast = host_->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  int arrivals(const char* method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
};

}  // namespace brivel::test
