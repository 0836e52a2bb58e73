// The centre's services: the list with its groups, one service's draft and save, packages with
// their pictures, the week's timetable and the editors' look-ups.
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/data/companion_repository_tasks.h"

namespace brivel {
namespace {

using namespace companion_json;
namespace cs = companion_services;

// One path serves the list, the create (POST) and the update (PUT) of a service; the packages path
// works the same way and takes the delete too.
const QString kServicesPath = QStringLiteral("/api/Companion/CompanionAssistance");
const QString kPackagesPath = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kPackagePicturesPath = QStringLiteral("/api/Companion/CompanionAssistancePackagePicture");
// Used for saving only. loadAssistanceSchedule reads the times from "/api/CompanionTime".
const QString kTimesPath = QStringLiteral("/api/Companion/CompanionTime");

RequestBody servicesJsonBody(QByteArray bytes) { return RawBody{std::move(bytes), QStringLiteral("application/json")}; }


// Rethrows the stored exception to look at its type. Only an HttpError with status 404 gives true;
// other exceptions give false. The pointer must not be null, so callers test it first.
bool servicesNotFound(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    return error.statusCode() == 404;
  } catch (...) {
  }
  return false;
}

// The id in a write's answer: "data"."id", else "id"; 0 when neither reads.
int answeredId(const QJsonValue& reply) {
  const QJsonObject body = asMap(reply);
  const QJsonObject data = asMap(body.value(QLatin1StringView("data")));
  qint64 id = asInt(data.value(QLatin1StringView("id")));
  // The nested id wins and the outer one is read only when it is below 1.
  if (id < 1) id = asInt(body.value(QLatin1StringView("id")));
  // A value outside int, such as 3000000000, becomes 0 and is not cut down to some other id.
  return id > 0 && id <= INT_MAX ? int(id) : 0;
}

// Asks for one page only, counted from 1. Rows beyond pageSize are not fetched, so each caller
// picks a size meant to hold its whole list.
QueryItems firstPage(int pageSize) { return {{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QString::number(pageSize)}}; }

// Unlike draftRowIds, this keeps a row whose id reads as 0; createOnce passes over ids below 1.
QList<int> idsWhere(const QList<QJsonObject>& rows, const std::function<bool(const QJsonObject&)>& keep) {
  QList<int> ids;
  for (const QJsonObject& row : rows)
    if (keep(row)) ids.append(int(asInt(row.value(QLatin1StringView("id")))));
  return ids;
}

}  // namespace

// --- Writes at most once ------------------------------------------------------------------------

QCoro::Task<int> CompanionRepository::createOnce(QString key, QSet<int> before, QString path, QByteArray body,
                                                 std::function<QCoro::Task<QList<int>>()> matching, std::function<void(const QJsonValue&)> check) {
  // Posts `body` unless an earlier attempt under `key` turns out to have stored its row. `before`
  // holds the ids known ahead of the post, and `matching` lists the ids that now have the same
  // identity, so an id in the second but not the first is the new row. The result is 0 when the
  // answer carries no id.
  HttpClient& transport = transport_;
  if (const auto pending = uncertainCreates_.constFind(key); pending != uncertainCreates_.cend()) {
    // The last attempt's answer was lost: its row may be stored already. A failed read keeps
    // the doubt and sends nothing.
    before = *pending;
    const QList<int> now = co_await matching();
    // With {3, 5} remembered and {3, 5, 9} listed now, 9 is the earlier attempt's row: it is
    // returned and nothing is posted again.
    for (const int id : now)
      if (id > 0 && !before.contains(id)) {
        uncertainCreates_.remove(key);
        co_return id;
      }
    // The list was read and holds nothing new, so the earlier attempt left no row and the post
    // below may go out.
    uncertainCreates_.remove(key);
  }
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await transport.post(path, servicesJsonBody(body));
  } catch (...) {
    // C++ does not allow co_await inside a catch handler, so the exception is kept and the list is
    // read after the handler.
    failure = std::current_exception();
  }
  if (failure) {
    // Only a failure that leaves open whether the row was stored needs the read-back. A definite
    // failure is rethrown below and leaves no entry behind.
    if (writeOutcomeUnknown(failure)) {
      // Recorded before the read-back: if that read fails too, the entry stays and the next call
      // with this key looks before it posts.
      uncertainCreates_.insert(key, before);
      QList<int> now;
      const CompanionFailure unread = co_await companionCapture(matching(), &now);
      if (unread) throw StateError(kOutcomeUnknown);
      uncertainCreates_.remove(key);
      // The first positive id that was not there before is taken as the stored row, and the lost
      // answer becomes a normal success.
      for (const int id : now)
        if (id > 0 && !before.contains(id)) co_return id;
      // The list was read and shows no new row, so the failure is reported as not stored. The key
      // is already gone, and a retry starts afresh.
      raiseNotStored(failure);
    }
    std::rethrow_exception(failure);
  }
  // A given check replaces ensureSuccess, so it has to cover general refusals itself, as
  // checkTeamAnswer does.
  if (check) check(response->data);
  else ensureSuccess(response->data);
  co_return answeredId(response->data);
}

// `send` is a request already under way, since QCoro tasks start when they are called. The wrapper
// moves it out, so it can be handed over once only and the write is not repeated. The wrapper
// refers to the parameter, which lives in this coroutine's frame until the await below ends.
QCoro::Task<std::optional<HttpResponse>> CompanionRepository::settleWrite(QCoro::Task<HttpResponse> send, std::function<QCoro::Task<bool>()> holds) {
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<HttpResponse>()> sent = [&send]() { return std::move(send); };
  co_return co_await settledWrite(std::move(sent), std::move(holds));
}

// --- The list -----------------------------------------------------------------------------------

QCoro::Task<CompanionServicesResult> CompanionRepository::loadServices(QString query) {
  const CompanionRawCollection rows = co_await getCollection(kServicesPath, 100, QueryItems(), query);
  QHash<int, QJsonObject> groups;
  // Groups only add to the items, so a failure here is swallowed and the services are still
  // listed. A failure of the list itself goes to the caller.
  const CompanionFailure failed = co_await companionCapture(loadAssistanceGroups(), &groups);
  if (failed) groups.clear();
  CompanionServicesResult result;
  result.total = rows.total;
  for (const QJsonObject& row : rows.items) result.items.append(cs::serviceItem(row, groups));
  co_return result;
}

QCoro::Task<QHash<int, QJsonObject>> CompanionRepository::loadAssistanceGroups() {
  HttpClient& transport = transport_;
  // One page of 100 groups, returned as a hash by id for serviceItem to look in.
  const QueryItems query = firstPage(100);
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/AssistanceGroup"), query);
  co_return cs::assistanceGroups(response.data);
}

// --- One service --------------------------------------------------------------------------------

QCoro::Task<CompanionServiceDraft> CompanionRepository::loadServiceDraft(int id) {
  // A new service starts from a default draft without a request.
  if (id < 1) co_return CompanionServiceDraft{};
  const QJsonObject row = co_await getMap(kServicesPath + QLatin1Char('/') + QString::number(id));
  const CompanionServiceDraft draft = cs::serviceDraft(row);
  // Keeps a row that came back empty or under another id from being edited and saved as this
  // service.
  if (draft.id != id) throw StateError(QStringLiteral("اطلاعات این خدمت از سرور دریافت نشد؛ دوباره تلاش کنید."));
  co_return draft;
}

QCoro::Task<int> CompanionRepository::saveService(CompanionServiceDraft draft) {
  HttpClient& transport = transport_;
  // Checked before the first request, so an incomplete draft costs no network call.
  if (draft.companionTypeId < 1) throw StateError(QStringLiteral("نوع ارائه\u200cدهنده را انتخاب کنید."));
  const int companionId = co_await currentCompanionId();
  const QByteArray body = cs::serviceBody(draft, companionId);
  int id = 0;
  if (draft.id < 1) {
    // The same catalogue service under the same type is the row a lost answer made.
    const int assistanceId = draft.assistanceId;
    const int typeId = draft.companionTypeId;
    auto matching = [this, assistanceId, typeId]() -> QCoro::Task<QList<int>> {
      const CompanionRawCollection rows = co_await getCollection(kServicesPath, 500);
      // The inner lambda may capture by reference because idsWhere runs to its end before this
      // coroutine can finish. The outer one copies its values.
      co_return idsWhere(rows.items, [&](const QJsonObject& row) {
        return asInt(row.value(QLatin1StringView("assistanceId"))) == assistanceId && asInt(row.value(QLatin1StringView("companionTypeId"))) == typeId;
      });
    };
    const QString key = QStringLiteral("service:%1:%2").arg(assistanceId).arg(typeId);
    QSet<int> before;
    // A key in doubt already has its own set inside createOnce. Otherwise the list is read first,
    // and if that read fails nothing is posted.
    if (!uncertainCreates_.contains(key)) {
      const QList<int> existing = co_await matching();
      before = QSet<int>(existing.cbegin(), existing.cend());
    }
    id = co_await createOnce(key, before, kServicesPath, body, matching);
  } else {
    // What the user chooses in the wizard; the server sets the review state itself.
    const int serviceId = draft.id;
    // Compares four fields and nothing more, so a difference elsewhere in the stored service does
    // not make a finished update look lost.
    auto holds = [this, serviceId, draft]() -> QCoro::Task<bool> {
      const CompanionServiceDraft stored = co_await loadServiceDraft(serviceId);
      co_return stored.assistanceId == draft.assistanceId && stored.companionTypeId == draft.companionTypeId && stored.active == draft.active &&
          stored.isSinglePackage == draft.isSinglePackage;
    };
    const std::optional<HttpResponse> response = co_await settleWrite(transport.put(kServicesPath, servicesJsonBody(body)), holds);
    if (response) {
      ensureSuccess(response->data);
      id = answeredId(response->data);
    }
    // No response, or an answer without an id, still concerns the service being edited, so its own
    // id is returned.
    if (id < 1) id = draft.id;
  }
  // Only a create can get here with 0, when the answer carried no id; an update has fallen back to
  // draft.id.
  if (id < 1) throw StateError(QStringLiteral("شناسه خدمت از سرور دریافت نشد."));
  co_return id;
}

QCoro::Task<void> CompanionRepository::setServiceActive(CompanionServiceItem item, bool active) {
  // Only the service read back under its own id is saved: anything else would go out as a new one.
  const CompanionServiceDraft draft = co_await loadServiceDraft(item.id);
  // The comparison alone is not enough: for an item id of 0 the default draft also has id 0 and
  // the two would agree. The second test stops that case.
  if (draft.id != item.id || item.id < 1) throw StateError(QStringLiteral("اطلاعات این خدمت از سرور دریافت نشد؛ دوباره تلاش کنید."));
  const QList<CompanionLookupOption> allowed = co_await loadAllowedCompanionTypes();
  // The stored type is kept while the centre may still use it; otherwise the first allowed one
  // takes its place. Stored type 4 with 2 and 6 allowed gives 2, so this switch can also change
  // the service's type.
  int type = 0;
  if (std::any_of(allowed.cbegin(), allowed.cend(), [&](const CompanionLookupOption& o) { return o.id == draft.companionTypeId; }))
    type = draft.companionTypeId;
  else if (!allowed.isEmpty())
    type = allowed.first().id;
  if (type == 0) throw StateError(QStringLiteral("برای این مرکز نوع ارائه\u200cدهنده\u200cای تعریف نشده است."));
  // The whole draft goes back with two fields changed. Its id is at least 1 here, so saveService
  // updates and does not create.
  CompanionServiceDraft saved = draft;
  saved.active = active;
  saved.companionTypeId = type;
  co_await saveService(saved);
}

QCoro::Task<QList<CompanionLookupOption>> CompanionRepository::loadAllowedCompanionTypes() {
  HttpClient& transport = transport_;
  const int companionId = co_await currentCompanionId();
  // Without a centre there is nothing to filter by, so the list is empty and no request is made.
  // setServiceActive then stops for want of a type.
  if (companionId < 1) co_return QList<CompanionLookupOption>{};
  QueryItems query{{QStringLiteral("CompanionId"), QString::number(companionId)}, {QStringLiteral("Available"), QStringLiteral("true")}};
  query.append(firstPage(100));
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/Companion/CompanionType"), query);
  co_return cs::allowedCompanionTypes(collection(response.data).items, companionId);
}

// --- Packages and pictures ------------------------------------------------------------------------

QCoro::Task<QList<CompanionServicePackageDraft>> CompanionRepository::loadServicePackages(int serviceId) {
  const QueryItems parameters{{QStringLiteral("CompanionAssistanceId"), QString::number(serviceId)}};
  const CompanionRawCollection rows = co_await getCollection(kPackagesPath, 100, parameters);
  std::vector<QCoro::Task<QList<CompanionPackageImageDraft>>> pictures;
  QList<CompanionServicePackageDraft> packages;
  for (const QJsonObject& row : rows.items) packages.append(cs::packageRow(row));
  // Every package's picture list is asked for before the first answer is awaited.
  std::vector<int> asked;
  // Packages without an id have no pictures to ask for, so the two lists differ in length and
  // `asked` links them. For package ids 0, 8, 9 it holds {1, 2}: the first picture task belongs to
  // packages[1].
  for (qsizetype i = 0; i < packages.size(); ++i)
    if (packages[i].id >= 1) {
      pictures.push_back(loadServicePackagePictures(packages[i].id));
      asked.push_back(int(i));
    }
  // The first failure is kept while the remaining tasks are awaited, so none is left running when
  // this method throws.
  std::exception_ptr failure;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    QList<CompanionPackageImageDraft> images;
    const CompanionFailure failed = co_await companionCapture(std::move(pictures[k]), &images);
    if (failed && !failure) failure = failed.error;
    packages[asked[k]].images = images;
  }
  // One failed picture list fails the whole load, so that a package is not shown as having no
  // pictures when they merely could not be read.
  if (failure) std::rethrow_exception(failure);
  // Ordering needs the complete picture lists, so it comes after the awaits. It also takes the
  // package's primary picture id and address.
  for (CompanionServicePackageDraft& package : packages)
    package.images = cs::orderPackageImages(package.images, package.primaryPictureId, package.primaryImageUrl);
  co_return packages;
}

QCoro::Task<QList<CompanionPackageImageDraft>> CompanionRepository::loadServicePackagePictures(int packageId) {
  const QueryItems parameters{{QStringLiteral("CompanionAssistancePackageId"), QString::number(packageId)}};
  const CompanionRawCollection rows = co_await getCollection(kPackagePicturesPath, 100, parameters);
  QList<CompanionPackageImageDraft> images;
  for (const QJsonObject& row : rows.items) {
    std::optional<CompanionPackageImageDraft> image = cs::packagePictureRow(row);
    if (!image) continue;
    // A row without an address is looked up by its picture id, one row after another. If that
    // finds nothing the image stays in the list without a url, because its link id is still needed
    // for deleting.
    if (!image->url) {
      const std::optional<QString> found = co_await pictureUrlById(image->pictureId);
      if (found && !found->isEmpty()) image->url = DioClient::fileUrl(*found);
    }
    images.append(*image);
  }
  co_return images;
}

QCoro::Task<int> CompanionRepository::saveServicePackage(int serviceId, CompanionServicePackageDraft package, QSet<int> knownIds) {
  HttpClient& transport = transport_;
  const QByteArray body = cs::packageBody(serviceId, package);
  if (package.id >= 1) {
    const int packageId = package.id;
    // The update counts as stored when one package of the service has the same fields. This reads
    // the pictures too, so a failed picture read also fails the check.
    auto holds = [this, serviceId, package]() -> QCoro::Task<bool> {
      const QList<CompanionServicePackageDraft> stored = co_await loadServicePackages(serviceId);
      co_return std::any_of(stored.cbegin(), stored.cend(), [&](const CompanionServicePackageDraft& p) { return cs::samePackageFields(p, package); });
    };
    const std::optional<HttpResponse> response = co_await settleWrite(transport.put(kPackagesPath, servicesJsonBody(body)), holds);
    if (!response) co_return packageId;
    ensureSuccess(response->data);
    // An answer without an id is still about this package.
    const int id = answeredId(response->data);
    co_return id >= 1 ? id : packageId;
  }
  const QString name = package.name.trimmed();
  auto matching = [this, serviceId, name]() -> QCoro::Task<QList<int>> {
    const QueryItems parameters{{QStringLiteral("CompanionAssistanceId"), QString::number(serviceId)}};
    const CompanionRawCollection rows = co_await getCollection(kPackagesPath, 100, parameters);
    // The stored name is compared with the trimmed one, which is also the name used in the key.
    co_return idsWhere(rows.items, [&](const QJsonObject& row) { return text(row, {"name"}) == name; });
  };
  // The caller's knownIds serve as `before`, with no read ahead of the post. They must hold the
  // packages already there: if package 12 has the same name and is left out, a lost answer would
  // return 12 as the new one.
  const int id = co_await createOnce(QStringLiteral("package:%1:%2").arg(serviceId).arg(name), knownIds, kPackagesPath, body, matching);
  co_return id;
}

QCoro::Task<void> CompanionRepository::deleteServicePackage(int id) {
  HttpClient& transport = transport_;
  const QueryItems query{{QStringLiteral("id"), QString::number(id)}};
  // Gone is what was asked: a package the read no longer finds was deleted.
  auto holds = [this, id]() -> QCoro::Task<bool> {
    std::exception_ptr unread;
    QJsonObject row;
    try {
      row = co_await getMap(kPackagesPath + QLatin1Char('/') + QString::number(id));
    } catch (...) {
      // The exception is kept for the tests below. A 404 means deleted, and another failure is
      // passed on because it says nothing about the package.
      unread = std::current_exception();
    }
    if (unread && servicesNotFound(unread)) co_return true;
    if (unread) std::rethrow_exception(unread);
    // Still readable under its id, so the delete did not happen.
    if (asInt(row.value(QLatin1StringView("id"))) == id) co_return false;
    // The read succeeded but did not return this package, which proves neither outcome.
    throw StateError(kOutcomeUnknown);
  };
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settleWrite(transport.del(kPackagesPath, RequestBody(), query), holds);
  } catch (...) {
    // Kept outside the handler so that a 404 can be told from the failures that are rethrown.
    failure = std::current_exception();
  }
  // A delete whose answer was lost and that is tried again finds it gone: done.
  if (failure && servicesNotFound(failure)) co_return;
  if (failure) std::rethrow_exception(failure);
  // An answer that did arrive can still be a refusal. Without one, the read-back has already
  // settled the delete.
  if (response) ensureSuccess(response->data);
}

QCoro::Task<QList<CompanionPackageImageDraft>> CompanionRepository::saveServicePackagePictures(int packageId, QList<CompanionPackageImageDraft> images,
                                                                                             std::function<void(int, int)> linked) {
  // Links that already exist, so createOnce does not take one of them for the link it is making.
  QSet<int> knownLinks;
  for (const CompanionPackageImageDraft& image : images)
    if (image.id > 0) knownLinks.insert(image.id);
  for (qsizetype i = 0; i < images.size(); ++i) {
    // Only an id of 0 marks a picture not yet linked. A second call with the ids filled in
    // therefore goes on where the first one stopped.
    if (images[i].id != 0) continue;
    const int pictureId = images[i].pictureId;
    auto matching = [this, packageId, pictureId]() -> QCoro::Task<QList<int>> {
      const QueryItems parameters{{QStringLiteral("CompanionAssistancePackageId"), QString::number(packageId)}};
      const CompanionRawCollection rows = co_await getCollection(kPackagePicturesPath, 100, parameters);
      co_return idsWhere(rows.items, [&](const QJsonObject& row) { return asInt(row.value(QLatin1StringView("pictureId"))) == pictureId; });
    };
    // Package 7 and picture 5 give "link:7:5". Each link is awaited before the next is sent, and a
    // failure ends the loop with the earlier links in place.
    const int link = co_await createOnce(QStringLiteral("link:%1:%2").arg(packageId).arg(pictureId), knownLinks, kPackagePicturesPath,
                                         cs::packagePictureBody(packageId, pictureId), matching);
    images[i].id = link;
    // Matters when the same picture is listed twice. Once the first link, say 31, is known, a lost
    // answer for the second that reads back only {31} counts as not stored.
    if (link > 0) knownLinks.insert(link);
    // Called after each link with the image's index and its link id, so the caller can record
    // progress that would be lost with the return value if a later link throws.
    if (linked) linked(int(i), link);
  }
  co_return images;
}

QCoro::Task<void> CompanionRepository::deleteServicePackagePicture(int id, int packageId) {
  // A picture that was never linked has nothing to delete on the server.
  if (id < 1) co_return;
  HttpClient& transport = transport_;
  const QueryItems query{{QStringLiteral("id"), QString::number(id)}};
  // Done when the package's pictures no longer hold the link; without its package nothing can tell.
  auto holds = [this, id, packageId]() -> QCoro::Task<bool> {
    if (packageId < 1) throw StateError(kOutcomeUnknown);
    // There is no read by link id here, so the package's whole picture list is fetched and
    // searched. If that fetch fails, the exception passes on and the delete is not reported as
    // done.
    const QList<CompanionPackageImageDraft> links = co_await loadServicePackagePictures(packageId);
    co_return std::none_of(links.cbegin(), links.cend(), [&](const CompanionPackageImageDraft& link) { return link.id == id; });
  };
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settleWrite(transport.del(kPackagePicturesPath, RequestBody(), query), holds);
  } catch (...) {
    failure = std::current_exception();
  }
  // As with packages, a link the server no longer finds is what was asked for.
  if (failure && servicesNotFound(failure)) co_return;
  if (failure) std::rethrow_exception(failure);
  if (response) ensureSuccess(response->data);
}

// --- The week -------------------------------------------------------------------------------------

QCoro::Task<QList<CompanionScheduleDay>> CompanionRepository::loadAssistanceSchedule() {
  HttpClient& transport = transport_;
  const int companionId = co_await currentCompanionId();
  // Unlike the look-ups, a missing centre is an error here: an empty result would look like a week
  // without hours.
  if (companionId < 1) throw StateError(QStringLiteral("شناسه مرکز برای دریافت زمانبندی پیدا نشد."));
  const QueryItems weekQuery = firstPage(20);
  const HttpResponse weekDays = co_await transport.get(QStringLiteral("/api/Provider/WeekDay"), weekQuery);
  // A refused read is a failure, never a week of closed days that a save would then write back.
  ensureSuccess(weekDays.data);
  QueryItems timeQuery{{QStringLiteral("CompanionId"), QString::number(companionId)}};
  timeQuery.append(firstPage(100));
  const HttpResponse times = co_await transport.get(QStringLiteral("/api/CompanionTime"), timeQuery);
  // The times need the same check as the days: a refusal read as an empty list would show each day
  // without its hours.
  ensureSuccess(times.data);
  // The days and the times arrive separately and are joined here into one list for the editor.
  co_return cs::scheduleDays(collection(weekDays.data).items, collection(times.data).items);
}

QCoro::Task<void> CompanionRepository::saveAssistanceSchedule(QList<CompanionScheduleDay> days) {
  HttpClient& transport = transport_;
  const int companionId = co_await currentCompanionId();
  if (companionId < 1) throw StateError(QStringLiteral("شناسه مرکز برای ذخیره زمانبندی پیدا نشد."));
  // Reads the whole week back and compares it with a copy of the days sent. This is the reason
  // loadAssistanceSchedule must throw on a refused read: a false empty week would be compared as
  // if it were stored.
  auto holds = [this, days]() -> QCoro::Task<bool> {
    const QList<CompanionScheduleDay> stored = co_await loadAssistanceSchedule();
    co_return cs::sameSchedule(stored, days);
  };
  // The whole week goes out in one post. It can be settled like an update, without createOnce,
  // because the read-back compares contents and looks for no new id.
  const std::optional<HttpResponse> response =
      co_await settleWrite(transport.post(kTimesPath, servicesJsonBody(cs::scheduleBody(days, companionId))), holds);
  if (response) ensureSuccess(response->data);
}

// --- Look-ups -------------------------------------------------------------------------------------

QCoro::Task<QList<CompanionLookupOption>> CompanionRepository::loadLookup(QString path, QueryItems query, QList<QByteArray> labelKeys) {
  HttpClient& transport = transport_;
  // The page parameters come first and the caller's filters after them; up to 200 options are
  // asked for.
  QueryItems sent = firstPage(200);
  sent.append(query);
  const HttpResponse response = co_await transport.get(path, sent);
  co_return cs::lookupOptions(collection(response.data).items, labelKeys);
}

QCoro::Task<QList<CompanionLookupOption>> CompanionRepository::loadPackageServiceOptions() {
  HttpClient& transport = transport_;
  const int companionId = co_await currentCompanionId();
  // No centre means no services to choose from, so the list is empty and no request is made.
  if (companionId < 1) co_return QList<CompanionLookupOption>{};
  QueryItems query = firstPage(500);
  query.append({QStringLiteral("SortBy"), QStringLiteral("3")});
  query.append({QStringLiteral("CompanionId"), QString::number(companionId)});
  const HttpResponse response = co_await transport.get(kServicesPath, query);
  co_return cs::packageServiceOptions(collection(response.data).items);
}

QCoro::Task<CompanionEditorLookups> CompanionRepository::loadEditorLookups(CompanionModule module, std::optional<int> stateId) {
  using Options = QList<CompanionLookupOption>;
  const Options none;
  // Each kind of editor asks only for the lists it uses. The others get a ready empty list, so the
  // awaits below are the same for each kind.
  const bool services = module == CompanionModule::services;
  const QueryItems companionRole{{QStringLiteral("providerRole"), QStringLiteral("Companion")}};
  QueryItems cityQuery;
  if (stateId) cityQuery.append({QStringLiteral("StateId"), QString::number(*stateId)});
  const QList<QByteArray> nameOrTitle{"name", "title"};
  // All six start before the first is awaited.
  auto assistances = services ? companionSafely(loadLookup(QStringLiteral("/api/Assistance"), companionRole, nameOrTitle), none) : companionReady(none);
  // companionSafely turns a failure into an empty list, so one failed look-up empties its own
  // choice and the editor still opens.
  auto types = services ? companionSafely(loadAllowedCompanionTypes(), none) : companionReady(none);
  auto expertises = module == CompanionModule::team ? companionSafely(loadLookup(QStringLiteral("/api/Expertise")), none) : companionReady(none);
  auto states = module == CompanionModule::pansions ? companionSafely(loadLookup(QStringLiteral("/api/Common/State")), none) : companionReady(none);
  // Cities are asked for only once a state is chosen. loadCities fetches them for a given state
  // id.
  auto cities = module == CompanionModule::pansions && stateId ? companionSafely(loadLookup(QStringLiteral("/api/Common/City"), cityQuery), none)
                                                               : companionReady(none);
  auto packageServices = module == CompanionModule::packages ? companionSafely(loadPackageServiceOptions(), none) : companionReady(none);
  // The order of the awaits does not matter, as the requests are already running; the total wait
  // is about that of the slowest one.
  CompanionEditorLookups lookups;
  lookups.assistances = co_await std::move(assistances);
  lookups.companionTypes = co_await std::move(types);
  lookups.expertises = co_await std::move(expertises);
  lookups.states = co_await std::move(states);
  lookups.cities = co_await std::move(cities);
  lookups.packageServices = co_await std::move(packageServices);
  co_return lookups;
}

}  // namespace brivel
