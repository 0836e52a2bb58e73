// The number of the centre's open reserves (neither completed nor cancelled among the first page
// of kept reserves), shown as the badge of the reserves entry of the centre's bottom navigation.
// One process-wide holder: the centre shell starts it when it comes on screen as the centre
// panel and stops it when it goes; it refreshes every 60 s while started. It counts from the
// reserves' state fields alone, so a refresh asks for no picture, address or slot. An answer
// begun before stop() or under another account is dropped, and the count is 0 for an account
// that has not been counted yet (after a sign-out).
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "app/core/platform/clock.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

#include <qcorotask.h>

namespace brivel {

class HttpClient;

struct CompanionPendingReservesDeps {
  HttpClient* client = nullptr;               // DioClient's when null
  TimerSource* timers = nullptr;              // Qt's when null
  std::function<qint64()> accountGeneration;  // TokenStorage's when empty
};

class CompanionPendingReservesViewModel : public ProviderBadgeSource {
  Q_OBJECT
 public:
  static constexpr int kRefreshSeconds = 60;
  using Deps = CompanionPendingReservesDeps;

  static CompanionPendingReservesViewModel& instance();
  explicit CompanionPendingReservesViewModel(Deps deps = {}, QObject* parent = nullptr);

  int count() const override;
  void start() override;
  void stop() override;
  // Completes when the count is read (or the answer dropped or failed).
  QCoro::Task<void> refresh();
  bool isRunning() const { return timer_ && timer_->isActive(); }
  int refreshesSent() const { return sent_; }

 private:
  HttpClient& client() const;
  qint64 generation() const;

  Deps deps_;
  QPointer<Timer> timer_;
  int count_ = 0;
  qint64 countedGeneration_ = -1;
  int stops_ = 0;
  int sent_ = 0;
};

}  // namespace brivel
