/*
 * Reads and writes the seller's store, uploads its pictures and turns failures into text for the
 * user. getStore finds the store id through the current user and keeps the reply in raw_, which
 * the two shipping getters and the next update's payload are built from, so a read belongs before
 * an update. When a write's outcome is unknown, the store is read back and compared with what was
 * sent. If that read fails too, uncertain_ makes the next update ask the server before it sends
 * anything.
 */
#include "app/features/store/data/store_repository.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/multipart_form.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

using namespace store_json;

QJsonObject storeAsMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// Accepts a wrapped or a bare reply: {"data": {"id": 5}} and {"id": 5} both give {"id": 5}. When
// "data" is missing or not an object, the outer map itself is returned.
QJsonObject storeUnwrap(const QJsonValue& body) {
  const QJsonObject map = storeAsMap(body);
  const QJsonValue data = map.value(QLatin1StringView("data"));
  return data.isObject() ? data.toObject() : map;
}

// The first "messages" entry's "item1", else its "message", as text.
std::optional<QString> storeFirstMessage(const QJsonObject& body) {
  const QJsonValue messages = body.value(QLatin1StringView("messages"));
  if (!messages.isArray() || messages.toArray().isEmpty()) return std::nullopt;
  const QJsonValue first = messages.toArray().first();
  // An entry that is not an object is the message itself. Below, a null "item1" counts as missing
  // and lets "message" speak; no text at all leaves the wording to the caller.
  if (!first.isObject()) return asString(first);
  const QJsonObject entry = first.toObject();
  for (const char* key : {"item1", "message"}) {
    const QJsonValue v = entry.value(QLatin1StringView(key));
    if (!v.isNull() && !v.isUndefined()) return asString(v);
  }
  return std::nullopt;
}

// Compares a field read back with the one sent. If either side is a number, both must read as
// numbers and differ by less than 1e-9, so 5 and 5.0 match. Null and absent count as equal,
// because the payload sends null for an empty field and a reply may leave it out.
bool storeSameValue(const QJsonValue& a, const QJsonValue& b) {
  if (a.isDouble() || b.isDouble()) {
    const std::optional<double> x = asDoubleOrNull(a);
    const std::optional<double> y = asDoubleOrNull(b);
    return x && y && std::abs(*x - *y) < 1e-9;
  }
  if ((a.isNull() || a.isUndefined()) && (b.isNull() || b.isUndefined())) return true;
  return a == b;
}

// Picks the most specific text there is: the server's own message, then the status code, then the
// plain sentence when no status came back. A non-empty "messages" list wins over the code even if
// no text can be read from it.
QString storeUploadFailureText(const HttpError& error) {
  const QJsonObject body = error.response() ? storeAsMap(error.response()->data) : QJsonObject();
  const QJsonValue messages = body.value(QLatin1StringView("messages"));
  if (messages.isArray() && !messages.toArray().isEmpty())
    return storeFirstMessage(body).value_or(QStringLiteral("آپلود تصویر ناموفق بود."));
  if (const std::optional<int> status = error.statusCode())
    return QStringLiteral("آپلود تصویر ناموفق بود (کد %1).").arg(*status);
  return QStringLiteral("آپلود تصویر ناموفق بود.");
}

}  // namespace

StoreRepository::StoreRepository(HttpClient& client, QUrl fileHost)
    : client_(client), authApi_(client), fileHost_(fileHost.isEmpty() ? AppConfig::fileBaseUrl() : std::move(fileHost)) {}

// Only an explicit "isSuccess": false is a refusal. A body without the flag, or one that is not an
// object, passes, so callers still have to check for the values they need.
void StoreRepository::throwIfFailed(const QJsonValue& body) {
  const QJsonObject map = storeAsMap(body);
  if (map.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) return;
  throw ApiException(storeFirstMessage(map).value_or(QStringLiteral("عملیات ناموفق بود.")));
}

// Returns 0 for "no store", whether the id is missing, unreadable or out of range; callers treat
// anything below 1 that way.
QCoro::Task<int> StoreRepository::getCurrentStoreId() {
  const QJsonObject user = co_await authApi_.fetchCurrentUser();
  QJsonValue value = user.value(QLatin1StringView("storeId"));
  if (value.isNull() || value.isUndefined()) value = user.value(QLatin1StringView("StoreId"));
  if (value.isDouble()) {
    const double d = value.toDouble();
    // The 2e9 bound stays under the int maximum of 2147483647, so the cast cannot overflow: 12.7
    // gives 12, 3e9 gives 0.
    co_return std::isfinite(d) && std::abs(d) < 2e9 ? int(std::trunc(d)) : 0;
  }
  bool ok = false;
  const int id = asString(value).value_or(QString()).trimmed().toInt(&ok);
  co_return ok ? id : 0;
}

// Returns the raw map and not a StoreModel, because updatePayload has to send back fields that the
// form does not edit. It leaves raw_ alone, so storeHolds can use it without disturbing the last
// read.
QCoro::Task<QJsonObject> StoreRepository::readStoreMap(int id) {
  HttpClient& client = client_;
  const HttpResponse response = co_await client.get(kStorePath + QLatin1Char('/') + QString::number(id));
  // A refusal carries no store: reading it as one would put a blank store in every form.
  throwIfFailed(response.data);
  co_return storeUnwrap(response.data);
}

// Takes the path from the store's own value, either text or an object with "url", and asks the
// picture endpoint only when that path is blank and the id is positive. The arguments are copies
// because the coroutine still needs them after it suspends.
QCoro::Task<std::optional<QString>> StoreRepository::pictureUrlOf(QJsonObject map, QString valueKey, QString idKey) {
  QJsonValue value = map.value(valueKey);
  if (value.isObject()) value = value.toObject().value(QLatin1StringView("url"));
  std::optional<QString> path = value.isString() ? std::optional(value.toString()) : std::nullopt;
  const std::optional<qint64> id = asIntOrNull(map.value(idKey));
  if ((!path || path->trimmed().isEmpty()) && id && *id > 0) {
    HttpClient& client = client_;
    try {
      const HttpResponse response = co_await client.get(QStringLiteral("/api/Common/Picture/") + QString::number(*id));
      const QJsonValue url = storeUnwrap(response.data).value(QLatin1StringView("url"));
      if (url.isString()) path = url.toString();
    } catch (...) {
      // A picture that cannot be looked up keeps what the store said.
    }
  }
  if (!path) co_return std::nullopt;
  co_return DioClient::fileUrl(*path, fileHost_);
}

QCoro::Task<StoreModel> StoreRepository::getStore() {
  const int id = co_await getCurrentStoreId();
  if (id < 1) throw ApiException(kNoStore);
  QJsonObject working = co_await readStoreMap(id);
  // Kept before "logo" and "banner" are added below: those are resolved addresses for display, and
  // would otherwise be sent back to the server with the next update.
  raw_ = working;
  const std::optional<QString> logo = co_await pictureUrlOf(working, QStringLiteral("icon"), QStringLiteral("iconId"));
  const std::optional<QString> banner = co_await pictureUrlOf(working, QStringLiteral("picture"), QStringLiteral("pictureId"));
  if (logo) working.insert(QStringLiteral("logo"), *logo);
  if (banner) working.insert(QStringLiteral("banner"), *banner);
  co_return StoreModel::parseJson(working);
}

// False before the first read, and for a missing value or one that is not the JSON boolean true.
bool StoreRepository::expressShippingEnabled() const { return raw_.value(QLatin1StringView("expressShippingEnabled")) == QJsonValue(true); }

std::optional<int> StoreRepository::maxPreparationMinutes() const {
  const std::optional<qint64> n = asIntOrNull(raw_.value(QLatin1StringView("maxPreparationMinutes")));
  // A number that does not fit an int counts as unknown instead of being cut to a wrong one.
  if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min()) return std::nullopt;
  return int(*n);
}

// Starts from the fields last read, so the ones the form does not know survive the update, then
// lays the edited values over them. The order matters: later inserts replace what the loop copied.
QJsonObject StoreRepository::updatePayload(const StoreModel& store, std::optional<int> maxPreparationMinutes,
                                           std::optional<bool> expressShippingEnabled) const {
  const auto orNull = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
  const auto idOrNull = [](const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
  const std::optional<qint64> readIcon = asIntOrNull(raw_.value(QLatin1StringView("iconId")));
  const std::optional<qint64> readPicture = asIntOrNull(raw_.value(QLatin1StringView("pictureId")));
  // Differs in presence or in value: 5 against 5 is unchanged, 5 against 7 or against no id is
  // changed, and two missing ids are unchanged.
  const auto changed = [](const std::optional<qint64>& read, const std::optional<int>& now) {
    return read.has_value() != now.has_value() || (read && *read != *now);
  };
  QJsonObject body;
  for (auto it = raw_.begin(); it != raw_.end(); ++it) {
    // Nested values are not echoed back; the location is built anew further down from the model's
    // point.
    if (it.value().isObject() || it.value().isArray()) continue;
    // The old path beside a new id would hide the new picture: the id is looked up only when
    // the path is blank.
    if (it.key() == QLatin1String("icon") && changed(readIcon, store.iconId)) continue;
    if (it.key() == QLatin1String("picture") && changed(readPicture, store.pictureId)) continue;
    body.insert(it.key(), it.value());
  }
  // Without an argument, the value copied from the last read stays in the body.
  if (maxPreparationMinutes) body.insert(QStringLiteral("maxPreparationMinutes"), *maxPreparationMinutes);
  if (expressShippingEnabled) body.insert(QStringLiteral("expressShippingEnabled"), *expressShippingEnabled);
  body.insert(QStringLiteral("id"), store.id);
  body.insert(QStringLiteral("name"), store.name);
  body.insert(QStringLiteral("summary"), orNull(store.summary));
  body.insert(QStringLiteral("description"), orNull(store.description));
  body.insert(QStringLiteral("address"), orNull(store.address));
  body.insert(QStringLiteral("phone"), orNull(store.phone));
  body.insert(QStringLiteral("mobile"), orNull(store.mobile));
  body.insert(QStringLiteral("email"), orNull(store.email));
  // This and the next two fields are filled from the model only if the last read lacked them;
  // otherwise the server's own value has already been copied.
  if (!raw_.contains(QLatin1StringView("typeId")) && store.type > 0) body.insert(QStringLiteral("typeId"), store.type);
  if (!raw_.contains(QLatin1StringView("active"))) body.insert(QStringLiteral("active"), store.available);
  if (!raw_.contains(QLatin1StringView("maxDiscountPercent")))
    body.insert(QStringLiteral("maxDiscountPercent"), qint64(std::round(store.maxDiscountPercent)));
  // Written even when empty: a null id tells the server that the picture was removed, where a
  // missing key would say nothing.
  body.insert(QStringLiteral("pictureId"), idOrNull(store.pictureId));
  body.insert(QStringLiteral("iconId"), idOrNull(store.iconId));
  // The reader prefers top-level coordinates over "location": they carry the edited point too.
  for (const auto& [key, value] : {std::pair{QStringLiteral("latitude"), store.latitude}, std::pair{QStringLiteral("longitude"), store.longitude}})
    if (body.contains(key)) body.insert(key, value ? QJsonValue(*value) : QJsonValue());
  // Half a point is no point: a missing coordinate is not made up as 0.
  if (store.hasLocation())
    body.insert(QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), *store.longitude}, {QStringLiteral("y"), *store.latitude}});
  return body;
}

// Tells whether the store as read already contains the edits of this payload. Only the listed
// fields and the location are compared, so a difference in any other field does not make a stored
// write look lost.
bool StoreRepository::holds(const QJsonObject& read, const QJsonObject& payload) {
  static const char* const kEdited[] = {"name",    "summary", "description", "address",   "phone",
                                        "mobile",  "email",   "pictureId",   "iconId",    "maxPreparationMinutes",
                                        "expressShippingEnabled"};
  for (const char* key : kEdited) {
    const QLatin1StringView k(key);
    if (!payload.contains(k)) continue;
    if (!storeSameValue(read.value(k), payload.value(k))) return false;
  }
  if (payload.contains(QLatin1StringView("location"))) {
    const QJsonObject sent = payload.value(QLatin1StringView("location")).toObject();
    // Parsed by the same reader as getStore, so the point is found whether the reply has it at the
    // top level or under "location". In the sent object, x is the longitude and y the latitude.
    const StoreModel model = StoreModel::parseJson(read);
    if (!model.hasLocation()) return false;
    if (std::abs(*model.longitude - sent.value(QLatin1StringView("x")).toDouble()) > 1e-9 ||
        std::abs(*model.latitude - sent.value(QLatin1StringView("y")).toDouble()) > 1e-9)
      return false;
  }
  return true;
}

// Resolves the store id and reads the store afresh. False means the server answered and holds
// something else; an exception means the answer could not be had, and updateStore treats the two
// differently.
QCoro::Task<bool> StoreRepository::storeHolds(QJsonObject payload) {
  const int id = co_await getCurrentStoreId();
  if (id < 1) throw ApiException(kNoStore);
  const QJsonObject read = co_await readStoreMap(id);
  co_return holds(read, payload);
}

// Sends the update once per call and reports success only if the server accepted it or is seen to
// hold it. A StateError means the outcome is still open.
QCoro::Task<void> StoreRepository::updateStore(StoreModel store, std::optional<int> maxPreparationMinutes,
                                               std::optional<bool> expressShippingEnabled) {
  // Built before the first await, so the same body is compared, sent and compared again, whatever
  // happens to raw_ meanwhile.
  const QJsonObject payload = updatePayload(store, maxPreparationMinutes, expressShippingEnabled);
  // An earlier update may have been stored: what the server holds decides before anything goes out.
  if (uncertain_) {
    bool held = false;
    std::exception_ptr unread;
    try {
      held = co_await storeHolds(payload);
    } catch (...) {
      unread = std::current_exception();
    }
    // Still unreadable: nothing is sent and uncertain_ stays set, so the next call begins with
    // this check again.
    if (unread) throw StateError(kOutcomeUnknown);
    // A successful read ends the doubt either way. The comparison used the new payload, so a store
    // that already holds it needs no second write, and any other state is followed by a normal
    // send.
    uncertain_.reset();
    if (held) co_return;
  }
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  std::shared_ptr<HttpError> transport;
  try {
    response = co_await client.put(kStorePath, QJsonValue(payload));
  } catch (const HttpError& error) {
    // Cloned because the caught error ends with its handler, while the read-back must come after
    // it: co_await is not allowed inside a catch block.
    transport = error.clone();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // Any reply settles the outcome: a refusal throws here and is not read back.
  if (response) {
    throwIfFailed(response->data);
    co_return;
  }
  // A cancelled request, like a failure whose outcome is known, is reported at once without
  // reading the store.
  const bool cancelled = transport && transport->type() == HttpErrorType::Cancel;
  if (cancelled || !writeOutcomeUnknown(failure)) {
    if (transport) throw ApiFailure::fromDio(*transport, kSaveFallback);
    std::rethrow_exception(failure);
  }
  bool held = false;
  std::exception_ptr unread;
  try {
    held = co_await storeHolds(payload);
  } catch (...) {
    unread = std::current_exception();
  }
  if (unread) {
    // Neither the write nor the read-back gave an answer; this mark makes the next update check
    // first.
    uncertain_ = payload;
    throw StateError(kOutcomeUnknown);
  }
  // The write arrived although its reply was lost, so the call succeeds. Otherwise the original
  // failure is thrown, and uncertain_ stays empty because the server's state is known.
  if (held) co_return;
  if (transport) throw ApiFailure::fromDio(*transport, kSaveFallback);
  std::rethrow_exception(failure);
}

QCoro::Task<int> StoreRepository::uploadImage(QByteArray bytes, QString fileName) {
  if (bytes.isEmpty()) throw ApiException(QStringLiteral("فایل تصویر خالی است."));
  // Uploads go to the file host, not to the client's usual base. Trailing slashes are dropped so
  // that joining the path does not double them.
  QString base = fileHost_.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = base + QStringLiteral("/api/PictureUpload");
  options.body = MultipartForm().addFile(QStringLiteral("PictureFile"), fileName, bytes, QString());
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::optional<QString> failed;
  try {
    response = co_await client.fetch(std::move(options));
  } catch (const HttpError& error) {
    // Only transport errors are reworded; other exceptions pass through to the caller unchanged.
    // Past the check below, the response is therefore set.
    failed = storeUploadFailureText(error);
  }
  if (failed) throw ApiException(*failed);
  throwIfFailed(response->data);
  const QJsonObject body = storeAsMap(response->data);
  const QJsonObject data = storeAsMap(body.value(QLatin1StringView("data")));
  // The first of these that is present decides, usable or not: "data.id" of 0 beside a top-level
  // "id" of 7 ends in the exception, not in 7.
  for (const QJsonValue& v : {data.value(QLatin1StringView("id")), data.value(QLatin1StringView("pictureId")), body.value(QLatin1StringView("id")),
                              body.value(QLatin1StringView("pictureId"))}) {
    if (v.isNull() || v.isUndefined()) continue;
    const std::optional<qint64> id = asIntOrNull(v);
    if (id && *id > 0 && *id <= std::numeric_limits<int>::max()) co_return int(*id);
    break;
  }
  throw ApiException(QStringLiteral("شناسه تصویر از سرور دریافت نشد."));
}

}  // namespace brivel

namespace brivel {

// Rethrows the stored exception to recover its type, so the pointer must not be null. Errors that
// carry their own message show it, and a bare transport error is worded through ApiFailure.
QString storeFailureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiFailure& failure) {
    return failure.message();
  } catch (const ApiException& refused) {
    return refused.message();
  } catch (const HttpError& transport) {
    return ApiFailure::fromDio(transport, QStringLiteral("ارتباط با سرور انجام نشد.")).message();
  } catch (...) {
  }
  // Reached by other types, such as the StateError of an update whose outcome is unknown.
  return errorText(error);
}

}  // namespace brivel
