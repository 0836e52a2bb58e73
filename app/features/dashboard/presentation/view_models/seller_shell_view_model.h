// The seller shell's state: the store's identity and the new-order count of the bottom bar's
// orders entry, read every 60 s and on every change of the shell's location. One per shell: it
// dies with the shell, and its timer with it.
#pragma once

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/dashboard/domain/seller_shell_identity.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class SellerShellRepository;
class Timer;
class TimerSource;

// The number of paid orders waiting in the new state, or a failure. Empty: no source yet, so the
// count stays 0 and nothing is polled.
using NewOrderCount = std::function<QCoro::Task<int>()>;

class SellerShellViewModel : public ProviderIdentityModel {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollInterval{60};

  SellerShellViewModel(std::shared_ptr<SellerShellRepository> repository, NewOrderCount newOrders, TimerSource& timers,
                       QObject* parent = nullptr);
  ~SellerShellViewModel() override;

  // Starts the poll, reads the count and the identity; never fails.
  QCoro::Task<void> load();
  // Reads the count; a failure keeps the old one. Only the newest read applies.
  QCoro::Task<void> loadNewOrders();
  // The location moves the count along (the first one is the load's).
  void locationChanged(const QString& location) override;

  const SellerShellIdentity& sellerIdentity() const { return identity_; }
  CompanionIdentity identity() const override;
  int newOrderCount() const { return badge_->count(); }
  ProviderBadgeCount* badge() const { return badge_; }
  bool polling() const;

 private:
  std::shared_ptr<SellerShellRepository> repository_;
  NewOrderCount newOrders_;
  Timer* timer_;
  ProviderBadgeCount* badge_;
  SellerShellIdentity identity_ = SellerShellIdentity::placeholder();
  std::optional<QString> location_;
  quint64 pollSeq_ = 0;
};

}  // namespace brivel
