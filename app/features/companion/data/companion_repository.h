// The service centre's data layer. Every centre page, sheet and view model builds its own
// instance over DioClient's transport and keeps it for its lifetime; what it caches (the centre
// id, one look-up per picture id with failures remembered, the boarding centres of the last
// boarding finance load) lives as long as the instance. The centre id is remembered across starts
// in the preferences, for the account that found it only.
//
// Callers keep the instance in a shared_ptr and hold a copy in every coroutine that awaits it,
// so an answer that arrives after the page closed still finds the repository.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/shared_task.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/companion/domain/companion_entity_draft.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_panel_data.h"
#include "app/features/companion/domain/companion_service_records.h"
#include "app/features/companion/domain/companion_settings_data.h"
#include "app/features/companion/domain/pansion_finance_info.h"

namespace brivel {

class BankCardService;
class Clock;
class CompanionIdentityCache;
class HttpClient;
class Preferences;

struct CompanionRepositoryDeps {
  CompanionIdentityCache* identityCache = nullptr;  // one over `preferences` when null
  Preferences* preferences = nullptr;  // the process's preferences when null
  const Clock* clock = nullptr;        // the system clock when null; "today" of the dashboard
  QUrl fileHost;                       // the configured file host when empty
};

class CompanionRepository {
 public:
  explicit CompanionRepository(HttpClient& transport, CompanionRepositoryDeps deps = {});
  // `cache` null: one over the application's preferences.
  CompanionRepository(HttpClient& transport, CompanionIdentityCache* cache);
  ~CompanionRepository();
  CompanionRepository(const CompanionRepository&) = delete;
  CompanionRepository& operator=(const CompanionRepository&) = delete;

  // A write whose answer was lost and whose result could not be read back either.
  static inline const QString kOutcomeUnknown = kWriteOutcomeUnknown;

  // Over DioClient::instance(), shared.
  static std::shared_ptr<CompanionRepository> create();
  // The client it talks through, for the page's other repositories (the consultation sessions).
  HttpClient& transport() const { return transport_; }

  // --- Frame ---
  // The centre id, 0 when none is known. Fails when the current-user request fails.
  QCoro::Task<int> currentCompanionId();
  // The query to send with `path`: "CompanionId" added on the centre-scoped paths; none when such
  // a path needs an id and none is known.
  QCoro::Task<std::optional<QueryItems>> scopeToCompanion(QString path, QueryItems parameters);
  // The first page of a list; the empty collection, unsent, for a scoped path without a centre.
  QCoro::Task<CompanionRawCollection> getCollection(QString path, int pageSize, QueryItems parameters = {}, QString query = {});
  QCoro::Task<QJsonObject> getMap(QString path);
  // The picture's address, or none; one request per id for the life of the instance.
  QCoro::Task<std::optional<QString>> pictureUrlById(int id);
  QCoro::Task<QJsonObject> resolveTeamPicture(QJsonObject row);
  QCoro::Task<QJsonObject> resolveDashboardReservePicture(QJsonObject row);
  // The new picture's id (the file host twice, then the API host).
  QCoro::Task<int> uploadCompanionImage(QByteArray bytes, QString fileName);
  static bool isCentreScoped(const QString& path);
  // The rows of a list reply (companion_json::collection's).
  static QList<QJsonObject> collectionRows(const QJsonValue& reply);

  // --- Identity, trainer flag and dashboard ---
  // "کلینیک / نمایندگی", no picture, not approved: a user without a centre.
  static CompanionIdentity placeholderIdentity();
  // The centre's name, picture and approval, from the user's own centre id only. Fails only when
  // the current-user request fails.
  QCoro::Task<CompanionIdentity> loadIdentity();
  // Whether one of the centre's types reads as a trainer. StateError without a centre id.
  QCoro::Task<bool> loadIsTrainer();
  // The answer to a CompanionType reply for centre `companionId`: rows of another centre are
  // skipped, rows without a centre count.
  static bool trainerIn(const QJsonValue& reply, qint64 companionId);
  // Each of its five sources failing alone gives that source's fallback; when all five fail the
  // load fails with the first one's failure.
  QCoro::Task<CompanionDashboardData> loadDashboard();
  static constexpr int kDashboardSources = 5;

  // --- Finance ---
  QCoro::Task<FinanceData> loadFinance(bool pansion, std::optional<int> pansionId = std::nullopt, std::optional<bool> school = std::nullopt);
  const QList<PansionFinanceInfo>& lastPansions() const { return lastPansions_; }
  // The finance module's card operations, as the bank-card service does them.
  QCoro::Task<void> addBankCard(QString cardHolderName, QString cardNumber, QString shebaNumber);
  QCoro::Task<void> updateBankCard(QString cardHolderName, QString cardNumber, int id, QString shebaNumber);
  QCoro::Task<FinanceBankCard> loadBankCard(int id);
  QCoro::Task<void> deleteBankCard(int id);

  // --- Modules ---
  QCoro::Task<CompanionModuleResult> loadModule(CompanionModule module, QString query = {});
  QCoro::Task<CompanionModuleResult> loadComments(QString query = {});
  QCoro::Task<CompanionRawCollection> loadOwnPackages(QString query = {});
  QCoro::Task<QJsonObject> resolvePackagePicture(QJsonObject row);
  QCoro::Task<void> deleteEntity(CompanionModule module, int id);
  QCoro::Task<void> updateCentreComment(QString answer, int id, int statusId);
  QCoro::Task<QList<CompanionCommentRate>> loadReserveCommentRates(int id);
  QCoro::Task<FinanceSettlement> loadSettlement(int id);
  // Sends nothing: settlements are made by the finance team.
  QCoro::Task<void> requestSettlement(int cardId);

  // --- Settings ---
  QCoro::Task<CompanionSettingsData> loadSettings();
  QCoro::Task<void> saveSettings(CompanionSettingsData data);
  QCoro::Task<std::optional<QString>> settingsPictureUrl(QJsonValue pictureValue, std::optional<int> pictureId);

  // --- Services, packages, pictures and the week (companion_repository_services.cpp) ---
  // The first 100 of the centre's services ("Q" only when not blank), with their groups; a
  // failed group read leaves the rows' own group names.
  QCoro::Task<CompanionServicesResult> loadServices(QString query = {});
  QCoro::Task<QHash<int, QJsonObject>> loadAssistanceGroups();
  // The new draft, unsent, for an id below 1. A read that does not give back the asked service
  // (refused, empty) fails: a draft of id 0 would be saved as a new service.
  QCoro::Task<CompanionServiceDraft> loadServiceDraft(int id);
  // The service's id. A create whose answer was lost is looked for before it is sent again.
  QCoro::Task<int> saveService(CompanionServiceDraft draft);
  QCoro::Task<void> setServiceActive(CompanionServiceItem item, bool active);
  QCoro::Task<QList<CompanionLookupOption>> loadAllowedCompanionTypes();
  QCoro::Task<QList<CompanionServicePackageDraft>> loadServicePackages(int serviceId);
  QCoro::Task<QList<CompanionPackageImageDraft>> loadServicePackagePictures(int packageId);
  // The package's id. `knownIds`: the service's package ids the caller holds, so that a create
  // whose answer was lost is found among the others instead of being sent again.
  QCoro::Task<int> saveServicePackage(int serviceId, CompanionServicePackageDraft package, QSet<int> knownIds = {});
  // Treats a package already gone (404) as deleted.
  QCoro::Task<void> deleteServicePackage(int id);
  // Links the pictures not linked yet, one after the other; `linked` hears of each link as it is
  // made (index, link id), so a failure part-way keeps what was done.
  QCoro::Task<QList<CompanionPackageImageDraft>> saveServicePackagePictures(int packageId, QList<CompanionPackageImageDraft> images,
                                                                           std::function<void(int, int)> linked = {});
  QCoro::Task<void> deleteServicePackagePicture(int id, int packageId = 0);
  // A refused week-day or time read fails: it is not an empty week.
  QCoro::Task<QList<CompanionScheduleDay>> loadAssistanceSchedule();
  QCoro::Task<void> saveAssistanceSchedule(QList<CompanionScheduleDay> days);
  // GET path with "PageIndex" 1, "PageSize" 200 and `query`; options by "id" and the label keys.
  QCoro::Task<QList<CompanionLookupOption>> loadLookup(QString path, QueryItems query = {}, QList<QByteArray> labelKeys = {"name", "title", "label"});
  QCoro::Task<QList<CompanionLookupOption>> loadPackageServiceOptions();
  // Never fails: each list that cannot be read is empty.
  QCoro::Task<CompanionEditorLookups> loadEditorLookups(CompanionModule module, std::optional<int> stateId = std::nullopt);

  // --- Entity drafts (companion_repository_drafts.cpp) ---
  // The new draft, unsent, for an id below 1. A read that does not give back the asked id
  // (refused, vanished) fails: its draft would be saved as a new entity.
  QCoro::Task<CompanionEntityDraft> loadDraft(CompanionModule module, int id);
  // A new member is looked up by mobile and checked against the team first. A create whose
  // answer was lost is looked for before it is sent again.
  QCoro::Task<void> saveDraft(CompanionEntityDraft draft);
  // Only a member who accepted the invitation; the whole member as read, with the new flag.
  QCoro::Task<void> setTeamMemberActive(int id, bool active);
  // The whole package as read (its mode prices included), with the new flag.
  QCoro::Task<void> setPackageActive(int id, bool active);
  QCoro::Task<QList<CompanionLookupOption>> loadCities(int stateId);

 private:
  // POST of a new row at most once per outcome: the ids `matching` reads that were not among
  // `before` name a row the lost answer had made.
  // `check` reads the answer (ensureSuccess when none).
  QCoro::Task<int> createOnce(QString key, QSet<int> before, QString path, QByteArray body, std::function<QCoro::Task<QList<int>>()> matching,
                              std::function<void(const QJsonValue&)> check = {});
  // A write sent once whose answer may be lost: on no answer or a server error `holds` reads the
  // server back. Holding what was sent is done (none is returned); not holding it is the write's
  // own failure; a read that fails too is reported as an unknown outcome, never as failed.
  QCoro::Task<std::optional<HttpResponse>> settleWrite(QCoro::Task<HttpResponse> send, std::function<QCoro::Task<bool>()> holds);
  QCoro::Task<QJsonObject> financeReport(bool pansion, std::optional<int> pansionId, std::optional<bool> permitted);

  HttpClient& transport_;
  AuthApi authApi_;
  std::unique_ptr<BankCardService> bankCardService_;
  std::unique_ptr<CompanionIdentityCache> ownIdentityCache_;
  CompanionIdentityCache* identityCache_;
  const Clock& clock_;
  QUrl fileHost_;
  QHash<int, std::shared_ptr<SharedTask<std::optional<QString>>>> pictureUrlCache_;
  QList<PansionFinanceInfo> lastPansions_;
  int cachedCompanionId_ = 0;
  // Creates whose answer was lost, by what they make: the matching ids known before them.
  QHash<QString, QSet<int>> uncertainCreates_;
};

}  // namespace brivel
