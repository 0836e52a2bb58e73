// Dates as the back end sends them (ISO 8601 texts) and as the panels show them: Jalali calendar,
// Tehran time. Tehran is a fixed UTC+03:30 here, without daylight saving, whatever the machine's
// time zone.
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include "app/core/utils/json_bytes.h"

namespace brivel {

class Clock;

inline constexpr int kTehranOffsetSeconds = 12600;

// The Jalali date "yyyy/mm/dd" of an ISO 8601 text. A text with "Z" or an offset is moved to
// Tehran time first; a text without a zone is taken as written. Blank text or a year below 1900
// gives an empty text; a text that is not a date comes back unchanged.
QString formatJalali(const QString& text);

// Jalali date " | " hh:mm in Tehran time; empty for a placeholder date.
QString formatJalaliDateTime(const QDateTime& dateTime);

// Jalali date " | " hh:mm in Tehran time; empty for an invalid value.
QString formatTehranDateTime(const QDateTime& dateTime);

// hh:mm in Tehran time; empty for an invalid value.
QString formatTehranTime(const QDateTime& dateTime);

// "امروز ساعت hh:mm", "فردا ساعت hh:mm", or the full Tehran date and time, counting calendar
// days in Tehran from `now` to the deadline.
QString formatTehranDeadline(const QDateTime& dateTime,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());

// The one reader of the back end's date and date-time texts: a text without a zone is Tehran
// wall-clock time as written (the back end's local time), a text with "Z" or an offset is that
// instant. The value is held at Tehran's offset, so date() and time() read the Tehran wall clock
// and comparisons compare instants. A date alone is its midnight; "T" or a blank may stand
// between date and time. Invalid for blank or unparsable text, for a year below 1900 and for
// anything that is not a text. Microseconds are dropped.
QDateTime parseTehranWallClock(const QString& text);
QDateTime parseTehranWallClock(const QJsonValue& value);
QDateTime parseTehranWallClock(const JsonBytesValue& value);

// Today's date in Tehran by `clock`.
QDate tehranToday(const Clock& clock);
// The Tehran calendar date of an instant.
QDate tehranDate(const QDateTime& instant);

// An instant (in UTC) from an ISO 8601 text; a text without a zone is read as UTC. Only for texts
// the back end names UTC; every other date goes through parseTehranWallClock. Invalid for blank
// or unparsable text and for a year below 1900. Microseconds are dropped.
QDateTime parseUtc(const QString& text);
QDateTime parseUtc(const QJsonValue& value);

// The back end's "no date": a year below 1900 (an invalid value counts too).
bool isPlaceholderDate(const QDateTime& dateTime);

// The Persian weekday name of the value's own date; empty for an invalid value.
QString persianWeekdayOf(const QDateTime& dateTime);

// The Persian name of day `index` (1 = Saturday … 7 = Friday), else of an English day name or its
// short form in `text`, else the trimmed `text`, else "روز هفته".
QString persianWeekdayName(int index, const QString& text);

}  // namespace brivel
