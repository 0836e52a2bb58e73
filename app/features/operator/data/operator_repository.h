// The operator desk's one data layer: the centre's identity, its paid reserves of every reserve
// state, one reserve (other panels use it too), the result report on a reserve, a pet's medical
// records and adding one, and the operator's own account, picture and password. Reading is
// tolerant (numbers as text, alternative keys).
//
// Every write is sent once; an unknown outcome (no answer, a 5xx) is settled by reading back what
// the server holds, and a write still in doubt is read before it is sent again.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/shared_task.h"
#include "app/features/operator/domain/operator_records.h"
#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class HttpClient;
class ReserveAddressLoader;
class TokenStorage;

// Newest first: by creation, else reserve time; undated last; ties by the larger id.
void sortReserves(QList<OperatorReserveItem>& items);
// The states' lists in order as one item per id (a later state's item wins, the first place
// stays), then sorted.
QList<OperatorReserveItem> mergeReserveStates(QList<QList<OperatorReserveItem>> states);

class OperatorRepository {
 public:
  static inline const QString kNoPet = QStringLiteral("پت برای ثبت سابقه مشخص نیست.");
  // The identity of an operator who belongs to no centre.
  static inline const QString kPlaceholderName = QStringLiteral("میز کار اپراتور کلینیک");
  static inline const QString kReservePath = QStringLiteral("/api/Operator/CompanionReserve");
  static inline const QString kReportPath = QStringLiteral("/api/Operator/CompanionReserveOperatorUpdate");
  static inline const QString kUserPath = QStringLiteral("/api/EndUser/User");

  // `client` (normally DioClient's) and `tokens` (null: the process's) must outlive the repository;
  // pictures go to `fileHost` (empty: the application's file host).
  explicit OperatorRepository(HttpClient& client, TokenStorage* tokens = nullptr, QUrl fileHost = {});
  ~OperatorRepository();
  OperatorRepository(const OperatorRepository&) = delete;
  OperatorRepository& operator=(const OperatorRepository&) = delete;

  static CompanionIdentity placeholderIdentity() { return {kPlaceholderName, std::nullopt, false}; }

  // The signed-in user's centre; the placeholder without a centre id. The user read's failure
  // passes on.
  QCoro::Task<CompanionIdentity> loadIdentity();
  // The paid reserves of reserve states 0, 1 and 2, read together, one item per id (a later
  // state's row wins, the first place stays), newest first. Any failure passes on.
  QCoro::Task<QList<OperatorReserveItem>> loadReserves();
  // The paid rows of one state, mapped in order.
  QCoro::Task<QList<OperatorReserveItem>> loadReservesByState(int state);
  // PUT the result report. "operatorUnpaid" only for a completion with an amount. Throws
  // ApiFailure, or StateError(kWriteOutcomeUnknown) while the outcome cannot be read.
  QCoro::Task<void> updateReserveResult(qint64 reserveId, QString detail, qint64 stateId, bool unpaid, double amount);

  // The signed-in user's record from "/api/EndUser/User/<id>", with "canSetExpertise" (and the
  // user's "expertise" when the record has none).
  QCoro::Task<QJsonObject> loadAccount();
  // PUT the record `account` (as loadAccount gave it) with the names trimmed, the expertise and
  // the picture when given.
  QCoro::Task<void> saveAccount(QJsonObject account, QString firstName, QString lastName, std::optional<QString> expertise = std::nullopt,
                                std::optional<qint64> pictureId = std::nullopt);
  // The application's picture upload; the new picture's id.
  QCoro::Task<qint64> uploadAccountPicture(QByteArray bytes, QString fileName);
  // Changes the password and keeps the session the server answered with (unless another account
  // signed in meanwhile). A lost answer is settled by signing in with the new password.
  QCoro::Task<void> changePassword(QString mobile, QString oldPassword, QString newPassword);

  // The counts of `items` and their reserves per day over the 30 days up to `now`.
  static OperatorDashboardStats statsOf(const QList<OperatorReserveItem>& items, const QDateTime& now);

  // GET "/api/Operator/CompanionReserve/<id>" with its look-ups; none on any failure, never throws.
  QCoro::Task<std::optional<OperatorReserveItem>> loadReserve(qint64 id);
  // A pet's records, as loadOperatorPetRecords reads them (none without a pet: nothing is asked).
  // The strict form passes any failure on; the other answers an empty list instead.
  QCoro::Task<QList<OperatorPetRecord>> loadPetRecords(qint64 userPetId);
  QCoro::Task<QList<OperatorPetRecord>> loadPetRecordsStrict(qint64 userPetId);
  // POST "/api/Operator/UserPetRecord" with "userPetId" and "name" (the title, and after a blank
  // line the description when there is one). Throws ApiFailure, or StateError while the outcome
  // cannot be read.
  QCoro::Task<void> addPetRecord(qint64 userPetId, QString title, QString description = {});
  // The same record sent once, for a caller that settles a lost answer against its own read of
  // the pet's file. Throws ApiFailure.
  QCoro::Task<void> postPetRecord(qint64 userPetId, QString title, QString description = {});

  // The record of one reserve row, with its time slot, pictures and address looked up (each
  // picture id and slot once for the repository's life).
  QCoro::Task<OperatorReserveItem> toReserveItem(QJsonObject row);

  // The rows of every page of a list, as loadOperatorPageRows reads them; a refused page fails
  // with the server's text.
  QCoro::Task<QList<QJsonObject>> allPages(QString path, QueryItems query);

 private:
  using PictureLookup = SharedTask<std::optional<QString>>;
  QCoro::Task<std::optional<QString>> resolvePictureUrl(std::optional<qint64> id);
  QCoro::Task<std::optional<QString>> fetchPicture(qint64 id);
  ReserveAddressLoader& addressLoader();
  // What a row's sources ask of the back end; `addressRow` is the row as the address loader reads
  // it (read only for a service at the customer's place).
  QCoro::Task<OperatorReserveLookups> lookupsFor(OperatorReserveSources sources, QJsonObject addressRow);

  // `send` through settledWrite; ApiFailure with `refused` or `failed` for a refusal or a failed
  // request.
  QCoro::Task<void> write(std::function<QCoro::Task<HttpResponse>()> send, std::function<QCoro::Task<bool>()> holds, QString key,
                          QString refused, QString failed, QVariant memo = {});

  HttpClient& client_;
  TokenStorage* tokens_;
  QUrl fileHost_;
  WriteDoubts doubts_;
  QHash<qint64, std::shared_ptr<PictureLookup>> pictures_;
  std::unique_ptr<ReserveAddressLoader> addressLoader_;
};

}  // namespace brivel
