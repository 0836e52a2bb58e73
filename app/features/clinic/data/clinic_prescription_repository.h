// The online prescription of a clinic reserve: its record and reader, and the requests that read
// it, fetch its pictures' addresses and replace it (sent once; a lost answer is settled by
// reading the prescription back).
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"

namespace brivel {

class RoleRepository;

struct ClinicPrescriptionPicture {
  qint64 id = 0;
  std::optional<QString> url;  // absolute; none when the answer carried none
  bool operator==(const ClinicPrescriptionPicture&) const = default;
};

struct ClinicPrescription {
  QString text;
  QList<ClinicPrescriptionPicture> pictures;
  bool isEmpty() const { return text.isEmpty() && pictures.isEmpty(); }
  // Never fails: pictures from "pictures", "items" or "pictureIds" (numbers or maps with a
  // positive id), the trimmed "text".
  static ClinicPrescription fromJson(const QJsonObject& json);
};

class ClinicPrescriptionRepository {
 public:
  static constexpr int kMaxText = 4000;
  static constexpr int kMaxPictures = 10;

  explicit ClinicPrescriptionRepository(std::shared_ptr<RoleRepository> role);

  QCoro::Task<ClinicPrescription> loadPrescription(qint64 reserveId);
  // The picture's address; none on any failure.
  QCoro::Task<std::optional<QString>> pictureUrl(qint64 pictureId);
  QCoro::Task<void> savePrescription(qint64 reserveId, QList<qint64> pictureIds, QString text);
  QCoro::Task<int> uploadPicture(QByteArray bytes, QString fileName);

 private:
  std::shared_ptr<RoleRepository> role_;
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
};

}  // namespace brivel
