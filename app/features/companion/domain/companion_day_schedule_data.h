// One calendar day of a service centre as the back end plans it: its reserves and online
// consultations in time order, the working hours, a count per status, the centres the user may
// switch to and the server's clock at the answer. The server decides every time-dependent fact
// (each item's status, whether a consultation may start); the client keeps the server's clock
// running from the answer on (`now`). Read tolerantly: a missing or ill-typed value gives its
// field's default.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"

namespace brivel {

class Clock;

enum class DayScheduleStatus { upcoming, now, done, missed, cancelled };

inline constexpr DayScheduleStatus kDayScheduleStatuses[] = {DayScheduleStatus::upcoming, DayScheduleStatus::now, DayScheduleStatus::done,
                                                             DayScheduleStatus::missed, DayScheduleStatus::cancelled};

int dayScheduleStatusId(DayScheduleStatus status);
// The status's name: its key in the reply's "summary".
QString dayScheduleStatusName(DayScheduleStatus status);
QString dayScheduleStatusLabel(DayScheduleStatus status);
// Any unknown id is upcoming.
DayScheduleStatus dayScheduleStatusFromId(qint64 id);

struct DayScheduleWorkingHour {
  QString start;
  QString end;
  int capacity = 0;
};

struct DayScheduleClinic {
  qint64 id = 0;
  QString name;
};

struct DayScheduleItem {
  bool isConsultation = false;
  qint64 id = 0;
  QString code;
  QString startTime;  // "HH:mm" as sent; compared as text
  QString endTime;
  DayScheduleStatus status = DayScheduleStatus::upcoming;
  QString title;
  QString serviceModeName;
  QString onlineMethodName;
  QString customerName;
  QString customerMobile;
  std::optional<QString> customerPictureUrl;
  QList<CompanionReservationPet> pets;
  QString assigneeName;
  bool assigneeIsMe = false;
  QStringList packageNames;
  QString addressText;
  std::optional<double> latitude;
  std::optional<double> longitude;
  QString customerNote;
  double paymentPrice = 0;
  bool operatorUnpaid = false;
  double operatorUnpaidAmount = 0;
  int channelId = 0;
  int durationMinutes = 0;
  int consultationStatus = 0;
  bool canStart = false;

  // "start – end", or the start alone.
  QString timeRange() const;
};

struct DaySchedule {
  qint64 companionId = 0;
  QString companionName;
  QDateTime date;
  bool isOwner = false;
  QList<DayScheduleClinic> availableClinics;
  QList<DayScheduleWorkingHour> workingHours;
  QMap<DayScheduleStatus, int> summary;  // every status, 0 when absent
  QList<DayScheduleItem> items;
  std::optional<QDateTime> serverNow;
  QDateTime receivedAt;

  // The schedule's clock: serverNow moved on by what `clock` counted since receivedAt; the
  // clock's own time without serverNow.
  QDateTime now(const Clock& clock) const;
  // The day is the day of serverNow (else the clock's today in Tehran).
  bool isToday(const Clock& clock) const;
};

// A pet's age from whole months: "5 ماه", "2 سال", "1 سال و 2 ماه"; empty below one month.
QString petAgeLabel(qint64 months);

}  // namespace brivel
