// The boarding centres' writes: a centre saved, switched on or off and deleted, its species rate
// rows and its gallery pictures added, changed and removed. Every write sends once and lets the
// failure reach the caller; a refused envelope throws StateError with the server's sentence.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_centre_draft.h"

namespace brivel {

class HttpClient;

class PansionCentreWrites {
 public:
  explicit PansionCentreWrites(HttpClient& client) : client_(client) {}

  // The saved centre's id: the reply's, else the draft's own (0 for a new centre whose reply
  // names none). Throws StateError with the draft's own message before sending an invalid draft.
  // A new centre is sent at most once: after a lost answer the account's centres are read, and
  // one with the draft's name and address that was not there before is the saved centre.
  QCoro::Task<int> savePansion(PansionDraft draft);
  QCoro::Task<void> deletePansion(int id);
  QCoro::Task<void> setPansionActive(int id, bool active);

  // A price of 0 or less is the centre's base price. An unknown size is refused before sending.
  QCoro::Task<void> addPansionPet(int pansionId, int petId, QString petSize = {}, double pansionPrice = 0, double schoolPrice = 0);
  QCoro::Task<void> updatePansionPet(PansionPetItem row, double pansionPrice, QString petSize, double schoolPrice);
  // `pansionId` above 0: a lost answer is settled by the centre's species rows.
  QCoro::Task<void> deletePansionPet(int id, int pansionId = 0);

  // A lost answer of a centre's or picture's write is settled by reading the centre's rows.
  QCoro::Task<void> addPansionPicture(int pansionId, int pictureId);
  // `pansionId` lets a lost answer be settled by the centre's gallery.
  QCoro::Task<void> deletePansionPicture(int id, int pansionId = 0);

  // The body of a species row; throws StateError for an unknown size.
  static QJsonObject petBody(int id, int pansionId, int petId, const QString& petSize, double pansionPrice, double schoolPrice);

 private:
  // `gone` reads whether the row is gone after a lost answer; without it the failure stands.
  QCoro::Task<void> deleteRow(QString path, int id, std::function<QCoro::Task<bool>()> gone = {});
  QCoro::Task<QSet<int>> centresNamed(QString name, QString address);
  QCoro::Task<QJsonValue> picturesOf(int pansionId);
  QCoro::Task<QList<QJsonObject>> petRowsOf(int pansionId);

  HttpClient& client_;
  // Creates whose answer and read-back were both lost, with the ids seen before them.
  QHash<QString, QSet<int>> uncertainCreates_;
  // Deletes whose answer and read-back were both lost: the next one reads before it sends.
  WriteDoubts uncertainDeletes_;
};

}  // namespace brivel
