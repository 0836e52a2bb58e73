/*
 * Picks a back-end base address afresh at each call: the environment variable wins if it passes
 * the address check, otherwise the built-in address goes through the same check. Nothing is
 * cached.
 */
#include "app/core/network/app_config.h"

#include <QDebug>
#include <QHostAddress>

namespace brivel {

QUrl AppConfig::acceptedBase(const QString& text) {
  QString trimmed = text.trimmed();
  while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return url;
  if (scheme != QLatin1String("http")) return {};
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return url;
  // QHostAddress parses literal addresses without a name lookup, so a host name other than
  // localhost gives a null address and is refused.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback() ? url : QUrl();
}

QUrl AppConfig::resolve(const char* variable, const char* builtIn) {
  const QString overridden = qEnvironmentVariable(variable);
  if (!overridden.isEmpty()) {
    const QUrl url = acceptedBase(overridden);
    if (url.isValid()) return url;
    qDebug().noquote() << QStringLiteral("Ignoring %1: only https, or http on a loopback address, is accepted")
                              .arg(QLatin1String(variable));
  }
  // If the built-in address fails too, the caller gets an empty QUrl.
  return acceptedBase(QString::fromUtf8(builtIn));
}

QUrl AppConfig::apiBaseUrl() { return resolve("BRIVEL_API_BASE_URL", BRIVEL_API_BASE_URL); }
QUrl AppConfig::fileBaseUrl() { return resolve("BRIVEL_FILE_BASE_URL", BRIVEL_FILE_BASE_URL); }
QUrl AppConfig::webappBaseUrl() { return resolve("BRIVEL_WEBAPP_BASE_URL", BRIVEL_WEBAPP_BASE_URL); }

}  // namespace brivel
