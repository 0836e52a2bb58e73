// The discount and seller-home readers on any JSON: the first record's rows as discounts, groups
// and store items, the second's as product look-ups, the third's as orders and the fourth as the
// finance summary for the home dashboard's assembly.
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/dashboard/domain/seller_dashboard_data.h"
#include "app/features/marketing/data/discount_repository.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// A record past the end gives null, while one that holds neither an array nor an object gives an
// empty object, so the readers meet both kinds of nothing.
QJsonValue bodyOf(const QList<QByteArray>& records, int i) {
  if (i >= records.size()) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(records[i]);
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> records = fuzz::records(data, size);
  const QList<QJsonObject> rows = DiscountRepository::collectListMaps(bodyOf(records, 0));
  const QDateTime now(QDate(2026, 3, 21), QTime(12, 0), Qt::UTC);
  for (const QJsonObject& row : rows) {
    const Discount d = Discount::parseJson(row);
    const std::optional<QDate> last = d.lastActiveDay();
    // The end date is the first day without the discount: an end on 21 March must give 20 March as
    // the last active day, a distance of exactly 1.
    if (last && d.endDate && last->daysTo(d.endDate->date()) != 1) std::abort();
    (void)d.isExpired(now);
    DiscountDraft draft{d.scope().value_or(DiscountScope::store), d.discountGroupId.value_or(0), d.percent, d.active, last, d.targetId()};
    // A missing scope falls back to the store and a missing group to 0, and the draft must still
    // write JSON that parses.
    if (QJsonDocument::fromJson(draft.toJson()).isNull()) std::abort();
    (void)discountGroupLabel(DiscountGroup::parseJson(row));
  }
  try {
    DiscountRepository::throwIfFailed(bodyOf(records, 0));
  } catch (const std::exception&) {
  }

  DiscountTargetMerge merge;
  merge.addStoreItems(rows);
  // The ids come from the store items, so those have to be added first.
  const QList<qint64> ids = merge.detailIds();
  if (ids.size() > DiscountTargetMerge::kMaxDetails) std::abort();
  QList<QJsonObject> details = DiscountRepository::collectListMaps(bodyOf(records, 1));
  // Makes the details as many as the ids: three ids with one detail gain two empty objects, and
  // extra details are cut off.
  details.resize(ids.size());
  merge.addDetails(details);
  merge.addCategoryNames({{1, QStringLiteral("x")}});
  const DiscountTargets targets = merge.result();
  // Only category 1 was given a name above, yet no category may end up with an empty one.
  for (const DiscountTarget& t : targets.categories)
    if (t.name.isEmpty()) std::abort();

  SellerDashboardParts parts;
  QList<ProductOrderPtr> orders;
  for (const QJsonObject& row : DiscountRepository::collectListMaps(bodyOf(records, 2))) orders << std::make_shared<const ProductOrder>(ProductOrder::parseJson(row));
  parts.orders = orders;
  parts.pending = orders;
  if (records.size() > 3) parts.finance = FinanceStore::fromJson(bodyOf(records, 3).toObject());
  const SellerDashboardData home = assembleSellerDashboard(parts, now.date());
  // Revenue has exactly kDays entries even without orders, while the recent orders may be fewer
  // than their limit.
  if (home.revenue.size() != SellerDashboardData::kDays || home.recentOrders.size() > SellerDashboardData::kRecent) std::abort();
  return 0;
}
