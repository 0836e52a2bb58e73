// Every request of the clinic, trainer and groomer panels, built on one transport and fed by the
// role's descriptor: only paths (one function of the role's noun), keys and a few per-role rules
// differ. An operator repository reads and decides reserves on the operator paths; everything
// else is the owner's.
//
// Held by std::shared_ptr: a coroutine, sheet or detached task that uses it keeps a copy, so it
// outlives whatever released it mid-request.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/features/role_panel/data/role_transport.h"
#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class CompanionPansionRepository;
class ReserveChatRepository;
class ReserveCompletionRepository;

// The role's endpoints, from its noun ("Clinic" gives "/api/Provider/Clinic" …).
struct RolePaths {
  QString profile;          // "/api/Provider/<N>"
  QString picture;          // "/api/Provider/<N>Picture"
  QString reserve;          // "/api/Provider/<N>Reserve"
  QString operatorReserve;  // "/api/Operator/<N>Reserve"
  QString service;          // "/api/Provider/<N>Service"
  QString times;            // "/api/Provider/<N>Schedule/Times"
  QString zones;            // "/api/Provider/<N>Schedule/Zones"
  QString staff;            // "/api/Provider/<N>User"
  QString review;           // "/api/Provider/<N>Review"
  QString settlement;       // "/api/Provider/<N>Settlement"
  QString invite;           // "/api/EndUser/<N>StaffInvite"
};
RolePaths rolePaths(const RolePanelDescriptor& descriptor);

// The "newDoDate" of a reschedule: Tehran wall clock "yyyy-MM-ddTHH:mm:00", no zone.
QString rescheduleText(const QDateTime& at);

class RoleRepository : public std::enable_shared_from_this<RoleRepository> {
 public:
  static inline const QString kCancelUnsupported =
      QStringLiteral("لغو رزرو تأییدشده هنوز روی سرور فعال نشده است؛ برای لغو با پشتیبانی بریول تماس بگیرید.");
  static inline const QString kNoPictureUrl = QStringLiteral("آدرس تصویر آپلودشده دریافت نشد.");
  static inline const QString kDecisionUnknown =
      QStringLiteral("نتیجهٔ ثبت هنوز مشخص نیست. پیش از تلاش دوباره، وضعیت رزرو را از سرور دوباره بخوانید.");

  // `client` must outlive the repository.
  static std::shared_ptr<RoleRepository> create(const RolePanelDescriptor& descriptor, HttpClient& client, bool asOperator = false);
  ~RoleRepository();

  const RolePanelDescriptor& descriptor() const { return descriptor_; }
  const RolePaths& paths() const { return paths_; }
  bool asOperator() const { return transport_.asOperator(); }
  RoleTransport& transport() { return transport_; }
  // "/api/Operator/<N>Reserve" for an operator, else the provider's path.
  const QString& reserveBase() const { return asOperator() ? paths_.operatorReserve : paths_.reserve; }
  // "فهرست مالک: <n>" after loadProfiles; "کاتالوگ: <n> مورد دریافت شد." after loadCatalog.
  const QString& lookupInfo() const { return lookupInfo_; }
  const QString& catalogInfo() const { return catalogInfo_; }

  // --- Per-role rules, as data -----------------------------------------------------------
  // The stored keys an update sends back, in order.
  static const QStringList& preservedProfileKeys(const RolePanelDescriptor& descriptor);
  // The ids the back end needs back on every update.
  static QJsonObject keptIds(const RoleProfile& profile);
  // The update body: preserved keys of `stored`, its kept ids, then `fields`, then "id".
  static QJsonObject mergedProfileBody(const RoleProfile& stored, const QJsonObject& fields);
  // "استان و شهر <role> ثبت نشده است؛ …".
  static QString missingStateText(const RolePanelDescriptor& descriptor);
  static QJsonObject packageBody(const RolePanelDescriptor& descriptor, qint64 serviceId, const RolePackage& package);
  // The catalogue rows the role may offer.
  static QList<QJsonObject> catalogRows(const RolePanelDescriptor& descriptor, const QList<QJsonObject>& rows);

  // --- Profile ---------------------------------------------------------------------------
  QCoro::Task<QList<RoleProfile>> loadProfiles();
  QCoro::Task<RoleProfile> loadProfile(qint64 id);
  // The list entry with the detail written over it; the entry itself when the detail fails or
  // names another profile.
  QCoro::Task<RoleProfile> withDetail(RoleProfile profile);
  // Creates (no `current`) or updates the profile; the profile id. An update reads the detail
  // first and fails, sending nothing, when it cannot: a list entry lacks keys the PUT must keep.
  QCoro::Task<qint64> saveProfile(std::optional<RoleProfile> current, QJsonObject fields);
  QCoro::Task<std::optional<int>> stateOfCity(int cityId);
  // The switch, the delete, the gallery writes and the zones are sent once too, settled by
  // reading back the profile, the list, the gallery or the zones.
  QCoro::Task<void> setActive(qint64 id, bool active);
  QCoro::Task<void> deleteProfile(qint64 id);
  QCoro::Task<void> setPets(qint64 ownerId, QList<qint64> petIds);
  QCoro::Task<QList<RolePicture>> loadPictures(qint64 ownerId);
  QCoro::Task<void> addPicture(qint64 ownerId, qint64 pictureId);
  // With the owner the delete is settled by its gallery; without, sent plainly.
  QCoro::Task<void> deletePicture(qint64 id, qint64 ownerId = 0);
  QCoro::Task<QString> pictureRelativeUrl(qint64 pictureId);
  QCoro::Task<QJsonObject> loadCurrentUser();

  // --- Look-ups (never fail) -------------------------------------------------------------
  QCoro::Task<QList<CompanionLookupOption>> loadStates();
  QCoro::Task<QList<CompanionLookupOption>> loadCities(int stateId);
  QCoro::Task<QList<CompanionLookupOption>> loadNeighborhoods(int cityId);
  QCoro::Task<QList<CompanionLookupOption>> loadPets();
  // The neighbourhoods, whose failure reaches the caller (the zone pickers).
  QCoro::Task<QList<CompanionLookupOption>> loadNeighborhoodsChecked(int cityId);
  QCoro::Task<int> uploadPicture(QByteArray bytes, QString fileName);

  // --- Services and packages -------------------------------------------------------------
  QCoro::Task<QList<RoleService>> loadServices(qint64 ownerId);
  QCoro::Task<QList<RoleCatalogItem>> loadCatalog();
  QCoro::Task<qint64> addService(qint64 ownerId, qint64 assistanceId, qint64 durationMinutes, QString description);
  QCoro::Task<void> updateService(qint64 id, qint64 ownerId, qint64 assistanceId, qint64 durationMinutes, QString description);
  QCoro::Task<qint64> savePackage(qint64 serviceId, RolePackage package);
  QCoro::Task<void> deletePackage(qint64 id);
  QCoro::Task<void> setServiceUsers(qint64 serviceId, QList<qint64> userIds);
  QCoro::Task<void> setPackageActive(qint64 id, bool active);
  QCoro::Task<void> setServiceActive(qint64 id, bool active);
  QCoro::Task<void> deleteService(qint64 id);

  // --- Hours and zones -------------------------------------------------------------------
  QCoro::Task<QList<RoleTimeRange>> loadTimes(qint64 ownerId);
  QCoro::Task<void> saveTimes(qint64 ownerId, QList<RoleTimeRange> ranges);
  QCoro::Task<QList<RoleZone>> loadZones(qint64 ownerId);
  QCoro::Task<void> saveZones(qint64 ownerId, QList<RoleZone> zones);

  // --- Team and invitations --------------------------------------------------------------
  QCoro::Task<QList<RoleStaff>> loadStaff(qint64 ownerId);
  QCoro::Task<void> inviteStaff(qint64 ownerId, QString mobile, QList<qint64> expertiseIds);
  // The staff writes, the invitation answer, the review answer, the hours and the profile save are
  // sent once: a lost answer is settled by reading back what the server holds, and a write whose
  // read-back failed too is read first on its next try (a delete found gone is done, not a 404).
  QCoro::Task<void> deleteStaff(qint64 ownerId, qint64 id);
  QCoro::Task<void> setStaffActive(qint64 ownerId, qint64 id, bool active);
  QCoro::Task<void> setStaffExpertise(qint64 ownerId, qint64 id, QList<qint64> expertiseIds);
  QCoro::Task<QList<QPair<qint64, QString>>> loadExpertises();
  QCoro::Task<QList<RoleInvite>> loadInvites();
  QCoro::Task<void> answerInvite(qint64 id, bool accept);

  // --- Reserves --------------------------------------------------------------------------
  // Paid reserves of the owner, every page; always the provider path.
  QCoro::Task<QList<RoleReserve>> loadReserves(qint64 ownerId, std::optional<qint64> ownerDecision = std::nullopt);
  QCoro::Task<RoleReserve> loadReserve(qint64 id);
  // The decisions and the reschedule are sent once: after an unknown outcome (no answer, a 5xx)
  // the reserve is read back and the write counts as done when it shows it.
  QCoro::Task<void> approve(qint64 id);
  QCoro::Task<void> reject(qint64 id, QString reason);
  QCoro::Task<void> cancel(qint64 id, QString reason);
  QCoro::Task<void> reschedule(qint64 id, QDateTime newDoDate);
  // Always the provider path; null `assigneeUserId` unassigns. Settled like the decisions.
  QCoro::Task<void> assign(qint64 id, std::optional<qint64> assigneeUserId);
  QCoro::Task<void> complete(qint64 id, ReserveCompleteInput input);

  // --- Reserve chat ----------------------------------------------------------------------
  // The chat of the role's reserves ("/api/<N>ReserveMessage" …), uploading through
  // uploadPicture and knowing the sender from loadCurrentUser; made on first use. Empty for a
  // role without a chat.
  std::shared_ptr<ReserveChatRepository> chat();

  // --- Reviews and settlements -----------------------------------------------------------
  QCoro::Task<QList<RoleReview>> loadReviews(qint64 ownerId);
  QCoro::Task<void> answerReview(qint64 ownerId, qint64 id, QString answer);
  QCoro::Task<QList<RoleSettlement>> loadSettlements();
  QCoro::Task<QList<RoleSettlementItem>> loadSettlementItems(qint64 settlementId);

 private:
  RoleRepository(const RolePanelDescriptor& descriptor, HttpClient& client, bool asOperator);
  ReserveCompletionRepository& completion();
  QCoro::Task<QJsonValue> put(QString path, QJsonValue body = QJsonValue(QJsonValue::Undefined));
  QCoro::Task<HttpResponse> sent(QString method, QString path, QJsonValue body);
  // One write under the unknown-outcome rule, `holds` reading whether the server has it.
  QCoro::Task<void> settled(QString key, QString method, QString path, QJsonValue body, std::function<QCoro::Task<bool>()> holds);
  QCoro::Task<bool> profileHolds(qint64 id, QJsonObject fields);
  // The gallery's picture ids, or with `rows` its row ids.
  QCoro::Task<QList<qint64>> galleryPictureIds(qint64 ownerId, bool rows);
  // Whether `id` (a picture, or with `rows` a gallery row) is in the gallery as `present` says.
  QCoro::Task<bool> galleryHolds(qint64 ownerId, qint64 id, bool rows, bool present);
  QCoro::Task<bool> activeHolds(qint64 id, bool active);
  QCoro::Task<bool> profileGone(qint64 id);
  QCoro::Task<bool> zonesHold(qint64 ownerId, QJsonArray items);
  QCoro::Task<bool> timesHold(qint64 ownerId, QJsonArray wanted);
  QCoro::Task<bool> staffHolds(qint64 ownerId, std::function<bool(const QList<RoleStaff>&)> rule);
  QCoro::Task<bool> inviteGone(qint64 id);
  QCoro::Task<bool> reviewHolds(qint64 ownerId, qint64 id, QString answer);
  // A reserve write whose unknown outcome the read reserve settles by `stored`.
  QCoro::Task<void> decide(qint64 id, QString path, QJsonValue body, std::function<bool(const RoleReserve&)> stored);

  const RolePanelDescriptor& descriptor_;
  RolePaths paths_;
  RoleTransport transport_;
  std::unique_ptr<CompanionPansionRepository> lookups_;
  std::shared_ptr<ReserveCompletionRepository> completion_;
  std::shared_ptr<ReserveChatRepository> chat_;
  WriteDoubts doubts_;
  QString lookupInfo_;
  QString catalogInfo_;
};

}  // namespace brivel
