/*
 * Builds a reserve from a JSON row and answers what may be done with it at a given time. Missing
 * or unreadable fields become defaults instead of errors, and the questions below are written so
 * that those defaults mostly lead to a no. The sort at the end puts lists into the newest-first
 * order that the pages and the session share.
 */
#include "app/features/staff/domain/staff_reserve.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

// Turns an invalid date into an empty optional, so later code has one test for "no date".
std::optional<QDateTime> dateOf(const QJsonValue& value) {
  const QDateTime at = parseTehranWallClock(value);
  if (!at.isValid()) return std::nullopt;
  return at;
}

int rowInteger(const QJsonValue& value) { return int(jsonInteger(value).value_or(0)); }

}  // namespace

StaffReserve StaffReserve::fromJson(StaffKind kind, const QJsonObject& row) {
  StaffReserve r;
  r.kind = kind;
  r.id = jsonInteger(row.value(QStringLiteral("id"))).value_or(0);
  r.reserveCode = jsonText(row.value(QStringLiteral("reserveCode")));
  r.bookerName = jsonText(row.value(QStringLiteral("bookerName")));
  if (r.bookerName.isEmpty()) r.bookerName = kDefaultBooker;
  r.bookerMobile = jsonText(row.value(QStringLiteral("bookerMobile")));
  r.petName = jsonText(row.value(QStringLiteral("petName")));
  r.serviceName = jsonText(row.value(QStringLiteral("serviceName")));
  r.doDate = dateOf(row.value(QStringLiteral("doDate")));
  r.status = rowInteger(row.value(QStringLiteral("status")));
  r.ownerDecision = rowInteger(row.value(QStringLiteral("ownerDecision")));
  r.isCancel = row.value(QStringLiteral("isCancel")) == QJsonValue(true);
  // Read in two shapes: a plain 37 and an object such as {"id": 37} give the same mode.
  const QJsonValue mode = row.value(QStringLiteral("mode"));
  r.mode = rowInteger(mode.isObject() ? mode.toObject().value(QStringLiteral("id")) : mode);
  r.callEndDate = dateOf(row.value(QStringLiteral("callEndDate")));
  r.completedAt = dateOf(row.value(QStringLiteral("completedAt")));
  r.raw = row;
  return r;
}

// Compares calendar days in Tehran, not a span of hours: 23:50 yesterday is not today even at
// 00:10.
bool StaffReserve::isToday(const QDateTime& now) const { return doDate && tehranDate(*doDate) == tehranDate(now); }

// Status 2 passes as well, so the chat stays available after a reserve is done.
bool StaffReserve::canChat() const { return kind != StaffKind::groomer && mode == 37 && status >= 1 && !isCancel; }

bool StaffReserve::canJoinCall(const QDateTime& now) const {
  // Opens 30 minutes before the start, so an 18:00 call can be joined from 17:30. No later time
  // closes it; a recorded call end does.
  return canChat() && proceeds() && !callEndDate && doDate && now >= doDate->addSecs(-30 * 60);
}

// Paid, not held back by the owner's decision and already begun: an appointment at 18:00 can be
// completed from 18:00 on, not before.
bool StaffReserve::canComplete(const QDateTime& now) const { return !isCancel && status == 1 && proceeds() && doDate && *doDate <= now; }

void sortStaffReserves(QList<StaffReserve>& reserves) {
  // Instants read once and indexes sorted: comparing dates and moving whole rows is what costs.
  std::vector<std::pair<qint64, qsizetype>> order;
  order.reserve(size_t(reserves.size()));
  // Undated rows get the smallest possible key, which puts them last in a descending order.
  for (qsizetype i = 0; i < reserves.size(); ++i)
    order.emplace_back(reserves[i].doDate ? reserves[i].doDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i);
  // Must stay a strict comparison: with "greater or equal", equal dates would break the ordering
  // the sort requires.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<StaffReserve> sorted;
  sorted.reserve(reserves.size());
  // Each index occurs once in the order, so no row is moved from twice.
  for (const auto& [key, index] : order) sorted.append(std::move(reserves[index]));
  reserves = std::move(sorted);
}

}  // namespace brivel
