// A school enrolment (a school reserve) as the provider sees it: course, school, booker, pet,
// status, amounts and shares, and the pet-taxi trip linked to it.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/features/companion/domain/companion_school_data.h"

namespace brivel {

struct SchoolReservePetTrip {
  double price = 0;
  double paymentPrice = 0;
  bool isPaid = false;
  QString tripStatusLabel;
  QString driverStatusLabel;
  QString driverName;
};

struct CompanionSchoolReserve {
  qint64 id = 0;
  QString reserveCode;
  QString courseName;
  QString petName;
  QString bookerName;
  QString bookerMobile;
  double price = 0;
  double paymentPrice = 0;  // paid online
  double rebatePrice = 0;
  double walletPrice = 0;
  bool isReserved = false;
  bool isCancel = false;
  QString cancelDetail;
  std::optional<QDateTime> createDate;  // Tehran
  SchoolReserveStatus status = SchoolReserveStatus::unknown;
  qint64 schoolId = 0;  // the course's "schoolId", else the nested school's "id"
  QString schoolName;
  QString schoolCityName;
  QString bookerEmail;
  std::optional<QString> bookerPictureUrl;
  std::optional<QString> coursePictureUrl;
  std::optional<CompanionReservationPet> pet;
  SchoolCourseType courseType = SchoolCourseType::unknown;
  qint64 sessionCount = 0;
  qint64 sessionDurationMinutes = 0;
  QString courseDescription;
  double totalPrice = 0;
  std::optional<SchoolReservePetTrip> petTrip;
  double commissionPercent = 0;
  std::optional<double> siteShare;
  std::optional<QDateTime> scheduledAt;  // Tehran
  bool commissionCalculated = false;
  double finalSiteShare = 0;
  double finalProviderShare = 0;
  double settlementBalance = 0;
  std::optional<double> finalAmount;  // only when sent as a number
  double receivedAtVenue = 0;
  double debtAmount = 0;

  // Every row reads; a missing value is empty, 0 or none.
  static CompanionSchoolReserve read(const QJsonObject& row);
  // The same enrolment from the reply's bytes (json_bytes.h).
  static CompanionSchoolReserve read(const JsonBytesObject& row);
  // None without an id.
  static std::optional<CompanionSchoolReserve> fromJson(const QJsonObject& row);

  // Paid or started, not cancelled, and no appointment later than `now`.
  bool canComplete(const QDateTime& now) const;
  // Paid, not cancelled, an in-person course: the provider may record its start.
  bool canStart() const;
};

// A row of an enrolment list read once, as the lists use it: its status by id, and its record
// only when it counts as paid (isSchoolReservePaid).
struct SchoolReserveRow {
  SchoolReserveStatus status = SchoolReserveStatus::unknown;
  std::optional<CompanionSchoolReserve> paid;

  static SchoolReserveRow read(const QJsonObject& row);
  static SchoolReserveRow read(const JsonBytesObject& row);
};

}  // namespace brivel
