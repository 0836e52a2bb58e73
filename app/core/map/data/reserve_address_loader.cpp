/*
 * Finds the address and the time slot of a reservation, from the record at hand where possible and
 * from the back end otherwise. load tries the nested address objects first and calls fetchLocation
 * only when none yields anything; timeSlot goes straight to fetchSlot. Both keep a SharedTask per
 * id in a hash, entered before the wait, so that concurrent callers share one request. The fetch
 * methods swallow request errors and answer nullopt.
 */
#include "app/core/map/data/reserve_address_loader.h"

#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// A missing key or a value of another kind gives an empty object, so look-ups can be chained
// without checks.
QJsonObject objectAt(const QJsonObject& record, const char* key) { return record.value(QLatin1StringView(key)).toObject(); }

}  // namespace

ReserveAddressLoader::ReserveAddressLoader(HttpClient& client, QString reservationPath)
    : client_(client), reservationPath_(std::move(reservationPath)) {}

QCoro::Task<BrivelAddressInfo> ReserveAddressLoader::load(QJsonObject reserve, bool atCustomerPlace, QJsonObject detail) {
  if (!atCustomerPlace) co_return BrivelAddressInfo{};

  // The order is the priority, and the first non-empty result wins. The reservation is passed as
  // root, so an address text or point directly on it can already count in the first round.
  for (const QJsonObject& candidate : {objectAt(reserve, "address"), objectAt(reserve, "userAddress"),
                                       objectAt(reserve, "bookerAddress"), objectAt(detail, "address")}) {
    BrivelAddressInfo info = BrivelAddressInfo::parse(candidate, reserve);
    if (!info.isEmpty()) co_return info;
  }

  const qint64 id = jsonInteger(reserve.value(QLatin1String("id"))).value_or(0);
  const qint64 addressId = jsonInteger(reserve.value(QLatin1String("addressId"))).value_or(0);
  // Both ids are required although only the reservation's goes into the request. A missing one
  // reads as 0 and ends here too.
  if (id <= 0 || addressId <= 0) co_return BrivelAddressInfo{};

  std::shared_ptr<AddressRequest> request = addresses_.value(id);
  if (!request) {
    request = AddressRequest::start(fetchLocation(id));
    addresses_.insert(id, request);
  }
  // Several loads can wake from the same failed request. Comparing the pointers before removal
  // keeps a late one from dropping a newer request stored under that id.
  const std::optional<BrivelAddressInfo> answer = co_await request->wait();
  // Only an answer that came back is kept; the loader lives as long as its repository, so a
  // failure kept here would hide this reservation's address until the application restarts.
  if (!answer && addresses_.value(id) == request) addresses_.remove(id);
  // An answer with an empty address is still an answer: it stays stored and is not asked for
  // again.
  if (answer && !answer->isEmpty()) co_return BrivelAddressInfo(*answer);
  co_return BrivelAddressInfo{};
}

QCoro::Task<std::optional<BrivelAddressInfo>> ReserveAddressLoader::fetchLocation(qint64 reserveId) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(reservationPath_ + QLatin1Char('/') + QString::number(reserveId) + QStringLiteral("/location"));
  } catch (...) {
  }
  if (!response || !response->data.isObject()) co_return std::nullopt;
  const QJsonObject reply = response->data.toObject();
  const QJsonValue success = reply.value(QLatin1String("isSuccess"));
  // Only an explicit false counts as failure; a reply without the flag is read on.
  if (success.isBool() && !success.toBool()) co_return std::nullopt;
  const QJsonObject data = objectAt(reply, "data");
  const QJsonObject address = objectAt(data, "address");
  co_return BrivelAddressInfo::parse(address.isEmpty() ? data : address);
}

QCoro::Task<std::optional<ReserveTimeSlot>> ReserveAddressLoader::timeSlot(qint64 slotId) {
  std::shared_ptr<SlotRequest> request = slots_.value(slotId);
  if (!request) {
    request = SlotRequest::start(fetchSlot(slotId));
    slots_.insert(slotId, request);
  }
  co_return co_await request->wait();
}

QCoro::Task<std::optional<ReserveTimeSlot>> ReserveAddressLoader::fetchSlot(qint64 slotId) {
  if (slotId < 1) co_return std::nullopt;
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/CompanionAssistanceTime/") + QString::number(slotId));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject reply = response->data.toObject();
  QJsonObject data = objectAt(reply, "data");
  // The fields may sit under "data" or at the top level of the reply.
  if (data.isEmpty()) data = reply;
  const QString start = jsonText(data.value(QLatin1String("startTime")));
  const QString end = jsonText(data.value(QLatin1String("endTime")));
  // A start is required, an end is not: a slot with only "startTime" is returned with an empty
  // end.
  if (start.isEmpty()) co_return std::nullopt;
  ReserveTimeSlot slot;
  slot.start = start;
  slot.end = end;
  co_return slot;
}

}  // namespace brivel
