// The queue's and the package pages' hot paths: one answer of 1,000 session rows read as the
// repository reads it (the list, the channel filter, each row with its customer, agents and
// pets), and 1,000 packages grouped by normalised name and length.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/features/consultation/domain/companion_consultation_data.h"

namespace {

// Each row's fields follow from its index, so every run reads the same answer; the caller picks
// the number of rows.
QJsonValue consultationBenchAnswer(int rows) {
  QJsonArray list;
  // The two agents differ in shape: the first has a numeric userId and a picture, the second a
  // textual userId and no picture.
  const QJsonArray agents{QJsonObject{{"userId", 1016}, {"fullName", QStringLiteral("سارا احمدی")}, {"pictureUrl", "/a/1.png"}},
                          QJsonObject{{"userId", "1017"}, {"fullName", QStringLiteral("رضا کریمی")}}};
  // The pets differ too: one has userPetId, petName and a nested picture url, the other a textual
  // id, a kind and no picture.
  const QJsonArray pets{QJsonObject{{"userPetId", 3001}, {"name", QStringLiteral("پاپی")}, {"petName", QStringLiteral("سگ")}, {"picture", QJsonObject{{"url", "/p.png"}}}},
                        QJsonObject{{"id", "3002"}, {"name", QStringLiteral("ملوس")}, {"kind", QStringLiteral("گربه")}}};
  for (int i = 0; i < rows; ++i) {
    // Odd rows have a selected pet (userPetId 3001, hasSelectedPets true); even rows have 0 and
    // false, and are the ones with canAssign.
    list.append(QJsonObject{
        {"purchaseId", 800 + i},
        {"channelId", 1 + i % 5},  // every fifth matches no channel
        {"durationMinutes", 30},
        {"status", 2 + i % 3},
        {"customer", QJsonObject{{"fullName", QStringLiteral("نیلوفر کاظمی")}, {"mobile", "09120000015"}, {"id", 1015}, {"picture", QJsonObject{{"path", "files/u.png"}}}}},
        {"companionName", QStringLiteral("مرکز خدمات پت مهربان")},
        {"packageName", QStringLiteral("مشاوره رفتاری")},
        {"startDeadline", "2026-12-17T12:30:00.000Z"},
        {"expireDate", "2026-12-17T13:00:00+03:30"},
        {"serverNow", "2026-12-17T12:00:00.000Z"},
        {"canStart", true},
        {"canAssign", i % 2 == 0},
        {"agentName", QStringLiteral("سارا احمدی")},
        {"assignableAgents", agents},
        {"customerPets", pets},
        {"userPetId", i % 2 ? 3001 : 0},
        {"hasSelectedPets", i % 2 == 1},
    });
  }
  // Written to bytes and parsed back, so the benchmark reads values that came from the JSON parser
  // rather than the objects built above.
  const QByteArray bytes = QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"items", list}}}}).toJson();
  return QJsonDocument::fromJson(bytes).object();
}

void BM_ConsultationSessionRows(benchmark::State& state) {
  const QJsonValue answer = consultationBenchAnswer(int(state.range(0)));
  // Taken once, so all iterations read the rows against the same instant.
  const QDateTime at = QDateTime::currentDateTime();
  for (auto _ : state) {
    const QList<brivel::ConsultationSessionRow> rows = brivel::consultation_json::sessionRows(answer, at);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ConsultationSessionRows)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ConsultationPackageGroups(benchmark::State& state) {
  QList<brivel::ConsultationPackage> packages;
  // The spellings mix Arabic and Persian forms of yeh and kaf, and one has repeated spaces, which
  // gives name normalisation work to do.
  const QStringList names{QStringLiteral("مشاوره رفتاري"), QStringLiteral("  مشاوره   رفتاری "), QStringLiteral("ویزیت تصویری"),
                          QStringLiteral("پرسش كوتاه")};
  for (int i = 0; i < state.range(0); ++i) {
    brivel::ConsultationPackage p;
    p.id = i + 1;
    // With 1,000 packages the suffix runs from 0 to 24. Name and channel both step with i % 4, so
    // a given spelling always comes with the same channel.
    p.name = names[i % names.size()] + QString::number(i / 40);  // about a hundred offers
    p.channel = brivel::kConsultationChannels[size_t(i % 4)];
    // Cycles through 15, 30 and 45 minutes.
    p.durationMinutes = (i % 3 + 1) * 15;
    p.price = 1000 + i;
    p.active = true;
    packages.append(p);
  }
  for (auto _ : state) {
    const QList<brivel::ConsultationPackageGroup> groups = brivel::ConsultationPackageGroup::from(packages);
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(BM_ConsultationPackageGroups)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
