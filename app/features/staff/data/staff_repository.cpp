/*
 * Reads the staff endpoints and turns their loosely shaped replies into typed lists. Both reads go
 * through one helper that fetches a path, turns a failure into a typed exception and unwraps the
 * payload; a second helper then pulls the row objects out of it. Workplaces are merged by kind and
 * venue, while reserves are gathered page by page, cleared of repeated ids and sorted. The
 * exceptions thrown on the way are what the error text function at the end sorts back into one
 * sentence for the user.
 */
#include "app/features/staff/data/staff_repository.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

const QString kWorkplacesFailed = QStringLiteral("دریافت مراکز شما انجام نشد.");
const QString kReservesFailed = QStringLiteral("دریافت رزروها انجام نشد.");
const QString kStaffFallback = QStringLiteral("انجام نشد. دوباره تلاش کنید.");

// The row key of a raw value: its text form, "null" when missing.
QString rawText(const QJsonValue& value) {
  if (value.isUndefined() || value.isNull()) return QStringLiteral("null");
  if (value.isString()) return value.toString();
  // A JSON document can hold only an array or an object, so the value is wrapped in an array and
  // the brackets are cut off again: 7 becomes "[7]" and then "7".
  return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Accepts a bare array or an object holding the array under "list" or, when that is missing or
// null, under "items". Any other shape gives no rows instead of an error, and entries that are not
// objects are dropped.
QList<QJsonObject> rowsOf(const QJsonValue& value) {
  QJsonValue list = value;
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    list = o.value(QStringLiteral("list"));
    if (list.isUndefined() || list.isNull()) list = o.value(QStringLiteral("items"));
  }
  QList<QJsonObject> rows;
  if (list.isArray())
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& row : jsonList)
      if (row.isObject()) rows.append(row.toObject());
  return rows;
}

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseStaffFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    // Has to come before the general conversion, because callers tell a missing endpoint from
    // other failures by the exception type.
    if (error.statusCode() == 404) throw StaffNotReady();
    throw ApiFailure::fromDio(error, fallback);
  }
}

// The payload of a staff reply: "data" when present, else a top-level "list", else the body.
QCoro::Task<QJsonValue> call(HttpClient& client, QString path, QString fallback, QueryItems query = {}) {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await client.get(path, query);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseStaffFailure(failure, fallback);
  const QJsonValue body = response.data;
  if (body.isObject()) {
    const QJsonObject o = body.toObject();
    // Only a literal false refuses the reply; an envelope without "isSuccess" passes as good.
    if (o.value(QStringLiteral("isSuccess")) == QJsonValue(false))
      throw StateError(ApiFailure::readable(ApiFailure::messageFromBody(body)).value_or(fallback));
    // Tested by presence, not by content: a null "data" is returned as null, which later reads as
    // no rows.
    if (o.contains(QStringLiteral("data"))) co_return o.value(QStringLiteral("data"));
    if (o.value(QStringLiteral("list")).isArray()) co_return o.value(QStringLiteral("list"));
  }
  co_return body;
}

int integerOf(const QJsonValue& value) { return int(jsonInteger(value).value_or(0)); }

}  // namespace

// The returned pointer must stay valid after the call, so the UTF-8 bytes live in a static made
// once.
const char* StaffNotReady::what() const noexcept {
  static const QByteArray text = kMessage.toUtf8();
  return text.constData();
}

QCoro::Task<QList<StaffWorkplace>> StaffRepository::workplaces() {
  const QJsonValue result = co_await call(client_, QStringLiteral("/api/Operator/Workplace"), kWorkplacesFailed);
  // The hash has no order of its own, so first appearances are kept in a separate list. Rows A, B,
  // A2, where A2 has the key of A, come out as A2, B.
  QList<QString> order;
  QHash<QString, QJsonObject> byKey;
  for (const QJsonObject& row : rowsOf(result)) {
    // Built from the raw values, so a venue id sent as 5 and one sent as "5" give the same key.
    const QString key = rawText(row.value(QStringLiteral("kind"))) + QLatin1Char(':') + rawText(row.value(QStringLiteral("venueId")));
    if (!byKey.contains(key)) order.append(key);
    byKey.insert(key, row);
  }
  QList<StaffWorkplace> out;
  for (const QString& key : order) {
    const QJsonObject row = byKey.value(key);
    const std::optional<StaffKind> kind = parseStaffKind(jsonText(row.value(QStringLiteral("kind"))));
    if (!kind) continue;
    StaffWorkplace place;
    place.kind = *kind;
    place.venueId = integerOf(row.value(QStringLiteral("venueId")));
    place.openAssignedCount = integerOf(row.value(QStringLiteral("openAssignedCount")));
    place.isOwner = row.value(QStringLiteral("isOwner")) == QJsonValue(true);
    place.name = jsonText(row.value(QStringLiteral("name")));
    if (place.name.isEmpty()) place.name = staffLabel(*kind) + QStringLiteral(" #") + QString::number(place.venueId);
    out.append(place);
  }
  co_return out;
}

QCoro::Task<QList<StaffReserve>> StaffRepository::assigned(StaffKind kind) {
  const QString path = QStringLiteral("/api/Operator/") + staffWireName(kind) + QStringLiteral("Reserve");
  QList<QJsonObject> rows;
  // With 250 rows the third page is short (50) and ends the loop. With exactly 200 rows, a
  // "totalCount" of 200 ends it after page two; without a total, a third, empty page is needed to
  // see the end.
  for (int page = 1; page <= kMaxPages; ++page) {
    const QueryItems query{{QStringLiteral("pageIndex"), QString::number(page)}, {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    const QJsonValue result = co_await call(client_, path, kReservesFailed, query);
    const QList<QJsonObject> pageRows = rowsOf(result);
    rows.append(pageRows);
    // A payload that is a bare array carries no total, so 0 stands for unknown and only a short
    // page or the page limit ends the loop.
    const int total = result.isObject() ? integerOf(result.toObject().value(QStringLiteral("totalCount"))) : 0;
    if (pageRows.size() < kPageSize || (total > 0 && rows.size() >= total)) break;
  }
  QList<StaffReserve> out;
  QSet<qint64> seen;
  for (const QJsonObject& row : rows) {
    StaffReserve reserve = StaffReserve::fromJson(kind, row);
    // Rows without a positive id cannot be told apart by it, so they are all kept.
    if (reserve.id > 0) {
      if (seen.contains(reserve.id)) continue;
      seen.insert(reserve.id);
    }
    out.append(std::move(reserve));
  }
  sortStaffReserves(out);
  co_return out;
}

// Rethrows the stored exception to pick the text by type. A type not listed here, or a message
// that is not readable, ends in the general fallback sentence.
QString staffErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StaffNotReady&) {
    return StaffNotReady::kMessage;
  } catch (const StateError& e) {
    return ApiFailure::readable(e.message()).value_or(kStaffFallback);
  } catch (const ApiFailure& e) {
    return ApiFailure::readable(e.message()).value_or(kStaffFallback);
  } catch (...) {
  }
  return kStaffFallback;
}

}  // namespace brivel
