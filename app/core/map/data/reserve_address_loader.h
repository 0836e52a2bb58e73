// Where an at-home reservation takes place and when its time slot runs, for reservation records
// that do not carry it: the address is read from the record when it can be, else asked of the
// back end once per reservation; a time slot is asked once per slot id.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/platform/shared_task.h"

namespace brivel {

class HttpClient;

struct ReserveTimeSlot {
  QString start;
  QString end;
};

class ReserveAddressLoader {
 public:
  // `client` is the owning repository's (with its session); `reservationPath` is
  // "/api/Companion/CompanionReserve" or "/api/Operator/CompanionReserve".
  ReserveAddressLoader(HttpClient& client, QString reservationPath);

  // Never fails; an empty address when nothing is found. `atCustomerPlace` is whether the
  // reserved service is delivered at the customer's place.
  QCoro::Task<BrivelAddressInfo> load(QJsonObject reserve, bool atCustomerPlace, QJsonObject detail = {});
  // The slot's start and end as the server wrote them, or nothing.
  QCoro::Task<std::optional<ReserveTimeSlot>> timeSlot(qint64 slotId);

 private:
  using AddressRequest = SharedTask<std::optional<BrivelAddressInfo>>;
  using SlotRequest = SharedTask<std::optional<ReserveTimeSlot>>;

  QCoro::Task<std::optional<BrivelAddressInfo>> fetchLocation(qint64 reserveId);
  QCoro::Task<std::optional<ReserveTimeSlot>> fetchSlot(qint64 slotId);

  HttpClient& client_;
  QString reservationPath_;
  // Successful look-ups stay for the loader's life; a failed one is forgotten once it ends, so
  // a later load asks again. Concurrent loads share the request in flight.
  QHash<qint64, std::shared_ptr<AddressRequest>> addresses_;
  QHash<qint64, std::shared_ptr<SlotRequest>> slots_;
};

}  // namespace brivel
