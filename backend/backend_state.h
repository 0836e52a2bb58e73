// What route handlers share: the data store, the sessions, the file host's files and the clock.
#pragma once

#include "backend/sessions.h"
#include "backend/static_files.h"
#include "backend/store.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brivel::backend {

struct BackendState {
  Store store;
  Sessions sessions;
  StaticFiles files;
  std::function<qint64()> nowMs;  // the back end's clock, milliseconds since the epoch
  std::function<QUrl()> fileUrl;  // the file host's address once it listens (its port is chosen at start)
  int accessTtlSeconds = 3600;

  // The seed account with that short name ("seller", "clinic", ...), from the "accounts" collection.
  std::optional<QJsonObject> account(const QString& name) const;

 private:
  // Every signed request asks for its account: the collection by folded name, built again after
  // it changes.
  struct AccountsByName {
    quint64 change = 0;
    bool built = false;
    QHash<QString, QJsonObject> byName;
  };
  mutable AccountsByName accounts_;
};

}  // namespace brivel::backend
