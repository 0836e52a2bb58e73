#include "app/features/operator/data/operator_repository.h"

#include <vector>

#include "app/core/map/data/reserve_address_loader.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/reserves/data/operator_pet_records.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

const QString kReservePath = QStringLiteral("/api/Operator/CompanionReserve");
const QString kAddRefused = QStringLiteral("ثبت پرونده پت انجام نشد.");
const QString kAddFailed = QStringLiteral("خطا در ثبت پرونده پزشکی پت.");

QJsonObject asMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// Plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseAddFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, kAddFailed);
  }
}

// A braced list inside a coroutine trips g++ 12, so the candidates are read here.
std::optional<QString> pictureUrlOf(const QJsonObject& record, const QJsonObject& file) {
  for (const QJsonValue& candidate :
       {record.value(QStringLiteral("url")), record.value(QStringLiteral("path")), record.value(QStringLiteral("filePath")),
        file.value(QStringLiteral("url")), file.value(QStringLiteral("path")), file.value(QStringLiteral("filePath"))}) {
    const QString text = jsonText(candidate);
    if (!text.isEmpty()) return DioClient::fileUrl(text);
  }
  return std::nullopt;
}

}  // namespace

OperatorRepository::OperatorRepository(HttpClient& client) : client_(client) {}
OperatorRepository::~OperatorRepository() = default;

ReserveAddressLoader& OperatorRepository::addressLoader() {
  if (!addressLoader_) addressLoader_ = std::make_unique<ReserveAddressLoader>(client_, kReservePath);
  return *addressLoader_;
}

QCoro::Task<std::optional<OperatorReserveItem>> OperatorRepository::loadReserve(qint64 id) {
  std::optional<OperatorReserveItem> item;
  try {
    const HttpResponse response = co_await client_.get(kReservePath + QLatin1Char('/') + QString::number(id));
    const QJsonObject reply = asMap(response.data);
    if (reply.value(QStringLiteral("isSuccess")) != QJsonValue(false)) {
      const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
      if (!data.isEmpty()) item = co_await toReserveItem(data);
    }
  } catch (...) {
    // The callers show their own message for a reserve they cannot read.
  }
  co_return item;
}

QCoro::Task<OperatorReserveItem> OperatorRepository::toReserveItem(QJsonObject row) {
  const OperatorReserveSources sources = OperatorReserveSources::of(row);
  OperatorReserveLookups found;
  if (sources.slotId != 0) {
    if (const std::optional<ReserveTimeSlot> slot = co_await addressLoader().timeSlot(sources.slotId)) {
      found.slotStart = slot->start;
      found.slotEnd = slot->end;
    }
  }
  if (!sources.pet.url) found.petPictureUrl = co_await resolvePictureUrl(sources.pet.id);
  if (!sources.booker.url) found.bookerPictureUrl = co_await resolvePictureUrl(sources.booker.id);
  if (!sources.service.url) found.servicePictureUrl = co_await resolvePictureUrl(sources.service.id);
  found.addressInfo = co_await addressLoader().load(row, sources.atCustomerPlace, sources.bookerMap);
  // The packages' pictures are asked for together; tasks start when they are made.
  std::vector<QCoro::Task<std::optional<QString>>> pending;
  for (const OperatorPictureSource& source : sources.packages)
    pending.push_back(resolvePictureUrl(source.url ? std::nullopt : source.id));
  for (auto& task : pending) found.packagePictureUrls.append(co_await std::move(task));
  co_return OperatorReserveItem::fromRow(row, found);
}

QCoro::Task<std::optional<QString>> OperatorRepository::resolvePictureUrl(std::optional<qint64> id) {
  if (!id || *id < 1) co_return std::nullopt;
  std::shared_ptr<PictureLookup> lookup = pictures_.value(*id);
  if (!lookup) {
    // A failed look-up is kept too: one request per id for the repository's life.
    lookup = PictureLookup::start(fetchPicture(*id));
    pictures_.insert(*id, lookup);
  }
  co_return co_await lookup->wait();
}

QCoro::Task<std::optional<QString>> OperatorRepository::fetchPicture(qint64 id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject reply = asMap(response->data);
  const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
  const QJsonObject record = data.isEmpty() ? reply : data;
  const QJsonObject file = asMap(record.value(QStringLiteral("file")));
  co_return pictureUrlOf(record, file);
}

QCoro::Task<QList<QJsonObject>> OperatorRepository::allPages(QString path, QueryItems query) {
  co_return co_await loadOperatorPageRows(client_, std::move(path), std::move(query));
}

QCoro::Task<QList<OperatorPetRecord>> OperatorRepository::loadPetRecordsStrict(qint64 userPetId) {
  co_return co_await loadOperatorPetRecords(client_, userPetId);
}

QCoro::Task<QList<OperatorPetRecord>> OperatorRepository::loadPetRecords(qint64 userPetId) {
  QList<OperatorPetRecord> records;
  try {
    records = co_await loadPetRecordsStrict(userPetId);
  } catch (...) {
    records.clear();
  }
  co_return records;
}

QCoro::Task<void> OperatorRepository::addPetRecord(qint64 userPetId, QString title, QString description) {
  if (userPetId <= 0) throw ApiFailure(kNoPet, QStringLiteral("POST"), kOperatorPetRecordsPath);
  QString name = title.trimmed();
  if (const QString detail = description.trimmed(); !detail.isEmpty()) name += QStringLiteral("\n\n") + detail;
  // Built before the await: g++ 12 mishandles a braced temporary inside a co_await expression.
  const QJsonValue body(QJsonObject{{QStringLiteral("userPetId"), userPetId}, {QStringLiteral("name"), name}});
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.post(kOperatorPetRecordsPath, body);
  } catch (const HttpError&) {
    failure = std::current_exception();
  }
  if (failure) raiseAddFailure(failure);
  if (response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false))
    throw ApiFailure::fromResponse(response, kAddRefused);
}

}  // namespace brivel
