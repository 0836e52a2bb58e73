/*
 * Lists, sends and withdraws photo suggestions over HTTP and turns reply envelopes into values or
 * a ProductImportException. Reads go through call(), which routes a failed request to
 * raiseFailure() and a reply to unwrap(); parseList() then builds the rows. Writes hand
 * settledWrite() two closures: one sends, the other lists again to tell from the server's state
 * whether the write took effect. An empty response from settledWrite() means that check gave the
 * answer, so there is no envelope to unwrap. The check closures use this, so the repository has to
 * outlive a running submit() or remove().
 */
#include "app/features/products/data/product_image_suggestion_repository.h"

#include <QJsonArray>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/multipart_form.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/json_strict.h"
#include "app/features/products/domain/product_import_exception.h"

namespace brivel {

namespace {

// Accepts an id sent as a number or as text: "12" gives 12, while text that is not a whole number,
// such as "12.5", gives 0.
qint64 suggestionInteger(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble()).value_or(0);
  bool ok = false;
  const qint64 n = jsonText(value).toLongLong(&ok);
  return ok ? n : 0;
}

// An empty list gives 0, so in submit() a first suggestion with any positive id counts as newer.
qint64 newestId(const QList<ProductImageSuggestion>& suggestions) {
  qint64 newest = 0;
  for (const ProductImageSuggestion& s : suggestions) newest = std::max(newest, s.id);
  return newest;
}

}  // namespace

ProductImageSuggestion ProductImageSuggestion::fromJson(const QJsonObject& json) {
  ProductImageSuggestion s;
  s.id = suggestionInteger(json.value(QLatin1StringView("id")));
  s.productId = suggestionInteger(json.value(QLatin1StringView("productId")));
  const std::optional<QString> picture = jsonTextForm(json.value(QLatin1StringView("pictureUrl")));
  // A blank address counts as no picture; one that is kept is stored untrimmed.
  if (picture && !picture->trimmed().isEmpty()) s.pictureUrl = picture;
  const QString status = jsonTextForm(json.value(QLatin1StringView("status"))).value_or(QString()).toLower();
  // Any status but these two reads as pending, which is also the state submit() looks for when it
  // settles a lost answer.
  s.status = status == QLatin1String("approved")   ? ImageSuggestionStatus::approved
             : status == QLatin1String("rejected") ? ImageSuggestionStatus::rejected
                                                   : ImageSuggestionStatus::pending;
  s.rejectionReason = jsonTextForm(json.value(QLatin1StringView("rejectionReason"))).value_or(QString()).trimmed();
  return s;
}

ImageUploadType imageUploadType(const QByteArray& bytes) {
  // A position past the end reads as -1, which equals no byte, so short or empty input falls
  // through to JPEG. The quint8 cast matters: the first PNG byte is 137, which a signed char would
  // give as -119.
  const auto at = [&](int i) { return i < bytes.size() ? quint8(bytes.at(i)) : -1; };
  if (at(0) == 137 && at(1) == 80 && at(2) == 78 && at(3) == 71) return {QStringLiteral("png"), QStringLiteral("image/png")};
  // 87 and 69 are the W and E of the WEBP tag at offset 8. RIFF alone is not enough, since WAV and
  // AVI files start with it too.
  if (bytes.size() > 11 && bytes.startsWith("RIFF") && at(8) == 87 && at(9) == 69) return {QStringLiteral("webp"), QStringLiteral("image/webp")};
  return {QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
}

QHash<qint64, ProductImageSuggestion> ProductImageSuggestionRepository::latestByProduct(const QList<ProductImageSuggestion>& suggestions) {
  QHash<qint64, ProductImageSuggestion> latest;
  // insert() replaces an earlier entry, so walking backwards leaves the front one. With ids 9 and
  // 7 of one product in that order, 7 goes in first and 9 replaces it. List order decides, not the
  // ids.
  for (auto it = suggestions.crbegin(); it != suggestions.crend(); ++it) latest.insert(it->productId, *it);
  return latest;
}

QJsonObject ProductImageSuggestionRepository::unwrap(const QJsonValue& body, const QString& fallback) {
  const QJsonObject map = body.isObject() ? body.toObject() : QJsonObject();
  // Only a literal false refuses; an envelope without isSuccess passes.
  if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) {
    const QJsonValue code = map.value(QLatin1StringView("code"));
    throw ProductImportException(ApiFailure::messageFromBody(map).value_or(fallback),
                                 code.isDouble() ? truncatedInt(code.toDouble()) : std::nullopt);
  }
  const QJsonValue data = map.value(QLatin1StringView("data"));
  // When data is missing or is not an object, the envelope itself is returned, so fields placed at
  // the top level are still found.
  return data.isObject() ? data.toObject() : map;
}

void ProductImageSuggestionRepository::raiseFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    // Rethrowing recovers the type behind the exception_ptr. Only HttpError is caught, so anything
    // else leaves with its own type. The pointer must not be null.
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    const std::optional<int> status = error.response() ? std::optional(error.response()->statusCode) : std::nullopt;
    if (status == 429) throw ProductImportException(kTooMany, status);
    if (status == 413) throw ProductImportException(kTooLarge, status);
    throw ProductImportException(ApiFailure::fromDio(error, fallback).message(), status);
  }
}

QCoro::Task<QJsonObject> ProductImageSuggestionRepository::call(std::function<QCoro::Task<HttpResponse>()> request, QString fallback) {
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await request();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseFailure(failure, fallback);
  co_return unwrap(response->data, fallback);
}

QList<ProductImageSuggestion> ProductImageSuggestionRepository::parseList(const QJsonObject& data) {
  QList<ProductImageSuggestion> list;
  const QJsonValue items = data.value(QLatin1StringView("items"));
  if (!items.isArray()) return list;
  for (const QJsonValue& row : items.toArray())
    if (row.isObject()) list.append(ProductImageSuggestion::fromJson(row.toObject()));
  return list;
}

QCoro::Task<QList<ProductImageSuggestion>> ProductImageSuggestionRepository::list(std::optional<qint64> productId) {
  HttpClient& client = client_;
  QueryItems query;
  if (productId) query.append({QStringLiteral("productId"), QString::number(*productId)});
  query.append({QStringLiteral("pageSize"), QStringLiteral("200")});
  std::function<QCoro::Task<HttpResponse>()> request = [&client, query]() { return client.get(kPath, query); };
  const QJsonObject data = co_await call(std::move(request), kListFallback);
  co_return parseList(data);
}

QCoro::Task<ProductImageSuggestion> ProductImageSuggestionRepository::submit(qint64 productId, QByteArray bytes, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QString key = QStringLiteral("suggestion:") + QString::number(productId);
  // The newest suggestion known before the send: one above it after a lost answer is this send's.
  qint64 before = 0;
  // An open doubt keeps the baseline of the first attempt. Say 40 was newest, the answer was lost
  // and 41 was created: with 40 from the memo, holds recognises 41 and nothing is sent again. A
  // fresh listing would make 41 the baseline and hide it.
  if (doubts && doubts->contains(key)) {
    before = doubts->memo(key).toLongLong();
  } else {
    const QList<ProductImageSuggestion> known = co_await list(productId);
    before = newestId(known);
  }
  const ImageUploadType type = imageUploadType(bytes);
  MultipartForm form;
  form.addField(QStringLiteral("productId"), QString::number(productId));
  form.addFile(QStringLiteral("image"), QStringLiteral("photo.") + type.extension, bytes, type.mediaType);
  // The closure keeps its own form and copies it into each request, so it can be called again for
  // a resend.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, form]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = kPath;
    options.body = form;
    options.sendTimeout = std::chrono::seconds(60);
    return client.fetch(std::move(options));
  };
  // Shared because holds is moved into settledWrite(), while the suggestion it finds is still
  // needed here afterwards.
  auto found = std::make_shared<std::optional<ProductImageSuggestion>>();
  std::function<QCoro::Task<bool>()> holds = [this, productId, before, found]() -> QCoro::Task<bool> {
    const QList<ProductImageSuggestion> now = co_await list(productId);
    for (const ProductImageSuggestion& s : now)
      if (s.id > before && s.status == ImageSuggestionStatus::pending) {
        *found = s;
        co_return true;
      }
    co_return false;
  };
  SettledWriteDoubt doubt{doubts, key, QVariant(before)};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseFailure(failure, kSubmitFallback);
  if (!response) co_return found->value_or(ProductImageSuggestion{});
  co_return ProductImageSuggestion::fromJson(unwrap(response->data, kSubmitFallback));
}

QCoro::Task<void> ProductImageSuggestionRepository::remove(qint64 id, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QString path = kPath + QLatin1Char('/') + QString::number(id);
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path]() { return client.del(path); };
  std::function<QCoro::Task<bool>()> holds = [this, id]() -> QCoro::Task<bool> {
    // The product is not known here, so the listing is unfiltered. The id being absent counts as
    // withdrawn, which an empty list satisfies too.
    const QList<ProductImageSuggestion> now = co_await list();
    co_return std::none_of(now.begin(), now.end(), [id](const ProductImageSuggestion& s) { return s.id == id; });
  };
  // No memo is needed: unlike a send, a withdrawal is checked by its own id and not against a
  // baseline.
  SettledWriteDoubt doubt{doubts, QStringLiteral("withdraw:") + QString::number(id), {}};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseFailure(failure, kDeleteFallback);
  // Called only for its throw; the returned data is not used.
  if (response) unwrap(response->data, kDeleteFallback);
}

}  // namespace brivel
