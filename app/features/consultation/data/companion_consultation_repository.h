// The one data layer of online consultation for one owner: the online status and switch, the
// packages, the queue of paid sessions (list, start, enter, complete, assign, pets), the messages
// and call check of a running session, and package pictures. Every screen builds its own.
//
// Failures: a transport or HTTP failure is an ApiFailure with the server's readable message or the
// operation's Persian text; a refused envelope is a StateError with the server's message or that
// text; a refused online request is ConsultationOnlineDenied.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/network/http/http_types.h"
#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

class Clock;
class HttpClient;

// A group save that stopped after some of its requests went through: `saved` holds the packages
// already written (with the ids the server gave), so a retry updates them instead of posting them
// again. The message is that of the failure that stopped it.
class ConsultationGroupSaveError : public StateError {
 public:
  ConsultationGroupSaveError(QString message, QList<ConsultationPackage> saved, QList<ConsultationChannel> deleted, std::exception_ptr cause)
      : StateError(std::move(message)), saved_(std::move(saved)), deleted_(std::move(deleted)), cause_(std::move(cause)) {}

  const QList<ConsultationPackage>& saved() const { return saved_; }
  const QList<ConsultationChannel>& deleted() const { return deleted_; }
  std::exception_ptr cause() const { return cause_; }

 private:
  QList<ConsultationPackage> saved_;
  QList<ConsultationChannel> deleted_;
  std::exception_ptr cause_;
};

// The form's values of one group save.
struct ConsultationGroupDraft {
  QString name;
  int durationMinutes = 0;
  QString description;
  std::optional<qint64> pictureId;
  bool active = true;
  QMap<ConsultationChannel, qint64> prices;  // only the channels offered
};

class CompanionConsultationRepository {
 public:
  static inline const QString kReadFailed = QStringLiteral("دریافت اطلاعات انجام نشد.");
  static inline const QString kNoCentre =
      QStringLiteral("شناسه\u200cی مرکز برای این حساب پیدا نشد؛ از حساب خارج و دوباره وارد شوید.");
  static inline const QString kNoMembership = QStringLiteral("عضویت فعال و تأییدشده\u200cای در این مرکز ندارید.");
  static inline const QString kExpired = QStringLiteral("زمان این مشاوره به پایان رسیده است.");
  static inline const QString kTooLong = QStringLiteral("پیام نباید بیشتر از ۴۰۰۰ کاراکتر باشد.");
  static constexpr int kMessagePage = 30;
  static constexpr int kMessageReadPages = 20;  // a lost message is looked for this far
  static constexpr int kMessageLimit = 4000;

  // `client` (DioClient's by default) and `clock` must outlive the repository.
  explicit CompanionConsultationRepository(HttpClient& client, ConsultationOwner owner = {});
  CompanionConsultationRepository(HttpClient& client, ConsultationOwner owner, const Clock& clock);
  CompanionConsultationRepository();

  const ConsultationOwner& owner() const { return owner_; }

  // --- Online status ---------------------------------------------------------------------------
  QCoro::Task<ConsultationOnlineStatus> onlineStatus();
  QCoro::Task<ConsultationOnlineStatus> setOnline(bool online);

  // --- Packages --------------------------------------------------------------------------------
  QCoro::Task<QList<ConsultationPackage>> loadPackages();
  QCoro::Task<ConsultationPackage> savePackage(ConsultationPackage package);
  // Checks every channel first (nothing is sent on a broken rule), saves them one after another,
  // then deletes the edited group's channels no longer offered. Throws ConsultationGroupSaveError
  // when a request fails after an earlier one went through.
  QCoro::Task<void> saveGroup(std::optional<ConsultationPackageGroup> edited, ConsultationGroupDraft draft);
  QCoro::Task<void> setGroupActive(ConsultationPackageGroup group, bool active);
  QCoro::Task<void> deleteGroup(ConsultationPackageGroup group);
  QCoro::Task<std::optional<QString>> resolvePictureUrl(qint64 pictureId);
  QCoro::Task<int> uploadPicture(QByteArray bytes, QString fileName);

  // --- Queue -----------------------------------------------------------------------------------
  QCoro::Task<QList<ConsultationSessionRow>> loadSessions();
  QCoro::Task<ConsultationWindow> start(qint64 purchaseId);
  QCoro::Task<ConsultationWindow> enter(qint64 purchaseId);
  QCoro::Task<QJsonObject> complete(qint64 purchaseId);
  QCoro::Task<QJsonObject> assign(qint64 purchaseId, std::optional<qint64> targetUserId);
  // None on any failure.
  QCoro::Task<std::optional<QList<ConsultationPetProfile>>> loadPetProfiles(qint64 purchaseId);

  // --- Running session -------------------------------------------------------------------------
  QCoro::Task<void> ensureCallable(qint64 onlineSessionId);
  QCoro::Task<QList<ConsultationMessage>> loadMessages(qint64 onlineSessionId, std::optional<qint64> afterMessageId = std::nullopt);
  QCoro::Task<QJsonObject> markRead(qint64 onlineSessionId, qint64 lastMessageId);
  // Sent once: a lost answer is settled by the messages after `lastKnownId` (the provider's own
  // with this text); a text still unsettled is looked for before it goes again.
  QCoro::Task<void> sendMessage(qint64 onlineSessionId, QString content, std::optional<qint64> lastKnownId = std::nullopt);

  // The list of a list reply: "list", "items", or those of "data" (or "data" itself).
  static QList<QJsonObject> listOf(const QJsonValue& body);

 private:
  QCoro::Task<QJsonObject> send(QByteArray method, QString path, RequestBody body, QueryItems query, QString failureText);
  // `send` through settledWrite: none when a lost answer was settled by `holds`.
  QCoro::Task<std::optional<QJsonObject>> sendOnce(QByteArray method, QString path, RequestBody body, QueryItems query, QString failureText,
                                                   std::function<QCoro::Task<bool>()> holds, SettledWriteDoubt doubt = {});
  QCoro::Task<QJsonValue> get(QString path, QueryItems query = {});
  QCoro::Task<ConsultationWindow> openSession(qint64 purchaseId, QString action, QString failureText);
  // The queue's row of one session; none when the queue does not list it.
  QCoro::Task<std::optional<ConsultationSessionRow>> sessionRow(qint64 purchaseId);
  QCoro::Task<QJsonObject> sendOnline(bool write, bool online);
  QCoro::Task<qint64> companionId();
  QCoro::Task<void> deletePackage(ConsultationPackage package);

  HttpClient& client_;
  WriteDoubts doubts_;
  ConsultationOwner owner_;
  const Clock& clock_;
  qint64 companionId_ = 0;
};

}  // namespace brivel
