/*
 * Turns a picture id into an address by fetching the picture's record once and reading the address
 * out of it, with one shared task per id that later calls join instead of asking again.
 */
#include "app/features/companion/data/companion_reservation_picture_lookup.h"

#include <QJsonObject>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/features/companion/domain/companion_reservation_reader.h"

namespace brivel {
namespace {

// Outside the coroutine: g++ 12 mishandles a braced list inside one.
std::optional<QString> pictureLookupUrlOf(const QJsonValue& body) {
  const QJsonObject record = companionUnwrap(body);
  const QJsonObject file = record.value(QLatin1String("file")).toObject();
  const CompanionPictureSource source =
      CompanionPictureSource::of({record.value(QLatin1String("url")), record.value(QLatin1String("path")), record.value(QLatin1String("filePath")),
                                  file.value(QLatin1String("url")), file.value(QLatin1String("path")), file.value(QLatin1String("filePath"))},
                                 {});
  return source.url;
}

}  // namespace

QCoro::Task<std::optional<QString>> CompanionReservationPictureLookup::url(std::optional<qint64> id) {
  // Such ids never enter pictures_, so requestedIds does not count them.
  if (!id || *id < 1) co_return std::nullopt;
  std::shared_ptr<Lookup> lookup = pictures_.value(*id);
  if (!lookup) {
    lookup = Lookup::start(fetch(client_, *id));
    // Stored before the wait below, so a caller asking for the same id while the request is under
    // way finds this task.
    pictures_.insert(*id, lookup);
  }
  co_return co_await lookup->wait();
}

QCoro::Task<std::optional<QString>> CompanionReservationPictureLookup::fetch(HttpClient& client, qint64 id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
  } catch (...) {
    // No picture: the reserve is shown without it.
  }
  // The result is tested after the catch block, and none is kept in the shared task like any other
  // answer.
  if (!response) co_return std::nullopt;
  co_return pictureLookupUrlOf(response->data);
}

}  // namespace brivel
