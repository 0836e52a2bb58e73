/*
 * Keeps the list of services for a page, with search, an on/off switch and delete for single
 * items. One load runs at a time, while busy_ holds the ids being changed, so work on different
 * items can overlap. A switch shows at once and is undone on failure; a deleted item leaves the
 * list only after the delete succeeded. Failures end up as text in error_, except in loadPackages,
 * which lets them reach the caller.
 */
#include "app/features/companion/presentation/view_models/companion_services_view_model.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {

CompanionServicesViewModel::CompanionServicesViewModel(std::shared_ptr<CompanionRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

CompanionServicesViewModel::~CompanionServicesViewModel() = default;

// Only the latest waiting query is kept: if "ab" and then "abc" arrive while "a" loads, only "abc"
// is sent next. Those later calls return at once, before their answer is in.
QCoro::Task<void> CompanionServicesViewModel::load(QString query) {
  if (loading_) {
    // The newest search waits for the running load instead of being dropped.
    queuedQuery_ = query;
    co_return;
  }
  QPointer<CompanionServicesViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  std::optional<QString> next = std::move(query);
  while (next) {
    const QString asked = *next;
    next.reset();
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<CompanionServicesResult> loaded;
    try {
      loaded = co_await repository->loadServices(asked);
    } catch (...) {
    }
    if (!self) co_return;
    // A failed load leaves the former result_ in place beside the error.
    if (loaded) result_ = std::move(loaded);
    else error_ = QStringLiteral("دریافت خدمات ناموفق بود.");
    loading_ = false;
    next = std::exchange(queuedQuery_, std::nullopt);
    Q_EMIT changed();
  }
}

QString CompanionServicesViewModel::toggleMessage(std::exception_ptr error) {
  const QString text = errorText(error).trimmed();
  return text.isEmpty() ? QStringLiteral("تغییر وضعیت خدمت انجام نشد.") : text;
}

// Changes nothing when a reload meanwhile brought a list without the item.
void CompanionServicesViewModel::replace(const CompanionServiceItem& item) {
  if (!result_) return;
  for (CompanionServiceItem& shown : result_->items)
    if (shown.id == item.id) shown = item;
}

QCoro::Task<bool> CompanionServicesViewModel::setActive(CompanionServiceItem item, bool active) {
  if (busy_.contains(item.id)) co_return false;
  QPointer<CompanionServicesViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  busy_.insert(item.id);
  replace(item.copyWith(active));
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await repository->setServiceActive(item, active);
  } catch (...) {
    failure = std::current_exception();
  }
  // The outcome still goes to the caller when the view model is gone.
  if (!self) co_return !failure;
  if (failure) {
    // item itself was not altered, as copyWith made the switched copy, so it can restore the
    // former row.
    replace(item);
    error_ = toggleMessage(failure);
  }
  busy_.remove(item.id);
  Q_EMIT changed();
  co_return !failure;
}

QCoro::Task<bool> CompanionServicesViewModel::remove(CompanionServiceItem item) {
  if (busy_.contains(item.id)) co_return false;
  QPointer<CompanionServicesViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  busy_.insert(item.id);
  Q_EMIT changed();
  bool done = false;
  try {
    co_await repository->deleteEntity(CompanionModule::services, item.id);
    done = true;
  } catch (...) {
  }
  if (!self) co_return done;
  if (done && result_) {
    result_->items.removeIf([&](const CompanionServiceItem& shown) { return shown.id == item.id; });
    // Adjusted by hand because no reload follows a delete; it stops at 0.
    result_->total = std::max(0, result_->total - 1);
  }
  if (!done) error_ = QStringLiteral("حذف خدمت انجام نشد.");
  busy_.remove(item.id);
  Q_EMIT changed();
  co_return done;
}

QCoro::Task<QList<CompanionServicePackageDraft>> CompanionServicesViewModel::loadPackages(int serviceId) {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  co_return co_await repository->loadServicePackages(serviceId);
}

}  // namespace brivel
