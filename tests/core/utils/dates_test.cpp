#include "app/core/utils/dates.h"

#include "app/core/platform/clock.h"
#include "app/core/utils/jalali.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/tehran_date_cases.h"

#include <gtest/gtest.h>

#include <QJsonValue>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

#include <cstdlib>
#include <ctime>

namespace brivel {
namespace {

QDateTime utc(const char* iso) {
  QDateTime d = QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
  d.setTimeSpec(Qt::UTC);
  return d;
}

TEST(Jalali, CivilDatesAroundNowruzAndLeapYearsConvert) {
  struct Case {
    QDate date;
    JalaliDate jalali;
  } const cases[] = {
      {QDate(2024, 3, 19), {1402, 12, 29}},  // 1402 is a common year
      {QDate(2024, 3, 20), {1403, 1, 1}},    // Nowruz 1403
      {QDate(2024, 3, 25), {1403, 1, 6}},
      {QDate(2025, 3, 20), {1403, 12, 30}},  // 1403 is a leap year
      {QDate(2025, 3, 21), {1404, 1, 1}},
      {QDate(2021, 3, 20), {1399, 12, 30}},
      {QDate(2021, 3, 21), {1400, 1, 1}},
      {QDate(2024, 12, 31), {1403, 10, 11}},
      {QDate(2024, 9, 22), {1403, 7, 1}},  // the first 30-day month
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toJalali(c.date), c.jalali) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(fromJalali(c.jalali), c.date) << c.date.toString(Qt::ISODate).toStdString();
  }
  EXPECT_FALSE(toJalali(QDate()).isValid());
  EXPECT_FALSE(fromJalali({1404, 12, 30}).isValid());  // 1404 is not a leap year
  EXPECT_EQ(jalaliDateText(QDate(2024, 3, 25)), QStringLiteral("1403/01/06"));
  EXPECT_EQ(jalaliDateText(fromJalali({79, 1, 1})), QStringLiteral("0079/01/01"));
  EXPECT_EQ(jalaliDateText(QDate(100, 1, 1)), QString());
}

// Every day of two centuries against ICU's Persian calendar (which agrees with the astronomical
// one where Qt's Jalali calendar runs a day ahead, in 2058 and 2091).
TEST(Jalali, EveryDayFrom1900To2100MatchesIcusPersianCalendar) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> persian(
      icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("fa_IR@calendar=persian"), status));
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  int mismatches = 0;
  const QDate last(2100, 12, 31);
  for (QDate day(1900, 1, 1); day <= last; day = day.addDays(1)) {
    persian->setTime(UDate(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()), status);
    const JalaliDate expected{persian->get(UCAL_EXTENDED_YEAR, status), persian->get(UCAL_MONTH, status) + 1,
                              persian->get(UCAL_DATE, status)};
    ASSERT_TRUE(U_SUCCESS(status));
    const JalaliDate got = toJalali(day);
    const bool ok = got == expected && fromJalali(expected) == day &&
                    jalaliMonthLength(expected.year, 12) == (persian->getActualMaximum(UCAL_DAY_OF_YEAR, status) == 366 ? 30 : 29);
    if (!ok && ++mismatches <= 5) {
      ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << ": ICU " << expected.year << '/' << expected.month << '/'
                    << expected.day << ", ours " << got.year << '/' << got.month << '/' << got.day;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Dates, FormatJalaliMovesZonedTextsToTehranAndTakesZonelessTextsAsWritten) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"2024-03-20T21:00:00Z", "1403/01/02"},  // Tehran is already past midnight
      {"2024-03-20T21:00:00", "1403/01/01"},   // no zone, no shift
      {"2024-03-20 21:00:00", "1403/01/01"},
      {"2024-03-20T20:29:59Z", "1403/01/01"},
      {"2024-03-20T20:30:00Z", "1403/01/02"},
      {"2024-03-20T20:30:00.1234567Z", "1403/01/02"},
      {"2025-03-20T20:29:00Z", "1403/12/30"},
      {"2025-03-20T20:30:00Z", "1404/01/01"},
      {"2024-03-20T23:00:00-05:00", "1403/01/02"},
      {"2024-03-20T02:00:00+0530", "1403/01/01"},
      {"2024-03-25T10:00:00+03:30", "1403/01/06"},
      {"2021-06-15T20:00:00Z", "1400/03/25"},  // fixed +03:30, no summer time
      {"2024-03-19", "1402/12/29"},
      {"2025-03-20", "1403/12/30"},
      {"  2025-03-21T08:00:00  ", "1404/01/01"},
      {"0001-01-01T00:00:00", ""},  // the back end's "no date"
      {"1899-12-31T23:59:59", ""},
      {"1900-01-01", "1278/10/11"},
      {"", ""},
      {"   ", ""},
      {"فردا", "فردا"},  // not a date: shown as it is
      {"2024-13-01", "2024-13-01"},
      {"2024-02-30T10:00:00", "2024-02-30T10:00:00"},
      {"2024-03-20T24:00:00", "2024-03-20T24:00:00"},
      {"2024-03-20Tfoo", "2024-03-20Tfoo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatJalali(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
  }
}

TEST(Dates, TehranTimeOfUtcTextsNearMidnightIsUtcPlusThreeAndAHalfAllYear) {
  struct Case {
    const char* text;
    const char* dateTime;
    const char* time;
  } const cases[] = {
      {"2024-03-20T20:29:00Z", "1403/01/01 | 23:59", "23:59"},
      {"2024-03-20T20:30:00Z", "1403/01/02 | 00:00", "00:00"},
      {"2025-03-20T20:30:00Z", "1404/01/01 | 00:00", "00:00"},
      {"2024-12-31T21:00:00Z", "1403/10/12 | 00:30", "00:30"},
      // Summer: no daylight saving, still +03:30.
      {"2024-06-15T21:00:00Z", "1403/03/27 | 00:30", "00:30"},
      {"2024-06-15T20:29:00", "1403/03/26 | 23:59", "23:59"},  // zoneless means UTC
      // Iran still kept summer time in 2021; the fixed offset does not.
      {"2021-06-15T20:00:00Z", "1400/03/25 | 23:30", "23:30"},
      {"2024-03-21T00:15:00+03:30", "1403/01/02 | 00:15", "00:15"},
  };
  for (const Case& c : cases) {
    const QDateTime instant = parseUtc(QString::fromUtf8(c.text));
    EXPECT_EQ(formatTehranDateTime(instant), QString::fromUtf8(c.dateTime)) << c.text;
    EXPECT_EQ(formatTehranTime(instant), QString::fromUtf8(c.time)) << c.text;
    // The same instant held in another zone gives the same Tehran text.
    EXPECT_EQ(formatTehranDateTime(instant.toOffsetFromUtc(-5 * 3600)),
              QString::fromUtf8(c.dateTime))
        << c.text;
  }
  EXPECT_EQ(formatTehranDateTime(QDateTime()), QString());
  EXPECT_EQ(formatTehranTime(QDateTime()), QString());
  // Before the calendar's first year only the time is shown.
  EXPECT_EQ(formatTehranDateTime(QDateTime(QDate(100, 1, 1), QTime(6, 30), Qt::UTC)), QStringLiteral(" | 10:00"));
}

TEST(Dates, TehranDeadlineCountsTehranCalendarDaysFromNow) {
  const QDateTime now = utc("2024-05-01T08:00:00");  // 11:30 in Tehran
  struct Case {
    const char* deadline;
    QString expected;
  } const cases[] = {
      {"2024-05-01T16:00:00", QStringLiteral(u"امروز ساعت ") + "19:30"},
      {"2024-05-02T05:35:00", QStringLiteral(u"فردا ساعت ") + "09:05"},
      {"2024-04-30T05:35:00", QStringLiteral("1403/02/11 | 09:05")},  // yesterday: full text
      {"2024-05-03T05:35:00", QStringLiteral("1403/02/14 | 09:05")},
      // 20:29 UTC is still today in Tehran; 20:30 is already tomorrow.
      {"2024-05-01T20:29:00", QStringLiteral(u"امروز ساعت ") + "23:59"},
      {"2024-05-01T20:30:00", QStringLiteral(u"فردا ساعت ") + "00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatTehranDeadline(utc(c.deadline), now), c.expected) << c.deadline;
  }
  // Late evening in Tehran: a deadline five minutes after Tehran's midnight is tomorrow, though
  // it is the same UTC day.
  EXPECT_EQ(formatTehranDeadline(utc("2024-05-01T20:35:00"), utc("2024-05-01T20:00:00")),
            QStringLiteral(u"فردا ساعت ") + "00:05");
}

TEST(Dates, ParseUtcReadsZonelessTextsAsUtcWhateverTheLocalZone) {
  struct Case {
    const char* text;
    qint64 epochMs;  // -1: no instant
  } const cases[] = {
      {"2024-05-01 08:30", 1714552200000},
      {"2024-05-01T08:30:00", 1714552200000},
      {"2024-05-01T08:30:00Z", 1714552200000},
      {"2024-05-01T12:00:00+03:30", 1714552200000},
      {"2024-05-01T03:30:00-05:00", 1714552200000},
      {"2024-05-01T08:30:00.123456", 1714552200123},  // microseconds dropped
      {"2024-05-01T08:30:00.5Z", 1714552200500},
      {"2024-05-01", 1714521600000},
      {"  2024-05-01T08:30:00Z ", 1714552200000},
      {"", -1},
      {"  ", -1},
      {"null", -1},
      {"0001-01-01T00:00:00", -1},
      {"1899-12-31T23:59:59Z", -1},
      {"2024-05-01T25:00:00", -1},
      {"2024-05-01T08:30:00+", -1},
      {"01/05/2024", -1},
  };
  for (const Case& c : cases) {
    const QDateTime parsed = parseUtc(QString::fromUtf8(c.text));
    if (c.epochMs < 0) {
      EXPECT_FALSE(parsed.isValid()) << c.text;
    } else {
      ASSERT_TRUE(parsed.isValid()) << c.text;
      EXPECT_EQ(parsed.toMSecsSinceEpoch(), c.epochMs) << c.text;
      EXPECT_EQ(parsed.timeSpec(), Qt::UTC) << c.text;
    }
  }
  EXPECT_EQ(parseUtc(QJsonValue(QStringLiteral("2024-05-01T08:30:00"))).toMSecsSinceEpoch(),
            1714552200000);
  EXPECT_FALSE(parseUtc(QJsonValue()).isValid());
  EXPECT_FALSE(parseUtc(QJsonValue(1714552200)).isValid());
}

// The rule every reader of the back end's dates follows: no zone is Tehran wall-clock time as
// written, "Z" or an offset is that instant, shown in Tehran time.
void expectTehranWallClockTable() {
  for (const test::TehranDateCase& c : test::kTehranDateCases) {
    const QDateTime at = parseTehranWallClock(QString::fromUtf8(c.text));
    EXPECT_EQ(at.isValid(), c.tehran != nullptr) << c.text;
    if (!at.isValid()) continue;
    // date() and time() read the Tehran wall clock, and the instant is the one it names.
    EXPECT_EQ(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), test::expectedWallText(c)) << c.text;
    EXPECT_EQ(at, test::tehranInstant(c)) << c.text;
    EXPECT_EQ(at.offsetFromUtc(), kTehranOffsetSeconds) << c.text;
    EXPECT_EQ(formatJalali(QString::fromUtf8(c.text)), jalaliDateText(at.date())) << c.text;
  }
  // The first day kept is Tehran's, also for an instant written in UTC.
  EXPECT_FALSE(parseTehranWallClock(QStringLiteral("1899-12-31T20:29:59Z")).isValid());
  EXPECT_EQ(parseTehranWallClock(QStringLiteral("1899-12-31T20:30:00Z")).date(), QDate(1900, 1, 1));
  EXPECT_EQ(parseTehranWallClock(QJsonValue(QStringLiteral("2026-12-20T14:00:00"))).time(), QTime(14, 0));
  EXPECT_FALSE(parseTehranWallClock(QJsonValue()).isValid());
  EXPECT_FALSE(parseTehranWallClock(QJsonValue(1766228400)).isValid());
}

// A clock that stands at one instant.
class StandingClock final : public Clock {
 public:
  explicit StandingClock(QDateTime at) : at_(std::move(at)) {}
  QDateTime now() const override { return at_; }

 private:
  QDateTime at_;
};

TEST(Dates, PlaceholderDatesAreYearsBelow1900) {
  EXPECT_TRUE(isPlaceholderDate(utc("0001-01-01T00:00:00")));
  EXPECT_TRUE(isPlaceholderDate(utc("1899-12-31T23:59:59")));
  EXPECT_TRUE(isPlaceholderDate(QDateTime()));
  EXPECT_FALSE(isPlaceholderDate(utc("1900-01-01T00:00:00")));
  EXPECT_EQ(formatJalaliDateTime(utc("0001-01-01T00:00:00")), QString());
}

// Sets the process's time zone for one test and puts the old one back.
class LocalZone : public ::testing::Test {
 protected:
  void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (old) oldZone_ = old;
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(LocalZone, FormatJalaliDateTimeShowsTehranTimeWhateverTheMachine) {
  const QDateTime instant = utc("2024-03-20T20:45:00");  // 00:15 the next day in Tehran
  for (const char* tz : {"JST-9", "EST5", "UTC0"}) {
    use(tz);
    EXPECT_EQ(formatJalaliDateTime(instant), QStringLiteral("1403/01/02 | 00:15")) << tz;
    EXPECT_EQ(formatJalaliDateTime(instant.toLocalTime()), QStringLiteral("1403/01/02 | 00:15")) << tz;
    EXPECT_EQ(formatTehranDateTime(instant), QStringLiteral("1403/01/02 | 00:15")) << tz;
  }
}

TEST(Dates, TehranWallClockReadsZonelessTextsAsWrittenAndZonedOnesAsInstants) { expectTehranWallClockTable(); }

// The reply's bytes read as the text reads (the written shape is read at its fixed places, all
// else as a QString): the table, each place of the written shape spoiled in turn, and a sweep of
// hours (every hour around the old spring and autumn clock changes of 1978-2023, every 53rd from
// 1900 to 2100) in every zone form, each against the instant built by QDateTime. Tehran is +03:30
// all year here: the old daylight years are not applied.
TEST(Dates, TehranWallClockFromBytesReadsAsTheText) {
  QList<QByteArray> texts;
  for (const test::TehranDateCase& c : test::kTehranDateCases) texts.append(c.text);
  const QByteArray written = "2026-12-20T14:05:09";
  for (qsizetype at = 0; at < written.size(); ++at)
    for (const char spoil : {'/', ':', ' ', 'T', '-', 'Z', 'a', '\x7F'}) {
      QByteArray text = written;
      text[at] = spoil;
      texts.append(text);
    }
  for (const char* tail : {"", ".", ".5", ".12", ".123", ".1234567890", ".Z", "Z", "z", "ZZ", "Z ", " ", "+03:30", "-03:30", "+0330", "+03",
                           "+03:3", "+03:300", "+24:00", "+23:59", "-00:60", "+-03:30", "-+03:30", "+03:30Z", ",5", ".5+04:30", ".5x"})
    texts.append(written + tail);
  for (const char* date : {"2024-02-29", "2023-02-29", "2100-02-29", "2000-02-29", "0000-01-01", "1900-01-01", "9999-12-31", "2026-00-10",
                           "2026-04-31", "2026-12-32"})
    texts.append(QByteArray(date) + "T23:59:59");
  texts.append("2026-12-20t14:05:09");
  texts.append("2026-12-20T14:05:09\\u002B03:30");  // escaped: read as its text

  QList<QDateTime> expected;
  const char* const zones[] = {"", "Z", "+03:30", "+04:30", "-05:00", ".5", ".123Z", ".1234567+03:30"};
  const int zoneSeconds[] = {12600, 0, 12600, 16200, -18000, 12600, 0, 12600};
  const int zoneMs[] = {0, 0, 0, 0, 0, 500, 123, 123};
  const auto addHour = [&](const QDateTime& wall, int form) {
    const QDate d = wall.date();
    const QTime t = wall.time();
    texts.append(QByteArray::number(d.year()).rightJustified(4, '0') + '-' + QByteArray::number(d.month()).rightJustified(2, '0') + '-' +
                 QByteArray::number(d.day()).rightJustified(2, '0') + 'T' + QByteArray::number(t.hour()).rightJustified(2, '0') + ':' +
                 QByteArray::number(t.minute()).rightJustified(2, '0') + ':' + QByteArray::number(t.second()).rightJustified(2, '0') + zones[form]);
    expected.append(QDateTime(d, t, Qt::OffsetFromUTC, zoneSeconds[form]).addMSecs(zoneMs[form]).toOffsetFromUtc(kTehranOffsetSeconds));
  };
  const qsizetype firstSwept = texts.size();
  int form = 0;
  for (int year = 1978; year <= 2023; ++year)
    for (const int month : {3, 9})
      for (QDateTime wall(QDate(year, month, 15), QTime(0, 17, 42), Qt::UTC); wall.date() <= QDate(year, month, 30); wall = wall.addSecs(3600))
        addHour(wall, form++ % 8);
  for (QDateTime wall(QDate(1900, 1, 2), QTime(0, 0, 0), Qt::UTC); wall.date().year() < 2100; wall = wall.addSecs(53 * 3600 + 61))
    addHour(wall, form++ % 8);

  QByteArray list = "[";
  for (const QByteArray& text : texts) list += '"' + text + "\",";
  list.back() = ']';
  const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(list);
  ASSERT_TRUE(doc);
  qsizetype i = 0;
  for (const JsonBytesValue& value : doc->array()) {
    const QByteArray& text = texts[i];
    const QDateTime own = parseTehranWallClock(value);
    const QDateTime theirs = parseTehranWallClock(value.toString());
    ASSERT_EQ(own.isValid(), theirs.isValid()) << text.toStdString();
    if (own.isValid()) {
      EXPECT_EQ(own, theirs) << text.toStdString();
      EXPECT_EQ(own.offsetFromUtc(), kTehranOffsetSeconds) << text.toStdString();
      EXPECT_EQ(own.date(), theirs.date()) << text.toStdString();
      EXPECT_EQ(own.time(), theirs.time()) << text.toStdString();
    }
    if (i >= firstSwept) {
      const QDateTime& want = expected[i - firstSwept];
      ASSERT_TRUE(own.isValid()) << text.toStdString();
      EXPECT_EQ(own.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << text.toStdString();
      EXPECT_EQ(own.date(), want.date()) << text.toStdString();
      EXPECT_EQ(own.time(), want.time()) << text.toStdString();
    }
    ++i;
  }
  EXPECT_EQ(i, texts.size());
  // A value made again (kept from before) is the same value.
  const QByteArray again = R"(["2026-12-20T14:05:09","2026-12-20T10:35:09Z","2026-12-20T14:05:09"])";
  const std::optional<JsonBytesDocument> twice = JsonBytesDocument::parse(again);
  ASSERT_TRUE(twice);
  QList<QDateTime> made;
  for (const JsonBytesValue& value : twice->array()) made.append(parseTehranWallClock(value));
  EXPECT_EQ(made[0], made[1]);
  EXPECT_EQ(made[0], made[2]);
  EXPECT_EQ(made[2].time(), QTime(14, 5, 9));
}

TEST_F(LocalZone, TehranWallClockAndTodayDoNotFollowTheMachine) {
  for (const char* tz : {"UTC0", "EST5", "JST-9"}) {
    SCOPED_TRACE(tz);
    use(tz);
    expectTehranWallClockTable();
    // 20:45 UTC is already tomorrow in Tehran, 20:15 is still today.
    EXPECT_EQ(tehranToday(StandingClock(utc("2026-12-20T20:45:00"))), QDate(2026, 12, 21));
    EXPECT_EQ(tehranToday(StandingClock(utc("2026-12-20T20:15:00"))), QDate(2026, 12, 20));
    EXPECT_EQ(tehranToday(StandingClock(utc("2026-12-20T20:45:00").toLocalTime())), QDate(2026, 12, 21));
  }
}

TEST(Dates, WeekdaysStartOnSaturday) {
  EXPECT_EQ(persianWeekdayOf(utc("2024-03-23T10:00:00")), QStringLiteral(u"شنبه"));
  EXPECT_EQ(persianWeekdayOf(utc("2024-03-24T10:00:00")), QStringLiteral(u"یکشنبه"));
  EXPECT_EQ(persianWeekdayOf(utc("2024-03-22T10:00:00")), QStringLiteral(u"جمعه"));
  EXPECT_EQ(persianWeekdayOf(QDateTime()), QString());

  struct Case {
    int index;
    const char* text;
    const char* expected;
  } const cases[] = {
      {1, "", "شنبه"},
      {3, "friday", "دوشنبه"},  // the number wins
      {7, "", "جمعه"},
      {0, " Sunday ", "یکشنبه"},
      {0, "TUE", "سهشنبه"},
      {8, "fri", "جمعه"},
      {0, "Thursday", "پنجشنبه"},
      {0, "wed", "چهارشنبه"},
      {-1, "  Funday ", "Funday"},
      {0, "  ", "روز هفته"},
      {0, "", "روز هفته"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(persianWeekdayName(c.index, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.index << " " << c.text;
  }
}

}  // namespace
}  // namespace brivel
