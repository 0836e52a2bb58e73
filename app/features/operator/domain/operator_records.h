// The operator desk's record of a service reserve (its pet records are OperatorPetRecord, beside
// the reserve views that show them), read tolerantly from the server's loosely shaped JSON
// (alternative keys, numbers sent as text).
// Immutable values; the look-ups a reserve needs (time slot, pictures by id, address) are done by
// OperatorRepository and handed in, so the mapping itself is pure.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/reserves/domain/operator_pet_record.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/status/companion_status_kind.h"
#include "app/core/utils/json_bytes.h"
#include "app/features/operator/domain/companion_reservation_mode.h"

namespace brivel {

struct OperatorReserveSources;

// What the repository found for one reserve row beyond the row itself.
struct OperatorReserveLookups {
  std::optional<QString> slotStart;  // from the time slot, when the row has no start time
  std::optional<QString> slotEnd;
  std::optional<QString> petPictureUrl;      // by picture id, when the row has no direct address
  std::optional<QString> bookerPictureUrl;
  std::optional<QString> servicePictureUrl;
  QList<std::optional<QString>> packagePictureUrls;  // one per package, in order
  BrivelAddressInfo addressInfo;
};

struct OperatorReserveItem {
  qint64 id = 0;
  QString petName;
  QString petBreed;
  QString petKind;
  QString petGender;
  QString petAge;
  QString petWeight;
  QString microChipCode;
  QString specificDisease;
  QString specificMedicine;
  bool isSterile = false;
  std::optional<qint64> userPetId;
  QString bookerName;
  QString bookerMobile;
  QString bookerEmail;
  QString bookerTitle;
  QString companionName;
  QString serviceName;
  QString packageName;
  CompanionReservationMode mode = CompanionReservationMode::center;
  QString modeLabel;
  QString dateLabel;
  QString timeLabel;
  std::optional<QDateTime> reserveDate;
  QString createDate;
  // createDate read as a date-time, none when it does not read: the list's sort key.
  std::optional<QDateTime> createdAt;
  QString operatorState;
  QString statusTitle;
  CompanionStatusKind statusKind = CompanionStatusKind::neutral;
  QString address;
  std::optional<double> latitude;
  std::optional<double> longitude;
  QString operatorDetail;
  QString bookerDetail;
  QString assistanceDetail;
  QString cancelDetail;
  double operatorStuffPrice = 0;
  double operatorWagesPrice = 0;
  double operatorFinalPrice = 0;
  QString reserveCode;
  QString onlinePackageName;
  QString callEndDate;
  qint64 assistanceGroupId = 0;
  std::optional<bool> userResponse;
  bool operatorUnpaid = false;
  double operatorUnpaidAmount = 0;
  bool operatorDebtPaid = false;
  double price = 0;
  double prePaymentPrice = 0;
  double paymentPrice = 0;
  double walletPrice = 0;
  double discount = 0;
  double rebatePrice = 0;
  std::optional<QString> petPictureUrl;
  std::optional<QString> bookerPictureUrl;
  std::optional<QString> servicePictureUrl;
  QList<ReservePackageInfo> packages;
  BrivelAddressInfo addressInfo;
  bool isCompleted = false;
  bool isCancelled = false;
  bool isCancel = false;

  bool isInAppVideo() const;
  bool isInAppCall() const;
  bool canJoinCall() const { return isInAppCall() && callEndDate.isEmpty() && !isCancelled; }
  double paidAmount() const;
  // Never below 0.
  double remainingAmount() const;
  bool hasCoordinates() const { return latitude && longitude && *latitude != 0 && *longitude != 0; }

  // The record of one reserve row with what the repository looked up for it.
  static OperatorReserveItem fromRow(const QJsonObject& row, const OperatorReserveLookups& found = {});
  // The same item from the reply's bytes (json_bytes.h).
  static OperatorReserveItem fromRow(const JsonBytesObject& row, const OperatorReserveLookups& found = {});
  // The record before its look-ups, with the row's look-up sources as OperatorReserveSources::of
  // reads them (the row read once for both); applyLookups(found, sources) then makes it what
  // fromRow(row, found) gives.
  static OperatorReserveItem read(const QJsonObject& row, OperatorReserveSources& sources);
  static OperatorReserveItem read(const JsonBytesObject& row, OperatorReserveSources& sources);
  // read() of a row that isServiceReservePaid counts; none (and `sources` untouched) for any
  // other. The rule reads the fields the record's read takes out, not the row again.
  static std::optional<OperatorReserveItem> readPaid(const QJsonObject& row, OperatorReserveSources& sources);
  static std::optional<OperatorReserveItem> readPaid(const JsonBytesObject& row, OperatorReserveSources& sources);
  // The same item made at the end of `into` (a list's records are not moved); false, `into` and
  // `sources` untouched, for a row that is not paid.
  static bool readPaid(const JsonBytesObject& row, OperatorReserveSources& sources, QList<OperatorReserveItem>& into);
  void applyLookups(const OperatorReserveLookups& found, const OperatorReserveSources& sources);
};

// The desk's counts of a reserve list (OperatorRepository::statsOf).
struct OperatorDashboardStats {
  int totalCount = 0;
  // Neither completed nor cancelled.
  int incompleteCount = 0;
  // With an operator report (a price or a detail), whatever their state.
  int inProgressCount = 0;
  int completedCount = 0;
  // Dated on today's Tehran calendar day.
  int todayCount = 0;
  // Reserves per day, oldest first; the last is today. Empty in the empty value.
  QList<double> dailyCounts;

  friend bool operator==(const OperatorDashboardStats&, const OperatorDashboardStats&) = default;
};

// Where the picture look-ups of one reserve row would go: the direct address when the row holds
// one, else the picture id to ask for (none when there is neither).
struct OperatorPictureSource {
  std::optional<QString> url;
  std::optional<qint64> id;
};

struct OperatorReserveSources {
  OperatorPictureSource pet;
  OperatorPictureSource booker;
  OperatorPictureSource service;
  QList<OperatorPictureSource> packages;
  // The slot to ask for when the row has no start time; 0 when it has one.
  qint64 slotId = 0;
  bool atCustomerPlace = false;
  QJsonObject bookerMap;  // the user map handed to the address loader

  static OperatorReserveSources of(const QJsonObject& row);
  // The same from the reply's bytes; `bookerMap` is filled only with `atCustomerPlace` (nothing
  // else is read of it).
  static OperatorReserveSources of(const JsonBytesObject& row);
};


}  // namespace brivel
