// The operator desk's requests that other panels use too: one reserve as the operator sees it,
// a pet's medical records and adding one. The rest of the desk's requests arrive with the
// operator panel. Reading is tolerant (numbers as text, alternative keys).
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/platform/shared_task.h"
#include "app/features/operator/domain/operator_records.h"

namespace brivel {

class HttpClient;
class ReserveAddressLoader;

class OperatorRepository {
 public:
  static inline const QString kNoPet = QStringLiteral("پت برای ثبت سابقه مشخص نیست.");

  // `client` (normally DioClient's) must outlive the repository.
  explicit OperatorRepository(HttpClient& client);
  ~OperatorRepository();
  OperatorRepository(const OperatorRepository&) = delete;
  OperatorRepository& operator=(const OperatorRepository&) = delete;

  // GET "/api/Operator/CompanionReserve/<id>" with its look-ups; none on any failure, never throws.
  QCoro::Task<std::optional<OperatorReserveItem>> loadReserve(qint64 id);
  // A pet's records, as loadOperatorPetRecords reads them. The strict form passes any failure
  // on; the other answers an empty list instead.
  QCoro::Task<QList<OperatorPetRecord>> loadPetRecords(qint64 userPetId);
  QCoro::Task<QList<OperatorPetRecord>> loadPetRecordsStrict(qint64 userPetId);
  // POST "/api/Operator/UserPetRecord" with "userPetId" and "name" (the title, and after a blank
  // line the description when there is one). Throws ApiFailure.
  QCoro::Task<void> addPetRecord(qint64 userPetId, QString title, QString description = {});

  // The record of one reserve row, with its time slot, pictures and address looked up (each
  // picture id and slot once for the repository's life).
  QCoro::Task<OperatorReserveItem> toReserveItem(QJsonObject row);

  // The rows of every page of a list, as loadOperatorPageRows reads them.
  QCoro::Task<QList<QJsonObject>> allPages(QString path, QueryItems query);

 private:
  using PictureLookup = SharedTask<std::optional<QString>>;
  QCoro::Task<std::optional<QString>> resolvePictureUrl(std::optional<qint64> id);
  QCoro::Task<std::optional<QString>> fetchPicture(qint64 id);
  ReserveAddressLoader& addressLoader();

  HttpClient& client_;
  QHash<qint64, std::shared_ptr<PictureLookup>> pictures_;
  std::unique_ptr<ReserveAddressLoader> addressLoader_;
};

}  // namespace brivel
