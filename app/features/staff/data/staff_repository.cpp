#include "app/features/staff/data/staff_repository.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

const QString kWorkplacesFailed = QStringLiteral("دریافت مراکز شما انجام نشد.");

// The row key of a raw value: its text form, "null" when missing.
QString rawText(const QJsonValue& value) {
  if (value.isUndefined() || value.isNull()) return QStringLiteral("null");
  if (value.isString()) return value.toString();
  return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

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
    if (error.statusCode() == 404) throw StaffNotReady();
    throw ApiFailure::fromDio(error, fallback);
  }
}

// The payload of a staff reply: "data" when present, else a top-level "list", else the body.
QCoro::Task<QJsonValue> call(HttpClient& client, QString path, QString fallback) {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await client.get(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseStaffFailure(failure, fallback);
  const QJsonValue body = response.data;
  if (body.isObject()) {
    const QJsonObject o = body.toObject();
    if (o.value(QStringLiteral("isSuccess")) == QJsonValue(false))
      throw StateError(ApiFailure::messageFromBody(body).value_or(fallback));
    if (o.contains(QStringLiteral("data"))) co_return o.value(QStringLiteral("data"));
    if (o.value(QStringLiteral("list")).isArray()) co_return o.value(QStringLiteral("list"));
  }
  co_return body;
}

int integerOf(const QJsonValue& value) { return int(jsonInteger(value).value_or(0)); }

}  // namespace

const char* StaffNotReady::what() const noexcept {
  static const QByteArray text = kMessage.toUtf8();
  return text.constData();
}

QCoro::Task<QList<StaffWorkplace>> StaffRepository::workplaces() {
  const QJsonValue result = co_await call(client_, QStringLiteral("/api/Operator/Workplace"), kWorkplacesFailed);
  QList<QString> order;
  QHash<QString, QJsonObject> byKey;
  for (const QJsonObject& row : rowsOf(result)) {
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

}  // namespace brivel
