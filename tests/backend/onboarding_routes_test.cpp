/*
 * Covers picture uploads and the driver, store and centre requests that refer to them. A picture
 * is uploaded first, and the id it gets is put into the request bodies. Refused requests also
 * answer with HTTP 200, so the tests judge them by the envelope's isSuccess and message. Besides
 * the answers, they look into the backend's store and files to see what was really kept.
 */
#include "tests/support/backend_fixture.h"

#include <QHttpMultiPart>
#include <QJsonArray>

namespace brivel::test {
namespace {

class OnboardingRoutes : public BackendFixture {
 protected:
  // The header is written raw so that the file name goes out exactly as given, path parts
  // included. No content type is set for the part.
  static QHttpMultiPart* pictureForm(const QString& fileName, const QByteArray& bytes, const QString& field = QStringLiteral("PictureFile")) {
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(field, fileName).toUtf8());
    part.setBody(bytes);
    form->append(part);
    return form;
  }

  // Resolving an absolute path replaces the path of the given URL and keeps its host and port, so
  // one helper serves both the file host and the API host. Without an id in the answer it returns
  // 0, which is below the lowest id accepted in the test that follows.
  static int upload(const QUrl& host, const QString& access) {
    const HttpResult r = sendForm(host.resolved(QUrl(QStringLiteral("/api/PictureUpload"))), pictureForm(QStringLiteral("a.png"), "PNG"), access);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInt();
  }

  static QJsonObject post(const QString& path, const QJsonObject& body, const QString& access) {
    const HttpResult r = sendJson("POST", api(path), body, access);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json();
  }
};

TEST_F(OnboardingRoutes, PicturesLandOnTheFileHostUnderANameTheClientCannotChoose) {
  const QString access = signIn(QStringLiteral("seller")).access;
  // The sent name climbs two folders up and ends in .exe. The stored one is built from the id and
  // a fixed ending, so picture 5 becomes /StaticFile/pictures/5.bin.
  const HttpResult r = sendForm(file(QStringLiteral("/api/PictureUpload")), pictureForm(QStringLiteral("../../releases/x.exe"), "MZbytes"), access);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const int id = r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInt();
  ASSERT_GE(id, 1);
  const auto stored = backend().store().byId(QStringLiteral("pictures"), id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value(QStringLiteral("url")).toString(), QStringLiteral("/StaticFile/pictures/%1.bin").arg(id));
  EXPECT_EQ(send("GET", file(stored->value(QStringLiteral("url")).toString())).body, QByteArray("MZbytes"));
  // Nothing may have been written where the climbing name points.
  EXPECT_FALSE(backend().files().get(QStringLiteral("releases/x.exe")));

  // The API host takes uploads too; a form without the picture part, or no token, is refused.
  EXPECT_GT(upload(api(), access), id);
  EXPECT_EQ(sendForm(api(QStringLiteral("/api/PictureUpload")), pictureForm(QStringLiteral("a.png"), "PNG", QStringLiteral("file")), access).status, 400);
  EXPECT_EQ(sendForm(file(QStringLiteral("/api/PictureUpload")), pictureForm(QStringLiteral("a.png"), "PNG")).status, 401);
}

TEST_F(OnboardingRoutes, RefusesIncompleteRequestsAndKeepsOnePerAccountAndKind) {
  const QString access = signIn(QStringLiteral("seller")).access;
  const int picture = upload(file(), access);
  // A complete request that is accepted as it stands further down, so each refusal in the table
  // comes from the one field its row removes or changes. One picture id may fill both document
  // fields.
  const QJsonObject driver{{"name", "کامران"}, {"phone", "09121234567"}, {"cityId", 101}, {"vehicle", "پژو"},
                           {"licensePlateNumber", "12 ب 345 ایران 67"}, {"certificatePictureId", picture}, {"vehicleCardPictureId", picture}};
  struct Case {
    const char* name;
    QString path;
    QJsonObject body;
    QString message;
  };
  // Takes the body by value, so the shared base stays whole for the next row; the helper below
  // does the same.
  auto without = [](QJsonObject body, const char* key) {
    body.remove(QLatin1String(key));
    return body;
  };
  auto with = [](QJsonObject body, const char* key, const QJsonValue& value) {
    body.insert(QLatin1String(key), value);
    return body;
  };
  // Only the mobile number is filled in, which is enough to be accepted. Emptying it leaves no
  // number at all, and that is the row refused for its phone.
  const QJsonObject store{{"name", "پت‌شاپ"}, {"phone", ""}, {"mobile", "09121234567"}, {"cityId", 101}, {"address", "ونک"}, {"typeId", 61}};
  const QJsonObject centre{{"name", "مرکز"}, {"phone", "02188776655"}, {"cityId", 101}, {"addressValue", "ونک"}, {"neighborhoodId", 1001}};
  const Case cases[] = {
      {"no name", "/api/EndUser/Driver", without(driver, "name"), "نام را وارد کنید."},
      {"unknown city", "/api/EndUser/Driver", with(driver, "cityId", 9999), "شهر انتخاب‌شده معتبر نیست."},
      {"picture never uploaded", "/api/EndUser/Driver", with(driver, "profilePictureId", 777), "تصویر ارسال‌شده پیدا نشد؛ دوباره بارگذاری کنید."},
      {"no vehicle card", "/api/EndUser/Driver", without(driver, "vehicleCardPictureId"), "تصویر گواهینامه و کارت خودرو لازم است."},
      {"inactive store type", "/api/EndUser/Store", with(store, "typeId", 65), "نوع فروشگاه معتبر نیست."},
      {"store without any phone", "/api/EndUser/Store", with(store, "mobile", ""), "شماره تماس را وارد کنید."},
      {"neighbourhood of another city", "/api/EndUser/Companion", with(centre, "neighborhoodId", 2001), "محله انتخاب‌شده در این شهر نیست."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject reply = post(c.path, c.body, access);
    EXPECT_FALSE(reply.value(QStringLiteral("isSuccess")).toBool());
    EXPECT_EQ(reply.value(QStringLiteral("message")).toString(), c.message);
  }
  // None of the refused requests may have left a row, or the count of three below would be off.
  EXPECT_TRUE(backend().store().all(QStringLiteral("onboarding_requests")).isEmpty());

  // The first element spells out std::pair because the loop takes its element type from it; the
  // bare braces after it carry none.
  for (const auto& [path, body] : {std::pair{"/api/EndUser/Driver", driver}, {"/api/EndUser/Store", store}, {"/api/EndUser/Companion", centre}})
    EXPECT_TRUE(post(QLatin1String(path), body, access).value(QStringLiteral("isSuccess")).toBool()) << path;
  // Sending the driver request again replaces the first one.
  EXPECT_TRUE(post(QStringLiteral("/api/EndUser/Driver"), with(driver, "vehicle", "وانت نیسان"), access).value(QStringLiteral("isSuccess")).toBool());
  const QList<QJsonObject> rows = backend().store().all(QStringLiteral("onboarding_requests"));
  // Four requests were accepted, but the second driver request took the place of the first.
  ASSERT_EQ(rows.size(), 3);
  const auto drivers = backend().store().where(QStringLiteral("onboarding_requests"),
                                               [](const QJsonObject& r) { return r.value(QStringLiteral("kind")).toString() == QLatin1String("driver"); });
  ASSERT_EQ(drivers.size(), 1);
  EXPECT_EQ(drivers[0].value(QStringLiteral("vehicle")).toString(), QStringLiteral("وانت نیسان"));
  // Neither the account nor the status was in the body: the server adds both, the account matching
  // the one that signed in.
  EXPECT_EQ(drivers[0].value(QStringLiteral("account")).toString(), QStringLiteral("seller"));
  EXPECT_EQ(drivers[0].value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
}

}  // namespace
}  // namespace brivel::test
