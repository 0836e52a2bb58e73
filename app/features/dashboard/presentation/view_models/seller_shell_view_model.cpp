/*
 * Keeps the shell's store identity and new-order badge current through two independent reads.
 * load() starts the repeating timer, sets off a count read without waiting for it, then awaits the
 * identity; timer ticks and location changes lead to the same count read. A read that throws
 * leaves the last shown value in place.
 */
#include "app/features/dashboard/presentation/view_models/seller_shell_view_model.h"

#include "app/core/platform/clock.h"
#include "app/features/dashboard/data/seller_shell_repository.h"

namespace brivel {

SellerShellViewModel::SellerShellViewModel(std::shared_ptr<SellerShellRepository> repository, NewOrderCount newOrders, TimerSource& timers,
                                           QObject* parent)
    : ProviderIdentityModel(parent),
      repository_(std::move(repository)),
      newOrders_(std::move(newOrders)),
      timer_(timers.createTimer(this)),
      badge_(new ProviderBadgeCount(this)) {
  connect(timer_, &Timer::timeout, this, [this] { loadNewOrders(); });
}

SellerShellViewModel::~SellerShellViewModel() { timer_->stop(); }

bool SellerShellViewModel::polling() const { return timer_->isActive(); }

CompanionIdentity SellerShellViewModel::identity() const { return {identity_.name, identity_.logoUrl, identity_.approved}; }

QCoro::Task<void> SellerShellViewModel::load() {
  QPointer<SellerShellViewModel> self(this);
  // A repeated load() leaves a running timer alone, so the poll's rhythm is not restarted.
  if (newOrders_ && !timer_->isActive()) timer_->startRepeating(kPollInterval);
  loadNewOrders();
  std::shared_ptr<SellerShellRepository> repository = repository_;
  std::optional<SellerShellIdentity> read;
  try {
    read = co_await repository->loadIdentity();
  } catch (...) {
    // The chrome keeps what it shows; nothing reaches the user.
  }
  if (!self || !read) co_return;
  identity_ = *read;
  Q_EMIT changed();
}

QCoro::Task<void> SellerShellViewModel::loadNewOrders() {
  if (!newOrders_) co_return;
  QPointer<SellerShellViewModel> self(this);
  // Reads may overlap: if read 4 is still out when read 5 starts, pollSeq_ is 5 and the late
  // answer of 4 is dropped.
  const quint64 seq = ++pollSeq_;
  NewOrderCount source = newOrders_;
  std::optional<int> count;
  try {
    count = co_await source();
  } catch (...) {
  }
  if (!self || !count || seq != pollSeq_) co_return;
  badge_->setCount(*count);
}

void SellerShellViewModel::locationChanged(const QString& location) {
  // An empty location_ also compares unequal to the new string, so `moved` alone could not tell
  // the first location from a real change.
  const bool first = !location_;
  const bool moved = location_ != location;
  location_ = location;
  if (!first && moved) loadNewOrders();
}

}  // namespace brivel
