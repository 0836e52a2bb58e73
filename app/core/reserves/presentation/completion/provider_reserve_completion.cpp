/*
 * Runs the whole completion of one reserve as a single coroutine and answers whether it ended
 * completed. The repository and the catalogue list are shared pointers, handed to the form's
 * callbacks as well, while the draft stays with this flow and is only lent to the form. The view
 * may vanish during any request, so it is checked again before it is used. Errors from loading or
 * from the form meet in one catch and are reported once, at the end.
 */
#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"

#include <QJsonValue>
#include <QPointer>

#include <algorithm>

#include <exception>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"
#include "app/core/reserves/presentation/completion/reserve_package_picker.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_toast.h"

namespace brivel {
namespace {

const QString kNotReady = QStringLiteral("این رزرو هنوز آمادهٔ تکمیل نیست.");

// Disposes the draft on every way out of the flow.
struct CompletionDraftHold {
  // Null until the form is being prepared, hence the check in the destructor. The destructor's
  // body runs before the members are destroyed, so dispose() still meets a live draft.
  std::unique_ptr<ReserveInvoiceDraft> draft;
  ~CompletionDraftHold() {
    if (draft) draft->dispose();
  }
};

// A coroutine of its own rather than a capturing lambda: the lambda's captures may be gone by
// the time the awaits come back, the parameters stay with the frame.
QCoro::Task<std::optional<QList<ReserveCompletionPackage>>> pickCompletionPackages(
    QPointer<QWidget> context, std::shared_ptr<ReserveCompletionRepository> repository, ReserveCatalog catalog, ReserveKind kind,
    qint64 venueId, std::optional<qint64> mode, QStringList petSizes, QList<qint64> chosenIds) {
  // Writes through the shared pointer, so the form and later openings of the picker see the rows
  // without another request. The list is empty after a failed first load, but also for a venue
  // with no packages, which is therefore asked again each time. A failure here goes to whoever
  // awaits the picker.
  if (catalog->isEmpty()) *catalog = co_await repository->catalog(kind, venueId, mode, petSizes);
  // The view may have been destroyed during the request; that counts as no choice made.
  if (!context) co_return std::nullopt;
  ReservePackagePickerArgs picker{.kind = kind, .catalog = catalog, .repository = repository, .chosenIds = chosenIds, .venueId = venueId};
  co_return co_await showReservePackageChoices(context, std::move(picker));
}

// The repository is a parameter for the same reason: its copy in this frame keeps it alive until
// the reply is in.
QCoro::Task<void> completeWith(std::shared_ptr<ReserveCompletionRepository> repository, ReserveKind kind, qint64 reserveId,
                               ReserveCompleteInput input) {
  co_await repository->complete(kind, reserveId, std::move(input));
}

}  // namespace

HttpClient& reserveCompletionClient(const ReserveCompletionEnvironment& environment) {
  return environment.client ? *environment.client : DioClient::instance().httpClient();
}

QCoro::Task<bool> showProviderReserveCompletion(QWidget* contextWidget, ProviderReserveCompletionArgs args,
                                                ReserveCompletionEnvironment environment) {
  // Becomes null when the widget is destroyed, which a raw pointer kept across the awaits would
  // not show.
  QPointer<QWidget> context(contextWidget);
  // Held before the first await and given back on every way out, a failure and a vanished view
  // included, so the reserve can be opened again.
  ReserveCompletionKeyHold key(ReserveCompletionKeys::keyOf(args.kind, args.reserveId));
  // The reserve is already open elsewhere: leave quietly, with no request and no toast.
  if (!key.held()) co_return false;

  // Shared with the form's callbacks, the picker and the draft: an answer that arrives after the
  // flow ended still finds it.
  const auto repository = std::make_shared<ReserveCompletionRepository>(reserveCompletionClient(environment), environment.clock);
  const ReserveCatalog catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  CompletionDraftHold hold;
  std::exception_ptr failure;
  bool completed = false;
  try {
    const ReserveCompletionSnapshot snapshot = co_await repository->loadItems(args.kind, args.reserveId);
    // Already completed: the answer is true without a form, a catalogue request or a draft.
    if (snapshot.completed()) {
      completed = true;
    } else {
      // Only an explicit false stops the flow; a missing canComplete is not equal to false and
      // lets it go on. The throw lands in the outer catch, so the user sees the reason as a toast.
      if (isStaySchool(args.kind) && snapshot.data().value(QStringLiteral("canComplete")) == QJsonValue(false)) throw StateError(kNotReady);
      std::exception_ptr ignored;
      // The form can open without the catalogue. Without this inner try, its failure would reach
      // the outer catch and end the flow, as a failed loadItems does.
      try {
        *catalog = co_await repository->catalog(args.kind, args.venueId, args.mode, args.petSizes);
      } catch (...) {
        ignored = std::current_exception();  // the picker loads it again when first opened
      }
      // With the view gone there is nowhere to show the form, so no draft is made and the result
      // stays false.
      if (context) {
        const ReserveDraftScope scope = environment.scope ? environment.scope() : ReserveDraftScope::process();
        hold.draft = std::make_unique<ReserveInvoiceDraft>(repository, args.kind, args.reserveId, scope, environment.clock);

        // For stay and school kinds the rows are added to the base price: a base of 500000 with
        // rows of 100000 and 50000 gives 650000. For other kinds the caller's base price is the
        // total as it stands.
        double total = args.basePrice;
        if (isStaySchool(args.kind)) {
          total = snapshot.basePrice().value_or(args.basePrice);
          for (const ReserveCompletionPackage& row : snapshot.items()) total += double(row.price);
        }
        QList<ReserveCompletionPackage> packages;
        for (const ReserveCompletionPackage& row : snapshot.items()) {
          // Rows are matched by id. One the catalogue does not have, or any row after a failed
          // load, gets null here but stays in the list.
          const auto match = std::find_if(catalog->cbegin(), catalog->cend(), [&](const ReserveCompletionPackage& c) { return c.id == row.id; });
          packages.append(row.withPresentation(match != catalog->cend() ? &*match : nullptr));
        }

        const ReserveKind kind = args.kind;
        const qint64 reserveId = args.reserveId;
        ReserveCompleteSheetArgs sheet;
        sheet.onSubmit = [repository, kind, reserveId](ReserveCompleteInput input) -> QCoro::Task<void> {
          return completeWith(repository, kind, reserveId, std::move(input));
        };
        // A reported amount of 0 is kept; only a missing one falls back to the caller's.
        sheet.onlinePaid = snapshot.onlineAmount().value_or(args.onlineAmount);
        sheet.total = total;
        sheet.debtBasePrice = snapshot.basePrice().value_or(args.basePrice);
        sheet.boarding = args.boarding;
        sheet.packages = packages;
        sheet.kind = args.kind;
        // Lent, not given: hold owns the draft, and this frame waits below until the form has
        // answered.
        sheet.invoice = hold.draft.get();
        sheet.catalog = catalog;
        sheet.clock = environment.clock;
        sheet.timers = environment.timers;
        sheet.chooser = environment.chooser;
        const qint64 venueId = args.venueId;
        const std::optional<qint64> mode = args.mode;
        const QStringList petSizes = args.petSizes;
        sheet.pickPackages = [context, repository, catalog, kind, venueId, mode, petSizes](QList<qint64> chosenIds) {
          return pickCompletionPackages(context, repository, catalog, kind, venueId, mode, petSizes, std::move(chosenIds));
        };
        // The key moves to the form here and must not be used afterwards. An empty result means
        // the form closed without completing, so the flow answers false.
        const std::optional<ReserveCompleteInput> result = co_await showReserveCompleteSheet(context, std::move(sheet), std::move(key));
        completed = result.has_value();
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // When the view is gone the failure is dropped without a message, and the caller just gets
  // false.
  if (failure && context) showAppToast(context, errorText(failure), ToastType::error);
  co_return completed;
}

}  // namespace brivel
