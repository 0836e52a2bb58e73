/*
 * Turns reads and writes on the repository into a sequence of page states, which go out through
 * emitState. load goes from Loading to Loaded or Error; the four writes each wrap their repository
 * call in an action and hand it to mutate, which marks the loaded state busy, runs the action and
 * reads the list again. loads_ links the two paths: each load raises it, and a coroutine that
 * finds it changed after waiting publishes nothing more. The coroutines also hold a QPointer to
 * the cubit and their own repository pointer, since the cubit may be destroyed while they wait.
 */
#include "app/features/marketing/presentation/cubit/discounts_cubit.h"

#include <QPointer>
#include <QStringList>

#include "app/core/network/api_failure.h"

namespace brivel {

namespace {

QString optionalText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString optionalId(const std::optional<qint64>& id) { return id ? QString::number(*id) : QStringLiteral("null"); }

// Told when a change was stored but the list could not be read again.
const QString kNotRefreshed = QStringLiteral(" فهرست تازه نشد؛ برای دیدن آن صفحه را تازه کنید.");

}  // namespace

// A list that is read again is a new object, so a reload with identical rows still counts as a
// change and is signalled.
bool DiscountsState::Loaded::operator==(const Loaded& other) const {
  // Discounts have no value equality: the same list is the same shared object.
  return discounts == other.discounts && groups == other.groups && groupFilter == other.groupFilter && busy == other.busy && toast == other.toast &&
         warning == other.warning;
}

// Filters without a new read. With filter 3 a discount in group 3 stays, while one in group 4 or
// in no group is left out; a state without a list gives an empty result.
QList<Discount> DiscountsState::Loaded::visible() const {
  QList<Discount> out;
  if (!discounts) return out;
  for (const Discount& d : *discounts)
    if (!groupFilter || d.discountGroupId == groupFilter) out.append(d);
  return out;
}

QString DiscountsState::toString() const {
  if (std::holds_alternative<Initial>(value)) return QStringLiteral("DiscountsState.initial()");
  if (const auto* l = std::get_if<Loading>(&value)) return QStringLiteral("DiscountsState.loading(groupFilter: %1)").arg(optionalId(l->groupFilter));
  if (const auto* e = std::get_if<Error>(&value)) return QStringLiteral("DiscountsState.error(message: %1)").arg(e->message);
  const Loaded& l = std::get<Loaded>(value);
  QStringList groups;
  for (const DiscountGroup& g : l.groups) groups << g.toString();
  // The five texts go in through one arg call, which replaces them in a single pass, so a "%2"
  // inside a toast is not taken for a placeholder.
  return QStringLiteral("DiscountsState.loaded(discounts: %1, groups: [%2], groupFilter: %3, busy: %4, toast: %5, warning: %6)")
      .arg(l.discounts ? l.discounts->size() : 0)
      .arg(groups.join(QStringLiteral(", ")), optionalId(l.groupFilter), l.busy ? QStringLiteral("true") : QStringLiteral("false"), optionalText(l.toast),
           optionalText(l.warning));
}

// Starts no read: the state stays Initial, which isLoading counts as loading, until load is
// called.
DiscountsCubit::DiscountsCubit(std::shared_ptr<DiscountRepository> repository, QObject* parent) : QObject(parent), repository_(std::move(repository)) {}

// Drops a state equal to the current one. The new state is stored before the signal, so a slot
// that calls state() sees the same value; the slot gets a reference to state_ and must copy what
// it wants to keep.
void DiscountsCubit::emitState(DiscountsState state) {
  if (state == state_) return;
  state_ = std::move(state);
  Q_EMIT changed(state_);
}

// load(7) filters by group 7, load() clears the filter, and keepFilter leaves it and ignores
// groupId. Without availableOnly the earlier setting stays.
QCoro::Task<void> DiscountsCubit::load(std::optional<qint64> groupId, bool keepFilter, std::optional<bool> availableOnly) {
  if (!keepFilter) groupFilter_ = groupId;
  if (availableOnly) availableOnly_ = *availableOnly;
  // Raising the number outdates earlier loads and also tells a running mutate that its list is no
  // longer the newest.
  const quint64 number = ++loads_;
  emitState({DiscountsState::Loading{groupFilter_}});
  QPointer<DiscountsCubit> self(this);
  const std::shared_ptr<DiscountRepository> repository = repository_;
  // QCoro tasks start when called, so both reads are under way before the first wait.
  QCoro::Task<QList<Discount>> discountsTask = repository->getDiscounts(availableOnly_);
  QCoro::Task<QList<DiscountGroup>> groupsTask = repository->getGroups();
  std::optional<QList<Discount>> discounts;
  std::optional<QList<DiscountGroup>> groups;
  std::exception_ptr failure;
  try {
    discounts = co_await std::move(discountsTask);
  } catch (...) {
    failure = std::current_exception();
  }
  // The groups are awaited even if the discounts failed; the first failure is the one reported.
  try {
    groups = co_await std::move(groupsTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // Only the newest load lands: two chips in a row must not show the first list.
  if (!self || number != loads_) co_return;
  if (failure) {
    emitState({DiscountsState::Error{errorText(failure, kLoadFailed)}});
    co_return;
  }
  // No failure means both reads stored a value, so both optionals can be dereferenced.
  emitState({DiscountsState::Loaded{std::make_shared<const QList<Discount>>(std::move(*discounts)), std::move(*groups), groupFilter_, false,
                                    std::nullopt, std::nullopt}});
}

// Does nothing unless a list is loaded. The old toast and warning are cleared so that they are not
// shown again with the new state.
void DiscountsCubit::setFilter(std::optional<qint64> groupId) {
  const DiscountsState::Loaded* loaded = state_.loaded();
  if (!loaded) return;
  groupFilter_ = groupId;
  DiscountsState::Loaded next = *loaded;
  next.groupFilter = groupId;
  next.toast.reset();
  next.warning.reset();
  emitState({std::move(next)});
}

// Needs a full load, unlike the group filter, because the flag is an argument of the read itself;
// the group filter is kept.
QCoro::Task<void> DiscountsCubit::setAvailableOnly(bool flag) { co_await load(std::nullopt, true, flag); }

// Takes the whole loaded list, including discounts hidden by the group filter; without a loaded
// state the set is empty.
QSet<qint64> DiscountsCubit::knownIds() const {
  QSet<qint64> ids;
  if (const DiscountsState::Loaded* loaded = state_.loaded(); loaded && loaded->discounts)
    for (const Discount& d : *loaded->discounts) ids.insert(d.id);
  return ids;
}

// Answers false when no list is loaded, another change is running or the action throws, and true
// once the change is stored, even if the list cannot be read again.
QCoro::Task<bool> DiscountsCubit::mutate(std::function<QCoro::Task<std::optional<QString>>()> action, QString failureText, QString successText) {
  const DiscountsState::Loaded* loaded = state_.loaded();
  if (!loaded || loaded->busy) co_return false;
  // A copy is needed because emitState replaces the state that loaded points into. base is never
  // busy, so publishing it or a copy of it ends the busy state.
  DiscountsState::Loaded base = *loaded;
  base.toast.reset();
  base.warning.reset();
  DiscountsState::Loaded busy = base;
  busy.busy = true;
  emitState({busy});
  QPointer<DiscountsCubit> self(this);
  const std::shared_ptr<DiscountRepository> repository = repository_;
  const quint64 loadsAtStart = loads_;

  // The action answers a warning for a stored change whose follow-up failed.
  std::optional<QString> followUp;
  std::exception_ptr failure;
  try {
    followUp = co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // With the cubit gone no member may be touched, but the caller still learns whether the change
  // was stored.
  if (!self) co_return !failure;
  if (failure) {
    base.warning = errorText(failure, failureText);
    if (loads_ == loadsAtStart) emitState({base});
    co_return false;
  }

  std::optional<QList<Discount>> fresh;
  try {
    fresh = co_await repository->getDiscounts(availableOnly_);
  } catch (...) {
  }
  if (!self) co_return true;
  // A full load started meanwhile holds the newer list.
  if (loads_ != loadsAtStart) co_return true;
  // If the second read failed, the old list stays. The action's own warning comes first, then the
  // success text with the not-refreshed note, and the plain toast remains for when both steps
  // worked.
  DiscountsState::Loaded next = base;
  if (fresh) next.discounts = std::make_shared<const QList<Discount>>(std::move(*fresh));
  if (followUp)
    next.warning = followUp;
  else if (!fresh)
    next.warning = successText + kNotRefreshed;
  else
    next.toast = successText;
  emitState({std::move(next)});
  co_return true;
}

QCoro::Task<bool> DiscountsCubit::toggleActive(Discount discount) {
  const std::shared_ptr<DiscountRepository> repository = repository_;
  WriteDoubts* doubts = &doubts_;
  const qint64 id = discount.id;
  const bool next = !discount.active;
  // The captures live in the closure, not in the coroutine it starts, so the closure must outlast
  // the run; mutate takes it by value and keeps it.
  std::function<QCoro::Task<std::optional<QString>>()> action =
      [repository, doubts, id, next]() -> QCoro::Task<std::optional<QString>> {
    co_await repository->setActive(id, next, doubts);
    co_return std::nullopt;
  };
  const QString failureText = QStringLiteral("تغییر وضعیت تخفیف ناموفق بود.");
  const QString successText = discount.active ? QStringLiteral("تخفیف غیرفعال شد.") : QStringLiteral("تخفیف فعال شد.");
  co_return co_await mutate(std::move(action), failureText, successText);
}

QCoro::Task<bool> DiscountsCubit::remove(qint64 id) {
  const std::shared_ptr<DiscountRepository> repository = repository_;
  WriteDoubts* doubts = &doubts_;
  std::function<QCoro::Task<std::optional<QString>>()> action =
      [repository, doubts, id]() -> QCoro::Task<std::optional<QString>> {
    co_await repository->deleteDiscount(id, doubts);
    co_return std::nullopt;
  };
  const QString failureText = QStringLiteral("حذف تخفیف ناموفق بود.");
  const QString successText = QStringLiteral("تخفیف حذف شد.");
  co_return co_await mutate(std::move(action), failureText, successText);
}

QCoro::Task<bool> DiscountsCubit::create(DiscountDraft draft) {
  const std::shared_ptr<DiscountRepository> repository = repository_;
  WriteDoubts* doubts = &doubts_;
  // Collected before the write, so the new discount's id is not among them.
  const QSet<qint64> known = knownIds();
  std::function<QCoro::Task<std::optional<QString>>()> action =
      [repository, doubts, draft, known]() -> QCoro::Task<std::optional<QString>> {
    co_await repository->createDiscount(draft, known, doubts);
    co_return std::nullopt;
  };
  const QString failureText = QStringLiteral("ثبت تخفیف ناموفق بود.");
  const QString successText = QStringLiteral("تخفیف با موفقیت ثبت شد.");
  co_return co_await mutate(std::move(action), failureText, successText);
}

// A failed create leaves the action as an exception, so the old discount is not touched and mutate
// answers false.
QCoro::Task<bool> DiscountsCubit::replace(Discount discount, DiscountDraft draft) {
  const std::shared_ptr<DiscountRepository> repository = repository_;
  WriteDoubts* doubts = &doubts_;
  QSet<qint64> known = knownIds();
  // Added by hand because the loaded list may no longer contain the old discount.
  known.insert(discount.id);
  const qint64 oldId = discount.id;
  std::function<QCoro::Task<std::optional<QString>>()> action =
      [repository, doubts, draft, known, oldId]() -> QCoro::Task<std::optional<QString>> {
    co_await repository->createDiscount(draft, known, doubts);
    // The new discount is stored: from here on the change has happened, and a failed delete
    // only leaves the old one listed to delete by hand.
    std::exception_ptr failure;
    // The failure is caught here because mutate takes an exception from the action to mean that
    // nothing was stored.
    try {
      co_await repository->deleteDiscount(oldId, doubts);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) co_return std::nullopt;
    co_return QStringLiteral("تخفیف تازه ثبت شد، ولی تخفیف قبلی حذف نشد: ") + errorText(failure, QStringLiteral("ویرایش تخفیف ناموفق بود."));
  };
  const QString failureText = QStringLiteral("ویرایش تخفیف ناموفق بود.");
  const QString successText = QStringLiteral("تخفیف با مشخصات جدید ثبت شد.");
  co_return co_await mutate(std::move(action), failureText, successText);
}

}  // namespace brivel
