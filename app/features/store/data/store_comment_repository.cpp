#include "app/features/store/data/store_comment_repository.h"

#include <QJsonObject>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

// Runs on its own: it holds the client and the look-up, never the repository, which may go first.
QCoro::Task<void> lookUpCommentPicture(HttpClient& client, QUrl fileHost, qint64 id, std::shared_ptr<StoreCommentPictureLookup> lookup) {
  std::optional<QString> path;
  try {
    const HttpResponse response = co_await client.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
    path = storeCommentPicturePath(response.data);
  } catch (...) {
    // A picture that cannot be looked up leaves the initial in its place.
  }
  if (path) lookup->url = DioClient::fileUrl(*path, fileHost);
  lookup->done = true;
  Q_EMIT lookup->finished();
}

}  // namespace

StoreCommentRepository::StoreCommentRepository(HttpClient& client, QUrl fileHost)
    : client_(client), fileHost_(fileHost.isEmpty() ? AppConfig::fileBaseUrl() : std::move(fileHost)) {}

QCoro::Task<QList<StoreComment>> StoreCommentRepository::getComments() {
  HttpClient& client = client_;
  QList<StoreComment> comments;
  for (int page = 1; page <= kMaxPages; ++page) {
    const QueryItems query{{QStringLiteral("PageIndex"), QString::number(page)}, {QStringLiteral("PageSize"), QString::number(kPageSize)}};
    const HttpResponse response = co_await client.get(kPath, query);
    const QJsonObject body = response.data.toObject();
    // A refused page is a failed load, not the end of the list.
    if (body.value(QLatin1StringView("isSuccess")) == QJsonValue(false))
      throw ApiFailure(ApiFailure::messageFromBody(response.data).value_or(QStringLiteral("دریافت نظرات انجام نشد.")));
    // The rows are read from the reply's bytes (the envelope above from the client's decoding);
    // a body the client did not read as an object or a list has none either way.
    qsizetype pageRows = 0;
    if (response.data.isObject() || response.data.isArray()) {
      if (const std::optional<JsonBytesDocument> page = JsonBytesDocument::parse(response.rawBody)) {
        const QList<JsonBytesObject> rows = storeCommentRows(page->root());
        for (const JsonBytesObject& row : rows) comments.append(StoreComment::parseJson(row));
        pageRows = rows.size();
      }
    }
    if (pageRows < kPageSize) break;
    const QJsonValue total = body.value(QLatin1StringView("totalCount"));
    if (total.isDouble() && comments.size() >= total.toDouble()) break;
  }
  sortStoreCommentsNewestFirst(comments);
  // Every look-up starts before any is awaited.
  for (const StoreComment& c : comments) {
    if (!c.userPictureId || pictures_.contains(*c.userPictureId)) continue;
    auto lookup = std::make_shared<StoreCommentPictureLookup>();
    pictures_.insert(*c.userPictureId, lookup);
    lookUpCommentPicture(client, fileHost_, *c.userPictureId, lookup);
  }
  QList<std::shared_ptr<StoreCommentPictureLookup>> waits;
  for (const StoreComment& c : comments) waits.append(c.userPictureId ? pictures_.value(*c.userPictureId) : nullptr);
  for (qsizetype i = 0; i < comments.size(); ++i) {
    const std::shared_ptr<StoreCommentPictureLookup>& lookup = waits[i];
    if (!lookup) continue;
    if (!lookup->done) co_await qCoro(lookup.get(), &StoreCommentPictureLookup::finished);
    if (lookup->url) comments[i].userPictureUrl = lookup->url;
  }
  co_return comments;
}

QCoro::Task<bool> StoreCommentRepository::holds(qint64 id, int statusId, QString answer) {
  const QList<StoreComment> comments = co_await getComments();
  for (const StoreComment& c : comments)
    if (c.id == id) co_return c.statusId == statusId && c.answer.value_or(QString()).trimmed() == answer;
  co_return false;
}

QCoro::Task<void> StoreCommentRepository::updateComment(qint64 id, int statusId, QString answer) {
  HttpClient& client = client_;
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("statusId"), statusId}, {QStringLiteral("answer"), answer}};
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kPath, QJsonValue(body)); };
  std::function<QCoro::Task<bool>()> held = [this, id, statusId, answer]() { return holds(id, statusId, answer); };
  // Built before the await: g++ 12 destroys a temporary of a co_await expression twice.
  SettledWriteDoubt doubt{&doubts_, QString::number(id)};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(held), doubt);
  if (!response) co_return;
  const QJsonObject map = response->data.toObject();
  if (map.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) co_return;
  const QJsonValue messages = map.value(QLatin1StringView("messages"));
  if (messages.isArray() && !messages.toArray().isEmpty() && messages.toArray().first().isObject()) {
    const QJsonObject first = messages.toArray().first().toObject();
    for (const char* key : {"item1", "item2"}) {
      const QJsonValue v = first.value(QLatin1StringView(key));
      if (v.isUndefined()) continue;
      throw ApiException(v.isString() ? v.toString() : jsonText(v));
    }
  }
  throw ApiException(QStringLiteral("عملیات ناموفق بود."));
}

}  // namespace brivel
