// Picture addresses by picture id, one GET "/api/Common/Picture/<id>" per id for the owner's
// life: concurrent and later askers share it, and a failed look-up stays none.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/platform/shared_task.h"

namespace brivel {

class HttpClient;

class CompanionReservationPictureLookup {
 public:
  // `client` must outlive every look-up started here.
  explicit CompanionReservationPictureLookup(HttpClient& client) : client_(client) {}

  // The absolute address of picture `id`; none for no id, an id below 1, or a failed look-up.
  QCoro::Task<std::optional<QString>> url(std::optional<qint64> id);
  // Ids asked of the server so far.
  int requestedIds() const { return int(pictures_.size()); }

 private:
  using Lookup = SharedTask<std::optional<QString>>;
  static QCoro::Task<std::optional<QString>> fetch(HttpClient& client, qint64 id);

  HttpClient& client_;
  QHash<qint64, std::shared_ptr<Lookup>> pictures_;
};

}  // namespace brivel
