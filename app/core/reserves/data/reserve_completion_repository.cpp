/*
 * Talks to the provider API about one reserve: reads it and its packages, lists the packages that
 * can be added, completes or moves it, and stores, reads and analyses its invoice. Replies are
 * reduced by unwrap, map and rows to plain JSON, then turned into snapshots and packages. Invoice
 * calls that go through invoiceRequest fail with ReserveInvoiceFailure, which can carry a code and
 * a retry time; the other requests fail with ApiFailure. Two members outlive a call: uncertain_
 * holds completions whose answer was lost and moveDoubts_ does the same for moves, so complete()
 * reads the reserve before it sends such a completion again.
 */
#include "app/core/reserves/data/reserve_completion_repository.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

const QString kProvider = QStringLiteral("/api/Provider");
// Page size times page limit bounds one catalogue read to 100 requests, or 10,000 services, even
// if the server keeps announcing a larger total.
constexpr int kCatalogPageSize = 100;
constexpr int kCatalogPageLimit = 100;
constexpr auto kAnalysisTimeout = std::chrono::seconds(60);
// 366 days in seconds, 31,622,400; the upper clamp for a retry wait.
constexpr double kLongestRetryWait = 366.0 * 24 * 3600;

// An absent key and an explicit null count alike; false, 0 and an empty string are values.
bool isMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The first of the keys that holds a value other than null.
QJsonValue firstOf(const QJsonObject& o, std::initializer_list<const char*> keys) {
  // The order of the keys is their precedence: {"packageName": null, "name": "Wash"} asked for
  // packageName, name gives "Wash", while an empty packageName would end the search.
  for (const char* key : keys) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!isMissing(v)) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

// Text of the first key that holds a value; a value without a text form becomes an empty string,
// so callers cannot tell it from a missing one.
QString textOf(const QJsonObject& o, std::initializer_list<const char*> keys) {
  return jsonTextForm(firstOf(o, keys)).value_or(QString());
}

// A required id: a JSON number, truncated.
qint64 requiredId(const QJsonObject& o, const QString& key) {
  // Throwing here makes one row without an id fail the whole list, rather than letting a package
  // with a made-up id reach the caller.
  const std::optional<qint64> id = strictInteger(o, key);
  if (!id) throw JsonTypeError(key);
  return *id;
}

// Plain functions: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseAsApiFailure(std::exception_ptr failure) {
  // Only HttpError is converted; any other exception leaves as it came. The pointer must not be
  // null, so callers check it first.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, FriendlyDioException::fallbackSentence(error));
  }
}

// A write the read-back showed was not stored.
[[noreturn]] void raiseAsNotStored(std::exception_ptr failure) {
  // The failure is first turned into an ApiFailure and captured, so raiseNotStored is called
  // outside the handler with the converted error.
  std::exception_ptr converted;
  try {
    raiseAsApiFailure(failure);
  } catch (...) {
    converted = std::current_exception();
  }
  raiseNotStored(converted);
}

// Whether the reserve is at the moved-to day and minute (and start time, when one was asked).
bool holdsMove(const QJsonObject& reserve, const QDateTime& date, const std::optional<QString>& startTime) {
  // Seconds are ignored because reschedule() always sends zero seconds: a held 09:30:45 matches a
  // move to 09:30. The clock fields are compared as they stand, without a zone conversion, and an
  // unreadable doDate never matches.
  const QDateTime held = QDateTime::fromString(reserve.value(QStringLiteral("doDate")).toString(), Qt::ISODateWithMs);
  if (!held.isValid() || held.date() != date.date() || held.time().hour() != date.time().hour() ||
      held.time().minute() != date.time().minute())
    return false;
  // The first five characters are hours and minutes, so a stored "09:30:00" equals an asked
  // "09:30". Without an asked start time the day and minute above are enough.
  return !startTime || reserve.value(QStringLiteral("startTime")).toString().left(5) == startTime->left(5);
}

// Invoice counterpart of raiseAsApiFailure. A cancelled request is rethrown as the HttpError it
// is, so the caller can tell its own cancel from a failure; `now` is the base for the retry time.
[[noreturn]] void raiseAsInvoiceFailure(std::exception_ptr failure, const QDateTime& now) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    if (error.type() == HttpErrorType::Cancel) throw;
    throw ReserveInvoiceFailure::fromDio(error, now);
  }
}

// Key of uncertain_ and moveDoubts_. The kind is part of it, so reserves of two kinds with the
// same number do not share a doubt.
QString reserveCompletionKey(ReserveKind kind, qint64 id) { return reserveKindName(kind) + QLatin1Char('/') + QString::number(id); }

// The id part of a path: the decimal id.
QString idText(qint64 id) { return QString::number(id); }

}  // namespace

// --- ReserveInvoiceFailure --------------------------------------------------------------------

std::optional<QString> invoiceCodeOf(const QJsonValue& body) {
  // Looks for the first string starting with INVOICE_ in errorCode, code, message and then the
  // item2 of each entry in messages. With errorCode "E1" and message "INVOICE_FILE_CHANGED" the
  // result is the message, because a candidate without the prefix is passed over.
  if (!body.isObject()) return std::nullopt;
  const QJsonObject o = body.toObject();
  QList<QJsonValue> candidates{o.value(QStringLiteral("errorCode")), o.value(QStringLiteral("code")), o.value(QStringLiteral("message"))};
  // The array is named in the loop's init part so that it lives as long as the iteration over it.
  for (const QJsonArray jsonList = o.value(QStringLiteral("messages")).toArray(); const QJsonValue& m : jsonList)
    if (m.isObject()) candidates.append(m.toObject().value(QStringLiteral("item2")));
  for (const QJsonValue& c : candidates)
    if (c.isString() && c.toString().startsWith(QLatin1String("INVOICE_"))) return c.toString();
  return std::nullopt;
}

// Turns a 429 answer into the moment a new try is allowed. Sources in order: a number in the
// header, retryAfterSeconds in the body, a date in the header, then two minutes. A header of "30"
// at 12:00:00 gives 12:00:30.
std::optional<QDateTime> invoiceRetryTime(const HttpResponse& response, const QDateTime& now) {
  if (response.statusCode != 429) return std::nullopt;
  const std::optional<QString> header = response.headers.value(QStringLiteral("retry-after"));
  std::optional<double> seconds;
  if (header) seconds = jsonNumber(QJsonValue(*header));
  // An infinite or NaN number is dropped here, so the body still gets its turn and no such value
  // reaches the conversion to whole seconds.
  if (seconds && !std::isfinite(*seconds)) seconds.reset();
  if (!seconds && response.data.isObject()) {
    const QJsonObject body = response.data.toObject();
    QJsonValue raw = body.value(QStringLiteral("retryAfterSeconds"));
    // The body may carry the wait at its top level or inside data; the top level wins unless it is
    // missing or null.
    if (isMissing(raw)) raw = body.value(QStringLiteral("data")).toObject().value(QStringLiteral("retryAfterSeconds"));
    seconds = jsonNumber(raw);
    if (seconds && !std::isfinite(*seconds)) seconds.reset();
  }
  // A wait is at most a year: a larger number (up to 1e308) would not convert to whole seconds.
  if (seconds) return now.addSecs(qint64(std::clamp(std::ceil(*seconds), 0.0, kLongestRetryWait)));
  // Reached only when neither header nor body gave a number, so a number in the body beats a date
  // in the header.
  if (header) {
    QString text = header->trimmed();
    // The format below has no zone part, so the suffix of a date such as "Wed, 21 Oct 2015
    // 07:28:00 GMT" must go before parsing.
    if (text.endsWith(QLatin1String(" GMT"))) text.chop(4);
    // The C locale keeps the English day and month names readable whatever language the user's
    // system has.
    QDateTime at = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (at.isValid()) {
      // Parsing yields local time; this relabels the same clock reading as UTC without shifting
      // it. Without it the wait would be wrong by the user's UTC offset.
      at.setTimeSpec(Qt::UTC);
      return at;
    }
  }
  // A 429 without any usable wait still gets one, so the caller has a time to count down to.
  return now.addSecs(120);
}

ReserveInvoiceFailure ReserveInvoiceFailure::fromDio(const HttpError& error, const QDateTime& now) {
  // Empty when the request got no answer; code and retry time then stay empty too.
  const std::optional<HttpResponse>& response = error.response();
  // The error as its most derived type, so its friendly sentence is the fallback.
  std::exception_ptr self;
  try {
    error.raise();
  } catch (...) {
    self = std::current_exception();
  }
  return ReserveInvoiceFailure(ApiFailure::fromDio(error, errorText(self)), response ? invoiceCodeOf(response->data) : std::nullopt,
                               response ? invoiceRetryTime(*response, now) : std::nullopt);
}

// For an answer that arrived but was not a success. The retry time is filled only when its status
// is 429.
ReserveInvoiceFailure ReserveInvoiceFailure::fromResponse(const HttpResponse& response, const QDateTime& now) {
  return ReserveInvoiceFailure(ApiFailure::fromResponse(response), invoiceCodeOf(response.data), invoiceRetryTime(response, now));
}

// Either sign is enough: a 409 counts whatever its code, and the code counts whatever the status.
bool ReserveInvoiceFailure::fileChanged() const {
  return statusCode() == 409 || code_ == QStringLiteral("INVOICE_FILE_CHANGED");
}

// --- Pure -------------------------------------------------------------------------------------

ReserveCompletionRepository::ReserveCompletionRepository(HttpClient& client, const Clock* clock)
    : client_(client), clock_(clock ? *clock : Clock::system()) {}

// Anything but an object becomes an empty object, so lookups chained on the result find nothing
// instead of failing.
QJsonObject ReserveCompletionRepository::map(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// Accepts a bare array or an object holding it under "list" or, when that is missing or null,
// under "items". An empty "list" is a value, so "items" is then not looked at. Entries that are
// not objects are skipped, and any other shape gives an empty result.
QList<QJsonObject> ReserveCompletionRepository::rows(const QJsonValue& value) {
  QJsonValue list = value;
  if (!value.isArray()) {
    const QJsonObject o = map(value);
    list = o.value(QStringLiteral("list"));
    if (isMissing(list)) list = o.value(QStringLiteral("items"));
  }
  QList<QJsonObject> out;
  if (list.isArray())
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& row : jsonList)
      if (row.isObject()) out.append(row.toObject());
  return out;
}

// A picture comes either as a string or as an object with the address under url, path or filePath.
// Without a text there is no picture; otherwise DioClient::fileUrl makes the address.
std::optional<QString> ReserveCompletionRepository::picture(const QJsonValue& value) {
  QJsonValue v = value;
  if (!v.isString()) v = firstOf(map(value), {"url", "path", "filePath"});
  const std::optional<QString> text = jsonTextForm(v);
  if (!text) return std::nullopt;
  return DioClient::fileUrl(*text);
}

// Strips the reply envelope: {"isSuccess": true, "data": [1]} gives [1]. Only an explicit false is
// a refusal; a reply without isSuccess passes. A data key that is present is returned even when
// null, and a body without one is returned whole.
QJsonValue ReserveCompletionRepository::unwrap(const HttpResponse& response) {
  if (response.data.isObject()) {
    const QJsonObject body = response.data.toObject();
    if (body.value(QStringLiteral("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
    if (body.contains(QStringLiteral("data"))) return body.value(QStringLiteral("data"));
  }
  return response.data;
}

QString ReserveCompletionRepository::reservePath(ReserveKind kind, qint64 id) {
  return kProvider + QLatin1Char('/') + reserveKindPrefix(kind) + QStringLiteral("Reserve/") + idText(id);
}

// The item list lives under three different endpoints depending on the kind. The switch has no
// default, so a compiler with switch warnings can point here when a kind is added; the stay kinds
// break out to the return below it.
QString ReserveCompletionRepository::itemsPath(ReserveKind kind, qint64 id) {
  switch (kind) {
    case ReserveKind::clinic:
      return kProvider + QStringLiteral("/ClinicReservePackage/") + idText(id);
    case ReserveKind::coach:
    case ReserveKind::groomer:
      return kProvider + QStringLiteral("/VenueReservePackage/") + reserveKindName(kind) + QLatin1Char('/') + idText(id);
    case ReserveKind::pansion:
    case ReserveKind::school:
      break;
  }
  return kProvider + QStringLiteral("/StaySchoolReserve/") + reserveKindName(kind) + QLatin1Char('/') + idText(id);
}

// Stay-school kinds carry the id inside the path, the others in a query that is already part of
// the returned string, as in "Complete?id=7".
QString ReserveCompletionRepository::completePath(ReserveKind kind, qint64 id) {
  if (isStaySchool(kind))
    return kProvider + QStringLiteral("/StaySchoolReserve/") + reserveKindName(kind) + QLatin1Char('/') + idText(id) +
           QStringLiteral("/complete");
  return kProvider + QLatin1Char('/') + reserveKindPrefix(kind) + QStringLiteral("Reserve/Complete?id=") + idText(id);
}

// The invoice's image, upload and deletion share this address and differ only in the method;
// metadata and financials are appended to it.
QString ReserveCompletionRepository::invoicePath(ReserveKind kind, qint64 id) {
  return kProvider + QStringLiteral("/ReserveInvoice/") + reserveKindName(kind) + QLatin1Char('/') + idText(id);
}

QString ReserveCompletionRepository::analysisPath(ReserveKind kind, qint64 id) {
  return kProvider + QStringLiteral("/ReserveInvoiceAnalyze/") + reserveKindName(kind) + QLatin1Char('/') + idText(id);
}

// Builds the typed item list and hands it over together with the raw object, which the snapshot
// keeps its other answers from.
ReserveCompletionSnapshot ReserveCompletionRepository::snapshotOf(const QJsonObject& data) {
  QList<ReserveCompletionPackage> items;
  const QList<QJsonObject> source = rows(data.value(QStringLiteral("items")));
  items.reserve(source.size());
  for (const QJsonObject& row : source) {
    // Rows with status 3 or marked removed are left out. This comes before the id check, so such a
    // row cannot fail the snapshot through a bad id.
    if (row.value(QStringLiteral("status")) == QJsonValue(3) || row.value(QStringLiteral("removed")) == QJsonValue(true)) continue;
    ReserveCompletionPackage p;
    p.id = strictInteger(row, QStringLiteral("packageId")).value_or(0);
    // A missing id reads as 0 and is refused here; one such row fails the whole snapshot.
    if (p.id < 1) throw StateError(kBadPackageId);
    p.name = textOf(row, {"packageName", "name"});
    p.serviceName = textOf(row, {"serviceName"});
    p.serviceId = strictInteger(row, QStringLiteral("serviceId")).value_or(0);
    p.price = strictRounded(row, QStringLiteral("price")).value_or(0);
    p.onlineAmount = strictRounded(row, QStringLiteral("onlineAmount")).value_or(0);
    // The picture is looked for on the row first, then in its nested package object; the service
    // picture below follows the same pattern.
    QJsonValue pic = firstOf(row, {"packagePicture", "picture"});
    if (isMissing(pic)) pic = map(row.value(QStringLiteral("package"))).value(QStringLiteral("picture"));
    p.pictureUrl = picture(pic);
    QJsonValue servicePic = row.value(QStringLiteral("servicePicture"));
    if (isMissing(servicePic)) servicePic = map(row.value(QStringLiteral("service"))).value(QStringLiteral("assistancePicture"));
    p.servicePictureUrl = picture(servicePic);
    items.append(std::move(p));
  }
  return ReserveCompletionSnapshot(data, std::move(items));
}

// Flattens services and their packages into one list, with the price for the reserve's mode.
// Packages that do not fit are kept with an unavailableReason instead of being dropped, so the
// caller can show why they cannot be chosen.
QList<ReserveCompletionPackage> ReserveCompletionRepository::servicePackages(ReserveKind kind, const QList<QJsonObject>& services,
                                                                             std::optional<qint64> mode, const QStringList& petSizes) {
  const QString kModeKey = QStringLiteral("mode");
  QList<ReserveCompletionPackage> out;
  // The packages are counted first so that the list is allocated once; rows that are skipped later
  // only leave spare room.
  qsizetype count = 0;
  for (const QJsonObject& service : services) count += service.value(QStringLiteral("packages")).toArray().size();
  out.reserve(count);
  for (const QJsonObject& service : services) {
    const qint64 serviceId = requiredId(service, QStringLiteral("id"));
    const QString serviceName = textOf(service, {"assistanceName", "name"});
    const std::optional<QString> servicePicture = picture(firstOf(service, {"assistancePicture", "picture", "imageUrl"}));
    // Only an explicit false switches a service off; a missing flag leaves it available.
    const bool serviceOff = service.value(QStringLiteral("active")) == QJsonValue(false) ||
                            service.value(QStringLiteral("approved")) == QJsonValue(false);
    for (const QJsonObject& package : rows(service.value(QStringLiteral("packages")))) {
      const QList<QJsonObject> types = rows(package.value(QStringLiteral("types")));
      // Points into `types`, which must stay unchanged for as long as this is read.
      const QJsonObject* matched = nullptr;
      for (const QJsonObject& type : types) {
        const std::optional<double> typeMode = strictNumber(type, kModeKey);
        // With a mode the first type of that mode matches; without one, the first type that has no
        // mode. For types with modes 1 and 2, mode 2 picks the second, and no mode picks neither.
        if (mode ? (typeMode && *typeMode == double(*mode)) : !typeMode) {
          matched = &type;
          break;
        }
      }
      double price = 0;
      // The matched type's price wins when it is present; otherwise the package's own price
      // applies, and 0 when that is missing too.
      if (matched && jsonPresent(*matched, QStringLiteral("price")))
        price = *strictNumber(*matched, QStringLiteral("price"));
      else
        price = strictNumber(package, QStringLiteral("price")).value_or(0);
      // A coach package adds its stay to the price: 500 with a dailyPrice of 100 and stayDays of 3
      // comes to 800. If either factor is missing, nothing is added.
      if (kind == ReserveKind::coach && matched)
        price += strictNumber(*matched, QStringLiteral("dailyPrice")).value_or(0) * strictNumber(*matched, QStringLiteral("stayDays")).value_or(0);

      ReserveCompletionPackage p;
      p.id = requiredId(package, QStringLiteral("id"));
      p.name = textOf(package, {"name"});
      // Converting an infinite or NaN double to an integer is undefined behaviour, so such a price
      // becomes 0.
      p.price = std::isfinite(price) ? qint64(std::round(price)) : 0;
      p.serviceName = serviceName;
      p.serviceId = serviceId;
      p.pictureUrl = picture(firstOf(package, {"picture", "imageUrl", "pictureUrl"}));
      p.servicePictureUrl = servicePicture;
      p.description = textOf(package, {"description", "discription"});
      // Only the first reason that applies is given, from the service down to the pet sizes. A
      // package without types is not refused for its mode, because there is nothing to compare it
      // with.
      if (serviceOff)
        p.unavailableReason = QStringLiteral("خدمت غیرفعال یا تأییدنشده است");
      else if (package.value(QStringLiteral("active")) == QJsonValue(false))
        p.unavailableReason = QStringLiteral("پکیج غیرفعال است");
      else if (mode && !types.isEmpty() && !matched)
        p.unavailableReason = QStringLiteral("با شیوهٔ رزرو سازگار نیست");
      else if (!packageAcceptsPetSizes(package, petSizes))
        p.unavailableReason = QStringLiteral("با اندازهٔ پت این رزرو سازگار نیست");
      out.append(std::move(p));
    }
  }
  return out;
}

// Turns the flat stay-school catalogue into the same package type that servicePackages gives. The
// rows belong to no service, so a general label made from the kind stands in for the service name.
QList<ReserveCompletionPackage> ReserveCompletionRepository::extraServices(ReserveKind kind, const QList<QJsonObject>& source) {
  QList<ReserveCompletionPackage> out;
  out.reserve(source.size());
  for (const QJsonObject& row : source) {
    ReserveCompletionPackage p;
    p.id = requiredId(row, QStringLiteral("id"));
    p.name = textOf(row, {"name"});
    p.price = strictRounded(row, QStringLiteral("price")).value_or(0);
    p.serviceName = QStringLiteral("خدمات اضافهٔ ") + reserveKindLabel(kind);
    if (row.value(QStringLiteral("active")) == QJsonValue(false)) p.unavailableReason = QStringLiteral("غیرفعال");
    p.pictureUrl = picture(firstOf(row, {"picture", "imageUrl"}));
    p.description = textOf(row, {"description"});
    out.append(std::move(p));
  }
  return out;
}

// Judges a picture by its leading bytes, never by its name. Each size check stands before the
// reads it covers, since at() must not go past the end.
QString ReserveCompletionRepository::imageType(const QByteArray& b) {
  // A plain char may be signed, in which case the byte 0xFF would read as -1 and never equal 0xFF.
  const auto at = [&](int i) { return static_cast<unsigned char>(b.at(i)); };
  if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return QStringLiteral("image/jpeg");
  if (b.size() >= 8 && b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return QStringLiteral("image/png");
  // The four bytes between the two marks hold the file's size and are skipped, hence the offset of
  // 8 and the minimum of 12.
  if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
  throw StateError(kBadPicture);
}

// Checks an invoice file and gives its MIME type; the uploading methods call it while building the
// form, so a bad file throws before any request. An empty file and one over the limit raise the
// same error.
QString ReserveCompletionRepository::fileType(const QByteArray& bytes, const QString& name) {
  if (bytes.isEmpty() || bytes.size() > kMaxInvoiceBytes) throw StateError(kTooLarge);
  // Only this extension is taken from the name. An xlsx is a ZIP archive and must start like one;
  // if it does not, it is refused and not tried as a picture. Any other name is ignored, so JPEG
  // bytes called "scan.pdf" pass as image/jpeg.
  if (name.toLower().endsWith(QLatin1String(".xlsx"))) {
    if (bytes.size() >= 4 && bytes.startsWith(QByteArray("PK\x03\x04", 4)))
      return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    throw StateError(kBadXlsx);
  }
  return imageType(bytes);
}

// --- Requests ---------------------------------------------------------------------------------

QCoro::Task<QJsonValue> ReserveCompletionRepository::request(QString method, QString path, QJsonValue data, QueryItems query) {
  HttpRequestOptions options;
  options.method = method;
  options.path = path;
  options.query = std::move(query);
  // Undefined means no body at all; a JSON null would still be set as one.
  if (!data.isUndefined()) options.body = data;
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.fetch(std::move(options));
  } catch (const HttpError&) {
    // The error is only stored here and converted after the handler, because this coroutine must
    // not throw from inside a catch. Exceptions of other types leave unconverted.
    failure = std::current_exception();
  }
  if (failure) raiseAsApiFailure(failure);
  co_return unwrap(response);
}

QCoro::Task<QJsonObject> ReserveCompletionRepository::loadReserve(ReserveKind kind, qint64 id) {
  const QJsonValue result = co_await request(QStringLiteral("GET"), reservePath(kind, id));
  co_return map(result);
}

QCoro::Task<ReserveCompletionSnapshot> ReserveCompletionRepository::loadItems(ReserveKind kind, qint64 id) {
  const QJsonValue result = co_await request(QStringLiteral("GET"), itemsPath(kind, id));
  co_return snapshotOf(map(result));
}

// Lists what can be added to a reserve of this venue. Stay-school kinds answer in one request and
// ignore mode and pet sizes; the others are read page by page through servicePackages.
QCoro::Task<QList<ReserveCompletionPackage>> ReserveCompletionRepository::catalog(ReserveKind kind, qint64 venueId,
                                                                                 std::optional<qint64> mode, QStringList petSizes) {
  // Refused before any request goes out.
  if (venueId < 1) throw StateError(kNoVenue);
  if (isStaySchool(kind)) {
    const QJsonValue reply = co_await request(QStringLiteral("GET"), kProvider + QStringLiteral("/StaySchoolReserve/catalog/") +
                                                                          reserveKindName(kind) + QLatin1Char('/') + idText(venueId));
    co_return extraServices(kind, rows(reply));
  }
  QList<ReserveCompletionPackage> out;
  const QString path = kProvider + QLatin1Char('/') + reserveKindPrefix(kind) + QStringLiteral("Service");
  for (int page = 1; page <= kCatalogPageLimit; ++page) {
    const QueryItems query{{reserveKindName(kind) + QStringLiteral("Id"), idText(venueId)},
                           {QStringLiteral("pageIndex"), QString::number(page)},
                           {QStringLiteral("pageSize"), QString::number(kCatalogPageSize)}};
    const QJsonValue reply = co_await request(QStringLiteral("GET"), path, QJsonValue(QJsonValue::Undefined), query);
    const QList<QJsonObject> services = rows(reply);
    out.append(servicePackages(kind, services, mode, petSizes));
    const std::optional<double> total = strictNumber(map(reply), QStringLiteral("totalCount"));
    // Stops on an empty page, on a reply without totalCount, or once the pages asked for cover the
    // total: with 250 services, page 3 is the last because 3 × 100 reaches 250. One failing page
    // fails the whole read.
    if (!total || services.isEmpty() || double(page) * kCatalogPageSize >= *total) break;
  }
  co_return out;
}

// Creates an extra service, or changes the one named by `id`. Only stay-school kinds have this
// catalogue.
QCoro::Task<void> ReserveCompletionRepository::saveCatalog(ReserveKind kind, qint64 venueId, bool active, QString name,
                                                            std::optional<qint64> id, qint64 price) {
  const QString trimmed = name.trimmed();
  // The length is checked on the trimmed name, which is also what is sent. The price limit of
  // 10^15 lies below 2^53, so an accepted price is exact even where JSON numbers are read as
  // doubles.
  if (!isStaySchool(kind) || trimmed.isEmpty() || trimmed.size() > 300 || price < 0 || price > 1'000'000'000'000'000LL)
    throw StateError(kBadExtra);
  QString path = kProvider + QStringLiteral("/StaySchoolReserve/catalog/") + reserveKindName(kind) + QLatin1Char('/') + idText(venueId);
  if (id) path += QLatin1Char('/') + idText(*id);
  const QJsonObject body{{QStringLiteral("name"), trimmed}, {QStringLiteral("price"), price}, {QStringLiteral("active"), active}};
  co_await request(id ? QStringLiteral("PUT") : QStringLiteral("POST"), path, body);
}

// True from a completion whose answer was lost and could not be checked until a later complete()
// manages to read the reserve.
bool ReserveCompletionRepository::isUncertain(ReserveKind kind, qint64 id) const {
  return uncertain_.contains(reserveCompletionKey(kind, id));
}

// Sends a completion without repeating one that may already be stored. A clear refusal throws at
// once; a lost answer is settled by reconcile(). If that read fails as well, the key stays in
// uncertain_ and kOutcomeUnknown is thrown.
QCoro::Task<void> ReserveCompletionRepository::complete(ReserveKind kind, qint64 id, ReserveCompleteInput input,
                                                         std::optional<QString> path) {
  const QString key = reserveCompletionKey(kind, id);
  const QString target = path.value_or(completePath(kind, id));
  if (uncertain_.contains(key)) {
    // A failure of this check leaves the key, so the next attempt reads first again.
    const bool done = co_await reconcile(kind, id, target);
    // The read gave an answer, so the doubt is over either way: a stored completion returns
    // without a second PUT, and one that was not stored is sent below.
    uncertain_.remove(key);
    if (done) co_return;
  }

  HttpRequestOptions options;
  options.method = QStringLiteral("PUT");
  options.path = target;
  options.body = QJsonValue(input.toJson());
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.fetch(std::move(options));
  } catch (const HttpError&) {
    failure = std::current_exception();
  }

  if (!failure) {
    unwrap(response);  // a refusal in the envelope fails here, without a re-read
    // The PUT was accepted, so neither the result nor a failure of this re-read may change the
    // outcome.
    std::exception_ptr ignored;
    try {
      co_await reconcile(kind, id, target);
    } catch (...) {
      ignored = std::current_exception();
    }
    co_return;
  }

  // The server's answer is known here, so there is nothing to read back and no doubt to record.
  if (!writeOutcomeUnknown(failure)) raiseAsApiFailure(failure);

  // Recorded before the read-back, so the doubt remains if that read fails.
  uncertain_.insert(key);
  // Three states: true when the completion is stored, false when it is not, empty when the read
  // itself failed.
  std::optional<bool> settled;
  try {
    settled = co_await reconcile(kind, id, target);
  } catch (...) {
  }
  if (!settled) throw StateError(kOutcomeUnknown);
  uncertain_.remove(key);
  // A stored completion ends like an ordinary success; only one shown as missing raises the
  // original failure.
  if (!*settled) raiseAsNotStored(failure);
}

QCoro::Task<bool> ReserveCompletionRepository::reconcile(ReserveKind kind, qint64 id, QString completionPath) {
  // After a completion on the operator desk only the operator's own read can tell.
  if (completionPath.startsWith(QLatin1String("/api/Operator/"), Qt::CaseInsensitive)) {
    // Any one of the three signs read here means completed; the item list is not asked for on this
    // branch.
    const QJsonValue reply = co_await request(QStringLiteral("GET"), QStringLiteral("/api/Operator/") + reserveKindPrefix(kind) +
                                                                          QStringLiteral("Reserve/") + idText(id));
    const QJsonObject reserve = map(reply);
    co_return ReserveCompletionSnapshot::hasCompletionDate(reserve.value(QStringLiteral("completedAt"))) ||
        ReserveCompletionSnapshot::hasCompletionDate(reserve.value(QStringLiteral("doneDate"))) ||
        reserve.value(QStringLiteral("isComplete")) == QJsonValue(true);
  }
  // Both reads must succeed. An exception from either reaches complete(), which then treats the
  // outcome as still unknown.
  const QJsonObject reserve = co_await loadReserve(kind, id);
  const ReserveCompletionSnapshot snapshot = co_await loadItems(kind, id);
  if (snapshot.completed()) co_return true;
  if (ReserveCompletionSnapshot::hasCompletionDate(reserve.value(QStringLiteral("completedAt"))) ||
      ReserveCompletionSnapshot::hasCompletionDate(reserve.value(QStringLiteral("doneDate"))) ||
      reserve.value(QStringLiteral("isComplete")) == QJsonValue(true))
    co_return true;
  // Status 3 counts as completed for a school reserve alone; for the other kinds it proves nothing
  // here.
  co_return kind == ReserveKind::school &&
      (reserve.value(QStringLiteral("status")) == QJsonValue(3) || reserve.value(QStringLiteral("statusId")) == QJsonValue(3));
}

// Moves a reserve through settledWrite, given one closure that sends the move and one that reads
// whether the reserve already holds it.
QCoro::Task<void> ReserveCompletionRepository::reschedule(ReserveKind kind, qint64 id, QDateTime date,
                                                           std::optional<QString> newStartTime) {
  const QDate day = date.date();
  const QTime time = date.time();
  // Built from padded numbers so that the text does not depend on locale or zone: 5 March 2025,
  // 9:07 becomes "2025-03-05T09:07:00.000". holdsMove compares to the same minute.
  const QString newDate = QStringLiteral("%1-%2-%3T%4:%5:00.000")
                              .arg(day.year(), 4, 10, QLatin1Char('0'))
                              .arg(day.month(), 2, 10, QLatin1Char('0'))
                              .arg(day.day(), 2, 10, QLatin1Char('0'))
                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                              .arg(time.minute(), 2, 10, QLatin1Char('0'));
  QString path;
  QJsonObject body;
  // The two endpoints differ in shape: stay-school takes the id in the path and calls the date
  // newDate, the other takes the id in the body and calls it newDoDate.
  if (isStaySchool(kind)) {
    body = QJsonObject{{QStringLiteral("newDate"), newDate}};
    if (newStartTime) body.insert(QStringLiteral("newStartTime"), *newStartTime);
    path = kProvider + QStringLiteral("/StaySchoolReserve/") + reserveKindName(kind) + QLatin1Char('/') + idText(id) + QStringLiteral("/reschedule");
  } else {
    body = QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("newDoDate"), newDate}};
    path = kProvider + QLatin1Char('/') + reserveKindPrefix(kind) + QStringLiteral("Reserve/Reschedule");
  }
  HttpClient& client = client_;
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path, body]() {
    // The options are built anew on each call because fetch takes them by move; path and body are
    // the closure's own copies.
    HttpRequestOptions options;
    options.method = QStringLiteral("PUT");
    options.path = path;
    options.body = QJsonValue(body);
    return client.fetch(std::move(options));
  };
  // This lambda is itself a coroutine and reads its captures from the closure object, so both the
  // closure and this repository must live until its task ends.
  std::function<QCoro::Task<bool>()> holds = [this, kind, id, date, newStartTime]() -> QCoro::Task<bool> {
    const QJsonObject reserve = co_await loadReserve(kind, id);
    co_return holdsMove(reserve, date, newStartTime);
  };
  // Keyed per reserve and kept apart from uncertain_, so a doubtful move does not make a
  // completion look doubtful.
  SettledWriteDoubt doubt{&moveDoubts_, reserveCompletionKey(kind, id)};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    // Whatever settledWrite throws is held until the handler is left; raiseAsApiFailure then
    // converts an HttpError and passes the rest on.
    failure = std::current_exception();
  }
  if (failure) raiseAsApiFailure(failure);
  // A refusal inside the envelope of a delivered answer still throws here; without a response
  // there is no envelope to check.
  if (response) unwrap(*response);
}

// --- Invoice attachment -----------------------------------------------------------------------

QCoro::Task<QJsonValue> ReserveCompletionRepository::invoiceRequest(QString method, QString path, RequestBody body,
                                                                    std::shared_ptr<CancelToken> cancelToken, bool analysis) {
  HttpRequestOptions options;
  options.method = method;
  options.path = path;
  options.body = std::move(body);
  options.cancelToken = std::move(cancelToken);
  // Only analysis sets its own receive timeout, of 60 seconds; the other invoice calls keep the
  // default.
  if (analysis) options.receiveTimeout = kAnalysisTimeout;
  // Nothing of this object is read after the await: the form or block that asked may be gone.
  const QDateTime sentAt = clock_.now();
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.fetch(std::move(options));
  } catch (const HttpError&) {
    failure = std::current_exception();
  }
  if (failure) raiseAsInvoiceFailure(failure, sentAt);
  // Stricter than unwrap: isSuccess must be exactly true, so a reply without it, or one that is
  // not an object, is a failure.
  if (!response.data.isObject() || response.data.toObject().value(QStringLiteral("isSuccess")) != QJsonValue(true))
    throw ReserveInvoiceFailure::fromResponse(response, sentAt);
  co_return response.data.toObject().value(QStringLiteral("data"));
}

// The reply is the file itself and not an envelope, so this goes around invoiceRequest and returns
// the raw bytes. Its failures are therefore ApiFailure, without an invoice code or retry time.
QCoro::Task<QByteArray> ReserveCompletionRepository::invoiceImage(ReserveKind kind, qint64 id) {
  HttpRequestOptions options;
  options.path = invoicePath(kind, id);
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.fetch(std::move(options));
  } catch (const HttpError&) {
    failure = std::current_exception();
  }
  if (failure) raiseAsApiFailure(failure);
  co_return response.rawBody;
}

QCoro::Task<std::optional<QJsonObject>> ReserveCompletionRepository::invoiceMetadata(ReserveKind kind, qint64 id) {
  const QJsonValue data = co_await invoiceRequest(QStringLiteral("GET"), invoicePath(kind, id) + QStringLiteral("/metadata"), {}, nullptr, false);
  // A success without data gives nullopt, which callers can tell apart from metadata that is
  // merely empty.
  if (data.isNull() || data.isUndefined()) co_return std::nullopt;
  co_return map(data);
}

QCoro::Task<QJsonObject> ReserveCompletionRepository::uploadInvoice(ReserveKind kind, qint64 id, QByteArray bytes, QString fileName) {
  MultipartForm form;
  // The declared type comes from fileType, which throws on a bad file before the request is made.
  form.addFile(QStringLiteral("file"), fileName, bytes, fileType(bytes, fileName));
  const QJsonValue data = co_await invoiceRequest(QStringLiteral("POST"), invoicePath(kind, id), form, nullptr, false);
  co_return map(data);
}

QCoro::Task<QJsonObject> ReserveCompletionRepository::confirmInvoiceFinancials(ReserveKind kind, qint64 id,
                                                                               ReserveInvoiceReference reference,
                                                                               ReserveInvoiceAnalysis analysis) {
  // Runs before the body is built, so an analysis that fails validation is never sent.
  analysis.validate();
  // The id and the content hash together tie the confirmed figures to one exact file, not just to
  // the reserve.
  const QJsonObject body{{QStringLiteral("confirmed"), true},
                         {QStringLiteral("invoiceId"), reference.invoiceId},
                         {QStringLiteral("contentSha256"), reference.contentSha256},
                         {QStringLiteral("financials"), analysis.toFinancialJson()}};
  const QJsonValue data =
      co_await invoiceRequest(QStringLiteral("PUT"), invoicePath(kind, id) + QStringLiteral("/financials"), QJsonValue(body), nullptr, false);
  co_return map(data);
}

// Analyses a file that is sent along with the request. The call can be cancelled through the
// token, and a cancel arrives as the plain HttpError. The currency goes to the server and is also
// given to fromJson.
QCoro::Task<ReserveInvoiceAnalysis> ReserveCompletionRepository::analyze(ReserveKind kind, qint64 id, QByteArray bytes,
                                                                         QString fileName, QString currency,
                                                                         std::shared_ptr<CancelToken> cancelToken) {
  MultipartForm form;
  form.addFile(QStringLiteral("file"), fileName, bytes, fileType(bytes, fileName));
  form.addField(QStringLiteral("currency"), currency);
  const QJsonValue data = co_await invoiceRequest(QStringLiteral("POST"), analysisPath(kind, id), form, std::move(cancelToken), true);
  co_return ReserveInvoiceAnalysis::fromJson(map(data), false, currency);
}

// The same analysis for an invoice already on the server: its id and content hash replace the
// file, so no bytes are uploaded and fileType is not involved.
QCoro::Task<ReserveInvoiceAnalysis> ReserveCompletionRepository::analyzeStored(ReserveKind kind, qint64 id,
                                                                               ReserveInvoiceReference reference, QString currency,
                                                                               std::shared_ptr<CancelToken> cancelToken) {
  MultipartForm form;
  form.addField(QStringLiteral("invoiceId"), QString::number(reference.invoiceId));
  form.addField(QStringLiteral("contentSha256"), reference.contentSha256);
  form.addField(QStringLiteral("currency"), currency);
  const QJsonValue data = co_await invoiceRequest(QStringLiteral("POST"), analysisPath(kind, id), form, std::move(cancelToken), true);
  co_return ReserveInvoiceAnalysis::fromJson(map(data), false, currency);
}

QCoro::Task<void> ReserveCompletionRepository::deleteInvoice(ReserveKind kind, qint64 id) {
  // The returned data is dropped; a refusal still throws from invoiceRequest.
  co_await invoiceRequest(QStringLiteral("DELETE"), invoicePath(kind, id), {}, nullptr, false);
}

}  // namespace brivel
