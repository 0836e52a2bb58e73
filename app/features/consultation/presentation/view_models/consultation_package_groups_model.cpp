/*
 * Loads an owner's packages, folds them into groups and runs changes to them through a queue.
 * setActive() and remove() wrap a repository call in an action and pass it to change(); the first
 * caller there becomes the runner and works through pending_ for the others too, reloading after
 * each action it runs. edit() stays outside the queue: it awaits the sheet and then loads. busy_
 * therefore covers queued changes and their reloads, not a plain load or an open sheet.
 */
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"
#include "app/features/consultation/presentation/widgets/consultation_package_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// True only for an API failure with status 403; other statuses and other exception types are
// ordinary errors.
bool consultationGroupsRefused(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiFailure& api) {
    return api.statusCode() == 403;
  } catch (...) {
  }
  return false;
}

}  // namespace

ConsultationPackageGroupsModel::ConsultationPackageGroupsModel(std::shared_ptr<CompanionConsultationRepository> repository, QWidget* page)
    : QObject(page), repository_(std::move(repository)), page_(page) {}

QCoro::Task<void> ConsultationPackageGroupsModel::load() {
  QPointer<ConsultationPackageGroupsModel> self(this);
  // The local copy keeps the repository alive until the request ends, even if the model is
  // destroyed during it.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  const quint64 ticket = ++issued_;
  ++inFlight_;
  std::optional<QList<ConsultationPackage>> packages;
  std::exception_ptr failure;
  try {
    packages = co_await repository->loadPackages();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  --inFlight_;
  // Overlapping loads: only an answer newer than the one shown applies.
  if (ticket < applied_) co_return;
  // A failed load claims its number too: if load 4 fails while load 3 is under way, the packages
  // of 3 are dropped and the error stays.
  applied_ = ticket;
  loaded_ = true;
  if (packages) {
    groups_ = ConsultationPackageGroup::from(*packages);
    error_.reset();
    forbidden_ = false;
  } else {
    // The groups shown before stay.
    error_ = consultationFailureText(failure);
    forbidden_ = consultationGroupsRefused(failure);
  }
  Q_EMIT changed();
}

std::optional<ConsultationPackageGroup> ConsultationPackageGroupsModel::current(const ConsultationPackageGroup& asked) const {
  for (const ConsultationPackageGroup& g : groups_)
    for (const ConsultationPackage& p : g.members())
      for (const ConsultationPackage& q : asked.members())
        if (p.id > 0 && p.id == q.id) return g;
  return std::nullopt;
}

QCoro::Task<void> ConsultationPackageGroupsModel::change(ConsultationPackageGroup group, GroupAction action) {
  // A change asked while another runs waits for it (and its reload) instead of being dropped.
  pending_.append({std::move(group), std::move(action)});
  // The task of a caller that finds a runner ends here, before its change has run; awaiting it
  // does not mean the change is done.
  if (busy_) co_return;
  QPointer<ConsultationPackageGroupsModel> self(this);
  busy_ = true;
  Q_EMIT changed();
  bool first = true;
  while (!pending_.isEmpty()) {
    PendingChange next = pending_.takeFirst();
    // A queued change acts on the group as the last reload shows it; one already gone is done.
    if (!first) {
      const std::optional<ConsultationPackageGroup> fresh = current(next.group);
      // Two deletes asked for the same group end here: once the first is gone from the reloaded
      // groups, the second has nothing to act on.
      if (!fresh) continue;
      next.group = *fresh;
    }
    first = false;
    std::exception_ptr failure;
    try {
      co_await next.action(next.group);
    } catch (...) {
      // Kept instead of thrown on, so one failed change does not stop those queued behind it.
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure && page_) showAppToast(page_, consultationFailureText(failure), ToastType::error);
    // Awaited while busy_ is still set, so the next queued change looks itself up in the reloaded
    // groups.
    co_await load();
    if (!self) co_return;
  }
  // Nothing suspends between the empty test of the queue and this line, so no change can be queued
  // that no runner would take.
  busy_ = false;
  Q_EMIT changed();
}

QCoro::Task<void> ConsultationPackageGroupsModel::setActive(ConsultationPackageGroup group, bool active) {
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Named first: g++ 12 destroys a temporary inside a co_await expression twice.
  GroupAction action = [repository, active](ConsultationPackageGroup g) { return repository->setGroupActive(std::move(g), active); };
  co_await change(std::move(group), std::move(action));
}

QCoro::Task<void> ConsultationPackageGroupsModel::remove(ConsultationPackageGroup group) {
  if (!page_) co_return;
  QPointer<ConsultationPackageGroupsModel> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف پکیج"),
                        .message = QStringLiteral("پکیج «") + group.name +
                                   QStringLiteral("» با همه\u200cی روش\u200cهایش حذف شود؟ خریدهای قبلی نام و قیمت خودشان را نگه می\u200cدارند."),
                        .confirmLabel = QStringLiteral("حذف پکیج")};
  // The question is asked before anything is queued, so other changes can run while the dialog is
  // open.
  const bool yes = co_await confirmAppAction(page_, ask);
  if (!self || !yes) co_return;
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  GroupAction action = [repository](ConsultationPackageGroup g) { return repository->deleteGroup(std::move(g)); };
  co_await change(std::move(group), std::move(action));
}

QCoro::Task<void> ConsultationPackageGroupsModel::edit(std::optional<ConsultationPackageGroup> group) {
  if (!page_) co_return;
  QPointer<ConsultationPackageGroupsModel> self(this);
  const std::optional<bool> saved = co_await showConsultationPackageSheet(page_, group, repository_);
  if (!self) co_return;
  // Loads before the toast because its text is chosen from the new groups_.
  co_await load();
  // Only a true answer is told; none and false both end without a toast.
  if (!self || saved != true || !page_) co_return;
  showAppToast(page_, consultationSavedMessage(repository_->owner().kind, group, groups_), ToastType::success);
}

}  // namespace brivel
