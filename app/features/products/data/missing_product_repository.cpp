/*
 * Turns calls about missing-product reports into HTTP requests, and the JSON answers into records.
 * Reading goes through `listWith` and `call`. Each write builds its request, a `held` check that
 * recognises the write's effect in a fresh list, and a key naming the write, then hands them to
 * `settledCall`. That gives back the answer's data, or nothing when the list already showed the
 * effect, in which case the result comes from the shared `ReadBack` or from the arguments. The
 * writes of one repository share one set of doubts, so a retry must build the same key as the try
 * before it.
 */
#include "app/features/products/data/missing_product_repository.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/multipart_form.h"
#include "app/core/utils/json_read.h"
#include "app/features/products/data/product_import_repository.h"

namespace brivel {

namespace {

// Missing, null and blank values all become none, so callers never meet an empty text: "  " gives
// none and " ab " gives "ab".
std::optional<QString> textOf(const QJsonValue& value) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  QString text = value.isString() ? value.toString() : jsonText(value);
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A number's integer part; a text with thousands commas ("1,204") read as a whole number.
std::optional<qint64> integerOf(const QJsonValue& value) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Converting a double outside the qint64 range is undefined behaviour, so NaN, infinities and
    // magnitudes above 9.0e18 (just under 2^63, about 9.22e18) are dropped first.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    // Truncation goes toward zero: 12.9 gives 12 and -12.9 gives -12.
    return qint64(std::trunc(d));
  }
  QString text = value.isString() ? value.toString() : jsonText(value);
  text.remove(QLatin1Char(','));
  bool ok = false;
  // The whole remaining text must be an integer. "1,204" becomes "1204" and parses, while the text
  // "12.5" gives none, although the JSON number 12.5 gives 12.
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// None is written as an explicit null, so the key stays in the JSON object instead of
// disappearing.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
// The number passes through a double, which holds whole numbers exactly up to 2^53.
QJsonValue orNull(const std::optional<qint64>& v) { return v ? QJsonValue(double(*v)) : QJsonValue(QJsonValue::Null); }

// The status is set only when the server answered; a request that got no response carries none,
// which lets a caller tell the two apart.
ProductImportException transportFailure(const HttpError& error, const QString& fallback) {
  const std::optional<int> status = error.response() ? std::optional(error.response()->statusCode) : std::nullopt;
  return ProductImportException(ApiFailure::fromDio(error, fallback).message(), status);
}

// One request with its fallback text: the envelope's data, or the seller's sentence.
QCoro::Task<QJsonObject> call(HttpClient& client, HttpRequestOptions options, QString fallback) {
  std::optional<HttpResponse> response;
  std::optional<ProductImportException> failure;
  try {
    response = co_await client.fetch(std::move(options));
  } catch (const HttpError& error) {
    failure = transportFailure(error, fallback);
  }
  // Only HttpError is converted; any other exception has already passed through. Beyond this line
  // `response` holds a value, because the try block either set it or recorded a failure.
  if (failure) throw *failure;
  co_return MissingProductRepository::envelopeData(response->data, fallback);
}

// Takes the client rather than the repository, so that both `list` and the read-back inside
// `settledCall` can use it. It asks for a single page of `kPageSize` records.
QCoro::Task<QList<MissingProduct>> listWith(HttpClient& client) {
  HttpRequestOptions options;
  options.path = MissingProductRepository::kPath;
  options.query = {{QStringLiteral("pageSize"), QString::number(MissingProductRepository::kPageSize)}};
  const QString fallback = MissingProductRepository::kListFallback;
  const QJsonObject data = co_await call(client, std::move(options), fallback);
  co_return MissingProductRepository::parseList(data);
}

// Returns a copy, so the record outlives the list it was found in.
std::optional<MissingProduct> findIn(const QList<MissingProduct>& list, qint64 id) {
  for (const MissingProduct& p : list)
    if (p.id == id) return p;
  return std::nullopt;
}

// What the read-back found, for the write it settled as held.
struct ReadBack {
  // Filled by the checks that look up one report by id (submit, update, and the two picture
  // writes). The checks of `report` and `remove` leave it empty, as their results need no record.
  std::optional<MissingProduct> record;
};

// Sends once; a lost answer or a 5xx is settled by `held` over the reports read back. None means
// the read-back showed the write held (its record, when any, is in `found`).
QCoro::Task<std::optional<QJsonObject>> settledCall(HttpClient& client, HttpRequestOptions options, QString fallback,
                                                    std::function<bool(const QList<MissingProduct>&, ReadBack&)> held,
                                                    std::shared_ptr<WriteDoubts> doubts, QString key, std::shared_ptr<ReadBack> found) {
  // The options are captured by copy and not moved into the request, so the function can be called
  // more than once with the same content.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, options]() { return client.fetch(options); };
  // This lambda is itself a coroutine. Its captures live in the function object and not in the
  // coroutine frame, so that object must outlive the read it starts.
  std::function<QCoro::Task<bool>()> holds = [&client, held, found]() -> QCoro::Task<bool> {
    // A failed read throws instead of returning false: "could not look" must not be mistaken for
    // "looked, and the write did not hold".
    const QList<MissingProduct> reports = co_await listWith(client);
    co_return held(reports, *found);
  };
  // The doubt carries a raw pointer; the `doubts` parameter, kept in this coroutine's frame, holds
  // the object alive until the write is settled.
  const SettledWriteDoubt doubt{doubts.get(), key, {}};
  std::optional<HttpResponse> response;
  std::optional<ProductImportException> refused;
  std::exception_ptr other;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), doubt);
  } catch (const HttpError& error) {
    refused = transportFailure(error, fallback);
  } catch (...) {
    // Keeps the exception with its own type, so a refusal that is already a ProductImportException
    // is rethrown below unchanged.
    other = std::current_exception();
  }
  if (refused) throw *refused;
  if (other) std::rethrow_exception(other);
  // Both failures must be thrown before this test. They also leave `response` empty, and would
  // otherwise pass for a write that held.
  if (!response) co_return std::nullopt;
  // An answer that arrived can still be a refusal in its envelope, and that throws here.
  co_return MissingProductRepository::envelopeData(response->data, fallback);
}

}  // namespace

QString missingProductStatusLabel(MissingProductStatus status) {
  switch (status) {
    case MissingProductStatus::draft: return QStringLiteral("پیش‌نویس");
    case MissingProductStatus::submitted: return QStringLiteral("در انتظار بررسی");
    case MissingProductStatus::approved: return QStringLiteral("تأیید شده");
    case MissingProductStatus::rejected: return QStringLiteral("رد شده");
  }
  // Reached only by a value outside the enum; it gives an empty label.
  return {};
}

// Anything but an array gives an empty list. Entries that are not objects or have no usable URL
// are skipped and the rest keep their order, so the list can be shorter than the array.
QList<MissingProductPicture> MissingProductPicture::parseAll(const QJsonValue& value) {
  QList<MissingProductPicture> list;
  if (!value.isArray()) return list;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const std::optional<QString> url = textOf(o.value(QLatin1StringView("pictureUrl")));
    if (!url) continue;
    // A picture without a readable id is kept under id 0, since its URL can still be shown.
    list << MissingProductPicture{integerOf(o.value(QLatin1StringView("pictureId"))).value_or(0), *url};
  }
  return list;
}

// Case and surrounding spaces do not matter: " Submitted " is submitted. Any word not matched here
// falls back to draft, which `needsWork` counts as the seller's to complete.
MissingProductStatus MissingProduct::parseStatus(const QJsonValue& value) {
  const QString text = (value.isString() ? value.toString() : jsonText(value)).trimmed().toLower();
  if (text == QLatin1String("submitted")) return MissingProductStatus::submitted;
  if (text == QLatin1String("approved")) return MissingProductStatus::approved;
  if (text == QLatin1String("rejected")) return MissingProductStatus::rejected;
  return MissingProductStatus::draft;
}

// Never refuses a record: an unreadable id becomes 0, an unreadable name becomes empty, and the
// optional fields become none.
MissingProduct MissingProduct::fromJson(const QJsonObject& json) {
  MissingProduct p;
  p.id = integerOf(json.value(QLatin1StringView("id"))).value_or(0);
  p.name = textOf(json.value(QLatin1StringView("name"))).value_or(QString());
  p.brand = textOf(json.value(QLatin1StringView("brand")));
  p.packageSize = textOf(json.value(QLatin1StringView("packageSize")));
  p.description = textOf(json.value(QLatin1StringView("description")));
  p.price = integerOf(json.value(QLatin1StringView("price")));
  p.quantity = integerOf(json.value(QLatin1StringView("quantity")));
  // The choice depends on the key being present, not on its value: {"pictureUrl": null, "picture":
  // "a"} gives no picture, because "picture" is read only when "pictureUrl" is absent.
  const QJsonValue picture = json.contains(QLatin1StringView("pictureUrl")) ? json.value(QLatin1StringView("pictureUrl")) : json.value(QLatin1StringView("picture"));
  p.pictureUrl = textOf(picture);
  p.pictures = MissingProductPicture::parseAll(json.value(QLatin1StringView("pictures")));
  p.status = parseStatus(json.value(QLatin1StringView("status")));
  p.rejectionReason = textOf(json.value(QLatin1StringView("rejectionReason")));
  p.productId = integerOf(json.value(QLatin1StringView("productId")));
  return p;
}

// The name is always replaced. None cannot clear a field; an empty string does replace the old
// text, and `toUpdateJson` then sends "" and not null. Id, status and pictures carry over.
MissingProduct MissingProduct::copyWith(const QString& newName, std::optional<QString> newBrand, std::optional<QString> newDescription,
                                        std::optional<QString> newPackageSize, std::optional<qint64> newPrice,
                                        std::optional<qint64> newQuantity) const {
  MissingProduct p = *this;
  p.name = newName;
  if (newBrand) p.brand = newBrand;
  if (newDescription) p.description = newDescription;
  if (newPackageSize) p.packageSize = newPackageSize;
  if (newPrice) p.price = newPrice;
  if (newQuantity) p.quantity = newQuantity;
  return p;
}

// Checks the name before the picture, so a report lacking both gets the name message first. Either
// an entry in `pictures` or the single `pictureUrl` satisfies the picture rule.
std::optional<QString> MissingProduct::submitIssue() const {
  if (name.trimmed().isEmpty()) return QStringLiteral("نام محصول را وارد کنید.");
  if (!pictures.isEmpty() || pictureUrl) return std::nullopt;
  return QStringLiteral("یک تصویر برای محصول اضافه کنید.");
}

// Holds the fields an edit sends, with null for those without a value; status and pictures stay
// out. `update` also compares this object to decide whether an edit held, so a field added here
// becomes part of that comparison.
QJsonObject MissingProduct::toUpdateJson() const {
  return QJsonObject{{QStringLiteral("id"), double(id)},         {QStringLiteral("name"), name},
                     {QStringLiteral("brand"), orNull(brand)},   {QStringLiteral("packageSize"), orNull(packageSize)},
                     {QStringLiteral("description"), orNull(description)}, {QStringLiteral("price"), orNull(price)},
                     {QStringLiteral("quantity"), orNull(quantity)}};
}

// Unlike the update body, an absent brand or package size is left out instead of sent as null.
QJsonObject MissingProductDraft::toJson() const {
  QJsonObject json{{QStringLiteral("name"), name}};
  if (brand) json.insert(QStringLiteral("brand"), *brand);
  if (packageSize) json.insert(QStringLiteral("packageSize"), *packageSize);
  json.insert(QStringLiteral("source"), QStringLiteral("shelf"));
  return json;
}

QJsonObject MissingProductRepository::envelopeData(const QJsonValue& body, const QString& fallback) {
  // The refusal rule is the import's; only the result differs (a data that is not an object
  // gives the body).
  ProductImportRepository::successfulData(body, fallback);
  const QJsonObject map = body.isObject() ? body.toObject() : QJsonObject();
  QJsonValue data = map.value(QLatin1StringView("data"));
  // Only an absent "data" leads to "Data". With {"data": null, "Data": {}} the null is kept, and
  // since it is not an object the whole body is returned.
  if (data.isUndefined()) data = map.value(QLatin1StringView("Data"));
  return data.isObject() ? data.toObject() : map;
}

// A missing "items", or one that is not an array, reads as an empty list, not as an error.
QList<MissingProduct> MissingProductRepository::parseList(const QJsonObject& data) {
  QList<MissingProduct> list;
  for (const QJsonValue& v : data.value(QLatin1StringView("items")).toArray())
    if (v.isObject()) list << MissingProduct::fromJson(v.toObject());
  return list;
}

std::pair<QString, QString> MissingProductRepository::imageType(const QByteArray& bytes) {
  // The size is tested before any byte is read. The cast is needed because char may be signed,
  // where the byte 137 would compare as -119.
  if (bytes.size() >= 4 && quint8(bytes[0]) == 137 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return {QStringLiteral("png"), QStringLiteral("image/png")};
  // "RIFF" also opens other formats, so bytes 8 and 9 decide: a WAV file has "WA" there and fails.
  // Whatever matches neither test, empty input included, is labelled JPEG.
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes[8] == 'W' && bytes[9] == 'E') return {QStringLiteral("webp"), QStringLiteral("image/webp")};
  return {QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
}

QString MissingProductRepository::baseName(const QString& path) {
  QString name = ProductImportRepository::partFileName(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Only the last extension goes: "a.b.jpg" becomes "a.b". A name whose only dot comes first, such
  // as ".jpg", stays whole.
  if (dot > 0) name.truncate(dot);
  return name.isEmpty() ? QStringLiteral("product") : name;
}

QCoro::Task<QList<MissingProduct>> MissingProductRepository::list() { return listWith(client_); }

QCoro::Task<MissingProductReportResult> MissingProductRepository::report(QList<MissingProductDraft> drafts) {
  // The client and, further down, the doubts are copied into locals before the first suspension,
  // so nothing after it reads `this`. The client itself must outlive the task.
  HttpClient& client = client_;
  QJsonArray items;
  QStringList keys;
  for (const MissingProductDraft& d : drafts) {
    items.append(d.toJson());
    // Draft names and listed names go through the same key function, so they are compared in the
    // same form.
    keys << compactProductKey(d.name);
  }
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = kPath;
  options.body = QJsonValue(QJsonObject{{QStringLiteral("items"), items}});
  // Names are the store's own: every name on the list is this report.
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [keys](const QList<MissingProduct>& reports, ReadBack&) {
    // One missing name is enough to say the write did not hold, because the drafts went out as one
    // request.
    return std::all_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
      return std::any_of(reports.cbegin(), reports.cend(), [&](const MissingProduct& r) { return compactProductKey(r.name) == key; });
    });
  };
  auto found = std::make_shared<ReadBack>();
  // The key follows the order of the drafts: keys a and b give "report:a|b". A retry finds the
  // earlier doubt only with the same drafts in the same order.
  const QString key = QStringLiteral("report:") + keys.join(u'|');
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::optional<QJsonObject> data = co_await settledCall(client, std::move(options), kReportFallback, std::move(held), doubts, key, found);
  MissingProductReportResult result;
  if (!data) {
    // Held, but how many were new is not known: count them as known.
    result.alreadyKnown = int(drafts.size());
    co_return result;
  }
  // A count the answer lacks is reported as 0.
  result.created = int(integerOf(data->value(QLatin1StringView("created"))).value_or(0));
  result.alreadyKnown = int(integerOf(data->value(QLatin1StringView("alreadyKnown"))).value_or(0));
  co_return result;
}

QCoro::Task<MissingProduct> MissingProductRepository::submit(qint64 id) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = kPath + QLatin1Char('/') + QString::number(id) + QStringLiteral("/submit");
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [id](const QList<MissingProduct>& reports, ReadBack& found) {
    found.record = findIn(reports, id);
    // Approved counts as well, since the review may have moved on before the list was read; draft
    // and rejected do not show that this submission arrived.
    return found.record && (found.record->status == MissingProductStatus::submitted || found.record->status == MissingProductStatus::approved);
  };
  auto found = std::make_shared<ReadBack>();
  const QString key = QStringLiteral("submit:") + QString::number(id);
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::optional<QJsonObject> data = co_await settledCall(client, std::move(options), kSubmitFallback, std::move(held), doubts, key, found);
  // No data means `held` returned true, which it does only with a record set, so the dereference
  // has a value. The picture writes rely on the same rule.
  co_return data ? MissingProduct::fromJson(*data) : *found->record;
}

QCoro::Task<MissingProduct> MissingProductRepository::uploadPicture(MissingProduct before, MissingProductUpload file) {
  HttpClient& client = client_;
  QByteArray bytes;
  // Bytes in memory win over the path, even when empty; the path then serves only for the file
  // name.
  if (file.bytes) {
    bytes = *file.bytes;
  } else {
    QFile f(file.path);
    // An unreadable file fails here, before any request is sent, so it leaves no doubt behind.
    if (!f.open(QIODevice::ReadOnly)) throw ProductImportException(kUploadFallback);
    bytes = f.readAll();
  }
  const auto [extension, contentType] = imageType(bytes);
  MultipartForm form;
  // The extension comes from the content, not the name: PNG bytes at "shelf.jpg" are sent as a
  // .png with a matching content type.
  form.addFile(QStringLiteral("image"), baseName(file.path) + QLatin1Char('.') + extension, bytes, contentType);
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = kPath + QLatin1Char('/') + QString::number(before.id) + QStringLiteral("/picture");
  options.body = std::move(form);
  options.sendTimeout = std::chrono::seconds(kUploadSendSeconds);
  QSet<qint64> known;
  for (const MissingProductPicture& p : before.pictures) known.insert(p.pictureId);
  const qint64 id = before.id;
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [id, known](const QList<MissingProduct>& reports, ReadBack& found) {
    found.record = findIn(reports, id);
    // Compares ids only. If the caller knew pictures 4 and 7, a list showing 4, 7 and 9 proves the
    // upload, while 4 and 7 alone do not.
    return found.record && std::any_of(found.record->pictures.cbegin(), found.record->pictures.cend(),
                                       [&](const MissingProductPicture& p) { return !known.contains(p.pictureId); });
  };
  auto found = std::make_shared<ReadBack>();
  // One upload at a time per report, and the key names what the report held before, so a retry
  // after a doubt reads against the same pictures.
  QStringList ids;
  for (qint64 k : known) ids << QString::number(k);
  // QSet has no fixed order, so without sorting the same pictures could give different keys. The
  // sort is by text ("10" before "9"), which is enough because only sameness matters.
  std::sort(ids.begin(), ids.end());
  // Report 12 with pictures 4 and 7 gives "picture:12:4,7".
  const QString key = QStringLiteral("picture:") + QString::number(id) + QLatin1Char(':') + ids.join(u',');
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::optional<QJsonObject> data = co_await settledCall(client, std::move(options), kUploadFallback, std::move(held), doubts, key, found);
  co_return data ? MissingProduct::fromJson(*data) : *found->record;
}

QCoro::Task<MissingProduct> MissingProductRepository::update(MissingProduct product) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QStringLiteral("PUT");
  options.path = kPath;
  options.body = QJsonValue(product.toUpdateJson());
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [product](const QList<MissingProduct>& reports, ReadBack& found) {
    found.record = findIn(reports, product.id);
    // Compares only what the edit sends, so a status or picture that changed meanwhile does not
    // hide an edit that held.
    return found.record && found.record->toUpdateJson() == product.toUpdateJson();
  };
  auto found = std::make_shared<ReadBack>();
  const QString key = QStringLiteral("update:") + QString::number(product.id);
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::optional<QJsonObject> data = co_await settledCall(client, std::move(options), kUpdateFallback, std::move(held), doubts, key, found);
  if (!data) co_return *found->record;
  // An accepted answer may carry no record. Without an "id" the product is returned as it was
  // sent, instead of a blank one with id 0.
  co_return data->contains(QLatin1StringView("id")) ? MissingProduct::fromJson(*data) : product;
}

QCoro::Task<void> MissingProductRepository::remove(qint64 id) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QStringLiteral("DELETE");
  options.path = kPath + QLatin1Char('/') + QString::number(id);
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [id](const QList<MissingProduct>& reports, ReadBack&) {
    // Here absence is the proof, so a report that was already gone also counts as removed.
    return !findIn(reports, id);
  };
  auto found = std::make_shared<ReadBack>();
  const QString key = QStringLiteral("delete:") + QString::number(id);
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  // The data is not needed, but awaiting the call still raises a refusal or a failure.
  co_await settledCall(client, std::move(options), kDeleteFallback, std::move(held), doubts, key, found);
}

QCoro::Task<MissingProduct> MissingProductRepository::deletePicture(qint64 id, qint64 pictureId) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QStringLiteral("DELETE");
  options.path = kPath + QLatin1Char('/') + QString::number(id) + QStringLiteral("/picture/") + QString::number(pictureId);
  std::function<bool(const QList<MissingProduct>&, ReadBack&)> held = [id, pictureId](const QList<MissingProduct>& reports, ReadBack& found) {
    found.record = findIn(reports, id);
    // The report itself must still be listed. If it is gone, this check says not held, unlike
    // `remove`, because there would be no record to return.
    return found.record && std::none_of(found.record->pictures.cbegin(), found.record->pictures.cend(),
                                        [&](const MissingProductPicture& p) { return p.pictureId == pictureId; });
  };
  auto found = std::make_shared<ReadBack>();
  // Both ids are in the key, so doubts about two pictures of one report stay separate.
  const QString key = QStringLiteral("picture-delete:") + QString::number(id) + QLatin1Char(':') + QString::number(pictureId);
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::optional<QJsonObject> data =
      co_await settledCall(client, std::move(options), kDeletePictureFallback, std::move(held), doubts, key, found);
  co_return data ? MissingProduct::fromJson(*data) : *found->record;
}

}  // namespace brivel
