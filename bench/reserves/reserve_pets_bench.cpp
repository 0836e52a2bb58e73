// The reserve kit's pet and picture readers over 1,000 reserve records of mixed shapes: pets
// nested as user pets, flat under "userPets" with "pet" keys, bare under "petItems", or only in
// the reserve's own keys; pictures as paths, objects or full URLs. Registered with the other
// reserve benchmarks of this program.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

#include "app/core/reserves/domain/reserve_pet_json.h"

namespace {

// The index alone picks the shape, so the same i gives the same picture in each run and
// neighbouring indexes differ. For i = 7, 7 % 5 is 2 and the result is an object with an empty url
// and the path files/pets/7.webp.
QJsonValue petPictureShape(int i) {
  switch (i % 5) {
    case 0: return QStringLiteral("/ReserveKit/pet-%1.png").arg(i);
    case 1: return QJsonObject{{QStringLiteral("url"), QStringLiteral("https://cdn.example.test/pets/%1.jpg").arg(i)}};
    // The url key is present but holds no text, so a reader that stops at the first key it finds
    // ends with nothing although path has a value.
    case 2: return QJsonObject{{QStringLiteral("url"), QString()}, {QStringLiteral("path"), QStringLiteral("files/pets/%1.webp").arg(i)}};
    // This is the four-letter text, not JSON null; the default case gives the real null, so a
    // reader meets both.
    case 3: return QStringLiteral("null");
    default: return QJsonValue::Null;
  }
}

// The result depends on i alone, so two calls with the same i build equal pets with the same id,
// which mixedReserves uses to make a duplicate.
QJsonObject nestedPet(int i) {
  return QJsonObject{{QStringLiteral("userPet"),
                      QJsonObject{{QStringLiteral("id"), 3000 + i},
                                  {QStringLiteral("name"), QStringLiteral("پت %1").arg(i)},
                                  {QStringLiteral("isMale"), i % 2 == 0},
                                  {QStringLiteral("pet"), QJsonObject{{QStringLiteral("name"), QStringLiteral("سگ")}}},
                                  {QStringLiteral("petBreed"), QJsonObject{{QStringLiteral("name"), QStringLiteral("پودل")}}},
                                  {QStringLiteral("birthday"), QStringLiteral("2021-04-10T00:00:00")},
                                  {QStringLiteral("weight"), 4.5},
                                  {QStringLiteral("picture"), petPictureShape(i)}}}};
}

// i % 4 picks where the pets sit, giving 250 reserves of each layout. Pictures turn on i % 5, and
// as 4 and 5 share no factor, each of the three array layouts meets all five picture shapes within
// 20 reserves.
QList<QJsonObject> mixedReserves() {
  QList<QJsonObject> reserves;
  for (int i = 0; i < 1000; ++i) {
    QJsonObject reserve{{QStringLiteral("id"), 4000 + i}, {QStringLiteral("serviceName"), QStringLiteral("ویزیت")}};
    switch (i % 4) {
      case 0:
        // For i = 4 the ids are 3004, 3005 and 3004 again: three entries but two different pets.
        reserve.insert(QStringLiteral("pets"), QJsonArray{nestedPet(i), nestedPet(i + 1), nestedPet(i)});  // one twice
        break;
      case 1:
        reserve.insert(QStringLiteral("userPets"),
                       QJsonArray{QJsonObject{{QStringLiteral("petName"), QStringLiteral("ملوس %1").arg(i)},
                                              {QStringLiteral("userPetId"), 5000 + i},
                                              {QStringLiteral("petIsMale"), false},
                                              {QStringLiteral("petKind"), QStringLiteral("گربه")},
                                              {QStringLiteral("petBirthday"), QStringLiteral("2023-01-05")},
                                              {QStringLiteral("petPicture"), petPictureShape(i)}}});
        break;
      case 2:
        reserve.insert(QStringLiteral("petItems"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), 6000 + i}, {QStringLiteral("name"), QStringLiteral("بلکی")},
                                              {QStringLiteral("petKindName"), QStringLiteral("پرندگان")}, {QStringLiteral("picture"), petPictureShape(i)}}});
        break;
      default:
        reserve.insert(QStringLiteral("petName"), QStringLiteral("راکی %1").arg(i));
        reserve.insert(QStringLiteral("userPetId"), 7000 + i);
        // The weight is text here but a number in nestedPet, so both forms are read.
        reserve.insert(QStringLiteral("petWeight"), QStringLiteral("1.2"));
        reserve.insert(QStringLiteral("petPictureUrl"), QStringLiteral("/ReserveKit/pet-%1.png").arg(i));
        break;
    }
    // The index is one ahead, so the booker's picture has another shape than that of the reserve's
    // first pet. For i = 3 it is shape 4, JSON null.
    reserve.insert(QStringLiteral("booker"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("مریم")}, {QStringLiteral("picture"), petPictureShape(i + 1)}});
    reserves.append(reserve);
  }
  return reserves;
}

void BM_ReservePetsOf1000Reserves(benchmark::State& state) {
  const QList<QJsonObject> reserves = mixedReserves();
  // A fixed time, not the clock, keeps the input equal from run to run.
  const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
  for (auto _ : state) {
    qsizetype pets = 0;
    for (const QJsonObject& reserve : reserves) pets += brivel::reservePetsFromJson(reserve, now).size();
    // Handing over the sum keeps the compiler from dropping the calls whose sizes went into it.
    benchmark::DoNotOptimize(pets);
  }
}

void BM_ReservePicturesOf1000Reserves(benchmark::State& state) {
  const QList<QJsonObject> reserves = mixedReserves();
  const QStringList bookerKeys{QStringLiteral("pictureUrl"), QStringLiteral("imageUrl")};
  const QStringList reserveKeys{QStringLiteral("bookerPictureUrl"), QStringLiteral("bookerImageUrl")};
  for (auto _ : state) {
    int found = 0;
    for (const QJsonObject& reserve : reserves) {
      std::optional<QString> url = brivel::reserveImageUrl(reserve.value(QLatin1String("booker")).toObject(), bookerKeys);
      // The reserve's own keys are tried only when the booker gave no picture. The reserves built
      // above carry neither key, so this measures a second look-up that finds no such key.
      if (!url) url = brivel::reserveImageUrl(reserve, reserveKeys);
      found += url.has_value();
    }
    benchmark::DoNotOptimize(found);
  }
}

// One iteration covers all 1,000 reserves, so a printed time of 1 ms means 1 µs per reserve.
BENCHMARK(BM_ReservePetsOf1000Reserves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReservePicturesOf1000Reserves)->Unit(benchmark::kMillisecond);

}  // namespace
