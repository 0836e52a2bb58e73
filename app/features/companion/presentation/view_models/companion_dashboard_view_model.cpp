/*
 * Loads the centre's dashboard and filters its reserves by the chosen status chip. load() fetches
 * through the repository and stores either new data or an error text, while filteredReserves()
 * derives the visible list from the stored data on demand. Each change of state is announced by
 * changed(), after which a view reads the getters again.
 */
#include "app/features/companion/presentation/view_models/companion_dashboard_view_model.h"

#include <QPointer>

#include <exception>

#include "app/core/status/code_status.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {

CompanionDashboardViewModel::CompanionDashboardViewModel(std::shared_ptr<CompanionRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

CompanionDashboardViewModel::~CompanionDashboardViewModel() = default;

const QStringList& CompanionDashboardViewModel::statusLabels() {
  static const QStringList labels = [] {
    QStringList out{QStringLiteral("همه")};
    // The order fixes what a filter index means: 0 is all, 1 is registered, 5 is cancelled. A code
    // without a known status adds an empty title instead of being skipped, so later indexes do not
    // shift.
    for (const char* code : {"CompanianReserveState_Registered", "CompanianReserveState_PrePaid", "CompanianReserveState_Paid",
                             "CompanianReserveState_Complete", "OperatorState_Cancelled"})
      out.append(codeStatus(QLatin1String(code)).value_or(CodeStatus{}).title);
    return out;
  }();
  return labels;
}

QCoro::Task<void> CompanionDashboardViewModel::load() {
  if (loading_) co_return;
  // The page may destroy this object while the request is out; after the co_await no member may be
  // touched until this pointer is checked.
  QPointer<CompanionDashboardViewModel> self(this);
  // The load keeps the repository alive if the page goes first.
  const std::shared_ptr<CompanionRepository> repository = repository_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  std::optional<CompanionDashboardData> loaded;
  try {
    loaded = co_await repository->loadDashboard();
  } catch (...) {
  }
  if (!self) co_return;
  if (loaded) {
    data_ = std::move(loaded);
    ++dataVersion_;
  } else {
    error_ = QStringLiteral("دریافت اطلاعات پنل کلینیک ناموفق بود.");
  }
  loading_ = false;
  Q_EMIT changed();
}

QList<CompanionPanelItem> CompanionDashboardViewModel::filteredReserves() const {
  if (!data_) return {};
  // Index 0 is the "all" chip, so the list is returned unfiltered.
  if (statusFilter_ <= 0) return data_->reserves;
  const QString label = statusLabels().value(statusFilter_);
  QList<CompanionPanelItem> kept;
  for (const CompanionPanelItem& item : data_->reserves)
    if (item.statusLabel == label) kept.append(item);
  return kept;
}

void CompanionDashboardViewModel::setStatusFilter(int index) {
  // Choosing the current chip again emits nothing, and an index outside the labels is ignored,
  // which keeps statusFilter_ valid for the lookup in filteredReserves().
  if (index == statusFilter_ || index < 0 || index >= statusLabels().size()) return;
  statusFilter_ = index;
  Q_EMIT changed();
}

}  // namespace brivel
