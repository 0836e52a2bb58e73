// One editable record of the centre's editor (a service, a package, a team member's invitation or
// a boarding centre), its tolerant reader and its request body per kind, in the server's key
// order and spelling ("discription"). Pure: the repository does the requests.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/features/companion/domain/companion_panel_data.h"
#include "app/features/companion/domain/companion_service_records.h"

namespace brivel {

// What a copy may change; a field left empty keeps the draft's value. The kind, the id, the
// member's answer, the invited user and the picture's address never change by a copy.
struct CompanionDraftChanges {
  std::optional<bool> active;
  std::optional<QString> address;
  std::optional<int> assistanceId;
  std::optional<int> cityId;
  std::optional<QString> closeHour;
  std::optional<int> companionAssistanceId;
  std::optional<int> companionTypeId;
  std::optional<QString> description;
  std::optional<QList<int>> expertiseIds;
  std::optional<bool> isSchool;
  std::optional<bool> isSinglePackage;
  std::optional<QString> name;
  std::optional<QString> openHour;
  std::optional<QList<CompanionPackageModePrice>> packageTypes;
  std::optional<QString> petSize;
  std::optional<QString> phone;
  std::optional<std::optional<int>> pictureId;
  std::optional<double> prePaymentPrice;
  std::optional<double> price;
  std::optional<QString> regulations;
  std::optional<double> schoolPrice;
  std::optional<bool> showToSite;
  std::optional<int> stateId;
};

struct CompanionEntityDraft {
  CompanionModule module = CompanionModule::services;
  int id = 0;
  QString name;
  QString petSize;
  QString description;
  QString phone;
  QString address;
  bool active = true;
  std::optional<bool> userAccept;
  bool isSinglePackage = false;
  bool isSchool = false;
  bool showToSite = true;
  int assistanceId = 0;
  int companionAssistanceId = 0;
  int companionTypeId = 0;
  QList<int> expertiseIds;
  int userId = 0;
  std::optional<int> pictureId;
  std::optional<QString> pictureUrl;
  int stateId = 0;
  int cityId = 0;
  double price = 0;
  double prePaymentPrice = 0;
  double schoolPrice = 0;
  QString regulations;
  QString openHour;
  QString closeHour;
  QList<CompanionPackageModePrice> packageTypes;

  static CompanionEntityDraft fresh(CompanionModule module);
  CompanionEntityDraft copyWith(const CompanionDraftChanges& changes) const;
  friend bool operator==(const CompanionEntityDraft&, const CompanionEntityDraft&) = default;
};

namespace companion_drafts {

// The draft of one entity object; `fileUrl` turns a package's resolved picture path into its
// address. Packages alone read sizes and mode prices.
CompanionEntityDraft entityDraft(CompanionModule module, const QJsonObject& row);
// asNullableInt of each element of a list, the others dropped; anything else: empty.
QList<int> intList(const QJsonValue& value);

// The save body. `companionId` as known (0 included); `foundUserId` the invited user's id when
// the look-up ran. StateError "ویرایش این بخش پشتیبانی نمی‌شود." for reserves, comments and finance.
QByteArray entityBody(const CompanionEntityDraft& draft, int companionId, std::optional<int> foundUserId = std::nullopt);

// A team save refused with "isSuccess" false: the fixed sentence for a database-level message,
// else none (the server's own message stands).
std::optional<QString> teamSaveRefusal(const QJsonValue& reply);

}  // namespace companion_drafts
}  // namespace brivel
