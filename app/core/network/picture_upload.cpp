/*
 * Posts a picture to up to three addresses in turn until a reply yields its id. Each turn builds a
 * fresh form, awaits the client and sorts the outcome: an id ends the task, a failure that may
 * have reached a server throws, and a request that no server took is remembered while the loop
 * goes on. After the last host the caller's exhausted text goes before the remembered failure. The
 * envelope check stands apart from the upload and keeps no state.
 */
#include "app/core/network/picture_upload.h"

#include <QJsonArray>
#include <QJsonObject>

#include <climits>
#include <memory>
#include <optional>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/current_user.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/multipart_form.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

const QString kUploadPath = QStringLiteral("/api/PictureUpload");

bool absent(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

QJsonObject objectOf(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// The picture id of an upload reply: the first value present of data.id, data.pictureId, id,
// pictureId; 0 when that one does not read as a number that fits an id.
int pictureIdOf(const QJsonValue& body) {
  const QJsonObject map = objectOf(body);
  const QJsonObject data = objectOf(map.value(QLatin1String("data")));
  // The first value present decides, even when it is unusable: with data.id 0 and pictureId 7 the
  // result is 0, and 7 is not looked at.
  for (const QJsonValue& value : {data.value(QLatin1String("id")), data.value(QLatin1String("pictureId")), map.value(QLatin1String("id")),
                                  map.value(QLatin1String("pictureId"))}) {
    if (absent(value)) continue;
    const qint64 id = jsonInteger(value).value_or(0);
    return id >= 1 && id <= INT_MAX ? int(id) : 0;
  }
  return 0;
}

QString uploadAddress(const QUrl& host) {
  // The path starts with a slash, so trailing slashes are cut from the base to leave just one
  // between them.
  QString base = host.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + kUploadPath;
}

}  // namespace

void ensureEnvelopeSuccess(const QJsonValue& body) {
  static const QString failed = QStringLiteral("عملیات ناموفق بود.");
  const QJsonObject map = objectOf(body);
  // Only the boolean false counts as a refusal; a missing flag, null or the text "false" passes.
  if (map.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) return;
  QJsonValue messages = map.value(QLatin1StringView("messages"));
  if (absent(messages)) messages = map.value(QLatin1StringView("errors"));
  // toArray gives an empty list for a value that is not an array, and the text then comes from
  // "message". An empty "messages" array ends there too, without a look at "errors", because it is
  // present.
  const QJsonArray list = messages.toArray();
  if (!list.isEmpty()) {
    const QJsonValue first = list.first();
    if (!first.isObject()) throw StateError(accountTextForm(first));
    const QJsonObject entry = first.toObject();
    for (const char* key : {"item1", "message"})
      if (const QJsonValue v = entry.value(QLatin1StringView(key)); !absent(v)) throw StateError(accountTextForm(v));
    throw StateError(failed);
  }
  const QString message = accountTextForm(map.value(QLatin1StringView("message")));
  throw StateError(message.isEmpty() ? failed : message);
}

// The other arguments are taken by value because the coroutine can still be running after the call
// returns; `client` is a reference and must outlive the task.
QCoro::Task<int> uploadPicture(HttpClient& client, QUrl fileHost, QByteArray bytes, QString fileName, PictureUploadTexts texts) {
  if (bytes.isEmpty()) throw StateError(QStringLiteral("فایل تصویر خالی است."));
  if (fileHost.isEmpty()) fileHost = AppConfig::fileBaseUrl();
  const QList<QUrl> hosts{fileHost, fileHost, client.config().baseUrl};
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
      response = co_await client.fetch(std::move(options));
    } catch (const HttpError& error) {
      failed = error.clone();
    }
    if (failed) {
      // Only a request no server took moves on: a picture sent without an answer may be stored,
      // and sending it to the next host would store it again.
      if (failed->type() == HttpErrorType::Cancel) failed->raise();
      const std::optional<int> status = failed->statusCode();
      // With a response, only 404 and 405 move on to the next host. Without one, only a connection
      // that was not made does; a send timeout, a receive timeout or a lost answer throws, since
      // the bytes may have arrived.
      const bool unreached = failed->response() ? status == 404 || status == 405
                                                : failed->type() == HttpErrorType::ConnectionError || failed->type() == HttpErrorType::ConnectionTimeout;
      if (!unreached) throw pictureUploadFailure(*failed);
      recorded = failed;
      continue;
    }
    // Without a refusal text a refused reply throws StateError here, before its id is read. With
    // one, the ApiFailure below carries that text.
    if (texts.refusalFallback.isEmpty()) ensureEnvelopeSuccess(response->data);
    if (const int id = pictureIdOf(response->data); id >= 1) co_return id;
    if (objectOf(response->data).value(QLatin1String("isSuccess")) == QJsonValue(false))
      throw ApiFailure::fromResponse(*response, texts.refusalFallback);
  }
  if (!texts.exhaustedText.isEmpty()) throw StateError(texts.exhaustedText);
  if (recorded) throw pictureUploadFailure(*recorded);
  throw StateError(QStringLiteral("شناسه تصویر از سرور دریافت نشد."));
}

}  // namespace brivel
