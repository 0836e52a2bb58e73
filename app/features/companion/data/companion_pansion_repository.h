// The boarding-centre data layer, which is also the application's one source of the general
// look-ups (provinces, cities, neighbourhoods, species) and its one picture upload. Every page or
// sheet builds its own instance; the name caches live as long as that instance.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include "app/core/network/http/http_types.h"
#include "app/features/companion/domain/companion_lookup_option.h"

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
  QCoro::Task<QList<CompanionLookupOption>> loadAvailablePetsLookup();

  // The new picture's id (1 or more). Throws StateError for empty bytes, a refused reply or no
  // id from any host, and the picture-upload ApiFailure for a failed request.
  QCoro::Task<int> uploadPansionPicture(QByteArray bytes, QString fileName);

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
                                                   QHash<int, QString>* names);

  HttpClient& client_;
  QUrl fileHost_;
  QHash<int, QString> stateNames_;
  QHash<int, QString> cityNames_;
};

}  // namespace brivel
