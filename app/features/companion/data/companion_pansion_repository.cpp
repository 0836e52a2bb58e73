/*
 * Reads and writes boarding centres, their reserves, comments, pictures and look-up lists through
 * the provider's HTTP API. Replies are unwrapped by the pansion_json helpers and then mapped to
 * item types. Some reads swallow failures and give an empty or fallback result, while paged lists
 * and writes pass them on. Loading states and cities also fills name tables that mapToPansionItem
 * uses later, and picture addresses are kept by id. Decisions on reserves and replies to comments
 * go through putSettled, which can read the row back when the outcome of a write is in doubt.
 */
#include "app/features/companion/data/companion_pansion_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <exception>
#include <memory>
#include <optional>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/picture_upload.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/pansion_settled_write.h"

namespace brivel {
namespace {

using pansion_json::asMap;
using pansion_json::isNull;

// Puts the caller's filters first, then asks for page 1 alone. Rows beyond pageSize are not
// fetched, so the size must cover the whole list; allPages is the way to read longer ones.
QueryItems firstPage(std::initializer_list<QPair<QString, QString>> filters, int pageSize) {
  QueryItems query(filters);
  query.append({QStringLiteral("PageIndex"), QStringLiteral("1")});
  query.append({QStringLiteral("PageSize"), QString::number(pageSize)});
  return query;
}

}  // namespace

// An empty file host means the configured one. It is the base for the picture addresses built here
// and is also passed to uploads.
CompanionPansionRepository::CompanionPansionRepository(HttpClient& client, QUrl fileHost)
    : client_(client), fileHost_(fileHost.isEmpty() ? AppConfig::fileBaseUrl() : std::move(fileHost)) {}

// --- Reading ---------------------------------------------------------------------------------

int CompanionPansionRepository::asInt(const QJsonValue& value) { return int(pansion_json::asInt(value)); }

// Takes the first key whose value is a string with visible text, trimmed. Numbers and blanks are
// passed over: with keys name and title, a name of "  " and a title of " A " give "A".
QString CompanionPansionRepository::text(const QJsonObject& source, const QStringList& keys, const QString& fallback) {
  for (const QString& key : keys) {
    const QJsonValue value = source.value(key);
    if (value.isString() && !value.toString().trimmed().isEmpty()) return value.toString().trimmed();
  }
  return fallback;
}

// Keeps the rows and drops the total count; allPages calls the pansion_json version itself because
// it needs both.
QList<QJsonObject> CompanionPansionRepository::collection(const QJsonValue& body) { return pansion_json::collection(body).items; }

void CompanionPansionRepository::ensureSuccess(const QJsonValue& body) { pansion_json::ensureSuccess(body); }

// --- Look-ups --------------------------------------------------------------------------------

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::lookUp(QString path, QueryItems query, QStringList labelKeys,
                                                                             QString fallbackPrefix, QHash<int, QString>* names, bool checked) {
  // Stays empty when the request throws, which lets the code after the catch tell a failure from a
  // reply.
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await client_.get(path, query);
  } catch (...) {
    failure = std::current_exception();
  }
  // A checked look-up passes the failure on. An unchecked one returns an empty list, which its
  // caller cannot tell from a list that really has no rows.
  if (failure && checked) std::rethrow_exception(failure);
  QList<CompanionLookupOption> options;
  if (!response) co_return options;
  if (checked) ensureSuccess(response->data);
  for (const QJsonObject& row : collection(response->data)) {
    const int id = asInt(row.value(QLatin1String("id")));
    // Ids start at 1 here, and loadCities and the neighbourhood loaders also refuse smaller ones,
    // so such a row could not be used as a choice.
    if (id < 1) continue;
    // A row without a usable label is still offered, under the prefix and its id: state 7 becomes
    // "استان 7".
    const QString label = text(row, labelKeys, fallbackPrefix + QString::number(id));
    // Fills the member table handed in by the caller, so the repository must outlive the look-up.
    if (names) names->insert(id, label);
    options.append(CompanionLookupOption(id, label));
  }
  co_return options;
}

// Not a coroutine itself: it returns lookUp's task. This works with temporaries because lookUp
// takes its arguments by value and so keeps its own copies.
QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadStates() {
  return lookUp(QStringLiteral("/api/Common/State"), firstPage({}, 200), {QStringLiteral("name"), QStringLiteral("title")},
                QStringLiteral("استان "), &stateNames_);
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadCities(int stateId) {
  // Without a chosen state there is nothing to ask for, so no request is sent.
  if (stateId < 1) co_return QList<CompanionLookupOption>();
  // Arguments built before the await: g++ 12 mishandles braced temporaries inside one.
  QueryItems query = firstPage({{QStringLiteral("StateId"), QString::number(stateId)}}, 200);
  QStringList labels{QStringLiteral("name"), QStringLiteral("title")};
  // Names are added to the table, so the cities of states loaded earlier stay known.
  auto cities = co_await lookUp(QStringLiteral("/api/Common/City"), std::move(query), std::move(labels), QStringLiteral("شهر "), &cityNames_);
  co_return cities;
}

// Unchecked: a failed request gives an empty list. No name table is filled, since centres are
// mapped with state and city names only.
QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadNeighborhoods(int cityId) {
  if (cityId < 1) co_return QList<CompanionLookupOption>();
  QueryItems query = firstPage({{QStringLiteral("CityId"), QString::number(cityId)}}, 1000);
  QStringList labels{QStringLiteral("name"), QStringLiteral("title")};
  auto places = co_await lookUp(QStringLiteral("/api/Neighborhood"), std::move(query), std::move(labels), QStringLiteral("محله "), nullptr);
  co_return places;
}

// Sends the same request as loadNeighborhoods but with `checked` set, for callers that must tell a
// failure from a city without neighbourhoods.
QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadNeighborhoodsChecked(int cityId) {
  if (cityId < 1) co_return QList<CompanionLookupOption>();
  QueryItems query = firstPage({{QStringLiteral("CityId"), QString::number(cityId)}}, 1000);
  QStringList labels{QStringLiteral("name"), QStringLiteral("title")};
  auto places = co_await lookUp(QStringLiteral("/api/Neighborhood"), std::move(query), std::move(labels), QStringLiteral("محله "), nullptr, true);
  co_return places;
}

// Fallback for loadAvailablePetsLookup. The ids stand in for those of the server's list, so they
// must agree with it.
QList<CompanionLookupOption> CompanionPansionRepository::builtInPets() {
  return {{1, QStringLiteral("سگ")},
          {2, QStringLiteral("گربه")},
          {3, QStringLiteral("پرندگان")},
          {4, QStringLiteral("جوندگان (خرگوش، همستر)")},
          {5, QStringLiteral("خزندگان و آبزیان")}};
}

QCoro::Task<QList<CompanionLookupOption>> CompanionPansionRepository::loadAvailablePetsLookup() {
  std::optional<HttpResponse> response;
  try {
    QueryItems query = firstPage({}, 100);
    response = co_await client_.get(QStringLiteral("/api/Pet"), std::move(query));
  } catch (...) {
  }
  // The built-in list replaces a request that failed. A reply without usable rows gives an empty
  // list instead.
  if (!response) co_return builtInPets();
  QList<CompanionLookupOption> options;
  for (const QJsonObject& row : collection(response->data)) {
    const int id = asInt(row.value(QLatin1String("id")));
    if (id < 1) continue;
    options.append(CompanionLookupOption(id, text(row, {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("label")},
                                                  QStringLiteral("گونه ") + QString::number(id))));
  }
  co_return options;
}

// --- Picture upload --------------------------------------------------------------------------

QCoro::Task<int> CompanionPansionRepository::uploadPansionPicture(QByteArray bytes, QString fileName) {
  co_return co_await uploadPansionPicture(std::move(bytes), std::move(fileName), UploadTexts{});
}

// Uploads through the shared helper with this repository's client and file host, and returns the
// picture's id.
QCoro::Task<int> CompanionPansionRepository::uploadPansionPicture(QByteArray bytes, QString fileName, UploadTexts texts) {
  const int id = co_await uploadPicture(client_, fileHost_, std::move(bytes), std::move(fileName), std::move(texts));
  co_return id;
}

// --- Centres --------------------------------------------------------------------------------

namespace {

// The "data" object of a reply when it has any key, else the reply itself.
QJsonObject pansionDataOrBody(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonObject data = asMap(map.value(QLatin1StringView("data")));
  return data.isEmpty() ? map : data;
}

// Maps pet rows from either a centre's detail or the separate pet list. The centre's id is taken
// from the caller and not from the row; elements that are not objects are skipped.
QList<PansionPetItem> pansionPetsOf(const QJsonArray& rows, int pansionId) {
  using namespace pansion_json;
  QList<PansionPetItem> pets;
  for (const QJsonValue& value : rows) {
    if (!value.isObject()) continue;
    const QJsonObject row = value.toObject();
    PansionPetItem pet;
    pet.id = int(asInt(row.value(QLatin1StringView("id"))));
    pet.pansionId = pansionId;
    const QJsonValue petId = row.value(QLatin1StringView("petId"));
    // The flat petId wins; the id of the nested pet is read only when petId is null or missing.
    pet.petId = int(asInt(isNull(petId) ? asMap(row.value(QLatin1StringView("pet"))).value(QLatin1StringView("id")) : petId));
    const QJsonValue size = row.value(QLatin1StringView("petSize"));
    const QString sizeText = isNull(size) ? QString() : textForm(size);
    // A size that cannot be normalized is kept as the server sent it, so the value is not lost.
    pet.petSize = normalizePetSize(sizeText).value_or(sizeText);
    pet.pansionPrice = number(row, {"pansionPrice"});
    pet.schoolPrice = number(row, {"schoolPrice"});
    pets.append(std::move(pet));
  }
  return pets;
}

// Turns listed rows back into an array, so that they can go through the same mappers as arrays
// nested in a centre.
QJsonArray pansionArrayOf(const QList<QJsonObject>& rows) {
  QJsonArray array;
  for (const QJsonObject& row : rows) array.append(row);
  return array;
}

}  // namespace

// Asks for one picture and builds its address from whichever parts the reply has. A failed request
// gives no address and no exception, so a missing picture does not stop the mapping of a centre.
QCoro::Task<std::optional<QString>> CompanionPansionRepository::lookUpPicture(int pictureId) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/Common/Picture/") + QString::number(pictureId));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject picture = pansionDataOrBody(response->data);
  QString url = pansion_json::text(picture, {"url", "path", "filePath"});
  const QString fileName = pansion_json::text(picture, {"name", "guidName", "fileName"});
  // The address may name just the folder. "/files/" with "a.jpg" gives "/files/a.jpg": the slash
  // is cut first so that it is not doubled. An address that already contains the file name is
  // returned as it is.
  if (!url.isEmpty() && !fileName.isEmpty() && !url.contains(fileName)) {
    if (url.endsWith(QLatin1Char('/'))) url.chop(1);
    co_return url + QLatin1Char('/') + fileName;
  }
  if (!url.isEmpty()) co_return url;
  if (!fileName.isEmpty()) co_return fileName;
  co_return std::nullopt;
}

// Shares one request per picture id. The finished task stays in the map, so later calls get the
// same answer without a new request, also when that answer was "no address".
QCoro::Task<std::optional<QString>> CompanionPansionRepository::resolvePictureUrl(int pictureId) {
  if (pictureId < 1) co_return std::nullopt;
  std::shared_ptr<SharedTask<std::optional<QString>>> pending = pictureUrls_.value(pictureId);
  if (!pending) {
    // Stored before it starts, so every caller from now on joins this one request.
    pending = SharedTask<std::optional<QString>>::start(lookUpPicture(pictureId));
    pictureUrls_.insert(pictureId, pending);
  }
  std::optional<QString> url = co_await pending->wait();
  co_return url;
}

// Takes the array by value because the coroutine can pause at each picture look-up, while its
// callers pass temporaries.
QCoro::Task<QList<PansionPictureItem>> CompanionPansionRepository::mapPictures(QJsonArray rows) {
  using namespace pansion_json;
  QList<PansionPictureItem> pictures;
  for (const QJsonValue& value : rows) {
    if (!value.isObject()) continue;
    const QJsonObject row = value.toObject();
    // Only a literal true hides a picture; a missing flag keeps it.
    if (row.value(QLatin1StringView("deleted")) == QJsonValue(true)) continue;
    const QJsonObject picture = asMap(row.value(QLatin1StringView("picture")));
    const QJsonValue rowPictureId = row.value(QLatin1StringView("pictureId"));
    const int pictureId = int(asInt(isNull(rowPictureId) ? picture.value(QLatin1StringView("id")) : rowPictureId));
    QString url = text(picture, {"url", "path", "filePath"});
    // A request is made just for rows that lack an address but have an id. Look-ups run one after
    // another, so the pictures keep the order of the rows.
    if (url.isEmpty() && pictureId > 0) url = (co_await resolvePictureUrl(pictureId)).value_or(QString());
    PansionPictureItem item;
    item.id = int(asInt(row.value(QLatin1StringView("id"))));
    // When no full address can be formed, the raw text is kept.
    item.url = DioClient::fileUrl(url, fileHost_).value_or(url);
    pictures.append(std::move(item));
  }
  co_return pictures;
}

// Maps one centre from a list row or a detail reply, which may use different keys for the same
// thing; the earlier key in each list wins. It can send picture requests, so it is a coroutine and
// holds its own copy of the row.
QCoro::Task<PansionItem> CompanionPansionRepository::mapToPansionItem(QJsonObject row) {
  using namespace pansion_json;
  PansionItem item;
  item.id = int(asInt(row.value(QLatin1StringView("id"))));
  // A centre without a name is shown as "پانسیون شماره" and its id.
  item.name = text(row, {"name", "title"}, QStringLiteral("پانسیون شماره ") + QString::number(item.id));
  const QJsonValue daycare = row.value(QLatin1StringView("isDaycare"));
  item.isDaycare = asBool(daycare);
  // Without isDaycare, the prices decide. Prices of 300 for boarding and 200 for school set
  // offersBoth; 300 and 0 set kindUnknown, because one price alone is not taken as proof of the
  // kind. When isDaycare is present, neither flag is touched.
  if (isNull(daycare)) {
    item.offersBoth = number(row, {"pansionPrice", "price"}) > 0 && number(row, {"schoolPrice"}) > 0;
    item.kindUnknown = !item.offersBoth;
  }
  item.isInfectious = asBool(row.value(QLatin1StringView("isInfectious")));
  item.active = asBool(row.value(QLatin1StringView("active")));
  item.showToSite = asBool(row.value(QLatin1StringView("showToSite")));
  const QJsonValue approve = row.value(QLatin1StringView("approve"));
  // `approved` is read only when `approve` is null or missing, so an explicit false in `approve`
  // stands.
  item.approved = asBool(isNull(approve) ? row.value(QLatin1StringView("approved")) : approve);
  item.approvalValue = text(row, {"approvalValue"});
  item.stateId = int(asInt(row.value(QLatin1StringView("stateId"))));
  item.cityId = int(asInt(row.value(QLatin1StringView("cityId"))));
  item.stateName = text(asMap(row.value(QLatin1StringView("state"))), {"name", "title"});
  // The nested object comes first, then the table filled by loadStates, then the flat stateName.
  // The table is empty until the states have been loaded, so the order in which a screen loads
  // things can change the source of the name. Cities work the same way.
  if (item.stateName.isEmpty()) item.stateName = stateNames_.value(item.stateId);
  if (item.stateName.isEmpty()) item.stateName = text(row, {"stateName"});
  item.cityName = text(asMap(row.value(QLatin1StringView("city"))), {"name", "title"});
  if (item.cityName.isEmpty()) item.cityName = cityNames_.value(item.cityId);
  if (item.cityName.isEmpty()) item.cityName = text(row, {"cityName"});
  // Both spellings of the key are read, and "discription" wins when it has text.
  item.description = text(row, {"discription", "description", "summary"});
  item.address = text(row, {"addressValue", "address"});
  // The location is a point: y is the latitude and x the longitude. Swapping them would move the
  // centre on the map.
  item.latitude = coordinate(row.value(QLatin1StringView("location")), "y");
  item.longitude = coordinate(row.value(QLatin1StringView("location")), "x");
  item.rateAvg = number(row, {"rateAvg", "rateAverage", "rating"});
  item.pictureId = asNullableInt(row.value(QLatin1StringView("pictureId")));
  QString url = text(asMap(row.value(QLatin1StringView("picture"))), {"url", "path", "filePath"});
  // Asked for only when the row itself carries no address; resolvePictureUrl turns away ids below
  // 1 without a request.
  if (url.isEmpty() && item.pictureId) url = (co_await resolvePictureUrl(*item.pictureId)).value_or(QString());
  // Left unset when there is no picture, so no address is built from empty text.
  if (!url.isEmpty()) item.pictureUrl = DioClient::fileUrl(url, fileHost_);
  item.suggested = asBool(row.value(QLatin1StringView("suggested")));
  item.pansionPrice = number(row, {"pansionPrice", "price"});
  item.schoolPrice = number(row, {"schoolPrice"});
  item.regulations = text(row, {"regulations", "rules"});
  item.openHour = text(row, {"openHour", "openTime"});
  item.closeHour = text(row, {"closeHour", "closeTime"});
  QJsonValue pets = row.value(QLatin1StringView("pansionPets"));
  // The second key is tried only when the first is null or missing. An empty pansionPets array is
  // an answer and is kept.
  if (isNull(pets)) pets = row.value(QLatin1StringView("pets"));
  if (pets.isArray()) item.pets = pansionPetsOf(pets.toArray(), item.id);
  if (const QJsonValue gallery = row.value(QLatin1StringView("pansionPictures")); gallery.isArray())
    item.pictures = co_await mapPictures(gallery.toArray());
  // The first key that is present ends the search, even with the value 0: a reserveCount of 0 is
  // not replaced by a later activeReserves of 3.
  for (const char* key : {"reserveCount", "pansionReserveCount", "activeReserves"}) {
    if (const QJsonValue count = row.value(QLatin1StringView(key)); !isNull(count)) {
      item.reserveCount = int(asInt(count));
      break;
    }
  }
  co_return item;
}

// Loads the provider's centres and filters them here, ignoring case, by name or address. An empty
// or blank query keeps them all.
QCoro::Task<PansionSearchResult> CompanionPansionRepository::loadPansions(QString query) {
  const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("Pansion"));
  const QString needle = query.trimmed().toLower();
  PansionSearchResult result;
  for (const QJsonObject& row : rows) {
    PansionItem item = co_await mapToPansionItem(row);
    // The test comes after mapping, so it also sees the fallback name and the address under either
    // of its keys.
    if (!needle.isEmpty() && !item.name.toLower().contains(needle) && !item.address.toLower().contains(needle)) continue;
    result.items.append(std::move(item));
  }
  co_return result;
}

// Tries the centre's own reply first, then looks for the id in the full list, and throws when
// neither has it. Failure of the first request is ignored, but failure of the list reaches the
// caller.
QCoro::Task<PansionItem> CompanionPansionRepository::loadPansionById(int id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/Provider/Pansion/") + QString::number(id));
  } catch (...) {
  }
  // A refused or empty reply would read as a blank centre, which the wizard would then save
  // over the real one: only a reply that names a centre counts.
  if (response && asMap(response->data).value(QLatin1StringView("isSuccess")) != QJsonValue(false)) {
    const QJsonObject centre = pansionDataOrBody(response->data);
    // With {"isSuccess": true, "data": {}}, the empty data makes pansionDataOrBody return the
    // whole reply, which has no id, so the list is tried.
    if (pansion_json::asInt(centre.value(QLatin1StringView("id"))) >= 1) {
      PansionItem item = co_await mapToPansionItem(centre);
      co_return item;
    }
  }
  const PansionSearchResult all = co_await loadPansions();
  for (const PansionItem& item : all.items)
    if (item.id == id) co_return item;
  throw StateError(QStringLiteral("اطلاعات مرکز مورد نظر یافت نشد."));
}

// Prefers the pets nested in the centre's detail. An array there is final, even an empty one; the
// separate list is asked only when the detail failed or has no array.
QCoro::Task<QList<PansionPetItem>> CompanionPansionRepository::loadPansionPets(int pansionId) {
  std::optional<HttpResponse> detail;
  try {
    detail = co_await client_.get(QStringLiteral("/api/Provider/Pansion/") + QString::number(pansionId));
  } catch (...) {
  }
  if (detail) {
    const QJsonValue pets = pansionDataOrBody(detail->data).value(QLatin1StringView("pansionPets"));
    if (pets.isArray()) co_return pansionPetsOf(pets.toArray(), pansionId);
  }
  QueryItems query = firstPage({{QStringLiteral("PansionId"), QString::number(pansionId)}}, 200);
  const HttpResponse rows = co_await client_.get(QStringLiteral("/api/Provider/PansionPet"), std::move(query));
  // There is no further fallback after this request, so a refusal is thrown and not returned as
  // "no pets".
  ensureSuccess(rows.data);
  co_return pansionPetsOf(pansionArrayOf(collection(rows.data)), pansionId);
}

QCoro::Task<QList<PansionPictureItem>> CompanionPansionRepository::loadPansionPictures(int pansionId) {
  std::optional<HttpResponse> response;
  try {
    QueryItems query = firstPage({{QStringLiteral("PansionId"), QString::number(pansionId)}}, 100);
    response = co_await client_.get(QStringLiteral("/api/Provider/PansionPicture"), std::move(query));
  } catch (...) {
  }
  // A failed request and an explicit refusal both give an empty gallery.
  if (!response || asMap(response->data).value(QLatin1StringView("isSuccess")) == QJsonValue(false)) co_return QList<PansionPictureItem>();
  QList<PansionPictureItem> pictures = co_await mapPictures(pansionArrayOf(collection(response->data)));
  co_return pictures;
}

// --- Paged lists and writes ------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> CompanionPansionRepository::allPages(QString path, QueryItems filters, int pageSize) {
  QList<QJsonObject> rows;
  // The limit ends the loop even if the server keeps sending full pages, for example by ignoring
  // PageIndex. Rows beyond kMaxPages pages are not returned.
  for (int page = 1; page <= kMaxPages; ++page) {
    // Copied for each page, because the query is moved into the request and the filters are needed
    // again.
    QueryItems query = filters;
    query.append({QStringLiteral("PageIndex"), QString::number(page)});
    query.append({QStringLiteral("PageSize"), QString::number(pageSize)});
    const HttpResponse response = co_await client_.get(path, std::move(query));
    // A refusal on a later page throws away the rows read so far, so callers never take part of a
    // list for the whole.
    ensureSuccess(response.data);
    pansion_json::Collection read = pansion_json::collection(response.data);
    // Counted before the items are moved out in the next statement.
    const qsizetype received = read.items.size();
    rows.append(std::move(read.items));
    // A page that is not full is the last one: with a size of 200, 450 rows come as 200, 200 and
    // 50, and the loop stops there.
    if (received == 0 || received < pageSize) break;
    // Saves one request when the total is a multiple of the page size: 400 rows at 200 a page end
    // after page 2, without asking for an empty page 3.
    if (read.hasTotal && rows.size() >= read.totalCount) break;
  }
  co_return rows;
}

QCoro::Task<void> CompanionPansionRepository::put(QString path, RequestBody body) {
  const HttpResponse response = co_await client_.put(path, std::move(body));
  ensureSuccess(response.data);
}

// Sends a write through settledWrite, together with `stored`, which reads the row back and says
// whether the change holds. doubts_ belongs to the repository, so the repository must outlive the
// write.
QCoro::Task<void> CompanionPansionRepository::putSettled(QString path, qint64 rowId, RequestBody body, std::function<QCoro::Task<bool>()> stored) {
  // The key joins the path and the row, so doubts about approving and rejecting the same reserve
  // stay apart. Approving reserve 12 uses "/api/Provider/PansionReserveApprove/12".
  SettledWriteDoubt doubt{&doubts_, path + QLatin1Char('/') + QString::number(rowId), {}};
  // Sent only when called: a doubt is read first.
  HttpClient& client = client_;
  // The lambda holds its own copies of path and body, so it does not depend on when it is called.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path, body]() { return client.put(path, body); };
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(stored), std::move(doubt));
  // Without a response, the write was settled without a reply, and there is no body to check.
  if (response) ensureSuccess(response->data);
}

// Strict read for the write checks: failures are thrown, unlike in loadPansionReserveRaw, so an
// unreadable reserve is not mistaken for an unchanged one.
QCoro::Task<QJsonObject> CompanionPansionRepository::readReserve(qint64 id) {
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/PansionReserve/") + QString::number(id));
  ensureSuccess(response.data);
  const QJsonObject row = pansionDataOrBody(response.data);
  // A reply without the asked row would otherwise be read as a reserve in its default state.
  if (asInt(row.value(QLatin1StringView("id"))) != id) throw StateError(QStringLiteral("رزرو پیدا نشد."));
  co_return row;
}

// --- Reserves --------------------------------------------------------------------------------

QCoro::Task<QList<PansionReserveItem>> CompanionPansionRepository::loadPansionReserves(QString query, int pageSize, std::optional<int> pansionId) {
  QueryItems filters;
  // An absent, zero or negative id means the reserves of all the provider's centres.
  const bool oneCentre = pansionId && *pansionId > 0;
  if (oneCentre) filters.append({QStringLiteral("PansionId"), QString::number(*pansionId)});
  if (const QString q = query.trimmed(); !q.isEmpty()) filters.append({QStringLiteral("Q"), q});
  std::optional<QSet<qint64>> own;
  // Without one centre to filter by, the ids of the provider's own centres are collected first. If
  // that load fails, the whole call fails, since the rows could not be filtered.
  if (!oneCentre) {
    const PansionSearchResult centres = co_await loadPansions();
    own.emplace();
    for (const PansionItem& centre : centres.items) own->insert(centre.id);
  }
  const QList<QJsonObject> rows = co_await allPages(QStringLiteral("/api/Provider/PansionReserve"), std::move(filters), pageSize);
  QList<PansionReserveItem> items;
  items.reserve(rows.size());
  for (const QJsonObject& row : rows) {
    // Drops rows of other centres. The set is left unset for a single centre, where the PansionId
    // filter does the work; a set that is empty lets no row through.
    if (own && !own->contains(pansion_json::asInt(row.value(QLatin1StringView("pansionId"))))) continue;
    PansionReserveItem item = PansionReserveItem::fromJson(row);
    if (item.hiddenFromList()) continue;
    items.append(std::move(item));
  }
  co_return items;
}

// Lenient read: a failed request gives an empty object, which callers must treat as "not
// available".
QCoro::Task<QJsonObject> CompanionPansionRepository::loadPansionReserveRaw(qint64 id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/Provider/PansionReserve/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return QJsonObject();
  co_return pansionDataOrBody(response->data);
}

// A decision whose answer was lost is read back: the reserve's own state says whether it holds.
QCoro::Task<void> CompanionPansionRepository::approvePansionReserve(qint64 id) {
  return putSettled(QStringLiteral("/api/Provider/PansionReserveApprove"), id, QJsonObject{{QStringLiteral("id"), id}}, [this, id]() -> QCoro::Task<bool> {
    const QJsonObject row = co_await readReserve(id);
    // An ownerDecision of 2 counts as approved; rejectPansionReserve looks for 3.
    co_return PansionReserveItem::fromJson(row).ownerDecision == 2;
  });
}

QCoro::Task<void> CompanionPansionRepository::rejectPansionReserve(qint64 id, QString reason) {
  return putSettled(QStringLiteral("/api/Provider/PansionReserveReject"), id, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("reason"), reason}},
                    [this, id]() -> QCoro::Task<bool> {
                      const QJsonObject row = co_await readReserve(id);
                      // Only the decision is compared, not the reason.
                      co_return PansionReserveItem::fromJson(row).ownerDecision == 3;
                    });
}

QCoro::Task<void> CompanionPansionRepository::cancelPansionReserve(qint64 id, QString reason) {
  // Keys in the server's documented order (QJsonObject would sort them).
  const QByteArray body = orderedJsonObject({orderedField("id", id), orderedField("isCancel", true), orderedField("cancelDetail", reason.trimmed())});
  // Sent as raw bytes, because passing it on as a QJsonObject would lose the key order built
  // above.
  return putSettled(QStringLiteral("/api/Provider/PansionReserveCancel"), id, RawBody{body, QStringLiteral("application/json")},
                    [this, id]() -> QCoro::Task<bool> {
                      const QJsonObject row = co_await readReserve(id);
                      // The cancel flag alone settles it; the stored detail text is not compared.
                      co_return PansionReserveItem::fromJson(row).isCancel;
                    });
}

QCoro::Task<void> CompanionPansionRepository::changePansionReserveStatus(qint64 id, int statusId) {
  return putSettled(QStringLiteral("/api/Provider/PansionReserveChangeStatus"), id, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("statusId"), statusId}},
                    [this, id, statusId]() -> QCoro::Task<bool> {
                      const QJsonObject row = co_await readReserve(id);
                      // The write counts as stored when the row now has the requested status,
                      // whichever request set it.
                      co_return asInt(row.value(QLatin1StringView("statusId"))) == statusId;
                    });
}

// --- Comments --------------------------------------------------------------------------------

QCoro::Task<QList<PansionCommentItem>> CompanionPansionRepository::loadAllPansionComments() {
  const QList<QJsonObject> rows = co_await allPages(QStringLiteral("/api/Provider/PansionComment"), QueryItems(), 200);
  QList<PansionCommentItem> comments;
  // The rows come from several centres, so 0 is passed in place of one centre's id.
  for (const QJsonObject& row : rows) comments.append(PansionCommentItem::fromJson(0, row));
  co_return comments;
}

QCoro::Task<QList<PansionCommentItem>> CompanionPansionRepository::loadPansionComments(int pansionId) {
  QueryItems filters{{QStringLiteral("PansionId"), QString::number(pansionId)}};
  // Filtered by the server, so here each comment is given the asked centre's id.
  const QList<QJsonObject> rows = co_await allPages(QStringLiteral("/api/Provider/PansionComment"), std::move(filters), 100);
  QList<PansionCommentItem> comments;
  for (const QJsonObject& row : rows) comments.append(PansionCommentItem::fromJson(pansionId, row));
  co_return comments;
}

QCoro::Task<void> CompanionPansionRepository::replyPansionComment(int id, QString answer) {
  // Trimmed once, so the text sent and the text compared in the check are the same; otherwise
  // outer spaces could make a stored answer look missing.
  const QString trimmed = answer.trimmed();
  return putSettled(QStringLiteral("/api/Provider/PansionComment/Reply"), id, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("answer"), trimmed}},
                    [this, id, trimmed]() -> QCoro::Task<bool> {
                      // The check reads the comments of all centres, because the caller gives only
                      // the comment's id and not its centre.
                      const QList<PansionCommentItem> comments = co_await loadAllPansionComments();
                      for (const PansionCommentItem& comment : comments)
                        if (comment.id == id) co_return comment.answer.value_or(QString()).trimmed() == trimmed;
                      // A comment that is no longer listed counts as not answered.
                      co_return false;
                    });
}

}  // namespace brivel
