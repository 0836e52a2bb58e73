#include "app/core/utils/dates.h"

#include "app/core/platform/clock.h"
#include "app/core/utils/jalali.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace brivel {
namespace {

// The parts of an ISO 8601 text: the written date and time, and whether a zone was written.
struct IsoParts {
  QDate date;
  QTime time;
  bool hasZone = false;
  int offsetSeconds = 0;  // east of UTC
};

inline char16_t unitOf(QChar c) { return c.unicode(); }
inline char16_t unitOf(char c) { return static_cast<unsigned char>(c); }

// Over a QStringView, or a QByteArrayView of ASCII (a reply's bytes).
template <class View>
class IsoReader {
 public:
  explicit IsoReader(View s) : s_(s) {}

  bool atEnd() const { return i_ == s_.size(); }
  bool peek(char16_t c) const { return i_ < s_.size() && unitOf(s_[i_]) == c; }
  bool take(char16_t c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }
  bool takeDigit(int& out) {
    if (i_ >= s_.size()) return false;
    const char16_t c = unitOf(s_[i_]);
    if (c < u'0' || c > u'9') return false;
    out = c - u'0';
    ++i_;
    return true;
  }
  // Exactly `count` Latin digits.
  bool number(int count, int& out) {
    out = 0;
    for (int k = 0; k < count; ++k) {
      int d = 0;
      if (!takeDigit(d)) return false;
      out = out * 10 + d;
    }
    return true;
  }

 private:
  View s_;
  qsizetype i_ = 0;
};

// The written fields of an ISO 8601 text, checked as QDate and QTime check them.
struct IsoFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  bool hasZone = false;
  int offsetSeconds = 0;

  // The civil date's Julian day (year 1 or later, as here).
  qint64 julianDay() const {
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  }
  int msecsSinceStartOfDay() const { return ((hour * 60 + minute) * 60 + second) * 1000 + msec; }
};

// A civil date QDate takes: there is no year 0.
bool isCivilDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= (month == 2 && leap ? 29 : kDays[std::size_t(month - 1)]);
}

// Date "YYYY-MM-DD", optionally followed by "T" (or a blank) and "hh:mm[:ss[.fraction]]" and by
// "Z" or an offset "±hh[[:]mm]". Read without QDate and QTime, which cost more than the reading
// (a list reads thousands of dates).
template <class View>
std::optional<IsoFields> isoFields(View text) {
  IsoReader<View> r(text);
  IsoFields parts;
  int& year = parts.year;
  int& month = parts.month;
  int& day = parts.day;
  if (!r.number(4, year) || !r.take(u'-') || !r.number(2, month) || !r.take(u'-') ||
      !r.number(2, day)) {
    return std::nullopt;
  }
  if (!isCivilDate(year, month, day)) return std::nullopt;
  if (r.atEnd()) return parts;

  if (!r.take(u'T') && !r.take(u't') && !r.take(u' ')) return std::nullopt;
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (!r.number(2, hour) || !r.take(u':') || !r.number(2, minute)) return std::nullopt;
  if (r.take(u':')) {
    if (!r.number(2, second)) return std::nullopt;
    if (r.take(u'.') || r.take(u',')) {
      int digits = 0, d = 0;
      while (r.takeDigit(d)) {
        if (digits < 3) msec = msec * 10 + d;  // finer than milliseconds is dropped
        ++digits;
      }
      if (digits == 0) return std::nullopt;
      for (; digits < 3; ++digits) msec *= 10;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  parts.msec = msec;

  if (r.take(u'Z') || r.take(u'z')) {
    parts.hasZone = true;
  } else if (r.peek(u'+') || r.peek(u'-')) {
    const int sign = r.take(u'-') ? -1 : 1;
    r.take(u'+');
    int oh = 0, om = 0;
    if (!r.number(2, oh)) return std::nullopt;
    if (r.take(u':')) {
      if (!r.number(2, om)) return std::nullopt;
    } else if (!r.atEnd() && !r.number(2, om)) {
      return std::nullopt;
    }
    if (oh > 23 || om > 59) return std::nullopt;
    parts.hasZone = true;
    parts.offsetSeconds = sign * (oh * 3600 + om * 60);
  }
  if (!r.atEnd()) return std::nullopt;
  return parts;
}

template <class View>
std::optional<IsoParts> parseIso(View text) {
  const std::optional<IsoFields> fields = isoFields(text);
  if (!fields) return std::nullopt;
  IsoParts parts;
  parts.date = QDate(fields->year, fields->month, fields->day);
  parts.time = QTime(fields->hour, fields->minute, fields->second, fields->msec);
  parts.hasZone = fields->hasZone;
  parts.offsetSeconds = fields->offsetSeconds;
  return parts;
}

QDateTime utcInstant(const IsoParts& parts) {
  return QDateTime(parts.date, parts.time, Qt::UTC).addSecs(-parts.offsetSeconds);
}

// The Tehran wall clock of an instant, held as a UTC value so date() and time() read it directly.
QDateTime tehranWallClock(const QDateTime& dateTime) {
  return dateTime.toUTC().addSecs(kTehranOffsetSeconds);
}

// "HH:mm" by hand: QTime::toString reads its format anew on every call, and a list shows
// thousands of these.
QString timeText(QTime time) {
  if (!time.isValid()) return {};
  const int h = time.hour(), m = time.minute();
  const char16_t text[5] = {char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10)};
  return QString(reinterpret_cast<const QChar*>(text), 5);
}

QString dateTimeText(const QDateTime& wallClock) {
  const QTime time = wallClock.time();
  const int h = time.hour(), m = time.minute();
  const char16_t suffix[8] = {u' ', u'|', u' ', char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10)};
  // jalaliDateText leaves room for these: no second text is made.
  return jalaliDateText(wallClock.date()).append(reinterpret_cast<const QChar*>(suffix), 8);
}

const std::array<QString, 7>& persianWeekdays() {
  static const std::array<QString, 7> names = {
      QStringLiteral(u"شنبه"),    QStringLiteral(u"یکشنبه"),   QStringLiteral(u"دوشنبه"),
      QStringLiteral(u"سهشنبه"),  QStringLiteral(u"چهارشنبه"), QStringLiteral(u"پنجشنبه"),
      QStringLiteral(u"جمعه")};
  return names;
}

}  // namespace

// A zoneless text is the back end's own wall clock, Tehran time: formatJalali takes its day as
// written and parseTehranWallClock its day and time as written.
QString formatJalali(const QString& text) {
  const QStringView trimmed = QStringView(text).trimmed();
  if (trimmed.isEmpty()) return {};
  const std::optional<IsoParts> parts = parseIso(trimmed);
  if (!parts) return text;
  if (parts->hasZone) {
    const QDateTime utc = utcInstant(*parts);
    if (utc.date().year() < 1900) return {};
    return jalaliDateText(tehranWallClock(utc).date());
  }
  if (parts->date.year() < 1900) return {};
  return jalaliDateText(parts->date);
}

QString formatJalaliDateTime(const QDateTime& dateTime) {
  if (isPlaceholderDate(dateTime)) return {};
  return dateTimeText(tehranWallClock(dateTime));
}

QString formatTehranDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  return dateTimeText(tehranWallClock(dateTime));
}

QString formatTehranTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  return timeText(tehranWallClock(dateTime).time());
}

QString formatTehranDeadline(const QDateTime& dateTime, const QDateTime& now) {
  if (!dateTime.isValid()) return {};
  const qint64 days = tehranWallClock(now).date().daysTo(tehranWallClock(dateTime).date());
  if (days == 0) return QStringLiteral(u"امروز ساعت ") + formatTehranTime(dateTime);
  if (days == 1) return QStringLiteral(u"فردا ساعت ") + formatTehranTime(dateTime);
  return formatTehranDateTime(dateTime);
}

namespace {

// The instant held at Tehran's offset. Such a value cannot be Qt's compact form, so each is its
// own allocation; a copy of one value already at that offset moved to the instant skips setting
// the offset anew (a third of the making). The instants made last are kept per thread and a
// repeated one is shared (a list repeats its slots, deadlines and creation times), a copy instead
// of an allocation.
QDateTime tehranAt(qint64 utcMs) {
  struct Made {
    qint64 utcMs = std::numeric_limits<qint64>::min();
    QDateTime at;
  };
  thread_local std::array<Made, 64> made;
  Made& slot = made[std::size_t((quint64(utcMs) * 0x9E3779B97F4A7C15ull) >> 58)];
  if (slot.utcMs == utcMs) return slot.at;
  static const QDateTime tehranEpoch = QDateTime::fromMSecsSinceEpoch(0, Qt::OffsetFromUTC, kTehranOffsetSeconds);
  QDateTime at = tehranEpoch;
  at.setMSecsSinceEpoch(utcMs);
  slot.utcMs = utcMs;
  slot.at = at;
  return at;
}

// A fixed offset, not the zone database: Tehran has kept +03:30 all year since 2022, and a fixed
// offset is what the back end writes and costs no zone look-up per row. The instant is counted
// here and the value made once: a list reads thousands of these, and a placeholder year is turned
// away before any value is made.
QDateTime tehranInstant(const IsoFields& parts) {
  constexpr qint64 kDayMs = 86400000;
  constexpr qint64 kEpochDay = 2440588;      // 1970-01-01
  constexpr qint64 kFirstDay = 2415021;      // 1900-01-01
  const qint64 writtenMs = (parts.julianDay() - kEpochDay) * kDayMs + parts.msecsSinceStartOfDay();
  const qint64 utcMs = writtenMs - qint64(parts.hasZone ? parts.offsetSeconds : kTehranOffsetSeconds) * 1000;
  const qint64 tehranMs = utcMs + qint64(kTehranOffsetSeconds) * 1000;
  const qint64 tehranDay = (tehranMs >= 0 ? tehranMs / kDayMs : (tehranMs - kDayMs + 1) / kDayMs) + kEpochDay;
  if (tehranDay < kFirstDay) return {};
  return tehranAt(utcMs);
}

template <class View>
QDateTime tehranWallClockOf(View text) {
  const View trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  const std::optional<IsoFields> parts = isoFields(trimmed);
  if (!parts) return {};
  return tehranInstant(*parts);
}

// The shape the back end writes, "yyyy-MM-ddTHH:mm:ss" with an optional fraction and "Z" or
// "±hh:mm", read at its fixed places. None for any other text (blanks around it, a date alone,
// other separators, a value out of range), which isoFields reads: for the texts taken here it
// gives the same fields.
std::optional<IsoFields> writtenIsoFields(QByteArrayView s) {
  if constexpr (std::endian::native != std::endian::little) return std::nullopt;
  const char* p = s.data();
  const qsizetype n = s.size();
  if (n < 19) return std::nullopt;
  // "yyyy-MM-" and "HH:mm:ss" as two words, the day and "T" between them: each byte is checked
  // against its place at once (a digit is 0x30-0x39: its high nibble 3, its low one below ten).
  const auto word = [p](qsizetype at) {
    std::uint64_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
  };
  const auto digitsAt = [](std::uint64_t w, std::uint64_t digitBytes) {
    const std::uint64_t high = (w & (digitBytes * 0xF0)) == (digitBytes * 0x30);
    return high && (((w & (digitBytes * 0x0F)) + digitBytes * 0x06) & (digitBytes * 0x10)) == 0;
  };
  const std::uint64_t date = word(0), time = word(11);
  // Little-endian bytes: "-" at 4 and 7 of the date, ":" at 2 and 5 of the time, digits elsewhere.
  if ((date & 0xFF0000FF00000000ull) != 0x2D00002D00000000ull || (time & 0x0000FF0000FF0000ull) != 0x00003A00003A0000ull || p[10] != 'T')
    return std::nullopt;
  if (!digitsAt(date, 0x0001010001010101ull) || !digitsAt(time, 0x0101000101000101ull)) return std::nullopt;
  const unsigned d8 = unsigned(static_cast<unsigned char>(p[8]) - '0'), d9 = unsigned(static_cast<unsigned char>(p[9]) - '0');
  if (d8 > 9 || d9 > 9) return std::nullopt;
  const auto digit = [](std::uint64_t w, int byte) { return int((w >> (8 * byte)) & 0x0F); };
  IsoFields f;
  f.year = digit(date, 0) * 1000 + digit(date, 1) * 100 + digit(date, 2) * 10 + digit(date, 3);
  f.month = digit(date, 5) * 10 + digit(date, 6);
  f.day = int(d8 * 10 + d9);
  f.hour = digit(time, 0) * 10 + digit(time, 1);
  f.minute = digit(time, 3) * 10 + digit(time, 4);
  f.second = digit(time, 6) * 10 + digit(time, 7);
  if (!isCivilDate(f.year, f.month, f.day) || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  const auto two = [p](qsizetype i, int& out) {
    const unsigned a = unsigned(static_cast<unsigned char>(p[i]) - '0'), b = unsigned(static_cast<unsigned char>(p[i + 1]) - '0');
    out = int(a * 10 + b);
    return a <= 9 && b <= 9;
  };
  const auto digitAt = [p](qsizetype i) { return unsigned(static_cast<unsigned char>(p[i]) - '0'); };
  qsizetype i = 19;
  if (i < n && p[i] == '.') {
    const qsizetype first = ++i;
    for (; i < n && digitAt(i) <= 9; ++i)
      if (i - first < 3) f.msec = f.msec * 10 + int(digitAt(i));
    if (i == first) return std::nullopt;
    for (qsizetype d = i - first; d < 3; ++d) f.msec *= 10;
  }
  if (i == n) return f;
  if (p[i] == 'Z') {
    if (i + 1 != n) return std::nullopt;
    f.hasZone = true;
    return f;
  }
  int oh = 0, om = 0;
  if ((p[i] != '+' && p[i] != '-') || i + 6 != n || p[i + 3] != ':' || !two(i + 1, oh) || !two(i + 4, om) || oh > 23 || om > 59)
    return std::nullopt;
  f.hasZone = true;
  f.offsetSeconds = (p[i] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  return f;
}

}  // namespace

QDateTime parseTehranWallClock(const QString& text) { return tehranWallClockOf(QStringView(text)); }

QDateTime parseTehranWallClock(const QJsonValue& value) {
  return value.isString() ? parseTehranWallClock(value.toString()) : QDateTime();
}
QDateTime parseTehranWallClock(const JsonBytesValue& value) {
  if (!value.isString()) return {};
  // A date is a short ASCII text: read in place, without a QString. Read so, it is an ASCII text
  // (ASCII white space trimmed, as QString would); when it does not read, only a text with other
  // bytes or escapes may still read as a QString (its white space trimmed, its escapes undone).
  const QByteArrayView raw = value.rawText();
  if (const std::optional<IsoFields> written = writtenIsoFields(raw)) return tehranInstant(*written);
  if (QDateTime at = tehranWallClockOf(raw); at.isValid() || raw.isEmpty()) return at;
  const auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; };
  if (std::all_of(raw.begin(), raw.end(), plain)) return {};
  return parseTehranWallClock(value.toString());
}

QDate tehranToday(const Clock& clock) { return tehranWallClock(clock.now()).date(); }
QDate tehranDate(const QDateTime& instant) { return tehranWallClock(instant).date(); }

QDateTime parseUtc(const QString& text) {
  const QStringView trimmed = QStringView(text).trimmed();
  if (trimmed.isEmpty()) return {};
  const std::optional<IsoParts> parts = parseIso(trimmed);
  if (!parts) return {};
  const QDateTime instant = utcInstant(*parts);
  if (instant.date().year() < 1900) return {};
  return instant;
}

QDateTime parseUtc(const QJsonValue& value) {
  return value.isString() ? parseUtc(value.toString()) : QDateTime();
}

bool isPlaceholderDate(const QDateTime& dateTime) {
  return !dateTime.isValid() || dateTime.date().year() < 1900;
}

QString persianWeekdayOf(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  // Qt counts Monday = 1 … Sunday = 7; the Persian week starts on Saturday.
  return persianWeekdays()[(dateTime.date().dayOfWeek() + 1) % 7];
}

QString persianWeekdayName(int index, const QString& text) {
  if (index >= 1 && index <= 7) return persianWeekdays()[index - 1];
  const QString trimmed = text.trimmed();
  const QString key = trimmed.toLower();
  static const std::array<std::pair<const char*, const char*>, 7> englishDays = {{
      {"saturday", "sat"},
      {"sunday", "sun"},
      {"monday", "mon"},
      {"tuesday", "tue"},
      {"wednesday", "wed"},
      {"thursday", "thu"},
      {"friday", "fri"},
  }};
  for (size_t i = 0; i < englishDays.size(); ++i) {
    if (key == QLatin1String(englishDays[i].first) || key == QLatin1String(englishDays[i].second)) {
      return persianWeekdays()[i];
    }
  }
  if (!trimmed.isEmpty()) return trimmed;
  return QStringLiteral(u"روز هفته");
}

}  // namespace brivel
