// The seller's weekly express hours: one open range a weekday or none, their clock texts and the
// rules a week must meet before it is sent. Weekdays are numbered as the back end numbers them
// (0 Sunday … 6 Saturday) and shown Saturday first.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace brivel {

struct StoreWorkingDay {
  int dayOfWeek = 0;
  int openMinutes = 0;
  int closeMinutes = 0;

  QJsonObject toJson() const;
  StoreWorkingDay copyWith(std::optional<int> open, std::optional<int> close) const {
    return {dayOfWeek, open.value_or(openMinutes), close.value_or(closeMinutes)};
  }
  friend bool operator==(const StoreWorkingDay&, const StoreWorkingDay&) = default;
};

// Saturday first: 6, 0, 1, 2, 3, 4, 5.
inline constexpr std::array<int, 7> kStoreWeekOrder{6, 0, 1, 2, 3, 4, 5};
// The day's position in kStoreWeekOrder (7 for a number outside 0..6).
int storeWeekPosition(int dayOfWeek);
// "شنبه" … "جمعه"; empty outside 0..6.
QString storeDayName(int dayOfWeek);

// "09:00": hours and minutes of `minutes`, two digits each.
QString formatHhmm(int minutes);
// Minutes after midnight of a leading "H:MM" or "HH:MM" (ASCII digits; anything after it is
// ignored, so "08:30:00" is 08:30); none for no match, hours above 23 or minutes above 59.
std::optional<int> parseHhmm(const QJsonValue& value);
// formatHhmm in Persian digits: "۰۹:۰۰".
QString faClock(int minutes);

// The first message a week fails on, day by day in the order given; none when it is valid.
std::optional<QString> validateStoreWeek(const QList<StoreWorkingDay>& days);

// The week of a GET's data: a list, or an object's "list"; elements that do not give a day from
// 0 to 6 with both times are left out. Sorted Saturday first (stable, so a day listed twice keeps
// the server's order).
QList<StoreWorkingDay> readStoreWeek(const QJsonValue& data);

}  // namespace brivel
