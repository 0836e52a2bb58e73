/*
 * Loads and changes one centre's data over HttpClient and turns the JSON replies into panel items,
 * dashboard figures and settings. Lists go through getCollection and single records mostly through
 * getMap; both pass scopeToCompanion, which adds the centre id to the paths that need it. That id
 * comes from currentCompanionId or loadIdentity and is kept in cachedCompanionId_. Rows are then
 * given picture addresses through one shared look-up cache before they are mapped. Deletes,
 * comment answers and the settings save go through settleWrite with a read-back that decides a
 * lost answer. Members are used after awaits, so the instance must live until its tasks end.
 */
#include "app/features/companion/data/companion_repository.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>
#include <vector>

#include "app/core/finance/bank_card_service.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/network/picture_upload.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/preferences.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_repository_tasks.h"
#include "app/features/companion/domain/companion_finance_rows.h"
#include "app/features/companion/domain/companion_panel_items.h"

namespace brivel {
namespace {

using namespace companion_json;
namespace items = companion_items;

// hasQueryItem and scopeToCompanion must use this one spelling: the comparison is case-sensitive,
// so a caller's "companionId" would not count and a second id would be appended.
const QString kCompanionIdKey = QStringLiteral("CompanionId");

// `key` set to `value`, replacing an earlier entry of the same name.
void setQueryItem(QueryItems& query, const QString& key, const QString& value) {
  for (auto& item : query) {
    if (item.first == key) {
      item.second = value;
      return;
    }
  }
  // A new name goes to the end; a replaced one keeps its place in the list.
  query.append({key, value});
}

bool hasQueryItem(const QueryItems& query, const QString& key) {
  return std::any_of(query.begin(), query.end(), [&](const auto& item) { return item.first == key; });
}

// Static: it outlives the repository that started it when that repository goes first.
QCoro::Task<std::optional<QString>> lookUpPicture(HttpClient& transport, int id) {
  std::optional<HttpResponse> response;
  try {
    // Any exception ends as "no address", so a picture that cannot be read never fails the row
    // that refers to it.
    response = co_await transport.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject body = asMap(response->data);
  QJsonObject data = asMap(body.value(QLatin1StringView("data")));
  // A reply with nothing under "data" is read as if the picture's fields stood at its top level.
  if (data.isEmpty()) data = body;
  const QString url = text(data, {"url", "path", "filePath"});
  co_return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

// Reads the same three keys as lookUpPicture, so an embedded picture and a looked-up one yield the
// same kind of address.
QString pictureText(const QJsonObject& picture) { return text(picture, {"url", "path", "filePath"}); }

// Leaves the row untouched when there is no address, so the key is absent rather than present with
// an empty text.
void writeTo(QJsonObject& row, const QString& key, const std::optional<QString>& value) {
  if (value && !value->isEmpty()) row.insert(key, *value);
}

// The first present value among `values`, as an id.
int firstPresentId(std::initializer_list<QJsonValue> values) {
  // Present is not the same as positive: for {0, 12} the result is 0 and 12 is not tried, while
  // {null, 12} gives 12. The clamp keeps a 64-bit number from wrapping: 3000000000 becomes
  // 2147483647.
  for (const QJsonValue& value : values)
    if (!value.isUndefined() && !value.isNull()) return int(std::clamp<qint64>(asInt(value), INT_MIN, INT_MAX));
  return 0;
}

}  // namespace

// identityCache_ points either to the caller's cache, which must then outlive the repository, or
// to the one owned here; deps.preferences matters only in the second case. Members are initialised
// in declaration order, so ownIdentityCache_ has to be declared before identityCache_, which reads
// it.
CompanionRepository::CompanionRepository(HttpClient& transport, CompanionRepositoryDeps deps)
    : transport_(transport),
      authApi_(transport),
      bankCardService_(std::make_unique<BankCardService>(transport)),
      ownIdentityCache_(deps.identityCache ? nullptr
                                           : std::make_unique<CompanionIdentityCache>(deps.preferences ? *deps.preferences : Preferences::instance())),
      identityCache_(deps.identityCache ? deps.identityCache : ownIdentityCache_.get()),
      clock_(deps.clock ? *deps.clock : Clock::system()),
      fileHost_(deps.fileHost.isEmpty() ? AppConfig::fileBaseUrl() : deps.fileHost) {}

// Everything but the cache takes its default: stored preferences, system clock and the configured
// file host. A null cache makes the repository build its own.
CompanionRepository::CompanionRepository(HttpClient& transport, CompanionIdentityCache* cache)
    : CompanionRepository(transport, CompanionRepositoryDeps{cache, nullptr, nullptr, QUrl()}) {}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
CompanionRepository::~CompanionRepository() = default;

// Keeps the rows and drops the total; code that needs the count works with the whole collection.
QList<QJsonObject> CompanionRepository::collectionRows(const QJsonValue& reply) { return collection(reply).items; }

// Stands in for an account without a usable centre id in loadIdentity, and for a failed identity
// read in loadDashboard.
CompanionIdentity CompanionRepository::placeholderIdentity() { return CompanionIdentity{QStringLiteral("کلینیک / نمایندگی"), std::nullopt, false}; }

// A shared_ptr, so that a coroutine awaiting one of the tasks can hold the repository until the
// task ends.
std::shared_ptr<CompanionRepository> CompanionRepository::create() {
  return std::make_shared<CompanionRepository>(DioClient::instance().httpClient());
}

// Compares whole paths, not prefixes: "/api/Companion/CompanionReserve" matches, while
// "/api/Companion/CompanionReserveComment/5" and "/api/Companion/CompanionAssistancePackage" do
// not and are sent without an added centre id.
bool CompanionRepository::isCentreScoped(const QString& path) {
  static const QStringList scoped{QStringLiteral("/api/Companion/CompanionAssistance"), QStringLiteral("/api/Companion/CompanionReserve"),
                                  QStringLiteral("/api/Companion/CompanionUser"), QStringLiteral("/api/Companion/CompanionComment"),
                                  QStringLiteral("/api/Companion/CompanionReserveComment")};
  return scoped.contains(path);
}

// --- Frame -----------------------------------------------------------------------------------

QCoro::Task<int> CompanionRepository::currentCompanionId() {
  // Only an id of 1 or more is served from the field. After a result of 0 the next call asks for
  // the user again, and calls that overlap before the first answer each do their own fetch.
  if (cachedCompanionId_ > 0) co_return cachedCompanionId_;
  const QJsonObject user = co_await authApi_.fetchCurrentUser();
  cachedCompanionId_ = identityCache_->centreOf(user);
  co_return cachedCompanionId_;
}

QCoro::Task<std::optional<QueryItems>> CompanionRepository::scopeToCompanion(QString path, QueryItems parameters) {
  // A CompanionId given by the caller wins over the account's own, and then no user fetch is
  // needed.
  if (path.startsWith(QLatin1String("/api/Provider/")) || !isCentreScoped(path) || hasQueryItem(parameters, kCompanionIdKey))
    co_return parameters;
  const int id = co_await currentCompanionId();
  // Empty means "this path needs a centre and there is none". It differs from an empty query:
  // callers must not send the request, which would otherwise go out without its centre filter.
  if (id < 1) co_return std::nullopt;
  parameters.append({kCompanionIdKey, QString::number(id)});
  co_return parameters;
}

// Reads one page only: rows beyond `pageSize` are not fetched, though the collection also carries
// a total. The caller's parameters are applied last.
QCoro::Task<CompanionRawCollection> CompanionRepository::getCollection(QString path, int pageSize, QueryItems parameters, QString query) {
  // Taken before the first await, so the code after it reaches the client without reading a
  // member.
  HttpClient& transport = transport_;
  const std::optional<QueryItems> scoped = co_await scopeToCompanion(path, std::move(parameters));
  // An account without a centre gets an empty list, not an error, and no request is sent.
  if (!scoped) co_return CompanionRawCollection{};
  QueryItems sent{{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QString::number(pageSize)}};
  if (!query.trimmed().isEmpty()) sent.append({QStringLiteral("Q"), query.trimmed()});
  // Replaces rather than appends, so a PageSize among the parameters overrides the `pageSize`
  // argument instead of being sent beside it.
  for (const auto& [key, value] : *scoped) setQueryItem(sent, key, value);
  const HttpResponse response = co_await transport.get(path, std::move(sent));
  co_return collection(response.data);
}

// Gives an empty object when a scoped path has no centre id. The paths used here, such as the
// finance report and the settings record, are not scoped and pass through unchanged.
QCoro::Task<QJsonObject> CompanionRepository::getMap(QString path) {
  HttpClient& transport = transport_;
  const std::optional<QueryItems> scoped = co_await scopeToCompanion(path, {});
  if (!scoped) co_return QJsonObject{};
  const HttpResponse response = co_await transport.get(path, *scoped);
  co_return unwrapMap(response.data);
}

QCoro::Task<std::optional<QString>> CompanionRepository::pictureUrlById(int id) {
  // The task is stored before it is awaited, so callers that arrive meanwhile join it: ten rows
  // with picture 7 cost one request. The entry stays after completion, so an id that gave no
  // address is not asked again either.
  auto found = pictureUrlCache_.constFind(id);
  std::shared_ptr<SharedTask<std::optional<QString>>> lookUp =
      found != pictureUrlCache_.cend() ? *found : pictureUrlCache_.insert(id, SharedTask<std::optional<QString>>::start(lookUpPicture(transport_, id))).value();
  // `lookUp` is this coroutine's own share of the task, so later insertions that rehash the cache
  // cannot pull it away during the wait.
  co_return co_await lookUp->wait();
}

// Adds the address of the row's user picture under kResolvedUserPicture; the team and both kinds
// of comment use it. An address already embedded in the row is taken without a request.
QCoro::Task<QJsonObject> CompanionRepository::resolveTeamPicture(QJsonObject row) {
  const QJsonObject user = asMap(row.value(QLatin1StringView("user")));
  const QJsonObject picture = asMap(user.value(QLatin1StringView("picture")));
  if (const QString own = pictureText(picture); !own.isEmpty()) {
    row.insert(items::kResolvedUserPicture, own);
    co_return row;
  }
  // The user's "pictureId" is asked before the embedded picture's own "id"; a "pictureId" of 0
  // ends the search and no look-up follows.
  const int id = firstPresentId({user.value(QLatin1StringView("pictureId")), picture.value(QLatin1StringView("id"))});
  if (id > 0) writeTo(row, items::kResolvedUserPicture, co_await pictureUrlById(id));
  co_return row;
}

// Fills in two addresses for one reserve, the service's and the booker's. `row` is taken by value,
// so the caller's loop variable may go while the look-ups run.
QCoro::Task<QJsonObject> CompanionRepository::resolveDashboardReservePicture(QJsonObject row) {
  const QJsonObject service = asMap(row.value(QLatin1StringView("companionAssistance")));
  const QJsonObject assistance = asMap(service.value(QLatin1StringView("assistance")));
  const QJsonObject servicePicture = asMap(assistance.value(QLatin1StringView("picture")));
  const QString serviceText = pictureText(servicePicture);
  // From the most specific to the most general: the picture object itself, then the assistance,
  // then the centre's service around it.
  const int serviceId = firstPresentId({servicePicture.value(QLatin1StringView("id")), assistance.value(QLatin1StringView("pictureId")),
                                        service.value(QLatin1StringView("pictureId"))});
  // The presence of the key decides, not its content: "user" is read only when the row has no
  // "booker" key at all.
  const QJsonObject booker = asMap(row.contains(QLatin1StringView("booker")) ? row.value(QLatin1StringView("booker")) : row.value(QLatin1StringView("user")));
  const QJsonObject bookerPicture = asMap(booker.value(QLatin1StringView("picture")));
  const int bookerId = firstPresentId({bookerPicture.value(QLatin1StringView("id")), bookerPicture.value(QLatin1StringView("pictureId")),
                                       booker.value(QLatin1StringView("pictureId"))});
  const bool lookUpService = serviceText.isEmpty() && serviceId > 0;
  // A booker whose path is already in the row needs no request, and no resolved key is written for
  // it.
  const bool lookUpBooker = items::bookerPicturePath(booker).isEmpty() && bookerId > 0;
  // Both start before either is awaited.
  std::optional<QCoro::Task<std::optional<QString>>> serviceLookUp;
  std::optional<QCoro::Task<std::optional<QString>>> bookerLookUp;
  if (lookUpService) serviceLookUp.emplace(pictureUrlById(serviceId));
  if (lookUpBooker) bookerLookUp.emplace(pictureUrlById(bookerId));
  // Starts from the embedded address; the look-up below runs only when that is empty, so neither
  // can overwrite the other.
  std::optional<QString> serviceUrl = serviceText.isEmpty() ? std::nullopt : std::optional<QString>(serviceText);
  if (serviceLookUp) serviceUrl = co_await std::move(*serviceLookUp);
  std::optional<QString> bookerUrl;
  if (bookerLookUp) bookerUrl = co_await std::move(*bookerLookUp);
  writeTo(row, items::kResolvedReservePicture, serviceUrl);
  writeTo(row, items::kResolvedBookerPicture, bookerUrl);
  co_return row;
}

QCoro::Task<int> CompanionRepository::uploadCompanionImage(QByteArray bytes, QString fileName) {
  // One upload routine for the whole application, with its three-host rule.
  const int id = co_await uploadPicture(transport_, fileHost_, std::move(bytes), std::move(fileName));
  co_return id;
}

// --- Identity and dashboard ------------------------------------------------------------------

QCoro::Task<CompanionIdentity> CompanionRepository::loadIdentity() {
  AuthApi api = authApi_;
  const QJsonObject user = co_await api.fetchCurrentUser();
  const qint64 id = asInt(jsonValue(user, {"companionId", "CompanionId"}));
  // The id must fit an int: 0 and 3000000000 both end as the placeholder and leave
  // cachedCompanionId_ as it was.
  if (id < 1 || id > INT_MAX) co_return placeholderIdentity();
  // The user's own centre is the one every later read of this instance needs.
  cachedCompanionId_ = int(id);
  // Saved, like the cached id above, before the identity request, so a failure of that request
  // still leaves the centre known. The user id is 0 when the profile has neither "userId" nor
  // "id".
  identityCache_->saveFor(id, jsonInteger(user, {"userId", "id"}).value_or(0));
  const std::optional<QJsonObject> found = co_await api.fetchCompanionIdentity(id);
  // Without a record the identity is still returned, under the default name.
  const QJsonObject record = found.value_or(QJsonObject());
  CompanionIdentity identity;
  identity.name = text(record, {"name", "title"}, QStringLiteral("کلینیک من"));
  const QString picture = text(record, {"_resolvedImageUrl"});
  if (!picture.isEmpty()) identity.pictureUrl = DioClient::fileUrl(picture);
  identity.approved = asBool(jsonValue(record, {"approved", "approve"}));
  co_return identity;
}

// True as soon as one row of this centre matches the trainer texts. Ownership is read from
// "companionId", or from "companion"."id" when that is missing or 0.
bool CompanionRepository::trainerIn(const QJsonValue& reply, qint64 companionId) {
  // Null and missing become nullopt; a value that is not a string is turned into text, so a
  // numeric "value" can be compared too.
  const auto textOf = [](const QJsonObject& source, const char* key) -> std::optional<QString> {
    const QJsonValue value = source.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value.isString() ? value.toString() : jsonText(value);
  };
  for (const QJsonObject& row : collectionRows(reply)) {
    qint64 owner = jsonInteger(row, {"companionId"}).value_or(0);
    if (owner == 0) owner = jsonInteger(jsonObject(row, {"companion"}), {"id"}).value_or(0);
    // Only rows that name another centre are passed over. For centre 7, a row of owner 9 is
    // skipped, while one of owner 7 or with no owner counts.
    if (owner >= 1 && owner != companionId) continue;
    const QJsonObject type = jsonObject(row, {"type"});
    const QList<std::optional<QString>> texts{textOf(type, "name"), textOf(type, "label"), textOf(type, "value"),
                                              textOf(row, "name"),  textOf(row, "label"),  textOf(row, "value")};
    if (CompanionCapabilities::matchesTrainer(texts)) return true;
  }
  return false;
}

QCoro::Task<bool> CompanionRepository::loadIsTrainer() {
  HttpClient& transport = transport_;
  const qint64 id = co_await currentCompanionId();
  // Throws where getCollection would return an empty list, so an unknown centre is not taken for
  // one that is no trainer.
  if (id < 1) throw StateError(QStringLiteral("شناسه کلینیک پیدا نشد."));
  QueryItems query;
  // Added by hand, because this path is not among those isCentreScoped lists.
  query.append({QStringLiteral("CompanionId"), QString::number(id)});
  query.append({QStringLiteral("Available"), QStringLiteral("true")});
  query.append({QStringLiteral("PageIndex"), QStringLiteral("1")});
  query.append({QStringLiteral("PageSize"), QStringLiteral("100")});
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/Companion/CompanionType"), query);
  co_return trainerIn(response.data, id);
}

QCoro::Task<CompanionDashboardData> CompanionRepository::loadDashboard() {
  // A QCoro task starts running when it is created, so the five requests overlap and the awaits
  // below merely collect them. Services and comments ask for one row each, as only their totals
  // are used.
  auto identityTask = loadIdentity();
  auto reservesTask = getCollection(QStringLiteral("/api/Companion/CompanionReserve"), 100);
  auto servicesTask = getCollection(QStringLiteral("/api/Companion/CompanionAssistance"), 1);
  auto commentsTask = getCollection(QStringLiteral("/api/Companion/CompanionComment"), 1);
  auto financeTask = getMap(QStringLiteral("/api/Companion/FinanceCompanion"));

  CompanionIdentity identity = placeholderIdentity();
  CompanionRawCollection reserves;
  CompanionRawCollection services;
  CompanionRawCollection comments;
  QJsonObject finance;
  // A failed source keeps its fallback and degrades alone; all five failing is a failed load.
  CompanionFailure failures[kDashboardSources];
  failures[0] = co_await companionCapture(std::move(identityTask), &identity);
  failures[1] = co_await companionCapture(std::move(reservesTask), &reserves);
  failures[2] = co_await companionCapture(std::move(servicesTask), &services);
  failures[3] = co_await companionCapture(std::move(commentsTask), &comments);
  failures[4] = co_await companionCapture(std::move(financeTask), &finance);
  // When everything failed, the identity's error stands for all five.
  if (std::all_of(std::begin(failures), std::end(failures), [](const CompanionFailure& f) { return bool(f); }))
    std::rethrow_exception(failures[0].error);

  const CompanionRawCollection paid = reserves.where([](const QJsonObject& row) { return isServiceReservePaid(row); });
  std::vector<QCoro::Task<QJsonObject>> pictures;
  pictures.reserve(paid.items.size());
  // Starts every row's look-ups before the first is awaited; awaiting them in the same order
  // afterwards keeps the rows in the server's order.
  for (const QJsonObject& row : paid.items) pictures.push_back(resolveDashboardReservePicture(row));
  QList<QJsonObject> rows;
  rows.reserve(pictures.size());
  for (auto& picture : pictures) rows.append(co_await std::move(picture));

  CompanionDashboardData data;
  data.identity = identity;
  for (const QJsonObject& row : rows) data.reserves.append(items::toItem(CompanionModule::reserves, row));
  items::sortNewestFirst(data.reserves);
  // Counted over the paid reserves of the one page read, at most 100 rows, and not over the
  // server's total.
  data.pendingReserves = int(std::count_if(data.reserves.cbegin(), data.reserves.cend(),
                                           [](const CompanionPanelItem& item) { return item.statusKind == CompanionStatusKind::pending; }));
  data.activeServices = services.total;
  data.commentCount = comments.total;
  data.reserveCount = paid.total;
  data.income = companion_finance::centreIncome(finance);
  // Works on the raw rows rather than the mapped items, with "today" taken as the Tehran date of
  // the injected clock.
  data.dailyActivity = items::dailyReserveActivity(rows, tehranToday(clock_));
  co_return data;
}

// --- Modules ---------------------------------------------------------------------------------

QCoro::Task<CompanionModuleResult> CompanionRepository::loadModule(CompanionModule module, QString query) {
  // Comments merge two lists and finance is a single summary item, so both leave here; the other
  // modules share the path below of rows, filter, pictures and mapping.
  if (module == CompanionModule::comments) co_return co_await loadComments(std::move(query));
  if (module == CompanionModule::finance) {
    const QJsonObject report = co_await getMap(companionModuleEndpoint(module));
    CompanionPanelItem summary;
    summary.title = QStringLiteral("گزارش مالی کلینیک");
    summary.subtitle = QStringLiteral("جمع سهم قابل نمایش");
    summary.statusLabel = QStringLiteral("بهروز");
    summary.statusKind = CompanionStatusKind::success;
    // The centre's share is asked for first; the more general names follow as fallbacks.
    summary.amount = number(report, {"totalCompanionShare", "totalIncome", "income", "wallet", "balance", "amount"});
    co_return CompanionModuleResult{{summary}, std::nullopt};
  }
  // Two statements: g++ 12 destroys the result twice when both arms of a ?: hold a co_await.
  CompanionRawCollection rows;
  if (module == CompanionModule::packages) {
    // Packages are listed per service, not per centre, so they need their own loader.
    rows = co_await loadOwnPackages(query);
  } else {
    rows = co_await getCollection(companionModuleEndpoint(module), 100, QueryItems(), query);
  }
  // The same filter as the dashboard's, so both show the same kind of reserves.
  if (module == CompanionModule::reserves) rows = rows.where([](const QJsonObject& row) { return isServiceReservePaid(row); });
  if (module == CompanionModule::packages || module == CompanionModule::team) {
    std::vector<QCoro::Task<QJsonObject>> pictures;
    pictures.reserve(rows.items.size());
    for (const QJsonObject& row : rows.items)
      pictures.push_back(module == CompanionModule::packages ? resolvePackagePicture(row) : resolveTeamPicture(row));
    // One task was pushed per row in row order, so index i of both lists belongs together; adding
    // or dropping rows between the two loops would put pictures on the wrong rows.
    for (std::size_t i = 0; i < pictures.size(); ++i) rows.items[i] = co_await std::move(pictures[i]);
  }
  CompanionModuleResult result;
  for (const QJsonObject& row : rows.items) result.items.append(items::toItem(module, row));
  co_return result;
}

QCoro::Task<CompanionModuleResult> CompanionRepository::loadComments(QString query) {
  CompanionRawCollection centre;
  CompanionRawCollection reserve;
  // Sent with the centre's comments only; the reserve comments below are requested without it.
  const QueryItems everyStatus{{QStringLiteral("AllStatus"), QStringLiteral("true")}};
  const CompanionFailure centreFailure =
      co_await companionCapture(getCollection(QStringLiteral("/api/Companion/CompanionComment"), 100, everyStatus, query), &centre);
  const CompanionFailure reserveFailure =
      co_await companionCapture(getCollection(QStringLiteral("/api/Companion/CompanionReserveComment"), 100, QueryItems(), query), &reserve);
  // One failed list still gives a result with a notice; only the loss of both is an error,
  // reported as the centre's.
  if (centreFailure && reserveFailure) std::rethrow_exception(centreFailure.error);

  std::vector<QCoro::Task<QJsonObject>> pictures;
  for (const QJsonObject& row : centre.items) pictures.push_back(resolveTeamPicture(row));
  for (const QJsonObject& row : reserve.items) pictures.push_back(resolveTeamPicture(row));
  CompanionModuleResult result;
  // Marks where the merged tasks change kind: with 3 centre and 2 reserve comments, indexes 0 to 2
  // map as centre comments and 3 to 4 as reserve comments.
  const std::size_t centreCount = std::size_t(centre.items.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QJsonObject row = co_await std::move(pictures[i]);
    result.items.append(i < centreCount ? items::toItem(CompanionModule::comments, row) : items::toReserveCommentItem(row));
  }
  // The two lists were appended one after the other, so the common order by date exists only after
  // this sort.
  items::sortNewestFirst(result.items);
  // At most one of these two notices applies, since both failures together were thrown above.
  if (centreFailure) result.notice = QStringLiteral("نظرهای مستقیم روی مرکز از سرور دریافت نشد؛ فقط نظر رزروها نمایش داده می\u200cشود.");
  if (reserveFailure) result.notice = QStringLiteral("نظر رزروها از سرور دریافت نشد؛ فقط نظرهای مستقیم روی مرکز نمایش داده می\u200cشود.");
  co_return result;
}

// Reads the centre's services, up to 500, then asks for the packages of each one at the same time.
// `query` filters the packages, not the services.
QCoro::Task<CompanionRawCollection> CompanionRepository::loadOwnPackages(QString query) {
  const CompanionRawCollection services = co_await getCollection(QStringLiteral("/api/Companion/CompanionAssistance"), 500);
  QList<int> ids;
  for (const QJsonObject& row : services.items) {
    const std::optional<qint64> id = jsonInteger(row.value(QLatin1StringView("id")));
    // Skips ids that are missing, below 1 or too large for an int, and repeated ones, whose
    // packages would otherwise be listed twice.
    if (!id || *id < 1 || *id > INT_MAX || ids.contains(int(*id))) continue;
    ids.append(int(*id));
  }
  std::vector<QCoro::Task<CompanionRawCollection>> lists;
  lists.reserve(ids.size());
  for (const int id : ids)
    lists.push_back(getCollection(QStringLiteral("/api/Companion/CompanionAssistancePackage"), 100,
                               {{QStringLiteral("CompanionAssistanceId"), QString::number(id)}}, query));
  CompanionRawCollection merged;
  std::exception_ptr failure;
  // Every list is awaited even after a failure, and the first error is thrown at the end. With
  // three services and the second failing, the third is still collected, but the caller gets the
  // error rather than a partial list.
  for (auto& list : lists) {
    CompanionRawCollection packages;
    const CompanionFailure failed = co_await companionCapture(std::move(list), &packages);
    if (failed && !failure) failure = failed.error;
    merged.items.append(packages.items);
  }
  if (failure) std::rethrow_exception(failure);
  // Each service's reply has a total of its own, so the merged one is counted from the rows: 4 and
  // 3 packages give 7.
  merged.total = int(merged.items.size());
  co_return merged;
}

QCoro::Task<QJsonObject> CompanionRepository::resolvePackagePicture(QJsonObject row) {
  const QJsonObject picture = asMap(row.value(QLatin1StringView("picture")));
  if (const QString own = pictureText(picture); !own.isEmpty()) {
    row.insert(items::kResolvedPicture, own);
    co_return row;
  }
  // Unlike firstPresentId, a "pictureId" key that is present but null still decides, and the
  // picture's own "id" is not tried.
  const QJsonValue byRow = row.value(QLatin1StringView("pictureId"));
  const qint64 id = asInt(row.contains(QLatin1StringView("pictureId")) ? byRow : picture.value(QLatin1StringView("id")));
  // An id too large for an int is dropped here, not clamped.
  if (id > 0 && id <= INT_MAX) writeTo(row, items::kResolvedPicture, co_await pictureUrlById(int(id)));
  co_return row;
}

QCoro::Task<void> CompanionRepository::deleteEntity(CompanionModule module, int id) {
  // Refused before any request is made.
  if (module == CompanionModule::pansions) throw StateError(QStringLiteral("حذف پانسیون از این بخش ممکن نیست."));
  HttpClient& transport = transport_;
  const QString path = companionModuleEndpoint(module);
  QueryItems query{{QStringLiteral("id"), QString::number(id)}};
  // A lost answer: a row its own address no longer gives (404, or another id) is gone.
  std::function<QCoro::Task<bool>()> gone = [&transport, path, id]() -> QCoro::Task<bool> {
    std::optional<HttpResponse> read;
    std::exception_ptr failure;
    std::optional<int> status;
    try {
      read = co_await transport.get(path + QLatin1Char('/') + QString::number(id));
    } catch (const HttpError& error) {
      // The status is kept beside the exception so that 404 can be told apart afterwards. Any
      // other HTTP failure, including one without a status, says nothing about the row and is
      // rethrown.
      status = error.statusCode();
      failure = std::current_exception();
    }
    if (failure && status == 404) co_return true;
    if (failure) std::rethrow_exception(failure);
    const QJsonObject row = asMap(asMap(read->data).value(QLatin1StringView("data")));
    co_return asInt(row.value(QLatin1StringView("id"))) != id;
  };
  const std::optional<HttpResponse> response = co_await settleWrite(transport.del(path, RequestBody(), std::move(query)), std::move(gone));
  // Without a response the read-back has settled the delete and there is no body to check; with
  // one, the server may still have refused in it.
  if (response) ensureSuccess(response->data);
}

QCoro::Task<void> CompanionRepository::updateCentreComment(QString answer, int id, int statusId) {
  HttpClient& transport = transport_;
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("statusId"), statusId}, {QStringLiteral("answer"), answer}};
  const QString path = QStringLiteral("/api/Companion/CompanionComment");
  // A lost answer: the comment read back with this answer and status.
  std::function<QCoro::Task<bool>()> holds = [this, path, id, answer, statusId]() -> QCoro::Task<bool> {
    // Reads the list back, up to 500 rows of the current centre, and looks for the comment there.
    // It runs on `this`, so the repository must still be alive.
    const CompanionRawCollection rows = co_await getCollection(path, 500);
    for (const QJsonObject& row : rows.items)
      if (asInt(row.value(QLatin1StringView("id"))) == id) {
        const QJsonValue status = row.value(QLatin1StringView("statusId"));
        // The status id may stand in "statusId" or inside the "status" object; the nested one is
        // read only when the first is missing or null.
        const qint64 held = status.isUndefined() || status.isNull() ? asInt(asMap(row.value(QLatin1StringView("status"))).value(QLatin1StringView("id")))
                                                                    : asInt(status);
        co_return row.value(QLatin1StringView("answer")).toString() == answer && held == statusId;
      }
    // A comment that is not among the rows read counts as not stored.
    co_return false;
  };
  const std::optional<HttpResponse> response = co_await settleWrite(transport.put(path, QJsonValue(body)), std::move(holds));
  if (response) ensureSuccess(response->data);
}

QCoro::Task<QList<CompanionCommentRate>> CompanionRepository::loadReserveCommentRates(int id) {
  HttpClient& transport = transport_;
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/Companion/CompanionReserveComment/") + QString::number(id));
  // Checked before the rates are read, so a refused reply is an error and not an empty list of
  // rates.
  ensureSuccess(response.data);
  const QJsonObject data = asMap(asMap(response.data).value(QLatin1StringView("data")));
  co_return items::commentRates(data.value(QLatin1StringView("companionReserveCommentRates")));
}

QCoro::Task<void> CompanionRepository::requestSettlement(int cardId) {
  if (cardId > 0) throw StateError(QStringLiteral("تسویه درآمد این حساب پس از بررسی توسط واحد مالی انجام می\u200cشود."));
  throw StateError(QStringLiteral("کارت بانکی معتبر نیست."));
  // Never reached, but its presence makes this function a coroutine: the errors above are thrown
  // to whoever awaits the task, not at the call itself.
  co_return;
}

// --- Settings --------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> CompanionRepository::settingsPictureUrl(QJsonValue pictureValue, std::optional<int> pictureId) {
  // An address embedded in the record wins; otherwise the id is looked up through the shared
  // cache, and an id that is missing or below 1 gives none.
  QString path = pictureText(asMap(pictureValue));
  if (path.isEmpty()) {
    if (!pictureId || *pictureId < 1) co_return std::nullopt;
    path = (co_await pictureUrlById(*pictureId)).value_or(QString());
  }
  // Turned into a full file address here, whereas the row resolvers above store the address as
  // they received it.
  co_return path.isEmpty() ? std::nullopt : DioClient::fileUrl(path);
}

QCoro::Task<CompanionSettingsData> CompanionRepository::loadSettings() {
  const int id = co_await currentCompanionId();
  if (id < 1) throw StateError(QStringLiteral("شناسه کلینیک برای این حساب پیدا نشد."));
  // The centre id is part of the path, so no CompanionId parameter is added.
  const QJsonObject record = co_await getMap(QStringLiteral("/api/Companion/Companion/") + QString::number(id));
  CompanionSettingsData data = CompanionSettingsData::fromJson(record, id);
  // The three pictures are resolved one after another; those that share an id cost one request
  // between them.
  data.pictureUrl = co_await settingsPictureUrl(record.value(QLatin1StringView("picture")), data.pictureId);
  data.backgroundPictureUrl = co_await settingsPictureUrl(record.value(QLatin1StringView("backgroundPicture")), data.backgroundPictureId);
  data.iconUrl = co_await settingsPictureUrl(record.value(QLatin1StringView("icon")), data.iconId);
  co_return data;
}

QCoro::Task<void> CompanionRepository::saveSettings(CompanionSettingsData data) {
  HttpClient& transport = transport_;
  const QString fallback = QStringLiteral("ذخیره تنظیمات مرکز انجام نشد.");
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  // A save whose answer was lost is read back: the profile holding what was sent is saved.
  auto holds = [this, data]() -> QCoro::Task<bool> {
    // Reloads the whole profile, pictures included, and lets CompanionSettingsData::holds compare
    // it with what was sent.
    const CompanionSettingsData stored = co_await loadSettings();
    co_return stored.holds(data);
  };
  try {
    const QString path = QStringLiteral("/api/Companion/Companion");
    response = co_await settleWrite(transport.put(path, QJsonValue(data.toJson())), holds);
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) throw ApiFailure::fromDio(*failed, fallback);
  // Settled by the read-back, so there is no reply to examine.
  if (!response) co_return;
  // Only an explicit false is a refusal; a reply without "isSuccess" counts as saved.
  if (asMap(response->data).value(QLatin1StringView("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(*response, fallback);
}

}  // namespace brivel
