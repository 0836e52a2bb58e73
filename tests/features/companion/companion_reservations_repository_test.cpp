// CompanionReservationsRepository over real HTTP against the stand-in back end: the pet reader
// and its picture look-up.
#include "app/features/companion/data/companion_reservations_repository.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

class CompanionReservationsRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
    repository_ = std::make_shared<CompanionReservationsRepository>(http());
  }

  int sentCount(const QString& path, const QByteArray& method = "GET") const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }

  static QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

  std::shared_ptr<CompanionReservationsRepository> repository_;
};

TEST_F(CompanionReservationsRepositoryTest, PetPictureIdIsAskedOnceAndAFailureStaysNone) {
  CompanionReservationPictureLookup& pictures = repository_->pictures();
  const CompanionReservationPet first = runTask(CompanionReservationsRepository::readPet(object(R"({"name": "پاپی", "pictureId": 8001})"), pictures));
  const CompanionReservationPet second =
      runTask(CompanionReservationsRepository::readPet(object(R"({"name": "ملوس", "picture": {"id": 8001}})"), pictures));
  ASSERT_TRUE(first.pictureUrl);
  EXPECT_TRUE(first.pictureUrl->endsWith(QStringLiteral("/StaticFile/pets/8001.png"))) << first.pictureUrl->toStdString();
  EXPECT_EQ(second.pictureUrl, first.pictureUrl);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8001")), 1);

  for (int i = 0; i < 2; ++i)
    EXPECT_FALSE(runTask(CompanionReservationsRepository::readPet(object(R"({"pictureId": 99999})"), pictures)).pictureUrl);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/99999")), 1);

  // A pet that names its picture's address asks for nothing.
  const CompanionReservationPet named =
      runTask(CompanionReservationsRepository::readPet(object(R"({"picture": {"url": "https://cdn.test/p.png", "id": 8003}})"), pictures));
  EXPECT_EQ(named.pictureUrl, QStringLiteral("https://cdn.test/p.png"));
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8003")), 0);
}

}  // namespace
}  // namespace brivel
