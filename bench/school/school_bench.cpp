// The school pages' hot paths: an answer of 1,000 enrolment rows read into records (the paid rule
// and every field, dates on the Tehran wall clock), the finance page's figures of 5,000
// enrolments, and one keystroke in the schools list over 1,000 schools (the visible cards and the
// three chip counts).
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"

namespace {

QList<QJsonObject> schoolBenchRows(int count) {
  QList<QJsonObject> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Several fields vary in form as well as value. Every fourth payment is a string instead of a
    // number, and every third date ends in Z while the others have no offset. The time 21:00, if
    // taken as UTC, is already 00:30 the next day in Tehran, so it exercises the change of date.
    QJsonObject row{
        {"id", 10000 + i},
        {"reserveCode", QStringLiteral("SC-%1").arg(10000 + i)},
        {"statusId", 1 + i % 5},
        {"schoolCourse", QJsonObject{{"id", 31}, {"schoolId", 1}, {"name", QStringLiteral("دورهٔ اطاعت مقدماتی")}, {"courseTypeId", 3},
                                     {"sessionCount", 8}, {"commissionPercent", 10},
                                     {"school", QJsonObject{{"id", 1}, {"name", QStringLiteral("مدرسه تربیت سگ نوری")}, {"city", QJsonObject{{"name", QStringLiteral("کرج")}}}}}}},
        {"booker", QJsonObject{{"firstName", QStringLiteral("سارا")}, {"lastName", QStringLiteral("احمدی")}, {"mobile", "09123000001"}}},
        {"userPet", QJsonObject{{"id", 600}, {"name", QStringLiteral("راکی")}, {"pet", QJsonObject{{"name", QStringLiteral("سگ")}}}}},
        {"price", 400000},
        {"paymentPrice", i % 4 == 0 ? QJsonValue("400000") : QJsonValue(400000)},
        {"walletPrice", 0},
        {"isCancel", i % 9 == 0},
        {"createDate", i % 3 == 0 ? QStringLiteral("2024-10-02T06:30:00Z") : QStringLiteral("2024-10-01T21:00:00")},
    };
    // Odd rows have no siteShare. The amount equals the course's 10 percent commission on 400000,
    // so both kinds of row describe the same share.
    if (i % 2 == 0) row.insert("siteShare", 40000);
    rows.append(row);
  }
  return rows;
}

void BM_SchoolToReserve(benchmark::State& state) {
  const QList<QJsonObject> rows = schoolBenchRows(1000);
  for (auto _ : state) {
    QList<brivel::CompanionSchoolReserve> read;
    read.reserve(rows.size());
    // Rows whose paid record is empty are dropped. The record is moved out, which is fine because
    // the row reader lives only for this one step.
    for (const QJsonObject& row : rows)
      if (brivel::SchoolReserveRow one = brivel::SchoolReserveRow::read(row); one.paid) read.append(std::move(*one.paid));
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_SchoolToReserve)->Unit(benchmark::kMillisecond);

// The same rows as one reply's bytes, read as the repository reads a page: from the bytes, and
// the old way with Qt's decoding counted.
QByteArray schoolBenchReply() {
  QJsonArray list;
  for (const QJsonObject& row : schoolBenchRows(1000)) list.append(row);
  return QJsonDocument(QJsonObject{{"isSuccess", true}, {"list", list}, {"totalCount", 1000}}).toJson(QJsonDocument::Compact);
}

// Times parsing and reading together for whichever parser is passed in. The parser's result must
// suit school_json::list and stay valid until the rows are read. Unlike BM_SchoolToReserve, the
// result list is not reserved, so its growth is part of the time.
template <typename Document>
void readSchoolReply(benchmark::State& state, Document parse) {
  const QByteArray reply = schoolBenchReply();
  for (auto _ : state) {
    const auto document = parse(reply);
    QList<brivel::CompanionSchoolReserve> read;
    for (const auto& row : brivel::school_json::list(document))
      if (brivel::SchoolReserveRow one = brivel::SchoolReserveRow::read(row); one.paid) read.append(std::move(*one.paid));
    benchmark::DoNotOptimize(read);
  }
}

void BM_SchoolToReserveFromBytes(benchmark::State& state) {
  // The document lives through the read: the rows point into it.
  std::optional<brivel::JsonBytesDocument> held;
  // The document is kept outside the lambda because root() would otherwise refer to one destroyed
  // on return. Each round replaces the previous document, by which time its rows are no longer in
  // use.
  readSchoolReply(state, [&held](const QByteArray& bytes) {
    held = brivel::JsonBytesDocument::parse(bytes);
    return held->root();
  });
}
BENCHMARK(BM_SchoolToReserveFromBytes)->Unit(benchmark::kMillisecond);

void BM_SchoolToReserveDecodedByQt(benchmark::State& state) {
  // Nothing needs holding here: a QJsonValue shares ownership of its data, so it outlives the
  // temporary document.
  readSchoolReply(state, [](const QByteArray& bytes) { return QJsonValue(QJsonDocument::fromJson(bytes).object()); });
}
BENCHMARK(BM_SchoolToReserveDecodedByQt)->Unit(benchmark::kMillisecond);

void BM_SchoolFinanceFromReserves(benchmark::State& state) {
  QList<brivel::CompanionSchoolReserve> reserves;
  // Reads the records directly, without the paid check used above, so all 5,000 reach the figures.
  // This happens outside the timed loop.
  for (const QJsonObject& row : schoolBenchRows(5000)) reserves.append(brivel::CompanionSchoolReserve::read(row));
  for (auto _ : state) benchmark::DoNotOptimize(brivel::schoolFinanceFromReserves(reserves));
}
BENCHMARK(BM_SchoolFinanceFromReserves)->Unit(benchmark::kMillisecond);

void BM_SchoolListKeystroke(benchmark::State& state) {
  QList<brivel::CompanionSchool> schools;
  for (int i = 0; i < 1000; ++i)
    schools.append(brivel::companionSchoolFromJson(QJsonObject{
        {"id", i + 1},
        {"name", QStringLiteral("مدرسه تربیت سگ شمارهٔ %1 Academy").arg(i)},
        {"approve", i % 3 != 0},
        {"active", i % 2 == 0},
        {"addressValue", QStringLiteral("کرج، گوهردشت، خیابان یاس، پلاک %1").arg(i)},
        {"state", QJsonObject{{"name", QStringLiteral("البرز")}}},
        {"city", QJsonObject{{"name", i % 5 == 0 ? QStringLiteral("فردیس") : QStringLiteral("کرج")}}},
    }));
  // The first three texts grow letter by letter towards the city given to every fifth school. The
  // last is lower case with the number after the word, while the names have "99 Academy", so a
  // plain substring test would not find it.
  const QStringList typed{QStringLiteral("ف"), QStringLiteral("فر"), QStringLiteral("فرد"), QStringLiteral("academy 99")};
  int k = 0;
  for (auto _ : state) {
    // Cycles through the four texts, one per round, so the reported time is an average over short,
    // longer and Latin input.
    const QString& text = typed[k++ % typed.size()];
    benchmark::DoNotOptimize(brivel::visibleSchools(schools, brivel::SchoolFilter::active, text));
    // The chip counts use an empty text, so they do not depend on what was typed. Each filter
    // costs another pass over the schools on top of the visible list.
    for (const brivel::SchoolFilter f : brivel::kSchoolFilters) benchmark::DoNotOptimize(brivel::visibleSchools(schools, f, QString()).size());
  }
}
BENCHMARK(BM_SchoolListKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

// This main creates no QApplication, so the benchmarks here must stay with data functions; a
// QWidget could not be constructed.
BENCHMARK_MAIN();
