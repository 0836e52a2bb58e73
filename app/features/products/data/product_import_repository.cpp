/*
 * Sends product photos or typed rows for analysis and saves the reviewed candidates, one product
 * at a time. getStatus() and analyze() run through mapped(), which turns an HttpError into a
 * ProductImportException, and successfulData() opens the reply. save() groups the updates by
 * product and awaits saveGroup() for each group in turn, noting known failures in the summary and
 * going on. Within saveGroup() the sending and the read-back share one list, so rows the read-back
 * finds in the store go out again as updates and not as second copies.
 */
#include "app/features/products/data/product_import_repository.h"

#include <QFile>
#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/state_error.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

namespace {

// The capitalised key is tried only when "code" is absent; a null "code" does not fall back to it.
// Text is accepted as well, so " 7 " gives 7, while text that is not an integer counts as no code.
std::optional<int> envelopeCode(const QJsonObject& map) {
  QJsonValue code = map.value(QLatin1StringView("code"));
  if (code.isUndefined()) code = map.value(QLatin1StringView("Code"));
  if (code.isDouble()) return truncatedInt(code.toDouble());
  if (code.isString()) {
    bool ok = false;
    const int n = code.toString().trimmed().toInt(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// Runs `request`, turning a transport failure into the seller's sentence.
QCoro::Task<HttpResponse> mapped(std::function<QCoro::Task<HttpResponse>()> request) {
  // The request is a by-value parameter, so its closure lives in this coroutine's frame while the
  // response is awaited. Exceptions other than HttpError pass through unchanged.
  std::optional<HttpResponse> response;
  std::optional<ProductImportException> failure;
  try {
    response = co_await request();
  } catch (const HttpError& error) {
    failure = ProductImportRepository::mapHttpError(error);
  }
  if (failure) throw *failure;
  co_return std::move(*response);
}

QByteArray readImage(const ProductImportImage& image) {
  // Bytes in memory win over the file; the path then serves only as a name and need not exist on
  // disk.
  if (image.bytes) return *image.bytes;
  QFile file(image.path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProductImportException(QStringLiteral("تصویر «") + ProductImportRepository::partFileName(image.path) + QStringLiteral("» خوانده نشد."));
  return file.readAll();
}

}  // namespace

QJsonObject ProductImportRepository::successfulData(const QJsonValue& body, const QString& fallback) {
  const QJsonObject map = body.isObject() ? body.toObject() : QJsonObject();
  QJsonValue success = map.value(QLatin1StringView("isSuccess"));
  if (success.isUndefined()) success = map.value(QLatin1StringView("IsSuccess"));
  const std::optional<int> code = envelopeCode(map);
  // Either sign is enough to refuse: a reply with isSuccess true and code 7 still throws, carrying
  // 7. A missing code, or code 0, does not refuse by itself.
  if (success == QJsonValue(false) || (code && *code != 0))
    throw ProductImportException(ApiFailure::messageFromBody(map).value_or(fallback), code);
  QJsonValue data = map.value(QLatin1StringView("data"));
  if (data.isUndefined()) data = map.value(QLatin1StringView("Data"));
  // Without a data key the envelope itself is the data. A data key that holds null, a list or a
  // plain value gives an empty object instead, so callers see missing fields and not those of the
  // envelope.
  if (data.isUndefined()) return map;
  return data.isObject() ? data.toObject() : QJsonObject();
}

ProductImportException ProductImportRepository::mapHttpError(const HttpError& error) {
  // Without a response the status stays empty. An empty optional equals neither 413 nor 401, so
  // such failures reach the general text below.
  const std::optional<int> status = error.response() ? std::optional(error.response()->statusCode) : std::nullopt;
  if (status == 413) return ProductImportException(kTooLarge, 413);
  if (status == 401) return ProductImportException(kSessionExpired, 401);
  return ProductImportException(ApiFailure::fromDio(error, kNetworkFallback).message(), status);
}

QList<ProductImportCandidate> ProductImportRepository::parseItems(const QJsonObject& data) {
  QList<ProductImportCandidate> items;
  const QJsonValue list = data.value(QLatin1StringView("items"));
  if (!list.isArray()) return items;
  for (const QJsonValue& v : list.toArray())
    if (v.isObject()) items << ProductImportCandidate::fromJson(v.toObject());
  return items;
}

QString ProductImportRepository::partFileName(const QString& path) {
  // Both separators count, whatever the platform, and the later one wins: "C:\photos/a.jpg" gives
  // "a.jpg". lastIndexOf() returns -1 for a missing separator, so a bare name gives -1 twice and
  // is returned whole.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return cut < 0 ? path : path.mid(cut + 1);
}

QCoro::Task<ProductImportServiceStatus> ProductImportRepository::getStatus() {
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> request = [&client]() { return client.get(kStatusPath); };
  const HttpResponse response = co_await mapped(std::move(request));
  co_return ProductImportServiceStatus::fromJson(successfulData(response.data, kStatusFallback));
}

QCoro::Task<QList<ProductImportCandidate>> ProductImportRepository::analyze(ProductImportSource source, QList<ProductImportImage> images,
                                                                            QList<ProductImportSourceRow> rows) {
  // Images take precedence: when there are any, rows are neither checked nor sent. Without images
  // a shelf source is refused, and other sources need at least one row. These checks throw before
  // anything is read or sent.
  if (!images.isEmpty()) {
    const int limit = source == ProductImportSource::shelf ? kShelfImageLimit : kOtherImageLimit;
    if (images.size() > limit)
      throw ProductImportException(QStringLiteral("حداکثر ") + QString::number(limit) + QStringLiteral(" تصویر در یک درخواست قابل ارسال است."));
  } else if (source == ProductImportSource::shelf) {
    throw ProductImportException(kNoShelfImage);
  } else if (rows.isEmpty()) {
    throw ProductImportException(kNoRows);
  }
  MultipartForm form;
  form.addField(QStringLiteral("sourceType"), productImportSourceWire(source));
  form.addField(QStringLiteral("currency"), QStringLiteral("IRT"));
  if (!images.isEmpty()) {
    qint64 total = 0;
    for (const ProductImportImage& image : images) {
      const QByteArray bytes = readImage(image);
      const QString name = partFileName(image.path);
      // Both limits are inclusive, so an image of exactly kImageBytesLimit passes. The 413 gives a
      // local refusal the same code as the server's own, letting callers treat them alike.
      if (bytes.size() > kImageBytesLimit)
        throw ProductImportException(QStringLiteral("حجم تصویر «") + name + QStringLiteral("» بیشتر از ۸ مگابایت است."), 413);
      total += bytes.size();
      // The running total is tested after each image, so the remaining files are not read once the
      // limit is passed.
      if (total > kTotalBytesLimit) throw ProductImportException(kTotalTooLarge, 413);
      form.addFile(QStringLiteral("images"), name, bytes, QString());
    }
  } else {
    form.addField(QStringLiteral("rowsJson"), QString::fromUtf8(productImportRowsJson(rows)));
  }
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> request = [&client, form]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = kAnalyzePath;
    options.body = form;
    options.sendTimeout = std::chrono::seconds(kAnalyzeTimeoutSeconds);
    options.receiveTimeout = std::chrono::seconds(kAnalyzeTimeoutSeconds);
    return client.fetch(std::move(options));
  };
  const HttpResponse response = co_await mapped(std::move(request));
  co_return parseItems(successfulData(response.data, kAnalyzeFallback));
}

QByteArray ProductImportRepository::saveBody(qint64 productId, const QList<ProductImportReviewUpdate>& group) {
  QList<QByteArray> items;
  // Each item is already serialised JSON, so the body is joined from bytes. Passing the items
  // through QJsonObject would sort their keys.
  for (const ProductImportReviewUpdate& update : group) items << update.toProductItemJson();
  return orderedJsonObject({orderedField("productId", productId), OrderedJsonField{QStringLiteral("productItems"), orderedJsonArray(items)}});
}

// Describes how the store should look once the group is saved. It is not sent; saveGroup()
// compares it with what was read back.
QList<SellerProductItem> ProductImportRepository::asStoreItems(const QList<ProductImportReviewUpdate>& group) {
  QList<SellerProductItem> items;
  for (const ProductImportReviewUpdate& u : group) {
    SellerProductItem item;
    // Both the variant and its id are dereferenced unchecked, so updatesStoreItem() may be true
    // only when both are set. New rows carry 0.
    item.id = u.updatesStoreItem() ? *u.variant->id : 0;
    item.productId = u.productId;
    item.price = u.basePrice;
    item.basePrice = u.basePrice;
    item.quantity = u.quantity;
    item.active = true;
    item.warranty = QString();
    if (u.variant) {
      item.varietyItemId = u.variant->varietyItemId;
      item.varietyItem2Id = u.variant->varietyItem2Id;
    }
    item.condition = u.condition;
    items << item;
  }
  return items;
}

// Gives new rows the id of the store item that already has their varieties. A new row with variety
// 31 and no second variety, next to store item 900 with the same pair, becomes an update of 900.
// Rows that already are updates stay as they are.
QList<ProductImportReviewUpdate> ProductImportRepository::asUpdatesOf(QList<ProductImportReviewUpdate> group,
                                                                      const QList<SellerProductItem>& stocked) {
  for (ProductImportReviewUpdate& u : group) {
    if (u.updatesStoreItem()) continue;
    const std::optional<qint64> v1 = u.variant ? u.variant->varietyItemId : std::nullopt;
    const std::optional<qint64> v2 = u.variant ? u.variant->varietyItem2Id : std::nullopt;
    for (const SellerProductItem& item : stocked) {
      // Two empty optionals compare equal, so a row without varieties matches a store item without
      // any. Both ids have to agree, and items without a positive id are passed over. The first
      // match ends the search.
      if (item.id < 1 || item.varietyItemId != v1 || item.varietyItem2Id != v2) continue;
      ProductImportVariantOption variant = u.variant.value_or(ProductImportVariantOption{});
      variant.id = item.id;
      variant.existsForCurrentStore = true;
      u.variant = variant;
      break;
    }
  }
  return group;
}

QCoro::Task<void> ProductImportRepository::saveGroup(qint64 productId, QList<ProductImportReviewUpdate> group, WriteDoubts* doubts) {
  HttpClient& client = client_;
  // What goes out: a read-back before a resend may turn new varieties into updates.
  auto current = std::make_shared<QList<ProductImportReviewUpdate>>(std::move(group));
  std::function<QCoro::Task<HttpResponse>()> send = [&client, productId, current]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = kSavePath;
    // The body is built on each call and not once beforehand, so a resend picks up the ids that
    // holds has written into the shared list.
    options.body = RawBody{saveBody(productId, *current), QStringLiteral("application/json")};
    return client.fetch(std::move(options));
  };
  // The list is rewritten before the comparison. The expected items therefore carry the ids found
  // in the store, and if the check says no, the next send carries them too.
  std::function<QCoro::Task<bool>()> holds = [&client, productId, current]() -> QCoro::Task<bool> {
    ProductRepository products(client);
    const QList<SellerProductItem> read = co_await products.getSellerProductItems(productId);
    *current = asUpdatesOf(*current, read);
    co_return ProductRepository::holdsItems(read, asStoreItems(*current));
  };
  // The key is per product, such as "import:77", so doubt about one product does not touch the
  // others. It has to stay the same between saves for a later one to find it.
  SettledWriteDoubt doubt{doubts, QStringLiteral("import:") + QString::number(productId), {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // Called for its throw alone. Without a response the read-back has already confirmed the items.
  if (response) successfulData(response->data, kSaveFallback);
}

QCoro::Task<ProductImportSaveSummary> ProductImportRepository::save(QList<ProductImportReviewUpdate> updates, WriteDoubts* doubts,
                                                                    std::function<void(qint64 productId)> onSaved) {
  ProductImportSaveSummary summary;
  QList<qint64> order;
  QHash<qint64, QList<ProductImportReviewUpdate>> groups;
  // QHash keeps no order, so the order of first appearance is recorded separately. Updates for
  // products 5, 3, 5 give the order 5, 3, with both rows of 5 in one request.
  for (const ProductImportReviewUpdate& u : updates) {
    if (!groups.contains(u.productId)) order << u.productId;
    groups[u.productId] << u;
  }
  for (const qint64 productId : order) {
    const QList<ProductImportReviewUpdate> group = groups.value(productId);
    std::optional<QString> failed;
    // These three exception types are confined to their product, and the loop goes on. Any other
    // exception ends save() and the summary is lost, although products already sent stay saved.
    try {
      co_await saveGroup(productId, group, doubts);
    } catch (const HttpError& error) {
      failed = mapHttpError(error).message();
    } catch (const ProductImportException& refusal) {
      failed = refusal.message();
    } catch (const StateError& unknown) {
      // The answer was lost and the read-back failed: the product stays in doubt, and the next
      // save reads it before sending.
      failed = unknown.message();
    }
    if (failed) {
      summary.failures << ProductImportSaveFailure{productId, *failed};
      continue;
    }
    // Counts by the group as it was handed in. A new row that the read-back turned into an update
    // in saveGroup()'s own copy still counts as created.
    for (const ProductImportReviewUpdate& u : group) (u.updatesStoreItem() ? summary.updatedCount : summary.createdCount) += 1;
    // Runs before the next product is sent, so the caller learns of each saved product even if a
    // later one ends the run.
    if (onSaved) onSaved(productId);
  }
  co_return summary;
}

}  // namespace brivel
