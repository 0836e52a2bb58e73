// The signed-in user's notification inbox: a page of items (newest first), marking one or all
// read. Each seed item belongs to one account by its short name; the control call adds items.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>

#include <algorithm>

namespace brivel::backend {
namespace {

// Works on one collection shared by all accounts, in which each row names its owner. The page and
// read-all handlers start from inboxOf, which filters by owner and sorts, while markRead fetches a
// row by id and checks the owner itself. addInboxNotification is no route handler: it takes the
// backend state directly and inserts a row. Nothing is cached here, so the next request for a page
// reads the rows afresh.
const QString kCollection = QStringLiteral("notifications");
const QString kNotFound = QStringLiteral("اعلان پیدا نشد.");

// Dates are compared as moments and not as text, so differing UTC offsets do not upset the order.
QDateTime dateOf(const QJsonObject& row) {
  return QDateTime::fromString(row.value(QStringLiteral("createDate")).toString(), Qt::ISODateWithMs);
}

// Newest first; items of the same moment by id, the later one first.
QList<QJsonObject> inboxOf(Store& store, const QString& account) {
  QList<QJsonObject> rows =
      store.where(kCollection, [&](const QJsonObject& row) { return row.value(QStringLiteral("account")).toString() == account; });
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
    const QDateTime da = dateOf(a), db = dateOf(b);
    if (da != db) return da > db;
    return Store::idOf(a) > Store::idOf(b);
  });
  return rows;
}

// What the client sees of an item: everything but the owner.
QJsonObject itemJson(QJsonObject row) {
  // The row came by value, so the owner is removed from a copy and stays in the store.
  row.remove(QStringLiteral("account"));
  return row;
}

// A missing or non-boolean flag counts as unread.
bool isRead(const QJsonObject& row) { return row.value(QStringLiteral("isRead")).toBool(); }

HttpResponse page(RouteContext& ctx) {
  const QList<QJsonObject> inbox = inboxOf(ctx.store(), ctx.accountName());
  const bool unreadOnly = ctx.query(QStringLiteral("unreadOnly")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  QList<QJsonObject> rows;
  for (const QJsonObject& row : inbox)
    if (!unreadOnly || !isRead(row)) rows.append(row);
  // Counted over the whole inbox, before the filter, so the number is the same with and without
  // unreadOnly. "totalCount" in the answer is the number of rows after the filter.
  const int unread = int(std::count_if(inbox.begin(), inbox.end(), [](const QJsonObject& row) { return !isRead(row); }));

  const int pageIndex = std::max(1, ctx.queryInt(QStringLiteral("pageIndex"), 1));
  const int pageSize = std::max(1, ctx.queryInt(QStringLiteral("pageSize"), 10));
  QJsonArray list;
  // Pages count from 1, and the product is taken in 64 bits so that a huge index cannot overflow.
  // Page 3 of size 10 starts at 20 and, with 25 rows, holds rows 20 to 24; a page past the end is
  // an empty list.
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  for (qint64 i = start; i < std::min<qint64>(rows.size(), start + pageSize); ++i) list.append(itemJson(rows[i]));
  return ok(QJsonObject{{QStringLiteral("list"), list},
                        {QStringLiteral("totalCount"), int(rows.size())},
                        {QStringLiteral("unreadCount"), unread},
                        {QStringLiteral("pageIndex"), pageIndex},
                        {QStringLiteral("pageSize"), pageSize},
                        {QStringLiteral("unreadOnly"), unreadOnly}});
}

HttpResponse markRead(RouteContext& ctx) {
  bool numeric = false;
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong(&numeric);
  // Unreadable text converts to 0, so the flag keeps it from being looked up as id 0.
  const std::optional<QJsonObject> row = numeric ? ctx.store().byId(kCollection, id) : std::nullopt;
  // Another account's item gets the same 404 as an unknown id, so the answer does not reveal that
  // it exists.
  if (!row || row->value(QStringLiteral("account")).toString() != ctx.accountName()) return failure(404, kNotFound);
  ctx.store().update(kCollection, id, QJsonObject{{QStringLiteral("isRead"), true}});
  return ok();
}

HttpResponse markAllRead(RouteContext& ctx) {
  // inboxOf returns a list of its own, so updating the store does not disturb the loop.
  for (const QJsonObject& row : inboxOf(ctx.store(), ctx.accountName()))
    if (!isRead(row)) ctx.store().update(kCollection, Store::idOf(row), QJsonObject{{QStringLiteral("isRead"), true}});
  return ok();
}

}  // namespace

void registerNotificationRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/EndUser/notifications"), page);
  routes.api.post(QStringLiteral("/api/EndUser/notifications/read-all"), markAllRead);
  routes.api.post(QStringLiteral("/api/EndUser/notifications/{id}/read"), markRead);
}

// Returns the inserted row, or nullopt with the reason in *error. The caller may pass a null
// error; on success it is left untouched.
std::optional<QJsonObject> addInboxNotification(BackendState& state, const QJsonObject& request, QString* error) {
  const QString account = request.value(QStringLiteral("account")).toString().trimmed();
  if (!state.account(account)) {
    if (error) *error = QStringLiteral("\"account\" must name a seed account");
    return std::nullopt;
  }
  const QString title = request.value(QStringLiteral("title")).toString();
  const QString body = request.value(QStringLiteral("body")).toString();
  // One of the two is enough. Blanks count as empty for this test, but the texts are stored as
  // they were sent.
  if (title.trimmed().isEmpty() && body.trimmed().isEmpty()) {
    if (error) *error = QStringLiteral("\"title\" or \"body\" is required");
    return std::nullopt;
  }
  // The time comes from the backend's own clock, nowMs, and not from the system, and is written in
  // UTC.
  const QString now = QDateTime::fromMSecsSinceEpoch(state.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
  // Absent, blank and non-text values all become JSON null, so the stored item has these keys in
  // any case.
  const auto textOrNull = [&](const char* key) {
    const QString text = request.value(QLatin1String(key)).toString().trimmed();
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
  };
  QJsonObject item{{QStringLiteral("account"), account},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("body"), body},
                   {QStringLiteral("url"), textOrNull("url")},
                   {QStringLiteral("type"), textOrNull("type")},
                   {QStringLiteral("tag"), textOrNull("tag")},
                   {QStringLiteral("isRead"), request.value(QStringLiteral("isRead")).toBool(false)},
                   {QStringLiteral("createDate"), now},
                   {QStringLiteral("sentDate"), now}};
  return state.store.insert(kCollection, item);
}

}  // namespace brivel::backend
