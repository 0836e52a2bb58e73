// The three hosts the stand-in back end serves, each on its own port, and the call hub's
// traffic on the API host (a log origin only).
#pragma once

#include <QString>

#include <optional>

namespace brivel::backend {

enum class Origin { Api, File, WebApp, Hub };

inline QString originName(Origin origin) {
  switch (origin) {
    case Origin::Api: return QStringLiteral("api");
    case Origin::File: return QStringLiteral("file");
    case Origin::WebApp: return QStringLiteral("webapp");
    case Origin::Hub: return QStringLiteral("hub");
  }
  return {};
}

inline std::optional<Origin> originFromName(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("api")) return Origin::Api;
  if (n == QLatin1String("file")) return Origin::File;
  if (n == QLatin1String("webapp")) return Origin::WebApp;
  return std::nullopt;
}

}  // namespace brivel::backend
