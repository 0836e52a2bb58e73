// The map's readers: the address of any reservation record (its own address objects, then the
// location answer of the back end), the style validator on any style text, the search and
// reverse answers of the location service, and the camera the map page reports.
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/map/data/brivel_map_repository.h"
#include "app/core/map/data/reserve_address_loader.h"
#include "app/core/map/domain/brivel_map_camera.h"
#include "app/core/map/domain/brivel_map_style_validator.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readAddress(ReserveAddressLoader& loader, QJsonObject reserve) {
  const BrivelAddressInfo info = co_await loader.load(reserve, true, reserve.value(QStringLiteral("detail")).toObject());
  (void)info.fullText();
  // The reader keeps only points the map can show.
  if (info.point() && !info.point()->isValid()) std::abort();
}

// Every record is also a reply of the location service and a camera report.
void readLocation(const QByteArray& record) {
  const QJsonValue reply = QJsonDocument::fromJson(record).object();
  // A search keeps only points the map can show.
  for (const BrivelMapSearchResult& result : BrivelMapRepository::parseSearch(reply))
    if (!result.isValid()) std::abort();
  (void)BrivelMapRepository::parseReverse(reply);
  (void)BrivelMapCamera::fromJson(reply.toObject()).center.isValid();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

// The first record is the reservation, the second the answer to its location request; the
// whole input is also a style.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> parts = fuzz::records(data, size);
  (void)BrivelMapStyleValidator::validate(QString::fromUtf8(fuzz::bytesOf(data, size)));

  for (const QByteArray& part : parts) readLocation(part);

  const QJsonObject reserve = QJsonDocument::fromJson(parts.value(0)).object();
  const std::unique_ptr<HttpClient> client = fuzz::scriptedClient({parts.value(1)});
  ReserveAddressLoader loader(*client, QStringLiteral("/api/Reserve"));
  fuzz::finish(readAddress(loader, reserve));
  return 0;
}
