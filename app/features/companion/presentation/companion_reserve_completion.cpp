/*
 * Maps a boarding stay or a school enrolment to the arguments of the shared completion flow and
 * returns that flow's result. A stay is used as passed in, while an enrolment is loaded again
 * first, so its amounts are current.
 */
#include "app/features/companion/presentation/companion_reserve_completion.h"

#include <QPointer>

#include <optional>

#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/domain/pansion_reserve_item.h"

namespace brivel {

QCoro::Task<bool> completePansionReserve(QWidget* context, PansionReserveItem reserve, ReserveCompletionEnvironment environment) {
  ProviderReserveCompletionArgs args;
  args.kind = ReserveKind::pansion;
  // The online amount counts the discount along with card and wallet payments: 300 paid, 100 from
  // the wallet and 50 off give 450.
  args.onlineAmount = reserve.paymentPrice + reserve.walletPrice + reserve.discount;
  args.basePrice = reserve.price;
  args.reserveId = reserve.id;
  args.venueId = reserve.pansionId;
  co_return co_await showProviderReserveCompletion(context, std::move(args), std::move(environment));
}

QCoro::Task<bool> completeSchoolReserve(QWidget* contextWidget, CompanionSchoolReserve reserve, ReserveCompletionEnvironment environment) {
  // The widget can be destroyed while the load is suspended. The guarded pointer then becomes
  // null, and the flow ends with false instead of opening on a dead widget.
  QPointer<QWidget> context(contextWidget);
  CompanionSchoolRepository schools(reserveCompletionClient(environment));
  const std::optional<CompanionSchoolReserve> fresh = co_await schools.loadReserve(reserve.id);
  if (!context || !fresh) co_return false;
  ProviderReserveCompletionArgs args;
  args.kind = ReserveKind::school;
  args.onlineAmount = fresh->paymentPrice + fresh->walletPrice + fresh->rebatePrice;
  args.basePrice = fresh->price;
  args.reserveId = reserve.id;
  args.venueId = fresh->schoolId;
  co_return co_await showProviderReserveCompletion(context, std::move(args), std::move(environment));
}

}  // namespace brivel
