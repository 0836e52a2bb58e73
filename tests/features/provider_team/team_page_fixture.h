// A signed-in account over the stand-in with a window served by the recording overlay host, for
// the team's pages; it ends each case with no request running and acting left.
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

#include "app/core/platform/activity.h"
#include "app/core/widgets/app_toast.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel::test {

class TeamPageFixture : public DioClientFixture {
 protected:
  explicit TeamPageFixture(QString account) : account_(std::move(account)) {}
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(account_);
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    acting_.exit();
    host_.reset();
    window_.reset();
  }
  QStringList toasts() const {
    QStringList out;
    for (const auto& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }

  QString account_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
};

}  // namespace brivel::test
