// The texts the back end writes dates in, and what every reader of them must make of them: no
// zone is Tehran wall-clock time as written, "Z" or an offset is that instant, shown in Tehran
// time. Each reader's tests run this one table through their reader.
#pragma once

#include <QDateTime>
#include <QString>

namespace brivel::test {

struct TehranDateCase {
  const char* text;
  const char* tehran;  // the Tehran wall clock, "yyyy-MM-ddTHH:mm:ss.zzz"; null: no date
};

inline constexpr TehranDateCase kTehranDateCases[] = {
    {"2026-12-20T14:00:00", "2026-12-20T14:00:00.000"},
    {"2026-12-20T14:00:00.123", "2026-12-20T14:00:00.123"},
    {"2026-12-20T14:00:00.1234567", "2026-12-20T14:00:00.123"},  // finer than ms dropped
    {"2026-12-20T10:30:00Z", "2026-12-20T14:00:00.000"},
    {"2026-12-20T10:30:00.5z", "2026-12-20T14:00:00.500"},
    {"2026-12-20T14:00:00+03:30", "2026-12-20T14:00:00.000"},
    {"2026-12-20T14:00:00+0330", "2026-12-20T14:00:00.000"},
    {"2026-12-20T10:30:00+00:00", "2026-12-20T14:00:00.000"},
    {"2026-12-20T05:30:00-05:00", "2026-12-20T14:00:00.000"},
    {"2026-12-20", "2026-12-20T00:00:00.000"},
    {"2026-12-20 14:00", "2026-12-20T14:00:00.000"},
    {"  2026-12-20T14:00:00 ", "2026-12-20T14:00:00.000"},
    // After 20:30: a zoneless time stays on its day; an instant after 20:30 UTC is Tehran's next.
    {"2026-12-20T21:15:00", "2026-12-20T21:15:00.000"},
    {"2026-12-20T23:59:59", "2026-12-20T23:59:59.000"},
    {"2026-12-20T21:15:00Z", "2026-12-21T00:45:00.000"},
    {"2026-12-20T24:00:00", nullptr},
    {"", nullptr},
    {"   ", nullptr},
    {"null", nullptr},
    {"not a date", nullptr},
    {"2026-13-01", nullptr},
    {"2026-12-20T25:00:00", nullptr},
    {"2026-12-20T14:00:00+", nullptr},
    {"20/12/2026", nullptr},
    {"0001-01-01T00:00:00", nullptr},
    {"1899-12-31T20:00:00Z", nullptr},
    // The first day kept.
    {"1900-01-01T00:00:00", "1900-01-01T00:00:00.000"},
    {"1899-12-31T23:59:59", nullptr},
};

// The case's instant, whatever the machine's zone; invalid for no date.
inline QDateTime tehranInstant(const TehranDateCase& c) {
  if (!c.tehran) return {};
  return QDateTime::fromString(QLatin1String(c.tehran) + QLatin1String("+03:30"), Qt::ISODateWithMs);
}

// `at` as the Tehran wall clock, in the table's form; empty for an invalid value.
inline QString tehranWallText(const QDateTime& at) {
  if (!at.isValid()) return {};
  return at.toUTC().addSecs(3 * 3600 + 1800).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// What the table expects as text, for comparisons that print both sides.
inline QString expectedWallText(const TehranDateCase& c) { return c.tehran ? QString::fromLatin1(c.tehran) : QString(); }

}  // namespace brivel::test
