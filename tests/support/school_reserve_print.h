// One text for every field of an enrolment record, so that two records print alike only when
// they are alike (for the tests and the fuzz target that compare two readers).
#pragma once

#include <QStringList>

#include <string>

#include "app/features/companion/domain/companion_school_reserve.h"
#include "tests/support/json_samples.h"

namespace brivel::test {

inline std::string printed(const CompanionSchoolReserve& r) {
  QStringList out{QString::number(r.id), r.reserveCode, r.courseName, r.petName, r.bookerName, r.bookerMobile, printed(r.price),
                  printed(r.paymentPrice), printed(r.rebatePrice), printed(r.walletPrice), QString::number(r.isReserved), QString::number(r.isCancel),
                  r.cancelDetail, printed(r.createDate), QString::number(int(r.status)), QString::number(r.schoolId), r.schoolName,
                  r.schoolCityName, r.bookerEmail, printed(r.bookerPictureUrl), printed(r.coursePictureUrl), QString::number(int(r.courseType)),
                  QString::number(r.sessionCount), QString::number(r.sessionDurationMinutes), r.courseDescription, printed(r.totalPrice),
                  printed(r.commissionPercent), printed(r.siteShare), printed(r.scheduledAt), QString::number(r.commissionCalculated),
                  printed(r.finalSiteShare), printed(r.finalProviderShare), printed(r.settlementBalance), printed(r.finalAmount), printed(r.receivedAtVenue),
                  printed(r.debtAmount)};
  if (r.pet) out << printed(*r.pet);
  if (const std::optional<SchoolReservePetTrip>& t = r.petTrip)
    out << QStringLiteral("trip") << printed(t->price) << printed(t->paymentPrice) << QString::number(t->isPaid) << t->tripStatusLabel
        << t->driverStatusLabel << t->driverName;
  return out.join(QLatin1Char('|')).toStdString();
}

// A list row as the lists read it: its status, and its record when paid.
inline std::string printed(const SchoolReserveRow& row) {
  return std::to_string(int(row.status)) + (row.paid ? "|paid|" + printed(*row.paid) : std::string("|unpaid"));
}

}  // namespace brivel::test
