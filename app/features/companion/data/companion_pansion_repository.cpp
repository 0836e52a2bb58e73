#include "app/features/companion/data/companion_pansion_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <memory>
#include <optional>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

const QString kUploadPath = QStringLiteral("/api/PictureUpload");
const QString kFailedReply = QStringLiteral("عملیات ناموفق بود.");

QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

bool isNull(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

// What a value reads as when shown: a text as it is, a number or flag written out, else JSON.
QString textForm(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.isObject()) return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  return {};
}

QueryItems firstPage(std::initializer_list<QPair<QString, QString>> filters, int pageSize) {
  QueryItems query(filters);
  query.append({QStringLiteral("PageIndex"), QStringLiteral("1")});
  query.append({QStringLiteral("PageSize"), QString::number(pageSize)});
  return query;
}

// The picture id of an upload reply: the first value present of data.id, data.pictureId, id,
// pictureId; 0 when that one does not read as a number.
int pictureIdOf(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonObject data = asMap(map.value(QLatin1String("data")));
  for (const QJsonValue& value : {data.value(QLatin1String("id")), data.value(QLatin1String("pictureId")), map.value(QLatin1String("id")),
                                  map.value(QLatin1String("pictureId"))}) {
    if (!isNull(value)) return CompanionPansionRepository::asInt(value);
  }
  return 0;
}

QString uploadAddress(const QUrl& host) {
  QString base = host.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + kUploadPath;
}

}  // namespace

CompanionPansionRepository::CompanionPansionRepository(HttpClient& client, QUrl fileHost)
    : client_(client), fileHost_(fileHost.isEmpty() ? AppConfig::fileBaseUrl() : std::move(fileHost)) {}

// --- Reading ---------------------------------------------------------------------------------

int CompanionPansionRepository::asInt(const QJsonValue& value) {
  if (value.isDouble()) return int(value.toDouble());
  bool ok = false;
  const int parsed = textForm(value).trimmed().toInt(&ok);
  return ok ? parsed : 0;
}

QString CompanionPansionRepository::text(const QJsonObject& source, const QStringList& keys, const QString& fallback) {
  for (const QString& key : keys) {
    const QJsonValue value = source.value(key);
    if (value.isString() && !value.toString().trimmed().isEmpty()) return value.toString().trimmed();
  }
  return fallback;
}

QList<QJsonObject> CompanionPansionRepository::collection(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonValue data = map.value(QLatin1String("data"));
  QJsonValue rows;
  for (const QJsonValue& candidate : {map.value(QLatin1String("list")), data.isObject() ? data.toObject().value(QLatin1String("list")) : QJsonValue(),
                                      data.isArray() ? data : QJsonValue(), map.value(QLatin1String("items"))}) {
    if (!isNull(candidate)) {
      rows = candidate;
      break;
    }
  }
  QList<QJsonObject> items;
  for (const QJsonValue& row : rows.toArray())
    if (row.isObject()) items.append(row.toObject());
  return items;
}

void CompanionPansionRepository::ensureSuccess(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  if (map.value(QLatin1String("isSuccess")) != QJsonValue(false)) return;
  QJsonValue messages = map.value(QLatin1String("messages"));
  if (isNull(messages)) messages = map.value(QLatin1String("errors"));
  const QJsonArray list = messages.toArray();
  if (!list.isEmpty()) {
    const QJsonValue first = list.first();
    if (!first.isObject()) throw StateError(textForm(first));
    const QJsonObject entry = first.toObject();
    for (const char* key : {"item1", "message"})
      if (const QJsonValue v = entry.value(QLatin1String(key)); !isNull(v)) throw StateError(textForm(v));
    throw StateError(kFailedReply);
  }
  const QString message = textForm(map.value(QLatin1String("message")));
  throw StateError(message.isEmpty() ? kFailedReply : message);
}

// --- Look-ups --------------------------------------------------------------------------------

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::lookUp(QString path, QueryItems query, QStringList labelKeys,
                                                                             QString fallbackPrefix, QHash<int, QString>* names) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(path, query);
  } catch (...) {
  }
  QList<CompanionLookupOption> options;
  if (!response) co_return options;
  for (const QJsonObject& row : collection(response->data)) {
    const int id = asInt(row.value(QLatin1String("id")));
    if (id < 1) continue;
    const QString label = text(row, labelKeys, fallbackPrefix + QString::number(id));
    if (names) names->insert(id, label);
    options.append(CompanionLookupOption(id, label));
  }
  co_return options;
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadStates() {
  return lookUp(QStringLiteral("/api/Common/State"), firstPage({}, 200), {QStringLiteral("name"), QStringLiteral("title")},
                QStringLiteral("استان "), &stateNames_);
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadCities(int stateId) {
  if (stateId < 1) co_return QList<CompanionLookupOption>();
  // Arguments built before the await: g++ 12 mishandles braced temporaries inside one.
  QueryItems query = firstPage({{QStringLiteral("StateId"), QString::number(stateId)}}, 200);
  QStringList labels{QStringLiteral("name"), QStringLiteral("title")};
  auto cities = co_await lookUp(QStringLiteral("/api/Common/City"), std::move(query), std::move(labels), QStringLiteral("شهر "), &cityNames_);
  co_return cities;
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadNeighborhoods(int cityId) {
  if (cityId < 1) co_return QList<CompanionLookupOption>();
  QueryItems query = firstPage({{QStringLiteral("CityId"), QString::number(cityId)}}, 1000);
  QStringList labels{QStringLiteral("name"), QStringLiteral("title")};
  auto places = co_await lookUp(QStringLiteral("/api/Neighborhood"), std::move(query), std::move(labels), QStringLiteral("محله "), nullptr);
  co_return places;
}

QList<CompanionLookupOption> CompanionPansionRepository::builtInPets() {
  return {{1, QStringLiteral("سگ")},
          {2, QStringLiteral("گربه")},
          {3, QStringLiteral("پرندگان")},
          {4, QStringLiteral("جوندگان (خرگوش، همستر)")},
          {5, QStringLiteral("خزندگان و آبزیان")}};
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadAvailablePetsLookup() {
  std::optional<HttpResponse> response;
  try {
    QueryItems query = firstPage({}, 100);
    response = co_await client_.get(QStringLiteral("/api/Pet"), std::move(query));
  } catch (...) {
  }
  if (!response) co_return builtInPets();
  QList<CompanionLookupOption> options;
  for (const QJsonObject& row : collection(response->data)) {
    const int id = asInt(row.value(QLatin1String("id")));
    if (id < 1) continue;
    options.append(CompanionLookupOption(id, text(row, {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("label")},
                                                  QStringLiteral("گونه ") + QString::number(id))));
  }
  co_return options;
}

// --- Picture upload --------------------------------------------------------------------------

QCoro::Task<int> CompanionPansionRepository::uploadPansionPicture(QByteArray bytes, QString fileName) {
  if (bytes.isEmpty()) throw StateError(QStringLiteral("فایل تصویر خالی است."));
  const QList<QUrl> hosts{fileHost_, fileHost_, client_.config().baseUrl};
  std::shared_ptr<HttpError> recorded;
  for (const QUrl& host : hosts) {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = uploadAddress(host);
    // The part carries no content type of its own; the host tells the picture by its bytes.
    options.body = MultipartForm().addFile(QStringLiteral("PictureFile"), fileName, bytes, QString());
    std::optional<HttpResponse> response;
    std::shared_ptr<HttpError> failed;
    try {
      response = co_await client_.fetch(std::move(options));
    } catch (const HttpError& error) {
      failed = error.clone();
    }
    if (failed) {
      const std::optional<int> status = failed->statusCode();
      if (failed->response() && status != 404 && status != 405) throw pictureUploadFailure(*failed);
      recorded = failed;
      continue;
    }
    ensureSuccess(response->data);
    if (const int id = pictureIdOf(response->data); id >= 1) co_return id;
  }
  if (recorded) throw pictureUploadFailure(*recorded);
  throw StateError(QStringLiteral("شناسه تصویر از سرور دریافت نشد."));
}

}  // namespace brivel
