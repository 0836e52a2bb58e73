/*
 * Checks how a store is parsed from JSON and how the repository reads it, updates it and uploads
 * pictures over HTTP. A read looks up the account's store id, fetches the store and keeps the raw
 * map next to the parsed model. An update builds its body from that map and the edited model, so
 * the same edit gives a different body on a fresh repository than on one that has read. When the
 * answer to a write is lost, the repository reads the store back to learn what the server holds.
 * The tests compare what callers are told with the request log and the backend's own records.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/store/data/store_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that is not a JSON object gives an empty object and no error, so a mistyped case would be
// read as a store of defaults.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(StoreModel, ReadsEachFieldUnderItsKeysWithItsDefaults) {
  struct Case {
    const char* name;
    const char* json;
    // A predicate and not an expected model, so each case names only the fields it is about.
    std::function<bool(const StoreModel&)> holds;
  };
  // The order of keys decides many rows. The active key wins over available, and as a value only
  // true or its text form counts, so the number 1 reads as false. Each coordinate takes its
  // top-level key first and the location second: latitude 0 with a location of x 51.4 and y 35.7
  // gives 0 and 51.4. Picture paths are not trimmed, so an icon of one space still wins over the
  // picture.
  const Case cases[] = {
      {"an empty map gives the defaults", "{}",
       [](const StoreModel& s) {
         // A store that says nothing counts as available and approved. Its latitude stays unset
         // and does not become 0, because 0 is a coordinate a server may send.
         return s.id == 0 && s.name.isEmpty() && !s.summary && s.available && s.approved && s.type == 0 && !s.latitude && s.rateAvg == 0 &&
                s.approvalValue.isEmpty();
       }},
      {"numbers are read from text", R"({"id":"12","typeId":"3","rateAvg":"4.5","iconId":"7"})",
       [](const StoreModel& s) { return s.id == 12 && s.type == 3 && s.rateAvg == 4.5 && s.iconId == 7; }},
      {"a number as text form", R"({"name":42,"phone":2188})", [](const StoreModel& s) { return s.name == "42" && s.phone == "2188"; }},
      {"active missing, available false", R"({"available":false})", [](const StoreModel& s) { return !s.available; }},
      {"active as the text TRUE", R"({"active":"TRUE","available":false})", [](const StoreModel& s) { return s.available; }},
      {"active as the number 1 is false", R"({"active":1})", [](const StoreModel& s) { return !s.available; }},
      {"approved null falls to approve", R"({"approved":null,"approve":false})", [](const StoreModel& s) { return !s.approved; }},
      {"a top-level latitude of 0 wins over location", R"({"latitude":0,"location":{"x":51.4,"y":35.7}})",
       [](const StoreModel& s) { return s.latitude == 0.0 && s.longitude == 51.4; }},
      {"location alone", R"({"location":{"x":51.4,"y":35.7}})", [](const StoreModel& s) { return s.latitude == 35.7 && s.longitude == 51.4; }},
      {"location that is no object", R"({"location":"35.7,51.4"})", [](const StoreModel& s) { return !s.hasLocation(); }},
      // Found by the fuzz target: a point of one coordinate read as half a place.
      {"half a point is none", R"({"location":{"x":35.7}})", [](const StoreModel& s) { return !s.latitude && !s.longitude; }},
      {"an icon object gives its url", R"({"icon":{"path":"/a.png","url":"/files/b.png"}})", [](const StoreModel& s) { return s.logo == "/files/b.png"; }},
      {"an object without url takes its path", R"({"icon":{"url":null,"path":"/a.png"}})", [](const StoreModel& s) { return s.logo == "/a.png"; }},
      {"logo before icon before picture", R"({"picture":"/p.png","icon":" "})", [](const StoreModel& s) { return s.logo == " "; }},
      {"a path is kept as sent", R"({"banner":"  /b.png "})", [](const StoreModel& s) { return s.banner == "  /b.png "; }},
      {"a number is no path", R"({"logo":5})", [](const StoreModel& s) { return !s.logo; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(StoreModel::parseJson(parsed(c.json)))) << c.name;
  const StoreModel a = StoreModel::parseJson(parsed(R"({"id":5,"name":"x"})"));
  // Equality compares parsed values, so an id sent as text equals the same id sent as a number.
  EXPECT_EQ(a, StoreModel::parseJson(parsed(R"({"id":"5","name":"x"})")));
  // Equal stores must hash alike, or lookups in a QHash or QSet would miss them.
  EXPECT_EQ(qHash(a), qHash(StoreModel::parseJson(parsed(R"({"id":5,"name":"x"})"))));
  EXPECT_TRUE(a.toString().startsWith(QStringLiteral("StoreModel(id: 5, name: x, summary: null")));
  // This store has only an id and a name, so the map lists unset fields too. A key added to toJson
  // changes this number.
  EXPECT_EQ(a.toJson().size(), 21);
}

// Adds a repository factory and two views of the server: what arrived, and what is stored.
class StoreRepositoryTest : public test::DioClientFixture {
 protected:
  // Gives a new instance on each call, with no read behind it. Tests that need the raw map must
  // keep the instance that did the read.
  StoreRepository repository() { return StoreRepository(http(), backend().fileUrl()); }
  // Returns the matching requests in the order they arrived, with their bodies and origin.
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> found;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) found.append(r);
    return found;
  }
  // Looks at the backend's record directly, so it adds nothing to the request log. An unknown id
  // gives an empty object.
  QJsonObject storedStore(int id) const { return backend().store().byId(QStringLiteral("stores"), id).value_or(QJsonObject()); }
};

TEST_F(StoreRepositoryTest, ReadsTheSellersStoreWithItsPicturesOnTheFileHost) {
  signInAs(QStringLiteral("seller"));
  StoreRepository repo = repository();
  const StoreModel store = test::runTask(repo.getStore());
  EXPECT_EQ(store.id, 501);
  EXPECT_EQ(store.name, QStringLiteral("پت‌شاپ سارا"));
  // The store holds a relative path, and the read puts the file host in front of it.
  EXPECT_EQ(store.logo, backend().fileUrl().toString() + QStringLiteral("/ReserveKit/store-501-logo.png"));
  // The blank "picture" is looked up by its id.
  EXPECT_EQ(store.banner, backend().fileUrl().toString() + QStringLiteral("/ReserveKit/store-501-banner.png"));
  EXPECT_EQ(requests("GET", QStringLiteral("/api/Common/Picture/8151")).size(), 1);
  EXPECT_FALSE(store.approved);
  EXPECT_DOUBLE_EQ(*store.latitude, 35.7219);
  // These two values come with the same read but stay on the repository, which is why
  // updatePayload takes them as separate arguments.
  EXPECT_EQ(repo.maxPreparationMinutes(), 45);
  EXPECT_FALSE(repo.expressShippingEnabled());
  // The map as read: the resolved addresses are not in it.
  EXPECT_FALSE(repo.rawMap().contains(QStringLiteral("logo")));
}

TEST_F(StoreRepositoryTest, AReadTheServerRefusesIsAnErrorNotABlankStore) {
  signInAs(QStringLiteral("seller"));
  // The refusal has status 200, so only isSuccess tells it from a store. Without that check its
  // body would parse into a model of defaults.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/501"), 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه غیرفعال است."}}}}}));
  StoreRepository repo = repository();
  try {
    test::runTask(repo.getStore());
    FAIL() << "a refusal was read as a store";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("فروشگاه غیرفعال است."));
  }
  // Nothing of the refused answer is kept, so a later update cannot send it back.
  EXPECT_TRUE(repo.rawMap().isEmpty());
}

TEST_F(StoreRepositoryTest, AnAccountWithoutAStoreSendsNoStoreRequest) {
  signInAs(QStringLiteral("multi"));
  // Replaces the account's answer with one whose storeId is null. The store id comes from this
  // request, so the read has to stop here.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), 200,
                                             QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"id", 1012}, {"userId", 1012}, {"storeId", QJsonValue()}}}}));
  StoreRepository repo = repository();
  EXPECT_THROW(test::runTask(repo.getStore()), ApiException);
  for (const be::LoggedRequest& r : backend().requestLog()) EXPECT_FALSE(r.path.startsWith(QStringLiteral("/api/Seller/Store")));
}

TEST_F(StoreRepositoryTest, TheUpdateBody) {
  signInAs(QStringLiteral("seller"));
  StoreRepository read = repository();
  const StoreModel store = test::runTask(read.getStore());

  // A fresh instance sends only what it was given, with the defaults it must add.
  StoreModel loose = store;
  loose.maxDiscountPercent = 12.5;
  loose.type = 2;
  const QJsonObject fresh = repository().updatePayload(loose, std::nullopt, std::nullopt);
  // Without a read behind it, the body rounds 12.5 to the whole number 13. After a read, the
  // untouched 12.5 goes back exactly as it came, as checked further down.
  EXPECT_EQ(fresh.value("maxDiscountPercent"), QJsonValue(13));
  EXPECT_EQ(fresh.value("typeId"), QJsonValue(2));
  EXPECT_EQ(fresh.value("active"), QJsonValue(true));
  // The store code is known only from the raw map, which a fresh instance does not have.
  EXPECT_FALSE(fresh.contains("storeCode"));

  // After a read: every scalar as read, none of the nested ones.
  const QJsonObject same = read.updatePayload(store, std::nullopt, std::nullopt);
  EXPECT_EQ(same.value("storeCode"), QJsonValue("SH-501"));
  EXPECT_EQ(same.value("maxDiscountPercent"), QJsonValue(12.5));
  EXPECT_EQ(same.value("maxPreparationMinutes"), QJsonValue(45));
  EXPECT_FALSE(same.contains("settings"));
  EXPECT_FALSE(same.contains("icon")) << "an object is never resent";
  // The nested location is not copied but built anew from the two coordinates of the model.
  EXPECT_EQ(same.value("location").toObject(), (QJsonObject{{"x", 51.4106}, {"y", 35.7219}}));

  struct Case {
    const char* name;
    std::optional<double> latitude, longitude;
    bool location;
  };
  // A location is sent only when both coordinates are set, so half a point never reaches the
  // server.
  const Case points[] = {{"both", 35.7, 51.4, true}, {"latitude alone", 35.7, std::nullopt, false}, {"neither", std::nullopt, std::nullopt, false}};
  for (const Case& c : points) {
    StoreModel edited = store;
    edited.latitude = c.latitude;
    edited.longitude = c.longitude;
    // The 30 and true given here win over the 45 and false that were read.
    const QJsonObject body = read.updatePayload(edited, 30, true);
    EXPECT_EQ(body.contains("location"), c.location) << c.name;
    EXPECT_EQ(body.value("maxPreparationMinutes"), QJsonValue(30)) << c.name;
    EXPECT_EQ(body.value("expressShippingEnabled"), QJsonValue(true)) << c.name;
  }
}

TEST_F(StoreRepositoryTest, EditedPointsAndPicturesReplaceWhatTheLastReadHeld) {
  signInAs(QStringLiteral("seller"));
  // Stores the coordinates and picture paths as top-level scalars, which an update sends back as
  // read. Here the old values would overwrite the edit unless the payload replaces them.
  backend().store().update(QStringLiteral("stores"), 501,
                           QJsonObject{{"latitude", 35.1}, {"longitude", 51.1}, {"icon", "/files/old-logo.png"}, {"picture", "/files/old-banner.png"}});
  StoreRepository repo = repository();
  StoreModel store = test::runTask(repo.getStore());
  store.latitude = 36.0;
  store.longitude = 52.0;
  // Only the logo gets a new id. The payload therefore drops the old icon path and keeps the
  // picture path, whose id is unchanged.
  store.iconId = 9001;
  const QJsonObject body = repo.updatePayload(store, std::nullopt, std::nullopt);
  EXPECT_EQ(body.value("latitude"), QJsonValue(36.0));
  EXPECT_EQ(body.value("longitude"), QJsonValue(52.0));
  EXPECT_FALSE(body.contains("icon")) << "the old logo path would hide the new id";
  EXPECT_EQ(body.value("picture"), QJsonValue("/files/old-banner.png")) << "the banner did not change";

  test::runTask(repo.updateStore(store));
  // Reads through a new repository, so the values can only come from the server.
  const StoreModel again = test::runTask(repository().getStore());
  EXPECT_EQ(again.latitude, 36.0);
  EXPECT_EQ(again.longitude, 52.0);
  EXPECT_EQ(again.iconId, 9001);
}

// Every fault of the write table: the PUT arrives once, and the caller is told what the server holds.
TEST_F(StoreRepositoryTest, TheUpdateUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Starts each fault from the seed store. A name left by an earlier round would make the stored
    // check true for a write that failed.
    backend().reset();
    signInAs(QStringLiteral("seller"));
    // This fault concerns a user acting for a provider, so a membership has to be entered before
    // the repository is used.
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    StoreRepository repo = repository();
    StoreModel store = test::runTask(repo.getStore());
    store.name = QStringLiteral("پت‌شاپ سارا و دوستان");
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreRepository::kStorePath);
    // Holds an exception of any type, because the faults do not all fail in the same way.
    std::exception_ptr failure;
    try {
      test::runTask(repo.updateStore(store));
    } catch (...) {
      failure = std::current_exception();
    }
    // Taken from the backend's record and not from the caller's result, so that the two can be
    // compared.
    const bool stored = storedStore(501).value("name") == QJsonValue(store.name);
    // A lost answer ends as a success because the read-back finds the new name, and a renewal
    // because the repeated PUT is accepted. Any other fault must both throw and leave the store as
    // it was.
    switch (fault) {
      case test::WriteFault::StoredThenLost:
      case test::WriteFault::Renewal:
        EXPECT_FALSE(failure) << errorText(failure).toStdString();
        EXPECT_TRUE(stored);
        break;
      default:
        EXPECT_TRUE(failure);
        EXPECT_FALSE(stored);
    }
    // One arrival each; the renewal repeats the refused one.
    const int arrivals = int(requests("PUT", StoreRepository::kStorePath).size());
    EXPECT_EQ(arrivals, fault == test::WriteFault::Renewal ? 2 : 1);
    // Ends the membership, so the next round begins without one.
    acting_.exit();
  }
}

TEST_F(StoreRepositoryTest, AnUnknownOutcomeIsReadBeforeTheNextSend) {
  signInAs(QStringLiteral("seller"));
  StoreRepository repo = repository();
  StoreModel store = test::runTask(repo.getStore());
  store.summary = QStringLiteral("تازه");
  // The answer is lost after the server stored it, and the read-back fails too.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("PUT"), StoreRepository::kStorePath);
  // The read-back starts by asking for the current user, so failing that request leaves the
  // repository unable to tell whether the PUT was stored.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), 503, QJsonObject{{"isSuccess", false}}));
  try {
    test::runTask(repo.updateStore(store));
    FAIL() << "an unknown outcome was reported as saved";
  } catch (const StateError& e) {
    // The caller gets a separate message for this state, neither success nor a plain failure.
    EXPECT_EQ(e.message(), StoreRepository::kOutcomeUnknown);
  }
  // The flag makes the next update read the store before it sends anything.
  EXPECT_TRUE(repo.outcomeUnknown());
  // The second press finds the first one stored and sends nothing.
  test::runTask(repo.updateStore(store));
  // The count covers both calls, so the second one sent no PUT.
  EXPECT_EQ(requests("PUT", StoreRepository::kStorePath).size(), 1);
  // Finding the edit on the server settles the question, and later updates go the normal way
  // again.
  EXPECT_FALSE(repo.outcomeUnknown());
}

QByteArray storePng() { return test::pngBytes(); }

TEST_F(StoreRepositoryTest, UploadsGoToTheFileHostAndGiveTheirId) {
  signInAs(QStringLiteral("seller"));
  StoreRepository repo = repository();
  const int id = test::runTask(repo.uploadImage(storePng(), QStringLiteral("logo_cropped.png")));
  EXPECT_GT(id, 0);
  const QList<be::LoggedRequest> sent = requests("POST", QStringLiteral("/api/PictureUpload"));
  ASSERT_EQ(sent.size(), 1);
  // Uploads go to the file host and not to the main API, so fault rules for them need that origin
  // as well.
  EXPECT_EQ(sent.first().origin, be::Origin::File);

  // A case expects either an id with an empty error, or no id and the exact message of the
  // exception.
  struct Case {
    const char* name;
    int status;
    QJsonValue body;
    std::optional<int> id;
    QString error;
  };
  // An id may arrive as text: "55" gives 55. A successful answer without an id is still a failure,
  // because the store could not refer to the picture. A message from the server is passed on, and
  // without one the text is built from the status, as with 413.
  const Case answers[] = {
      {"a text id under data", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"pictureId", "55"}}}}, 55, {}},
      {"no id", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{}}}, std::nullopt, QStringLiteral("شناسه تصویر از سرور دریافت نشد.")},
      {"413 without messages", 413, QJsonObject{{"isSuccess", false}}, std::nullopt, QStringLiteral("آپلود تصویر ناموفق بود (کد 413).")},
      {"a refusal with a message", 400, QJsonObject{{"messages", QJsonArray{QJsonObject{{"item1", "فرمت پشتیبانی نمی\u200cشود."}}}}}, std::nullopt,
       QStringLiteral("فرمت پشتیبانی نمی\u200cشود.")},
  };
  for (const Case& c : answers) {
    be::FaultRule rule = be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"), c.status, c.body);
    rule.origin = be::Origin::File;
    backend().addFault(rule);
    // Declared inside the loop, so a refused upload cannot show the id of the round before.
    std::optional<int> got;
    QString error;
    try {
      got = test::runTask(repo.uploadImage(storePng(), QStringLiteral("a.png")));
    } catch (const ApiException& e) {
      error = e.message();
    }
    EXPECT_EQ(got, c.id) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // Empty bytes are refused with the same exception type as a server error, so callers need one
  // handler for both.
  EXPECT_THROW(test::runTask(repo.uploadImage(QByteArray(), QStringLiteral("a.png"))), ApiException);
}

}  // namespace
}  // namespace brivel
