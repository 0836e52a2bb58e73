// The service centre's reserves on the back end: the list, one reserve, and the centre's
// decisions on a reserve (cancel, result, move, assignee, debt received). Reserve objects are
// read by readReservation, which looks up what an object lacks: pictures by id (each id once for
// the repository's life, failures kept), the at-home address and the time slot (both through a
// ReserveAddressLoader, created on first use).
//
// Every page or state holder makes its own repository, keeps it in a shared_ptr and holds a copy
// in each coroutine that awaits it, so caches are not shared and an answer that comes late still
// finds the repository.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/features/companion/data/companion_reservation_picture_lookup.h"
#include "app/features/companion/domain/companion_reservation_data.h"

namespace brivel {

class Clock;
class HttpClient;
class ReserveAddressLoader;

class CompanionReservationsRepository {
 public:
  static inline const QString kReservePath = QStringLiteral("/api/Companion/CompanionReserve");
  static inline const QString kOperatorUpdatePath = QStringLiteral("/api/Companion/CompanionReserveOperatorUpdate");
  static inline const QString kSlotsPath = QStringLiteral("/api/Companion/CompanionReserveReschedule/slots");
  static inline const QString kReschedulePath = QStringLiteral("/api/Companion/CompanionReserveReschedule");
  static inline const QString kAssigneePath = QStringLiteral("/api/Companion/CompanionReserveAssignee");
  static inline const QString kAssignPath = QStringLiteral("/api/Companion/CompanionReserveAssign");
  static inline const QString kMarkPaidPath = QStringLiteral("/api/Companion/CompanionReserveDebt/MarkPaid");
  static inline const QString kRefused = QStringLiteral("عملیات ناموفق بود.");
  static constexpr int kPageSize = 100;

  // `client` (normally DioClient's) must outlive the repository; `clock` stamps the operator's
  // change time (the system clock when null).
  explicit CompanionReservationsRepository(HttpClient& client, const Clock* clock = nullptr);
  ~CompanionReservationsRepository();
  CompanionReservationsRepository(const CompanionReservationsRepository&) = delete;
  CompanionReservationsRepository& operator=(const CompanionReservationsRepository&) = delete;

  // Over DioClient::instance().
  static std::shared_ptr<CompanionReservationsRepository> create();

  // The first page of up to 100 reserves ("Q" only when the trimmed query is not empty); only
  // reserves that count as paid are kept, in server order.
  QCoro::Task<CompanionReservationsResult> load(QString query = {});
  // One reserve; `fromList` (the same reserve as listed) lends its slot when the detail has none.
  QCoro::Task<CompanionReservation> detail(qint64 id, std::optional<CompanionReservation> fromList = std::nullopt);
  QCoro::Task<void> cancel(qint64 id, QString reason);
  QCoro::Task<void> submitResult(qint64 id, CompanionReservationResultDraft draft);
  QCoro::Task<QList<CompanionRescheduleSlot>> rescheduleSlots(qint64 id, QString date);
  QCoro::Task<CompanionRescheduleResult> reschedule(qint64 id, qint64 companionTimeId, QString date, QString reason);
  QCoro::Task<QList<CompanionReservationAssignee>> assignees(qint64 id);
  QCoro::Task<void> assign(qint64 id, qint64 assigneeId);
  QCoro::Task<void> markDebtPaid(qint64 id);

  // One reserve object with its look-ups.
  QCoro::Task<CompanionReservation> readReservation(QJsonObject reserve);
  // One pet of a reserve ("userPets" entry), its picture looked up through `pictures` when the
  // entry names only an id. Static so other panels read their reserves' pets the same way.
  static QCoro::Task<CompanionReservationPet> readPet(QJsonObject pet, CompanionReservationPictureLookup& pictures);
  CompanionReservationPictureLookup& pictures() { return pictures_; }

  // Throws StateError with the server's first message when the body's success flag is exactly
  // false ("isSuccess", else "IsSuccess").
  static void ensureSuccess(const QJsonValue& body);
  // The reserve objects of a list reply that count as paid.
  static QList<QJsonObject> paidRows(const QJsonValue& body);
  // A detail object with the list's slot when it lacks one.
  static QJsonObject withListSlot(QJsonObject reserve, const CompanionReservation& fromList);
  static QList<CompanionRescheduleSlot> slotsOf(const QJsonValue& body);
  static CompanionRescheduleResult rescheduleResultOf(const QJsonValue& body);
  static QList<CompanionReservationAssignee> assigneesOf(const QJsonValue& body);

 private:
  ReserveAddressLoader& addressLoader();
  // One PUT through settledWrite: a lost answer is settled by reading the reserve and `holds`.
  // None when it was; the answer otherwise. A transport failure becomes `fallback`'s ApiFailure
  // (raised as it is when `fallback` is empty).
  QCoro::Task<std::optional<HttpResponse>> sendWrite(QString path, QJsonObject body, QString fallback, qint64 id,
                                                     std::function<bool(const CompanionReservation&)> holds);
  QString changeStamp() const;

  HttpClient& client_;
  const Clock& clock_;
  CompanionReservationPictureLookup pictures_;
  std::unique_ptr<ReserveAddressLoader> addressLoader_;
};

}  // namespace brivel
