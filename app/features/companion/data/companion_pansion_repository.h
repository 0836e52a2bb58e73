// The boarding-centre data layer, which is also the application's one source of the general
// look-ups (provinces, cities, neighbourhoods, species) and its one picture upload. Every page or
// sheet builds its own instance; the name and picture caches live as long as that instance.
//
// A coroutine of the repository uses the instance after each await: callers keep it alive (a
// shared_ptr held by the awaiting coroutine) until the task ends.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/core/network/http/http_types.h"
#include "app/core/network/picture_upload.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/shared_task.h"
#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

class HttpClient;

class CompanionPansionRepository {
 public:
  // The upload tries `fileHost` twice, then the client's own base address. Without a file host,
  // the application's configured one.
  explicit CompanionPansionRepository(HttpClient& client, QUrl fileHost = {});

  // The look-ups never fail: any failure gives an empty list (species: the built-in list).
  QCoro::Task<QList<CompanionLookupOption>> loadStates();
  QCoro::Task<QList<CompanionLookupOption>> loadCities(int stateId);
  QCoro::Task<QList<CompanionLookupOption>> loadNeighborhoods(int cityId);
  // The same read, whose failure reaches the caller: a zone picker must not take a failed read
  // for a city without neighbourhoods.
  QCoro::Task<QList<CompanionLookupOption>> loadNeighborhoodsChecked(int cityId);
  QCoro::Task<QList<CompanionLookupOption>> loadAvailablePetsLookup();

  // The new picture's id (1 or more). Throws StateError for empty bytes, a refused reply or no
  // id from any host, and the picture-upload ApiFailure for a failed request.
  QCoro::Task<int> uploadPansionPicture(QByteArray bytes, QString fileName);
  // The same routine under another panel's texts: a refused reply fails as the server's message
  // (else `refusalFallback`), and no id from any host as `exhaustedText`.
  using UploadTexts = PictureUploadTexts;
  QCoro::Task<int> uploadPansionPicture(QByteArray bytes, QString fileName, UploadTexts texts);

  // --- Centres ---
  // Every centre of the account, read one after another; `query` (trimmed, any letter case)
  // keeps those whose name or address holds it.
  QCoro::Task<PansionSearchResult> loadPansions(QString query = {});
  // The detail read; a refused reply, one without a centre id, or a failure falls back to the
  // list. StateError "اطلاعات مرکز مورد نظر یافت نشد." when the list lacks it too.
  QCoro::Task<PansionItem> loadPansionById(int id);
  // The detail's "pansionPets", else the species-row list (whose failure reaches the caller).
  QCoro::Task<QList<PansionPetItem>> loadPansionPets(int pansionId);
  // Never fails: any failure gives an empty list.
  QCoro::Task<QList<PansionPictureItem>> loadPansionPictures(int pansionId);
  // The address of an uploaded picture; none for an id below 1 or a failed look-up. One request
  // per id for the life of the instance, shared by concurrent callers; a failure is remembered.
  QCoro::Task<std::optional<QString>> resolvePictureUrl(int pictureId);
  QCoro::Task<PansionItem> mapToPansionItem(QJsonObject row);

  // --- Reserves ---
  // Every page of the reserves (until the total or a short page). Without `pansionId` only the
  // rows of the account's own centres are kept. Unpaid bookings nobody decides on are left out.
  QCoro::Task<QList<PansionReserveItem>> loadPansionReserves(QString query, int pageSize = 100, std::optional<int> pansionId = std::nullopt);
  // The detail row; an empty map on any failure.
  QCoro::Task<QJsonObject> loadPansionReserveRaw(qint64 id);
  // The decisions, the cancel and the reply are sent once; a lost answer is settled by reading
  // the row back (StateError kPansionOutcomeUnknown when that read fails too).
  QCoro::Task<void> approvePansionReserve(qint64 id);
  QCoro::Task<void> rejectPansionReserve(qint64 id, QString reason);
  QCoro::Task<void> cancelPansionReserve(qint64 id, QString reason);
  QCoro::Task<void> changePansionReserveStatus(qint64 id, int statusId);

  // --- Comments ---
  QCoro::Task<QList<PansionCommentItem>> loadAllPansionComments();
  QCoro::Task<QList<PansionCommentItem>> loadPansionComments(int pansionId);
  QCoro::Task<void> replyPansionComment(int id, QString answer);

  // The rows of every page of `path`: pages of `pageSize` until the total, an empty or a short
  // page (at most kMaxPages).
  static constexpr int kMaxPages = 50;

  // Names of the provinces and cities loaded so far, by id.
  const QHash<int, QString>& stateNames() const { return stateNames_; }
  const QHash<int, QString>& cityNames() const { return cityNames_; }

  static QList<CompanionLookupOption> builtInPets();

  // The reading rules every operation of this repository shares.
  static int asInt(const QJsonValue& value);
  // The first value under `keys` that is a non-blank text, trimmed; values of other types are
  // passed over.
  static QString text(const QJsonObject& source, const QStringList& keys, const QString& fallback = {});
  // Rows of a paged reply: the body's "list", "data"."list", "data" as a list, or "items".
  static QList<QJsonObject> collection(const QJsonValue& body);
  // Throws StateError with the server's first message when "isSuccess" is exactly false.
  static void ensureSuccess(const QJsonValue& body);

 private:
  QCoro::Task<QList<CompanionLookupOption>> lookUp(QString path, QueryItems query, QStringList labelKeys, QString fallbackPrefix,
                                                   QHash<int, QString>* names, bool checked = false);

  QCoro::Task<QList<QJsonObject>> allPages(QString path, QueryItems filters, int pageSize);
  QCoro::Task<std::optional<QString>> lookUpPicture(int pictureId);
  QCoro::Task<QList<PansionPictureItem>> mapPictures(QJsonArray rows);
  QCoro::Task<void> put(QString path, RequestBody body);
  // A PUT whose lost answer `stored` settles by reading back. A PUT to the same path and row whose
  // read-back failed too reads before it is sent again.
  QCoro::Task<void> putSettled(QString path, qint64 rowId, RequestBody body, std::function<QCoro::Task<bool>()> stored);
  // The detail row of a reserve; throws when it cannot be read.
  QCoro::Task<QJsonObject> readReserve(qint64 id);

  HttpClient& client_;
  QUrl fileHost_;
  QHash<int, std::shared_ptr<SharedTask<std::optional<QString>>>> pictureUrls_;
  QHash<int, QString> stateNames_;
  QHash<int, QString> cityNames_;
  WriteDoubts doubts_;
};

}  // namespace brivel
