// The boarding centres' writes: a centre saved, switched on or off and deleted, its species rate
// rows and its gallery pictures added, changed and removed. Every write sends once and lets the
// failure reach the caller; a refused envelope throws StateError with the server's sentence.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_centre_draft.h"

namespace brivel {

class HttpClient;

class PansionCentreWrites {
 public:
  explicit PansionCentreWrites(HttpClient& client) : client_(client) {}

  // The saved centre's id: the reply's, else the draft's own (0 for a new centre whose reply
  // names none). Throws StateError with the draft's own message before sending an invalid draft.
  QCoro::Task<int> savePansion(PansionDraft draft);
  QCoro::Task<void> deletePansion(int id);
  QCoro::Task<void> setPansionActive(int id, bool active);

  // A price of 0 or less is the centre's base price. An unknown size is refused before sending.
  QCoro::Task<void> addPansionPet(int pansionId, int petId, QString petSize = {}, double pansionPrice = 0, double schoolPrice = 0);
  QCoro::Task<void> updatePansionPet(PansionPetItem row, double pansionPrice, QString petSize, double schoolPrice);
  QCoro::Task<void> deletePansionPet(int id);

  QCoro::Task<void> addPansionPicture(int pansionId, int pictureId);
  QCoro::Task<void> deletePansionPicture(int id);

  // The body of a species row; throws StateError for an unknown size.
  static QJsonObject petBody(int id, int pansionId, int petId, const QString& petSize, double pansionPrice, double schoolPrice);

 private:
  QCoro::Task<void> deleteRow(QString path, int id);

  HttpClient& client_;
};

}  // namespace brivel
