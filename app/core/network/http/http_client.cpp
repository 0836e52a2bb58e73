#include "app/core/network/http/http_client.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include "app/core/network/http/cancel_token.h"
#include "app/core/platform/activity.h"

namespace brivel {

namespace {
QNetworkAccessManager* sharedManager = nullptr;
}

QNetworkAccessManager* sharedNetworkAccessManager() {
  // Deleted while the application object still exists: the manager's worker thread delivers
  // events until it is stopped, and after ~QCoreApplication that crashes the process on exit.
  if (!sharedManager) {
    sharedManager = new QNetworkAccessManager();
    qAddPostRoutine([] {
      delete sharedManager;
      sharedManager = nullptr;
    });
  }
  return sharedManager;
}

namespace {

QJsonValue decodeBody(const QByteArray& raw) {
  if (raw.trimmed().isEmpty()) return QJsonValue();
  QJsonParseError error{};
  // Wrapping in a list also accepts bodies that are a bare JSON scalar.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]", &error);
  if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1) return doc.array().at(0);
  return QJsonValue(QString::fromUtf8(raw));
}

HttpHeaders readHeaders(const QNetworkReply* reply) {
  HttpHeaders headers;
  for (const auto& [name, value] : reply->rawHeaderPairs())
    headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
  return headers;
}

HttpErrorType classify(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
      return HttpErrorType::ConnectionError;
    default:
      return HttpErrorType::Unknown;
  }
}

enum class Abort { None, Connect, Send, Receive, Cancel };

}  // namespace

HttpClient::HttpClient(HttpClientConfig config, QNetworkAccessManager* manager)
    : config_(std::move(config)), manager_(manager) {}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

QUrl HttpClient::resolve(const HttpRequestOptions& options) const {
  QUrl url(options.path);
  if (url.scheme().isEmpty()) {
    QString base = config_.baseUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QString path = options.path;
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    url = QUrl(base + path);
  }
  if (!options.query.isEmpty()) {
    QUrlQuery query(url);
    for (const auto& [key, value] : options.query) query.addQueryItem(key, value);
    url.setQuery(query);
  }
  return url;
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions options) {
  for (const auto& [name, value] : config_.defaultHeaders.entries())
    if (!options.headers.contains(name)) options.headers.set(name, value);

  // Request steps: an error raised here ends the request; it reaches error steps only when
  // the step did not mark it to skip them.
  HttpErrorPtr failure;
  try {
    for (const auto& interceptor : interceptors_) options = co_await interceptor->onRequest(std::move(options));
  } catch (const HttpError& error) {
    if (error.skipsErrorSteps()) throw;
    failure = error.clone();
  }

  if (!failure) {
    try {
      HttpResponse response = co_await transport(options);
      for (const auto& interceptor : interceptors_) response = co_await interceptor->onResponse(std::move(response));
      co_return response;
    } catch (const HttpError& error) {
      failure = error.clone();
    }
  }

  for (const auto& interceptor : interceptors_) {
    HttpInterceptor::ErrorOutcome outcome = co_await interceptor->onError(failure);
    if (auto* response = std::get_if<HttpResponse>(&outcome)) co_return std::move(*response);
    failure = std::get<HttpErrorPtr>(std::move(outcome));
  }
  failure->raise();
}

QCoro::Task<HttpResponse> HttpClient::get(const QString& path, QueryItems query) {
  HttpRequestOptions o;
  o.path = path;
  o.query = std::move(query);
  co_return co_await fetch(std::move(o));
}

#define BRIVEL_HTTP_VERB(fn, verb)                                                          \
  QCoro::Task<HttpResponse> HttpClient::fn(const QString& path, RequestBody body, QueryItems query) { \
    HttpRequestOptions o;                                                                   \
    o.method = QStringLiteral(verb);                                                        \
    o.path = path;                                                                          \
    o.body = std::move(body);                                                               \
    o.query = std::move(query);                                                             \
    co_return co_await fetch(std::move(o));                                                 \
  }
BRIVEL_HTTP_VERB(post, "POST")
BRIVEL_HTTP_VERB(put, "PUT")
BRIVEL_HTTP_VERB(patch, "PATCH")
BRIVEL_HTTP_VERB(del, "DELETE")
#undef BRIVEL_HTTP_VERB

QCoro::Task<HttpResponse> HttpClient::transport(HttpRequestOptions options) {
  options.url = resolve(options);
  if (options.cancelToken && options.cancelToken->isCancelled())
    throw HttpError(HttpErrorType::Cancel, options, std::nullopt, QStringLiteral("The request was cancelled."));

  QNetworkRequest request(options.url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto& [name, value] : options.headers.entries()) request.setRawHeader(name.toUtf8(), value.toUtf8());

  QNetworkAccessManager* manager = manager_ ? manager_ : sharedNetworkAccessManager();
  const QByteArray verb = options.method.toUpper().toLatin1();
  QNetworkReply* reply = nullptr;
  if (const auto* form = std::get_if<MultipartForm>(&options.body)) {
    QHttpMultiPart* multi = form->build(nullptr);
    reply = manager->sendCustomRequest(request, verb, multi);
    multi->setParent(reply);
  } else {
    QByteArray payload;
    if (const auto* json = std::get_if<QJsonValue>(&options.body)) {
      payload = json->isObject()  ? QJsonDocument(json->toObject()).toJson(QJsonDocument::Compact)
                : json->isArray() ? QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(QJsonArray{*json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
      if (!options.headers.contains(QStringLiteral("Content-Type")))
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    } else if (const auto* raw = std::get_if<RawBody>(&options.body)) {
      payload = raw->bytes;
      if (!raw->contentType.isEmpty()) request.setRawHeader("Content-Type", raw->contentType.toUtf8());
    }
    reply = payload.isEmpty() && std::holds_alternative<std::monostate>(options.body)
                ? manager->sendCustomRequest(request, verb)
                : manager->sendCustomRequest(request, verb, payload);
  }

  Activity::Scope busy;
  Abort abortedBy = Abort::None;
  auto abortWith = [reply, &abortedBy](Abort why) {
    if (abortedBy == Abort::None) abortedBy = why;
    reply->abort();
  };

  // The first span lasts until the request is on the wire; the second is the longest silence
  // allowed while the answer arrives.
  QTimer connectTimer, receiveTimer;
  connectTimer.setSingleShot(true);
  receiveTimer.setSingleShot(true);
  const auto connectLimit = options.connectTimeout ? options.connectTimeout : config_.connectTimeout;
  const auto sendLimit = options.sendTimeout ? options.sendTimeout : config_.sendTimeout;
  const auto receiveLimit = options.receiveTimeout ? options.receiveTimeout : config_.receiveTimeout;
  bool uploading = false;
  if (connectLimit || sendLimit) {
    auto limit = connectLimit.value_or(sendLimit.value_or(std::chrono::milliseconds(0)));
    if (connectLimit && sendLimit) limit = std::max(*connectLimit, *sendLimit);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
      abortWith(uploading && sendLimit ? Abort::Send : Abort::Connect);
    });
    connectTimer.start(limit);
  }
  auto restartReceive = [&] {
    connectTimer.stop();
    if (receiveLimit) receiveTimer.start(*receiveLimit);
  };
  QObject::connect(&receiveTimer, &QTimer::timeout, reply, [&] { abortWith(Abort::Receive); });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, restartReceive);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, restartReceive);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 done, qint64 total) {
    if (done > 0) restartReceive();
    if (options.onReceiveProgress) options.onReceiveProgress(done, total);
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 done, qint64 total) {
    uploading = done > 0;
    if (options.onSendProgress && total > 0) options.onSendProgress(done, total);
  });
  if (options.cancelToken)
    QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, reply, [&] { abortWith(Abort::Cancel); });

  if (!reply->isFinished()) co_await reply;
  connectTimer.stop();
  receiveTimer.stop();
  reply->disconnect();
  // Released after this frame: the code here still runs inside the reply's finished signal.
  reply->deleteLater();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError netError = reply->error();

  switch (abortedBy) {
    case Abort::Cancel:
      throw HttpError(HttpErrorType::Cancel, options, std::nullopt, QStringLiteral("The request was cancelled."));
    case Abort::Connect:
      throw HttpError(HttpErrorType::ConnectionTimeout, options, std::nullopt, QStringLiteral("The connection timed out."));
    case Abort::Send:
      throw HttpError(HttpErrorType::SendTimeout, options, std::nullopt, QStringLiteral("Sending the request timed out."));
    case Abort::Receive:
      throw HttpError(HttpErrorType::ReceiveTimeout, options, std::nullopt, QStringLiteral("Receiving the answer timed out."));
    case Abort::None:
      break;
  }

  if (!status.isValid()) {
    throw HttpError(classify(netError), options, std::nullopt,
                    QStringLiteral("The request failed: %1").arg(reply->errorString()));
  }

  HttpResponse response;
  response.request = options;
  response.statusCode = status.toInt();
  response.headers = readHeaders(reply);
  response.rawBody = reply->readAll();
  response.data = decodeBody(response.rawBody);
  if (response.statusCode < 200 || response.statusCode > 299) {
    throw HttpError(HttpErrorType::BadResponse, options, response,
                    QStringLiteral("The server answered with status %1.").arg(response.statusCode));
  }
  co_return response;
}

}  // namespace brivel
