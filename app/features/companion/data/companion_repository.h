// The centre's data layer, so far what its shell needs: the current centre id, the identity the
// chrome shows and whether the centre is a trainer. Every page or sheet builds its own.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class CompanionIdentityCache;
class HttpClient;

class CompanionRepository {
 public:
  // `cache` null: one over the application's preferences.
  explicit CompanionRepository(HttpClient& client, CompanionIdentityCache* cache = nullptr);
  ~CompanionRepository();

  // The cached id when above 0; else the signed-in user's centre id, else the remembered one.
  // A found id is remembered and cached; 0 when there is none.
  QCoro::Task<qint64> currentCompanionId();

  // The centre's name, picture and approval; "کلینیک / نمایندگی" for a user without a centre.
  // Request failures propagate.
  QCoro::Task<CompanionIdentity> loadIdentity();

  // Whether one of the centre's types reads as a trainer. StateError without a centre id.
  QCoro::Task<bool> loadIsTrainer();

  // The answer to a CompanionType reply for centre `companionId`: rows of another centre are
  // skipped, rows without a centre count.
  static bool trainerIn(const QJsonValue& reply, qint64 companionId);
  static CompanionIdentity placeholderIdentity();
  // Rows of a list reply: "data" (else the body) as a list, or its first "list", "items",
  // "results" or "data".
  static QList<QJsonObject> collectionRows(const QJsonValue& reply);

 private:
  static qint64 companionIdOf(const QJsonObject& user);

  HttpClient& client_;
  CompanionIdentityCache* cache_;
  std::unique_ptr<CompanionIdentityCache> ownCache_;
  qint64 companionId_ = 0;
};

}  // namespace brivel
