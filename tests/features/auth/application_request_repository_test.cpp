/*
 * Checks how the repository turns back end answers into look-up lists, the user's mobile number
 * and the outcome of a filed request. A test either lets the seeded back end answer or puts a
 * ready-made answer in front of it with answer(), then runs the repository's task and reads the
 * result or the request log. Failure is told in two ways: the look-ups tested here give an empty
 * value, while submit() throws an ApiFailure. submitError() turns that exception into text, so
 * that outcomes can be compared in a table.
 */
#include "app/features/auth/data/application_request_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

class ApplicationRequestRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
    // The file address is passed apart from the HTTP client, because pictures go to the file host
    // and the other requests do not.
    repository_ = std::make_unique<ApplicationRequestRepository>(http(), backend().fileUrl());
  }
  // Replaces the back end's reply for one method and path. Call it right before the request it is
  // meant for.
  void answer(const QString& method, const QString& path, const QJsonValue& body, int status = 200) {
    backend().addFault(be::FaultRule::jsonBody(method, path, status, body));
  }
  // Gives the failure's message, or a marker in angle brackets that no message of these tests
  // equals. Other exceptions are not caught and fail the test.
  QString submitError(RequestKind kind, const RequestPayload& payload) {
    try {
      runTask(repository_->submit(kind, payload));
    } catch (const ApiFailure& failure) {
      return failure.message();
    }
    return QStringLiteral("<sent>");
  }

  std::unique_ptr<ApplicationRequestRepository> repository_;
};

TEST_F(ApplicationRequestRepositoryTest, StoreTypesSkipInactiveAndIdlessRowsAndFailWhole) {
  EXPECT_EQ(runTask(repository_->loadStoreTypes()).size(), 4);  // the seed's inactive type is left out
  const auto query = backend().requestLog().first().query;
  EXPECT_EQ(query, (QList<QPair<QString, QString>>{{"codeGroupLabel", "Store_Type"}, {"PageSize", "100"}}));

  // Two of the six rows survive. "7" is text but reads as a whole number and takes its title; id
  // 0, the null id, the row with active false and the bare 3 are dropped. Row 9 stays because
  // "false" as text does not switch a row off, and its name comes from label.
  const QJsonArray rows{QJsonObject{{"id", "7"}, {"title", "داروخانه"}}, QJsonObject{{"id", 0}, {"name", "صفر"}},
                        QJsonObject{{"id", QJsonValue::Null}, {"name", "بی‌شناسه"}}, QJsonObject{{"id", 8}, {"active", false}},
                        QJsonObject{{"id", 9}, {"active", "false"}, {"label", "برچسب"}}, QJsonValue(3)};
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/Code"), QJsonObject{{"data", QJsonObject{{"list", rows}}}});
  const auto types = runTask(repository_->loadStoreTypes());
  EXPECT_EQ(types, (QList<CompanionLookupOption>{{7, QStringLiteral("داروخانه")}, {9, QStringLiteral("برچسب")}}));

  // One id that is no whole number spoils the list.
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/Code"), QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 4}}, QJsonObject{{"id", "x"}}}}});
  EXPECT_TRUE(runTask(repository_->loadStoreTypes()).isEmpty());
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/Code"), QJsonObject{}, 500);
  EXPECT_TRUE(runTask(repository_->loadStoreTypes()).isEmpty());
}

TEST_F(ApplicationRequestRepositoryTest, NeighbourhoodsOfACityAndTheUsersMobile) {
  const auto places = runTask(repository_->loadNeighborhoods(201));
  EXPECT_EQ(places.size(), 3);
  EXPECT_EQ(places.first(), CompanionLookupOption(2001, QStringLiteral("جلفا")));
  EXPECT_EQ(backend().requestLog().first().query,
            (QList<QPair<QString, QString>>{{"CityId", "201"}, {"PageIndex", "1"}, {"PageSize", "500"}}));
  // Cleared so that the empty log below proves that city id 0 is answered without a request.
  backend().clearRequestLog();
  EXPECT_TRUE(runTask(repository_->loadNeighborhoods(0)).isEmpty());
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // The number is found inside data and loses the spaces around it.
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), QJsonObject{{"data", QJsonObject{{"mobile", " 09120000001 "}}}});
  EXPECT_EQ(runTask(repository_->currentMobile()), QStringLiteral("09120000001"));
  // Here it lies at the top level and is a JSON number. It must come out as plain digits, not in
  // exponent form, and without a leading zero, which a number cannot hold.
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), QJsonObject{{"mobile", 9120000001.0}});
  EXPECT_EQ(runTask(repository_->currentMobile()), QStringLiteral("9120000001"));
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), QJsonObject{}, 503);
  EXPECT_EQ(runTask(repository_->currentMobile()), QString());
}

// Filing a driver request with its pictures: the ids the file host gave arrive with the request,
// and absent values send no key.
TEST_F(ApplicationRequestRepositoryTest, FilesARequestWhosePictureIdsReachTheBackEnd) {
  const int certificate = runTask(repository_->pansion().uploadPansionPicture("certificate", QStringLiteral("c.png")));
  const int card = runTask(repository_->pansion().uploadPansionPicture("card", QStringLiteral("v.png")));
  // With equal ids the checks at the end could not tell a swap of the two pictures.
  ASSERT_NE(certificate, card);

  ApplicationRequestForm form;
  form.kind = RequestKind::driver;
  form.name = QStringLiteral("کامران یوسفی");
  form.phone = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷");
  form.vehicle = QStringLiteral("وانت نیسان");
  form.plate = QStringLiteral("12 ب 345 ایران 67");
  form.plateComplete = true;
  form.city = CompanionLookupOption(101, QStringLiteral("تهران"));
  // Only the id is set; a form filled without the page needs no preview bytes.
  form.pictures[QStringLiteral("certificatePictureId")].id = certificate;
  form.pictures[QStringLiteral("vehicleCardPictureId")].id = card;
  ASSERT_EQ(validateApplicationRequest(form), std::nullopt);
  // Removes the two uploads from the log, so the one entry left is the request.
  backend().clearRequestLog();
  runTask(repository_->submit(form.kind, applicationRequestPayload(form)));

  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log.first().path, QStringLiteral("/api/EndUser/Driver"));
  const QJsonObject sent = QJsonDocument::fromJson(log.first().body).object();
  // QJsonObject lists its keys sorted, hence the alphabetical order. A driver's payload has nine
  // entries; the profile picture and the owner detail are null here, which leaves seven.
  EXPECT_EQ(sent.keys(), (QStringList{"certificatePictureId", "cityId", "licensePlateNumber", "name", "phone", "vehicle", "vehicleCardPictureId"}));
  EXPECT_EQ(sent.value(QStringLiteral("phone")).toString(), QStringLiteral("09121234567"));

  const auto stored = backend().store().all(QStringLiteral("onboarding_requests"));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored.first().value(QStringLiteral("certificatePictureId")).toInt(), certificate);
  EXPECT_EQ(stored.first().value(QStringLiteral("vehicleCardPictureId")).toInt(), card);
  // The picture is marked as coming from the file host, so the id in the request points at the
  // upload made above.
  EXPECT_EQ(backend().store().byId(QStringLiteral("pictures"), card)->value(QStringLiteral("origin")).toString(), QStringLiteral("file"));
}

TEST_F(ApplicationRequestRepositoryTest, OnlyAnExplicitSuccessCountsAsSent) {
  // Only a name, so the back end itself refuses it for the missing phone. In the table below the
  // ready-made answers decide, whatever the payload lacks.
  const RequestPayload payload{{QStringLiteral("name"), QStringLiteral("مرکز")}};
  const QString fallback = QStringLiteral("ثبت درخواست انجام نشد.");
  // The stand-in's own refusal, with its message.
  EXPECT_EQ(submitError(RequestKind::companion, payload), QStringLiteral("شماره تماس را وارد کنید."));
  struct Case {
    const char* name;
    int status;
    QJsonValue body;
    QString message;
  };
  // Status 200 is not enough: without isSuccess, or with "true" as text, the request counts as
  // refused. A message the server gave is shown, be it under message or in the item1 of a messages
  // entry; with none, the fallback sentence stands in.
  const Case cases[] = {
      {"no isSuccess, no message", 200, QJsonObject{{"data", 5}}, fallback},
      {"no isSuccess, readable message", 200, QJsonObject{{"message", "درخواست تکراری است."}}, QStringLiteral("درخواست تکراری است.")},
      {"isSuccess as text", 200, QJsonObject{{"isSuccess", "true"}}, fallback},
      {"HTTP failure with a server message", 400, QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "شهر معتبر نیست."}}}}},
       QStringLiteral("شهر معتبر نیست.")},
      {"HTTP failure without a message", 502, QJsonObject{}, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(QStringLiteral("POST"), QStringLiteral("/api/EndUser/Companion"), c.body, c.status);
    EXPECT_EQ(submitError(RequestKind::companion, payload), c.message);
  }
  // The counterpart to the table: the same payload passes once isSuccess is the boolean true.
  answer(QStringLiteral("POST"), QStringLiteral("/api/EndUser/Store"), QJsonObject{{"isSuccess", true}});
  EXPECT_EQ(submitError(RequestKind::store, payload), QStringLiteral("<sent>"));
}

}  // namespace
}  // namespace brivel
