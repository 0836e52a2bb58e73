/*
 * Reads reservations from the server and sends the operator's changes to them. A read is a GET,
 * then ensureSuccess, then a plain parser; reservations also pass through readReservation, which
 * gathers pictures, address and time slot before the final object is built. Changes go through
 * sendWrite, which pairs a PUT with a check that rereads the reservation through detail, so each
 * write method supplies a body, an error sentence or none, and a condition that is true once the
 * change is in place. The picture look-up and the address loader are shared by the repository's
 * readings.
 */
#include "app/features/companion/data/companion_reservations_repository.h"

#include <QJsonArray>

#include <exception>
#include <vector>

#include "app/core/map/data/reserve_address_loader.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/clock.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_reservation_reader.h"

namespace brivel {
namespace {

// The message of a reschedule when the reply brings none of its own.
const QString kRescheduled = QStringLiteral("زمان رزرو تغییر کرد.");
// Stands in when neither the row nor its user has a name.
const QString kDefaultAssignee = QStringLiteral("کارشناس کلینیک");

// A missing key reads as Undefined and a JSON null as Null, and both count as absent here. An
// empty string, 0 and false count as present, so they stop a search for a fallback.
bool repositoryIsNone(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

// Anything but an object becomes an empty one, so chained look-ups end in Undefined and need no
// check at each level.
QJsonObject repositoryObject(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// Undefined when every value is absent, which the callers' readers then treat like a missing key.
QJsonValue repositoryFirstPresent(std::initializer_list<QJsonValue> values) {
  for (const QJsonValue& value : values)
    if (!repositoryIsNone(value)) return value;
  return QJsonValue(QJsonValue::Undefined);
}

// The first message of a refused body, as the user reads it.
QString refusalText(const QJsonObject& body) {
  const QJsonValue messages = body.value(QLatin1String("messages"));
  // The first message may be an object or plain text. For example, {"messages":[{"item1":"Full"}]}
  // gives "Full", while an empty list or an empty first text falls through to the body's own
  // "message" and then to kRefused.
  if (messages.isArray() && !messages.toArray().isEmpty()) {
    const QJsonValue first = messages.toArray().first();
    const QJsonObject element = repositoryObject(first);
    QString text = first.isObject() ? jsonText(element, {"item1", "message"}) : jsonText(first);
    if (!text.isEmpty()) return text;
  }
  return jsonText(body, {"message"}, CompanionReservationsRepository::kRefused);
}

// A transport failure becomes the action's own sentence; anything else passes on.
// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseTransportFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    // Needs a non-null failure, which both callers check first. Only HttpError is caught below, so
    // a StateError, for instance, leaves with its own type and text.
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, fallback);
  }
}

QString expertiseNamesOf(const QJsonObject& first, const QJsonObject& second) {
  QJsonValue list = first.value(QLatin1String("expertises"));
  // The second object is asked only when the first has no list at all; an empty list in the first
  // is kept and gives an empty text.
  if (repositoryIsNone(list)) list = second.value(QLatin1String("expertises"));
  QStringList names;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& element : jsonList) {
    if (!element.isObject()) continue;
    const QString name = jsonText(element.toObject(), {"name", "title"});
    if (!name.isEmpty()) names.append(name);
  }
  return names.join(QStringLiteral("، "));
}

std::optional<QString> assigneePictureOf(const QJsonObject& object) {
  // The nested picture object comes first, then the flat "pictureUrl".
  QJsonValue text = repositoryObject(object.value(QLatin1String("picture"))).value(QLatin1String("url"));
  if (repositoryIsNone(text)) text = object.value(QLatin1String("pictureUrl"));
  return DioClient::fileUrl(jsonText(text));
}

// Reads one assignee from a row that may hold the person's data directly, under "user", or under
// "companionAssistanceUser" with its own "user". Each field tries the places from the row inwards,
// so a value on the row itself wins.
CompanionReservationAssignee assigneeOf(const QJsonObject& r) {
  const QJsonObject c = repositoryObject(r.value(QLatin1String("companionAssistanceUser")));
  const QJsonObject w = repositoryIsNone(r.value(QLatin1String("user"))) ? repositoryObject(c.value(QLatin1String("user")))
                                                                         : repositoryObject(r.value(QLatin1String("user")));
  const QJsonObject e = repositoryIsNone(r.value(QLatin1String("expertise"))) ? repositoryObject(w.value(QLatin1String("expertise")))
                                                                              : repositoryObject(r.value(QLatin1String("expertise")));
  CompanionReservationAssignee a;
  // The first present value decides, even if it is not an integer; it then becomes 0 and
  // assigneesOf drops the row. The row's plain "id" comes last because assign sends this number as
  // companionAssistanceUserId: a row with id 3 and companionAssistanceUserId 12 yields 12.
  a.id = jsonInteger(repositoryFirstPresent({r.value(QLatin1String("companionAssistanceUserId")), c.value(QLatin1String("id")),
                                             r.value(QLatin1String("assistanceUserId")), r.value(QLatin1String("id"))}))
             .value_or(0);
  a.name = jsonText(r, {"fullName", "name", "userName"});
  if (a.name.isEmpty()) a.name = jsonText(w, {"fullName", "name"}, kDefaultAssignee);
  // The list of expertises is preferred, then a single expertise name on the row, then the nested
  // expertise object.
  a.expertise = expertiseNamesOf(r, w);
  if (a.expertise.isEmpty()) a.expertise = jsonText(r, {"expertiseName", "expertiseTitle"});
  if (a.expertise.isEmpty()) a.expertise = jsonText(e, {"name", "title"});
  a.pictureUrl = assigneePictureOf(r);
  if (!a.pictureUrl) a.pictureUrl = assigneePictureOf(w);
  const QJsonValue assigned = r.value(QLatin1String("isAssigned"));
  // "assigned" is read only when "isAssigned" is missing or null; an explicit false in
  // "isAssigned" is respected.
  a.isAssigned = jsonFlag(repositoryIsNone(assigned) ? r.value(QLatin1String("assigned")) : assigned);
  return a;
}

// The shared body of cancel and submitResult, which both go to kOperatorUpdatePath. The note is
// trimmed here, so a check that compares it with the stored note must trim as well.
QJsonObject operatorUpdateBody(qint64 id, int stateId, const QString& stamp, const QString& detail, qint64 stuff, double wages) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("operatorStateId"), stateId},
                     {QStringLiteral("operatorChangeStateDate"), stamp},
                     {QStringLiteral("operatorDetail"), detail.trimmed()},
                     {QStringLiteral("operatorStuffPrice"), stuff},
                     {QStringLiteral("operatorWagesPrice"), wages}};
}

// Bodies and queries are built outside the coroutines: g++ 12 mishandles braced lists in them.
QueryItems listQuery(const QString& query, int pageSize) {
  // Only the first page is asked for, so rows beyond pageSize are not loaded. A blank search
  // leaves Q out altogether instead of sending it empty.
  QueryItems parameters{{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QString::number(pageSize)}};
  if (const QString q = query.trimmed(); !q.isEmpty()) parameters.append({QStringLiteral("Q"), q});
  return parameters;
}

QueryItems slotsQuery(qint64 id, const QString& date) {
  return {{QStringLiteral("reserveId"), QString::number(id)}, {QStringLiteral("date"), date}};
}

QJsonObject rescheduleBody(qint64 id, qint64 companionTimeId, const QString& date, const QString& reason) {
  // `date` must be a bare day without a time, since midnight is appended to it.
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("newDoDate"), date + QStringLiteral("T00:00:00")},
                     {QStringLiteral("newCompanionTimeId"), companionTimeId},
                     {QStringLiteral("reason"), reason.trimmed()}};
}

QJsonObject assignBody(qint64 id, qint64 assigneeId) {
  // `id` is the reservation and `assigneeId` is the id that assigneeOf worked out, not a plain
  // user id.
  return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("companionAssistanceUserId"), assigneeId}};
}

// The reservation goes under "reserveId" here, whereas the other write bodies call it "id".
QJsonObject markPaidBody(qint64 id) { return QJsonObject{{QStringLiteral("reserveId"), id}}; }

}  // namespace

// A null clock selects the system clock. The picture look-up keeps a reference to `client`, so the
// client must outlive the repository.
CompanionReservationsRepository::CompanionReservationsRepository(HttpClient& client, const Clock* clock)
    : client_(client), clock_(clock ? *clock : Clock::system()), pictures_(client) {}

// ReserveAddressLoader is a complete type here, as destroying the owned loader requires.
CompanionReservationsRepository::~CompanionReservationsRepository() = default;

std::shared_ptr<CompanionReservationsRepository> CompanionReservationsRepository::create() {
  return std::make_shared<CompanionReservationsRepository>(DioClient::instance().httpClient());
}

// Made on first use and then kept, so all readings of this repository work with the same loader.
ReserveAddressLoader& CompanionReservationsRepository::addressLoader() {
  if (!addressLoader_) addressLoader_ = std::make_unique<ReserveAddressLoader>(client_, kReservePath);
  return *addressLoader_;
}

// UTC with milliseconds and a closing Z: 12:30 local time at +03:30 is sent as 09:00:00.000Z.
QString CompanionReservationsRepository::changeStamp() const { return clock_.now().toUTC().toString(Qt::ISODateWithMs); }

// Throws StateError with the server's message when a body says it was refused. Only a JSON false
// under either spelling of the flag counts as refusal; a body that is not an object, or has no
// flag, passes.
void CompanionReservationsRepository::ensureSuccess(const QJsonValue& body) {
  if (!body.isObject()) return;
  const QJsonObject object = body.toObject();
  QJsonValue flag = object.value(QLatin1String("isSuccess"));
  if (repositoryIsNone(flag)) flag = object.value(QLatin1String("IsSuccess"));
  if (flag != QJsonValue(false)) return;
  throw StateError(refusalText(object));
}

// Keeps the paid rows in the server's order. The filter runs after paging, so a full page from the
// server can give fewer rows, or none.
QList<QJsonObject> CompanionReservationsRepository::paidRows(const QJsonValue& body) {
  const QJsonObject data = companionUnwrap(body);
  const QJsonValue list = data.value(QLatin1String("list"));
  QList<QJsonObject> rows;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& element : jsonList)
    if (element.isObject() && isServiceReservePaid(element.toObject())) rows.append(element.toObject());
  return rows;
}

// Fills a detail's missing time slot from the list row the user came from. The detail's own start
// time wins when it has one. With a list slot of 09:00 to 10:00 and id 4, an empty companionTime
// receives all three values, and companionTimeId becomes 4 unless it was already set.
QJsonObject CompanionReservationsRepository::withListSlot(QJsonObject reserve, const CompanionReservation& fromList) {
  if (fromList.startTime.isEmpty()) return reserve;
  QJsonObject slot = repositoryObject(reserve.value(QLatin1String("companionTime")));
  if (!jsonText(slot.value(QLatin1String("startTime"))).isEmpty()) return reserve;
  slot.insert(QStringLiteral("startTime"), fromList.startTime);
  slot.insert(QStringLiteral("endTime"), fromList.endTime);
  if (fromList.timeId) slot.insert(QStringLiteral("id"), *fromList.timeId);
  reserve.insert(QStringLiteral("companionTime"), slot);
  if (repositoryIsNone(reserve.value(QLatin1String("companionTimeId"))))
    reserve.insert(QStringLiteral("companionTimeId"), fromList.timeId ? QJsonValue(*fromList.timeId) : QJsonValue(QJsonValue::Null));
  return reserve;
}

QList<CompanionRescheduleSlot> CompanionReservationsRepository::slotsOf(const QJsonValue& body) {
  QList<CompanionRescheduleSlot> slots;
  for (const QJsonArray jsonList = companionUnwrap(body).value(QLatin1String("slots")).toArray(); const QJsonValue& element : jsonList) {
    if (!element.isObject()) continue;
    const QJsonObject o = element.toObject();
    CompanionRescheduleSlot slot;
    // A slot without a readable id stays in the list with id 0, unlike an assignee, which is
    // dropped.
    slot.companionTimeId = jsonInteger(o.value(QLatin1String("companionTimeId"))).value_or(0);
    slot.startTime = jsonText(o, {"startTime"});
    slot.endTime = jsonText(o, {"endTime"});
    slot.reason = jsonText(o, {"reason"});
    slot.remainingCapacity = int(jsonInteger(o.value(QLatin1String("remainingCapacity"))).value_or(0));
    slot.selectable = jsonFlag(o.value(QLatin1String("selectable")));
    slot.isCurrent = jsonFlag(o.value(QLatin1String("isCurrent")));
    slots.append(slot);
  }
  return slots;
}

CompanionRescheduleResult CompanionReservationsRepository::rescheduleResultOf(const QJsonValue& body) {
  const QJsonObject object = repositoryObject(body);
  CompanionRescheduleResult result;
  result.message = kRescheduled;
  const QJsonArray messages = object.value(QLatin1String("messages")).toArray();
  if (!messages.isEmpty()) {
    const QJsonValue item = repositoryObject(messages.first()).value(QLatin1String("item1"));
    // Replaces the default sentence only when the first message has an "item1"; a missing or null
    // one leaves kRescheduled in place.
    if (!repositoryIsNone(item)) result.message = jsonText(item);
  }
  const QJsonObject data = companionUnwrap(body);
  // The trip counts as moved when the reply names a linked trip with a valid id.
  result.tripMoved = jsonPositiveId(data.value(QLatin1String("linkedTripId"))).has_value();
  result.userNotified = jsonFlag(data.value(QLatin1String("userNotified")));
  return result;
}

QList<CompanionReservationAssignee> CompanionReservationsRepository::assigneesOf(const QJsonValue& body) {
  const QJsonObject object = repositoryObject(body);
  const QJsonValue data = object.value(QLatin1String("data"));
  QJsonValue list = data;
  // The rows may be "data" itself, or sit in "list" or "items" inside it, or in a top-level
  // "list". If none is present, the Undefined value turns into an empty array and the result is
  // empty.
  if (!data.isArray()) {
    const QJsonObject inner = repositoryObject(data);
    list = repositoryFirstPresent({inner.value(QLatin1String("list")), inner.value(QLatin1String("items")), object.value(QLatin1String("list"))});
  }
  QList<CompanionReservationAssignee> out;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& element : jsonList) {
    if (!element.isObject()) continue;
    CompanionReservationAssignee a = assigneeOf(element.toObject());
    // An id of 0 means none was found, and such a person could not be passed to assign.
    if (a.id > 0) out.append(std::move(a));
  }
  return out;
}

// `pet` is taken by value because the coroutine can be suspended after the caller's copy is gone.
// A picture with a direct address costs no request.
QCoro::Task<CompanionReservationPet> CompanionReservationsRepository::readPet(QJsonObject pet, CompanionReservationPictureLookup& pictures) {
  const CompanionPictureSource source = companionReservationPetPicture(pet);
  std::optional<QString> found;
  if (!source.url) found = co_await pictures.url(source.id);
  co_return readCompanionReservationPet(pet, found);
}

// Collects everything the reservation refers to but does not contain, then hands the raw record
// and the findings to readCompanionReservation. A picture request that fails leaves its entry at
// none and does not fail the reservation.
QCoro::Task<CompanionReservation> CompanionReservationsRepository::readReservation(QJsonObject reserve) {
  const CompanionReservationSources sources = CompanionReservationSources::of(reserve);
  CompanionReservationLookups found;
  if (!sources.cover.url) found.coverPictureUrl = co_await pictures_.url(sources.cover.id);
  if (!sources.booker.url) found.bookerPictureUrl = co_await pictures_.url(sources.booker.id);
  if (!sources.service.url) found.servicePictureUrl = co_await pictures_.url(sources.service.id);
  // Tasks start when they are made: the packages' pictures (and later the pets) load together.
  std::vector<QCoro::Task<std::optional<QString>>> packages;
  packages.reserve(size_t(sources.packages.size()));
  // A package with a direct address still gets a task, with no id, which ends at once as none.
  // That keeps the results in step with the packages: a direct address, id 7 and no picture give
  // none, the address of 7, and none.
  for (const CompanionPictureSource& source : sources.packages) packages.push_back(pictures_.url(source.url ? std::nullopt : source.id));
  for (auto& task : packages) found.packagePictureUrls.append(co_await std::move(task));
  found.address = co_await addressLoader().load(reserve, sources.atHome, sources.bookerObject);
  // The slot is looked up only when the record has no start time; a slot that is not found leaves
  // found.slot unset.
  if (sources.startTime.isEmpty()) {
    const std::optional<ReserveTimeSlot> slot = co_await addressLoader().timeSlot(sources.slotId);
    if (slot) found.slot = QPair<QString, QString>(slot->start, slot->end);
  }
  std::vector<QCoro::Task<CompanionReservationPet>> pets;
  pets.reserve(size_t(sources.pets.size()));
  for (const QJsonObject& pet : sources.pets) pets.push_back(readPet(pet, pictures_));
  QList<CompanionReservationPet> read;
  // Awaited in the order they were made, so the pets keep their order whichever finishes first.
  for (auto& task : pets) read.append(co_await std::move(task));
  found.pets = read;
  co_return readCompanionReservation(reserve, found);
}

QCoro::Task<CompanionReservationsResult> CompanionReservationsRepository::load(QString query) {
  const QueryItems parameters = listQuery(query, kPageSize);
  const HttpResponse response = co_await client_.get(kReservePath, parameters);
  ensureSuccess(response.data);
  const QList<QJsonObject> rows = paidRows(response.data);
  std::vector<QCoro::Task<CompanionReservation>> reading;
  reading.reserve(size_t(rows.size()));
  // All rows start loading here, before the first is awaited, and share pictures through
  // pictures_. The loop below restores the server's order, and a reading that throws makes the
  // whole load fail.
  for (const QJsonObject& row : rows) reading.push_back(readReservation(row));
  CompanionReservationsResult result;
  result.items.reserve(rows.size());
  for (auto& task : reading) result.items.append(co_await std::move(task));
  co_return result;
}

QCoro::Task<CompanionReservation> CompanionReservationsRepository::detail(qint64 id, std::optional<CompanionReservation> fromList) {
  const HttpResponse response = co_await client_.get(kReservePath + QLatin1Char('/') + QString::number(id));
  ensureSuccess(response.data);
  QJsonObject reserve = companionUnwrap(response.data);
  // Must come before readReservation, which asks the server for a slot when the record has no
  // start time.
  if (fromList) reserve = withListSlot(reserve, *fromList);
  co_return co_await readReservation(reserve);
}

// Sends a PUT through settledWrite together with a check that rereads the reservation and asks
// `holds` whether the change is there. The result is the server's response, or none when the
// change was confirmed by reading back, so callers must handle both. An empty `fallback` means
// failures are raised unchanged.
QCoro::Task<std::optional<HttpResponse>> CompanionReservationsRepository::sendWrite(QString path, QJsonObject body, QString fallback, qint64 id,
                                                                                   std::function<bool(const CompanionReservation&)> holds) {
  HttpClient& client = client_;
  const QJsonValue payload(body);
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<bool>()> held = [this, id, &holds]() -> QCoro::Task<bool> {
    const CompanionReservation now = co_await detail(id);
    co_return holds(now);
  };
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    // Path and payload are copied into the closure, so it does not depend on the caller's
    // arguments.
    std::function<QCoro::Task<HttpResponse>()> send = [&client, path, payload]() { return client.put(path, payload); };
    response = co_await settledWrite(std::move(send), std::move(held));
  } catch (...) {
    failure = std::current_exception();
  }
  // Both rethrows stand outside the catch block. submitResult passes no sentence and gets the
  // original exception, while cancel passes one and gets an ApiFailure for an HttpError.
  if (failure && fallback.isEmpty()) std::rethrow_exception(failure);
  if (failure) raiseTransportFailure(failure, fallback);
  // Runs after the failure handling, so a refusal inside a delivered response reaches the user
  // with the server's message and not with `fallback`.
  if (response) ensureSuccess(response->data);
  co_return response;
}

QCoro::Task<void> CompanionReservationsRepository::cancel(qint64 id, QString reason) {
  // A cancellation carries zero for both prices, and the reason travels as the operator's note.
  // The check below looks only at the cancelled state.
  const QJsonObject body = operatorUpdateBody(id, codeIdOf(QStringLiteral("OperatorState_Cancelled")), changeStamp(), reason, 0, 0);
  std::function<bool(const CompanionReservation&)> holds = [](const CompanionReservation& r) { return r.isCanceled(); };
  co_await sendWrite(kOperatorUpdatePath, body, QStringLiteral("لغو این رزرو در سرور انجام نشد."), id, std::move(holds));
}

QCoro::Task<void> CompanionReservationsRepository::submitResult(qint64 id, CompanionReservationResultDraft draft) {
  QJsonObject body = operatorUpdateBody(id, draft.operatorStateId, changeStamp(), draft.operatorDetail, draft.operatorStuffPrice, draft.operatorWagesPrice);
  // The mark is dropped when the draft does not allow it. The same value goes into the body and
  // the check: with canBeUnpaid false and operatorUnpaid true, false is sent and false is expected
  // back.
  const bool unpaid = draft.canBeUnpaid() && draft.operatorUnpaid;
  body.insert(QStringLiteral("operatorUnpaid"), unpaid);
  // The result as sent: its prices, its note and the unpaid mark.
  // Failures pass on as raised (no fallback of its own).
  std::function<bool(const CompanionReservation&)> holds = [draft, unpaid](const CompanionReservation& r) {
    return r.operatorStuffPrice == draft.operatorStuffPrice && r.operatorWagesPrice == draft.operatorWagesPrice &&
        r.operatorDetail.trimmed() == draft.operatorDetail.trimmed() && r.operatorUnpaid == unpaid;
  };
  co_await sendWrite(kOperatorUpdatePath, body, QString(), id, std::move(holds));
}

QCoro::Task<QList<CompanionRescheduleSlot>> CompanionReservationsRepository::rescheduleSlots(qint64 id, QString date) {
  const QueryItems parameters = slotsQuery(id, date);
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.get(kSlotsPath, parameters);
  } catch (...) {
    failure = std::current_exception();
  }
  // Raised after the catch block, and before ensureSuccess, so an empty response is not parsed as
  // a list without slots.
  if (failure) raiseTransportFailure(failure, QStringLiteral("دریافت بازه\u200cها انجام نشد."));
  ensureSuccess(response.data);
  co_return slotsOf(response.data);
}

QCoro::Task<CompanionRescheduleResult> CompanionReservationsRepository::reschedule(qint64 id, qint64 companionTimeId, QString date, QString reason) {
  std::function<bool(const CompanionReservation&)> holds = [companionTimeId, date](const CompanionReservation& r) {
    // Day and slot must both match, since either can change alone. The prefix test lets a stored
    // day followed by T00:00:00 match the bare `date`.
    return r.doDate.startsWith(date) && r.timeId == companionTimeId;
  };
  const QJsonObject body = rescheduleBody(id, companionTimeId, date, reason);
  const std::optional<HttpResponse> response = co_await sendWrite(kReschedulePath, body, QStringLiteral("تغییر زمان رزرو انجام نشد."), id, std::move(holds));
  // Read back as moved: whether the customer got word is not known, so nothing is claimed.
  if (!response) co_return CompanionRescheduleResult{QStringLiteral("زمان رزرو تغییر کرد."), false, true};
  co_return rescheduleResultOf(response->data);
}

QCoro::Task<QList<CompanionReservationAssignee>> CompanionReservationsRepository::assignees(qint64 id) {
  const HttpResponse response = co_await client_.get(kAssigneePath + QLatin1Char('/') + QString::number(id));
  ensureSuccess(response.data);
  co_return assigneesOf(response.data);
}

QCoro::Task<void> CompanionReservationsRepository::assign(qint64 id, qint64 assigneeId) {
  const QJsonObject body = assignBody(id, assigneeId);
  // Compares with the same id that was sent, so the reread reservation must name the new person.
  std::function<bool(const CompanionReservation&)> holds = [assigneeId](const CompanionReservation& r) { return r.assigneeId == assigneeId; };
  co_await sendWrite(kAssignPath, body, QStringLiteral("ثبت مسئول جدید برای این رزرو انجام نشد."), id, std::move(holds));
}

QCoro::Task<void> CompanionReservationsRepository::markDebtPaid(qint64 id) {
  const QJsonObject body = markPaidBody(id);
  // Any non-blank payment date proves the mark; the date itself is not compared, as the request
  // does not send one.
  std::function<bool(const CompanionReservation&)> holds = [](const CompanionReservation& r) { return !r.operatorDebtPaidDate.trimmed().isEmpty(); };
  co_await sendWrite(kMarkPaidPath, body, QStringLiteral("ثبت دریافت هزینه انجام نشد."), id, std::move(holds));
}

}  // namespace brivel
