/*
 * Checks reported products from the JSON up to the page: lenient reading, the envelope and upload
 * rules, catalogue matching and filters, then the repository, view model and page against a test
 * backend. The repository fixture signs in, counts requests and captures failures; the view model
 * fixture builds on it and adds the catalogue search. That search runs on after load() has
 * returned, so tests either wait for the requests to end or open the answers one by one through
 * GatedSearch. After a write, the backend's store is compared with what the caller was told.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

#include <qcorosignal.h>
#include <qcorotimer.h>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/message_error.h"
#include "app/core/network/settled_write.h"
#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/missing_product_match.h"
#include "app/features/products/presentation/pages/missing_products_page.h"
#include "app/features/products/presentation/view_models/missing_products_view_model.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_card.h"
#include <QScrollBar>
#include "tests/support/dio_client_fixture.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that is not valid JSON, or whose top level is not an object, gives an empty object and no
// error, so a typing mistake in a test shows up as missing fields.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(MissingProduct, ReadsTolerantly) {
  // One odd entry holds most of the cases: numbers as text with a group comma (1204, 12500), a
  // fraction cut down to 3, a status in another letter case, and a product id that is no number
  // and becomes none. The bare 7 is not an object and is skipped.
  const QList<MissingProduct> list = MissingProductRepository::parseList(
      object(R"({"items":[{"id":"1,204","name":"  قلاده  ","status":"Approved","price":"12,500","quantity":3.9,
                            "brand":"  ","picture":"/files/a.png","productId":"x"}, 7]})"));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].id, 1204);
  EXPECT_EQ(list[0].name, QStringLiteral("قلاده"));
  EXPECT_EQ(list[0].status, MissingProductStatus::approved);
  EXPECT_EQ(list[0].price, 12500);
  EXPECT_EQ(list[0].quantity, 3);
  EXPECT_FALSE(list[0].brand) << "a blank text is none";
  EXPECT_EQ(list[0].pictureUrl, QStringLiteral("/files/a.png")) << "\"picture\" when \"pictureUrl\" is missing";
  EXPECT_FALSE(list[0].productId);
  // A single object where the list belongs is not taken as a list of one.
  EXPECT_TRUE(MissingProductRepository::parseList(object(R"({"items":{"id":1}})")).isEmpty());

  struct Status {
    const char* json;
    MissingProductStatus status;
  };
  // The status is trimmed and compared without regard to case. Unknown words, a number and a
  // missing field all become draft, so such a report stays open for editing.
  for (const Status& s : {Status{R"({"status":" SUBMITTED "})", MissingProductStatus::submitted},
                          Status{R"({"status":"rejected"})", MissingProductStatus::rejected},
                          Status{R"({"status":"pending"})", MissingProductStatus::draft}, Status{R"({"status":2})", MissingProductStatus::draft},
                          Status{R"({})", MissingProductStatus::draft}}) {
    SCOPED_TRACE(s.json);
    EXPECT_EQ(MissingProduct::fromJson(object(s.json)).status, s.status);
  }

  // Two of the five entries survive. The address decides: without one, or with a blank one, an
  // entry is dropped, while a missing id is accepted as 0.
  const QList<MissingProductPicture> pictures = MissingProductPicture::parseAll(QJsonDocument::fromJson(
      R"([{"pictureId":"12","pictureUrl":" /f/1.png "},{"pictureUrl":"/f/2.png"},{"pictureId":3},{"pictureId":4,"pictureUrl":"  "},"x"])").array());
  EXPECT_EQ(pictures, (QList<MissingProductPicture>{{12, QStringLiteral("/f/1.png")}, {0, QStringLiteral("/f/2.png")}}));
  EXPECT_TRUE(MissingProductPicture::parseAll(QJsonValue(QStringLiteral("x"))).isEmpty());
}

TEST(MissingProduct, EditsSubmitIssueAndJson) {
  MissingProduct p = MissingProduct::fromJson(object(R"({"id":5,"name":"شانه","brand":"دلبند","price":900,"status":"rejected","productId":8})"));
  // Copies the report with the given values replaced; none means "leave as it is". Status and
  // product id are carried over unchanged.
  const MissingProduct edited = p.copyWith(QStringLiteral("شانه فلزی"), std::nullopt, QStringLiteral("استیل"));
  EXPECT_EQ(edited.brand, QStringLiteral("دلبند")) << "none keeps the brand";
  EXPECT_EQ(edited.description, QStringLiteral("استیل"));
  EXPECT_EQ(edited.price, 900);
  EXPECT_EQ(edited.status, MissingProductStatus::rejected);
  EXPECT_EQ(edited.productId, 8);
  const QJsonObject json = edited.toUpdateJson();
  EXPECT_EQ(json.keys().size(), 7);
  // A field without a value is sent as null and not left out. isNull() is false for an absent key,
  // so this check tells the two apart.
  EXPECT_TRUE(json.value("packageSize").isNull());
  EXPECT_EQ(json.value("name").toString(), QStringLiteral("شانه فلزی"));

  // One problem is reported at a time, and the name is looked at before the pictures. That is why
  // blanking the name below changes the message even though a picture is there by then.
  EXPECT_EQ(p.submitIssue(), QStringLiteral("یک تصویر برای محصول اضافه کنید."));
  p.pictures = {{1, QStringLiteral("/f/1.png")}};
  EXPECT_FALSE(p.submitIssue());
  p.name = QStringLiteral("  ");
  EXPECT_EQ(p.submitIssue(), QStringLiteral("نام محصول را وارد کنید.")) << "the name comes first, pictures or not";

  // Unlike the update, a draft leaves out what it lacks: a bare name yields two keys, and brand
  // and variety bring it to four. The source is added by toJson() itself.
  EXPECT_EQ(MissingProductDraft{QStringLiteral("غذا")}.toJson(), object(R"({"name":"غذا","source":"shelf"})"));
  EXPECT_EQ((MissingProductDraft{QStringLiteral("غذا"), QStringLiteral("مهرپت"), QStringLiteral("2kg")}.toJson().keys().size()), 4);
}

TEST(MissingProductRepository, EnvelopeAndUploadName) {
  // A code other than 0 is a failure even without an isSuccess field.
  EXPECT_THROW(MissingProductRepository::envelopeData(object(R"({"code":3})"), QStringLiteral("f")), ProductImportException);
  try {
    // The keys are read in either spelling and the code may be text. As the answer brings no
    // message of its own, the fallback passed in becomes the exception's message.
    MissingProductRepository::envelopeData(object(R"({"isSuccess":false,"Code":"7"})"), QStringLiteral("پیش‌فرض"));
    ADD_FAILURE();
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("پیش‌فرض"));
    EXPECT_EQ(e.code(), 7);
  }
  // Data that is no object cannot be unwrapped, so the whole envelope is returned; on the next
  // line the object inside "Data" comes back alone.
  EXPECT_EQ(MissingProductRepository::envelopeData(object(R"({"code":0,"data":5})"), {}), object(R"({"code":0,"data":5})"));
  EXPECT_EQ(MissingProductRepository::envelopeData(object(R"({"Data":{"id":2}})"), {}), object(R"({"id":2})"));

  struct Case {
    QByteArray bytes;
    const char* extension;
  };
  const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // The type is read from the first bytes and never from a name. The lengths are spelled out
  // because the RIFF samples contain zero bytes, at which a plain string would end. The WEBP mark
  // ends at byte 12, so the sample cut to 11 falls back to jpg, as unknown and empty content does.
  for (const Case& c : {Case{png, "png"}, Case{QByteArray("RIFF\0\0\0\0WEBP", 12), "webp"}, Case{QByteArray("RIFF\0\0\0\0WEB", 11), "jpg"},
                        Case{QByteArray("\xff\xd8\xff"), "jpg"}, Case{QByteArray(), "jpg"}}) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(MissingProductRepository::imageType(c.bytes).first, QLatin1String(c.extension));
  }
  EXPECT_EQ(MissingProductRepository::imageType(png).second, QStringLiteral("image/png"));
  // Both kinds of slash separate folders and just the last extension is removed. A name that
  // starts with its only dot is kept whole, and an empty one becomes "product".
  EXPECT_EQ(MissingProductRepository::baseName(QStringLiteral("C:\\photos/shelf\\IMG.1.JPG")), QStringLiteral("IMG.1"));
  EXPECT_EQ(MissingProductRepository::baseName(QStringLiteral("/tmp/.png")), QStringLiteral(".png"));
  EXPECT_EQ(MissingProductRepository::baseName(QStringLiteral("/tmp/")), QStringLiteral("product"));
}

TEST(BestCatalogMatch, ScoresAndKeys) {
  // Two names are equal when these keys are: Arabic letters become Persian ones, blanks and
  // joiners vanish, and Persian digits turn into Latin ones.
  EXPECT_EQ(compactProductKey(QStringLiteral(" غذاي  سگ\u200cكوچك ۲ ")), QStringLiteral("غذایسگکوچک2"));
  const QString name = QStringLiteral("abcdefghijklmn");  // 14
  const QList<CatalogMatch> candidates{{QStringLiteral("abcdefghijklmnopqrs")},  // 19, holds it: 0.74
                                       {QStringLiteral("xyz")},
                                       {QStringLiteral("abcdefghijklmnop"), QStringLiteral("a")},   // 16: 0.875
                                       {QStringLiteral("0abcdefghijklmn0"), QStringLiteral("b")}};  // 16, equal score: first stays
  // Where one key contains the other, the score is the shorter length over the longer. Here that
  // is 14 / 19 = 0.74, which is too little, and "xyz" has nothing in common with the name.
  EXPECT_FALSE(bestCatalogMatch(name, candidates.mid(0, 2)));
  // Both candidates of 16 characters score 14 / 16 = 0.875. A later one has to be better, not
  // equal, to replace the first.
  EXPECT_EQ(bestCatalogMatch(name, candidates)->brand, QStringLiteral("a"));
  // The added candidate differs in letter case and by a blank, so its key is equal to the name's.
  // It wins although it stands last in the list.
  EXPECT_EQ(bestCatalogMatch(QStringLiteral("ABCDEFGHIJKLMN"), candidates + QList<CatalogMatch>{{QStringLiteral("abcdefg hijklmn"), QStringLiteral("c")}})->brand,
            QStringLiteral("c"))
      << "an equal key beats a contained one";
  EXPECT_FALSE(bestCatalogMatch(QStringLiteral("  "), candidates));
}

TEST(MissingProductsFilter, StatusCatalogueAndSearch) {
  const QList<MissingProduct> items = MissingProductRepository::parseList(object(R"({"items":[
      {"id":1,"name":"غذای گربه ۲ کیلویی","status":"draft"},
      {"id":2,"name":"بستر همستر","brand":"نیک‌پت","packageSize":"2kg","status":"rejected"},
      {"id":3,"name":"قلاده","status":"approved"},
      {"id":4,"name":"شانه","status":"submitted"}]})"));
  // Only report 4 has a catalogue match, which makes it the one that catalogOnly can let through.
  const QHash<qint64, CatalogMatch> matches{{4, CatalogMatch{QStringLiteral("شانه")}}};
  struct Case {
    MissingProductsFilter filter;
    QList<qint64> ids;
  };
  // The conditions are combined with "and": draft together with catalogOnly leaves nothing,
  // because report 4 is submitted. A blank search and an unset status do not filter.
  const QList<Case> cases{
      {{}, {1, 2, 3, 4}},
      {{.search = QStringLiteral("   ")}, {1, 2, 3, 4}},
      {{.status = MissingProductStatus::rejected}, {2}},
      {{.catalogOnly = true}, {4}},
      {{.status = MissingProductStatus::draft, .catalogOnly = true}, {}},
      {{.search = QStringLiteral("نيك پت")}, {2}},       // Arabic yeh and kaf, a blank for the joiner
      {{.search = QStringLiteral("همستر نیک\u200cپت 2KG")}, {2}},  // name, brand and variety in one key
      {{.search = QStringLiteral("غذای گربه 2")}, {}},  // Persian digits in a name are not Latin ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.search.toStdString());
    QList<qint64> ids;
    for (const MissingProduct& p : items)
      if (c.filter.passes(p, matches)) ids << p.id;
    EXPECT_EQ(ids, c.ids);
  }
  // A rejected report needs work just as a draft does, so reports 1 and 2 make two. The number
  // found in the catalogue is passed in by the caller and not worked out from the items.
  const MissingProductCounts counts = MissingProductCounts::of(items, 1);
  EXPECT_EQ(counts.needWork, 2);
  EXPECT_EQ(counts.submitted, 1);
  EXPECT_EQ(counts.approved, 1);
  EXPECT_EQ(counts.inCatalog, 1);
}

// Signed-in access to the backend with helpers that count requests, read the store and turn a
// task's failure into a value.
class MissingProductRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  void TearDown() override {
    // Lets requests still under way finish before the client and the backend under them are taken
    // down.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    DioClientFixture::TearDown();
  }
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Reads past the HTTP layer, so it leaves the request log alone. An empty object means the
  // report does not exist.
  QJsonObject stored(qint64 id) const { return backend().store().byId(QStringLiteral("missing_products"), id).value_or(QJsonObject()); }
  // Runs the task to its end and returns its exception, or null if it succeeded. A test can then
  // look at one failure in several ways without nested try blocks.
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // Gives the user-facing text, or an empty one if the exception carries none. The pointer must
  // hold an exception, because rethrowing a null one is undefined.
  static QString messageOf(std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const MessageError& e) {
      return e.message();
    } catch (...) {
    }
    return {};
  }
  // The PNG signature plus four more bytes: enough for the upload to be typed as PNG, though it is
  // not a picture that could be decoded.
  static QByteArray png() { return QByteArray("\x89PNG\r\n\x1a\nrest", 12); }
};

TEST_F(MissingProductRepositoryTest, EveryOperationOverTheStandIn) {
  auto repo = std::make_shared<MissingProductRepository>(http());
  const QList<MissingProduct> reports = test::runTask(repo->list());
  EXPECT_EQ(reports.size(), 9);
  EXPECT_EQ(backend().requestLog().last().queryValue("pageSize"), QStringLiteral("200"));

  // The first draft is an existing report spelled with an Arabic yeh, so the server counts it as
  // known and creates just the second.
  const MissingProductReportResult result = test::runTask(repo->report(
      {MissingProductDraft{QStringLiteral("بستر چوبي همستر")}, MissingProductDraft{QStringLiteral("توپ بازی"), QStringLiteral("دلبند")}}));
  EXPECT_EQ(result.created, 1);
  EXPECT_EQ(result.alreadyKnown, 1) << "the same name in Arabic yeh";
  // Listed again to learn the id the server gave the new report, which the calls below need.
  const QList<MissingProduct> after = test::runTask(repo->list());
  const MissingProduct ball = *std::find_if(after.begin(), after.end(), [](const MissingProduct& r) { return r.name == QStringLiteral("توپ بازی"); });
  EXPECT_EQ(ball.brand, QStringLiteral("دلبند"));

  EXPECT_EQ(test::runTask(repo->update(ball.copyWith(ball.name, std::nullopt, QStringLiteral("لاستیکی"), QStringLiteral("2kg"), 50000, 3))).description,
            QStringLiteral("لاستیکی"));
  const std::exception_ptr noPicture = failureOf(repo->submit(ball.id));
  EXPECT_EQ(messageOf(noPicture), QStringLiteral("یک تصویر برای محصول اضافه کنید.")) << "the server refuses it, with its own sentence";

  // "ball" is still the copy from before the update and has no price. The 50000 in the answer
  // therefore comes from the server and not from the report passed in.
  const MissingProduct withPicture = test::runTask(repo->uploadPicture(ball, MissingProductUpload{QStringLiteral("/home/x/shelf/IMG_1.JPG"), png()}));
  ASSERT_EQ(withPicture.pictures.size(), 1);
  EXPECT_EQ(withPicture.price, 50000);
  const QJsonObject part = stored(ball.id).value("pictures").toArray().at(0).toObject();
  // The name keeps its base and takes the extension of the content: IMG_1.JPG holds PNG bytes and
  // is stored as IMG_1.png.
  EXPECT_EQ(part.value("fileName").toString(), QStringLiteral("IMG_1.png"));
  // mid(7) drops the leading "/files/", which leaves the key the file is stored under.
  EXPECT_EQ(backend().files().get(withPicture.pictures[0].pictureUrl.mid(7))->contentType, QByteArray("image/png"));

  EXPECT_EQ(test::runTask(repo->submit(ball.id)).status, MissingProductStatus::submitted);
  EXPECT_TRUE(test::runTask(repo->deletePicture(ball.id, withPicture.pictures[0].pictureId)).pictures.isEmpty());
  test::runTask(repo->remove(ball.id));
  EXPECT_TRUE(stored(ball.id).isEmpty());
  // A second delete is reported as a failure, with the sentence the server sends.
  const std::exception_ptr gone = failureOf(repo->remove(ball.id));
  ASSERT_TRUE(gone);
  EXPECT_EQ(messageOf(gone), QStringLiteral("محصول پیدا نشد."));

  // A status of 200 does not make an answer good: isSuccess false fails the call, and without a
  // message the list's own fallback is shown.
  backend().addFault(be::FaultRule::jsonBody("GET", MissingProductRepository::kPath, 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(messageOf(failureOf(repo->list())), MissingProductRepository::kListFallback);
  backend().addFault(be::FaultRule::jsonBody("GET", MissingProductRepository::kPath, 500, QJsonObject{}));
  const std::exception_ptr down = failureOf(repo->list());
  try {
    std::rethrow_exception(down);
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.code(), 500);
  } catch (...) {
    ADD_FAILURE() << "a transport failure is the import's exception";
  }
}

// Every write arrives once under each fault; the read-back decides, and what the server holds
// afterwards is what the caller was told.
TEST_F(MissingProductRepositoryTest, WriteFaults) {
  using Repo = std::shared_ptr<MissingProductRepository>;
  // One write to put under each fault: where the fault strikes, how to run the call, and how to
  // tell from the store that it took effect. The repository is passed by shared pointer, so it
  // stays alive while the coroutine is suspended.
  struct Write {
    const char* name;
    const char* method;
    QString path;
    std::function<QCoro::Task<void>(std::shared_ptr<MissingProductRepository>)> run;
    std::function<bool(const QJsonObject& report3, const QList<QJsonObject>& all)> done;
  };
  const QString base = MissingProductRepository::kPath;
  // Counts instead of searching, so a report stored twice fails the check for exactly one.
  const auto named = [](const QList<QJsonObject>& all, const QString& name) {
    return std::count_if(all.begin(), all.end(), [&](const QJsonObject& r) { return r.value("name").toString() == name; });
  };
  const QList<Write> writes{
      {"report", "POST", base,
       [](Repo repo) -> QCoro::Task<void> {
         QList<MissingProductDraft> drafts{MissingProductDraft{QStringLiteral("توپ بازی")}};
         co_await repo->report(std::move(drafts));
       },
       [named](const QJsonObject&, const QList<QJsonObject>& all) { return named(all, QStringLiteral("توپ بازی")) == 1; }},
      {"update", "PUT", base,
       [](Repo repo) -> QCoro::Task<void> {
         // Built by hand from id and name, so no read has to come before the write.
         MissingProduct p = MissingProduct::fromJson(QJsonObject{{"id", 3}, {"name", "غذای ماهی آکواریوم"}});
         p.brand = QStringLiteral("ماهور");
         // The expectation after it is reached only when the call returns; under a fault that
         // fails the write, the exception leaves the coroutine here.
         const MissingProduct back = co_await repo->update(p);
         EXPECT_EQ(back.brand, QStringLiteral("ماهور"));
       },
       [](const QJsonObject& r, const QList<QJsonObject>&) { return r.value("brand").toString() == QStringLiteral("ماهور"); }},
      {"upload", "POST", base + QStringLiteral("/3/picture"),
       [](Repo repo) -> QCoro::Task<void> {
         const MissingProduct p = MissingProduct::fromJson(QJsonObject{{"id", 3}, {"name", "غذای ماهی آکواریوم"}});
         MissingProductUpload upload{QStringLiteral("a.png"), png()};
         const MissingProduct back = co_await repo->uploadPicture(p, std::move(upload));
         EXPECT_EQ(back.pictures.size(), 1);
       },
       [](const QJsonObject& r, const QList<QJsonObject>&) { return r.value("pictures").toArray().size() == 1; }},
      {"submit", "POST", base + QStringLiteral("/2/submit"),
       [](Repo repo) -> QCoro::Task<void> {
         const MissingProduct back = co_await repo->submit(2);
         EXPECT_EQ(back.status, MissingProductStatus::submitted);
       },
       [](const QJsonObject&, const QList<QJsonObject>& all) {
         return std::any_of(all.begin(), all.end(), [](const QJsonObject& r) { return r.value("id").toInteger() == 2 && r.value("status").toString() == QLatin1String("submitted"); });
       }},
      {"delete", "DELETE", base + QStringLiteral("/3"), [](Repo repo) -> QCoro::Task<void> { co_await repo->remove(3); },
       [](const QJsonObject& r, const QList<QJsonObject>&) { return r.isEmpty(); }},
      {"picture delete", "DELETE", base + QStringLiteral("/2/picture/201"),
       [](Repo repo) -> QCoro::Task<void> {
         const MissingProduct back = co_await repo->deletePicture(2, 201);
         EXPECT_TRUE(back.pictures.isEmpty());
       },
       [](const QJsonObject&, const QList<QJsonObject>& all) {
         return std::any_of(all.begin(), all.end(), [](const QJsonObject& r) { return r.value("id").toInteger() == 2 && r.value("pictures").toArray().isEmpty(); });
       }},
  };
  for (const Write& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Back to the initial store with a new sign-in and a new repository, so nothing one round
      // wrote or remembered reaches the next.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("seller"));
      auto repo = std::make_shared<MissingProductRepository>(http());
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), w.path);
      const std::exception_ptr failure = failureOf(w.run(repo));
      // Renewal is the exception with two arrivals. Elsewhere a second one would mean the client
      // had repeated a write whose fate it did not know.
      EXPECT_EQ(arrivals(w.method, w.path), fault == test::WriteFault::Renewal ? 2 : 1);
      const QList<QJsonObject> all = backend().store().where(QStringLiteral("missing_products"), [](const QJsonObject&) { return true; });
      // Judged from the store and not from the answer, so what the caller was told can be compared
      // with what is really held.
      const bool held = w.done(stored(3), all);
      switch (fault) {
        case test::WriteFault::StoredThenLost:
        case test::WriteFault::Renewal:
          // The message after << is evaluated only if the expectation fails, so messageOf() is
          // never handed a null pointer on this path.
          EXPECT_FALSE(failure) << messageOf(failure).toStdString();
          EXPECT_TRUE(held);
          break;
        case test::WriteFault::NoAnswer:
        case test::WriteFault::BadGateway:
          ASSERT_TRUE(failure);
          // The server could be read after the failed write, so the failure is definite and the
          // caller may try again.
          EXPECT_FALSE(writeOutcomeUnknown(failure)) << "the read-back showed nothing was stored";
          EXPECT_FALSE(held);
          break;
        case test::WriteFault::ActingForbidden:
          ASSERT_TRUE(failure);
          EXPECT_EQ(messageOf(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
          EXPECT_FALSE(held);
          break;
      }
    }
  }
}

TEST_F(MissingProductRepositoryTest, UnsettledUploadIsReadBeforeItIsSentAgain) {
  auto repo = std::make_shared<MissingProductRepository>(http());
  const MissingProduct before = MissingProduct::fromJson(stored(2));
  const QString path = MissingProductRepository::kPath + QStringLiteral("/2/picture");
  // Two faults in a row: the upload is stored but its answer is lost, and the read meant to settle
  // the question gets a 502. The repository then cannot know what happened and has to say so.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "POST", path);
  backend().addFault(be::FaultRule::jsonBody("GET", MissingProductRepository::kPath, 502, QJsonObject{{"isSuccess", false}}));
  const std::exception_ptr first = failureOf(repo->uploadPicture(before, MissingProductUpload{QStringLiteral("b.png"), png()}));
  EXPECT_EQ(messageOf(first), kWriteOutcomeUnknown);
  // Called again with the same report, which knows one picture. Reading first shows that the
  // server holds two, so the second is taken as the upload already done and no other request is
  // sent.
  const MissingProduct second = test::runTask(repo->uploadPicture(before, MissingProductUpload{QStringLiteral("b.png"), png()}));
  EXPECT_EQ(second.pictures.size(), 2);
  EXPECT_EQ(arrivals("POST", path), 1) << "the retry found the picture already held";
  EXPECT_EQ(stored(2).value("pictures").toArray().size(), 2);
}

// A catalogue search that answers only when the test opens its call.
class GatedSearch {
 public:
  // The gate is shared: the waiting coroutine holds it, and so does this record, through which the
  // test can fire it.
  struct Call {
    QString name;
    std::shared_ptr<QTimer> gate;
  };
  // The returned search keeps a pointer to this object, so a GatedSearch has to be declared before
  // the view model that uses it and is thus destroyed after it.
  MissingProductsViewModel::CatalogSearch function() {
    return [this](QString name) -> QCoro::Task<QList<CatalogMatch>> {
      auto gate = std::make_shared<QTimer>();
      gate->setSingleShot(true);
      gate->start(std::chrono::hours(1));  // held until the test opens it
      // Recorded before the wait, so calls.size() counts searches started, while answered counts
      // those that got past their gate.
      calls.append(Call{name, gate});
      QTimer* timer = gate.get();
      co_await qCoro(timer).waitForTimeout();
      ++answered;
      co_return QList<CatalogMatch>{CatalogMatch{name, QStringLiteral("برند")}};
    };
  }
  // Restarts the timer at zero, so the answer arrives in a later turn of the event loop and not
  // inside this call. Tests have to wait for its effect.
  void open(int index) { calls[index].gate->start(0); }
  QList<Call> calls;
  int answered = 0;
};

class MissingProductsViewModelTest : public MissingProductRepositoryTest {
 protected:
  static MissingProductsViewModel::CatalogSearch noSearch() {
    return [](QString) -> QCoro::Task<QList<CatalogMatch>> { co_return QList<CatalogMatch>{}; };
  }
  std::unique_ptr<MissingProductsViewModel> model(MissingProductsViewModel::CatalogSearch search) {
    return std::make_unique<MissingProductsViewModel>(std::make_shared<MissingProductRepository>(http()), std::move(search));
  }
  // The number of searches a complete check makes, since approved reports are left out.
  int pendingCount(const MissingProductsViewModel& vm) const {
    return int(std::count_if(vm.items().begin(), vm.items().end(), [](const MissingProduct& p) { return p.status != MissingProductStatus::approved; }));
  }
};

TEST_F(MissingProductsViewModelTest, CatalogCheckFindsTheProductTheCatalogueCarries) {
  auto vm = model(catalogSearchOver(std::make_shared<ProductRepository>(http())));
  test::runTask(vm->load());
  EXPECT_EQ(vm->items().size(), 9);
  EXPECT_FALSE(vm->loading());
  // load() returns with the list while the catalogue check is still running, so the matches can be
  // read only once its requests have ended.
  ASSERT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
  EXPECT_EQ(vm->catalogMatchCount(), 1);
  ASSERT_TRUE(vm->catalogMatches().contains(9));
  EXPECT_EQ(vm->catalogMatches().value(9).brand, QStringLiteral("مهرپت"));

  // A failed load keeps the reports.
  backend().addFault(be::FaultRule::jsonBody("GET", MissingProductRepository::kPath, 500, QJsonObject{}));
  // The failed load sets the error but does not empty the list.
  test::runTask(vm->load());
  EXPECT_EQ(vm->items().size(), 9);
  EXPECT_TRUE(vm->error());
}

TEST_F(MissingProductsViewModelTest, OnlyTheNewestCheckPublishes) {
  GatedSearch search;
  auto vm = model(search.function());
  test::runTask(vm->load());
  const int pending = pendingCount(*vm);
  ASSERT_EQ(search.calls.size(), MissingProductsViewModel::kCatalogWorkers) << "four searches at a time";
  // An answer frees its worker, which starts the fifth search. The answered one is published at
  // once, without waiting for the rest of the check.
  search.open(0);
  ASSERT_TRUE(test::waitUntil([&] { return search.calls.size() == 5; }));
  EXPECT_EQ(vm->catalogMatchCount(), 1);

  test::runTask(vm->load());  // the second check: the first one's three open searches are stale
  // Five calls from the first check and four from the new one, whose workers start without waiting
  // for the old searches.
  ASSERT_TRUE(test::waitUntil([&] { return search.calls.size() == 9; }));
  EXPECT_EQ(vm->catalogMatchCount(), 1) << "a pending report's match survives the new check";
  // Attached after the second check has started, so a signal counted here could come only from a
  // late answer. Calls 1 to 4 belong to the first check; with call 0 already answered, that makes
  // five answers.
  QSignalSpy changes(vm.get(), &MissingProductsViewModel::changed);
  for (int i = 1; i < 5; ++i) search.open(i);
  ASSERT_TRUE(test::waitUntil([&] { return search.answered == 5; }));
  EXPECT_EQ(changes.count(), 0) << "stale answers publish nothing";
  for (int i = 5; i < 5 + pending; ++i) {
    // Later searches do not exist until an earlier answer frees a worker, so each call has to
    // appear before its gate can be opened.
    ASSERT_TRUE(test::waitUntil([&] { return search.calls.size() > i; }));
    search.open(i);
  }
  ASSERT_TRUE(test::waitUntil([&] { return search.answered == 5 + pending; }));
  EXPECT_EQ(search.calls.size(), 5 + pending) << "each pending report searched once per check";
  EXPECT_EQ(vm->catalogMatchCount(), pending);
  EXPECT_FALSE(vm->catalogMatches().contains(7)) << "approved reports are not checked";

  // After disposal, searches still running publish nothing.
  test::runTask(vm->load());
  const int before = int(search.calls.size());
  vm->dispose();
  changes.clear();
  // The last four calls are the ones in progress when the model was disposed of. Opening them must
  // neither signal a change nor start a further search.
  for (int i = before - MissingProductsViewModel::kCatalogWorkers; i < before; ++i) search.open(i);
  ASSERT_TRUE(test::waitUntil([&] { return search.answered == before; }));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(search.calls.size(), before);
}

TEST_F(MissingProductsViewModelTest, NothingPendingClearsTheMatches) {
  for (const QJsonObject& r : backend().store().where(QStringLiteral("missing_products"), [](const QJsonObject&) { return true; }))
    backend().store().update(QStringLiteral("missing_products"), r.value("id").toInteger(), QJsonObject{{"status", "approved"}});
  GatedSearch search;
  auto vm = model(search.function());
  // Attached before the load, so that it counts all the signals of one load and its check.
  QSignalSpy changes(vm.get(), &MissingProductsViewModel::changed);
  test::runTask(vm->load());
  EXPECT_TRUE(search.calls.isEmpty());
  EXPECT_EQ(vm->catalogMatchCount(), 0);
  EXPECT_EQ(changes.count(), 4) << "loading, loaded, the cleared map, the check's end";
}

TEST_F(MissingProductsViewModelTest, SaveKeepsWhatWentThrough) {
  auto vm = model(noSearch());
  test::runTask(vm->load());
  const MissingProduct report = *vm->find(3);
  const MissingProduct edited = report.copyWith(report.name, QStringLiteral("ماهور"));
  // The second upload has neither bytes nor a readable file, so it fails after the first has been
  // sent.
  const QList<MissingProductUpload> uploads{{QStringLiteral("a.png"), png()}, {QStringLiteral("/nowhere/b.png"), std::nullopt}};
  const MissingProductSaveResult first = test::runTask(vm->save(edited, uploads));
  EXPECT_EQ(first.message, MissingProductRepository::kUploadFallback);
  // Tells the caller how many uploads from the front of the list are already held, so that a retry
  // can pass the rest alone.
  EXPECT_EQ(first.uploaded, 1);
  EXPECT_EQ(vm->find(3)->brand, QStringLiteral("ماهور")) << "the update went through and is shown";
  EXPECT_EQ(vm->find(3)->pictures.size(), 1);

  // mid(1, 0) is an empty list: nothing is left to send, and the picture stored by the first
  // attempt is enough for the submit.
  const MissingProductSaveResult retry = test::runTask(vm->submit(*vm->find(3), uploads.mid(1, 0)));
  EXPECT_FALSE(retry.message) << retry.message.value_or(QString()).toStdString();
  EXPECT_EQ(vm->find(3)->status, MissingProductStatus::submitted);
  EXPECT_EQ(stored(3).value("pictures").toArray().size(), 1) << "nothing uploaded twice";
}

TEST_F(MissingProductsViewModelTest, SubmitCreateRemoveAndPictureDelete) {
  auto vm = model(noSearch());
  test::runTask(vm->load());
  // Stopped on the client, since the report has no picture: the sentence is shown and no submit
  // request goes out.
  const MissingProductSaveResult noPicture = test::runTask(vm->submit(*vm->find(1), {}));
  EXPECT_EQ(noPicture.message, QStringLiteral("یک تصویر برای محصول اضافه کنید."));
  EXPECT_EQ(arrivals("POST", MissingProductRepository::kPath + QStringLiteral("/1/submit")), 0);

  // Arabic letters and a doubled blank still name report 3, so that report is returned and no
  // second one is made.
  const std::optional<MissingProduct> known = test::runTask(vm->create(QStringLiteral("غذاي ماهي  آكواريوم")));
  ASSERT_TRUE(known);
  EXPECT_EQ(known->id, 3) << "the name already reported";
  const std::optional<MissingProduct> fresh = test::runTask(vm->create(QStringLiteral("توپ بازی")));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(vm->items().size(), 10);

  // These calls return the error message, so none means success.
  EXPECT_FALSE(test::runTask(vm->deletePicture(*vm->find(2), 201)));
  EXPECT_TRUE(vm->find(2)->pictures.isEmpty());
  EXPECT_FALSE(test::runTask(vm->remove(*fresh)));
  EXPECT_FALSE(vm->find(fresh->id));
  EXPECT_EQ(test::runTask(vm->remove(*fresh)), QStringLiteral("محصول پیدا نشد.")) << "the server's sentence";
}

TEST_F(MissingProductsViewModelTest, PageFiltersSearchAndCounts) {
  MissingProductsPage page(MissingProductsPageSeams{.client = &http()});
  page.resize(1280, 720);
  page.show();
  // Waits for the list and also for the catalogue check, because the match on report 9 is needed
  // further down.
  ASSERT_TRUE(test::waitUntil([&] { return page.viewModel().items().size() == 9 && HttpClient::requestsInFlight() == 0; }));
  EXPECT_EQ(page.shownIds().size(), 9);
  const auto tileValues = [&] {
    QStringList values;
    for (AppStatTile* tile : page.findChildren<AppStatTile*>()) values << tile->shownText();
    return values;
  };
  // Taken before any filter is set, as the reference for the later comparison.
  const QStringList counts = tileValues();
  QLineEdit* edit = page.searchField()->findChild<QLineEdit*>();
  ASSERT_TRUE(edit);
  const auto search = [&](const QString& text) {
    edit->clear();
    test::typeText(edit, text);
  };
  search(QStringLiteral("غذاي ماهي"));  // Arabic yeh
  EXPECT_EQ(page.shownIds(), QList<qint64>{3});
  search(QStringLiteral("   "));
  EXPECT_EQ(page.shownIds().size(), 9);
  ASSERT_EQ(page.statusChips().size(), 5);
  // Reports 5, 6 and 9 are the submitted ones. The catalogue switch then narrows this set further
  // and does not replace it, which leaves 9.
  Q_EMIT page.statusChips().at(2)->tapped();  // submitted
  EXPECT_EQ(page.shownIds(), (QList<qint64>{5, 6, 9}));
  EXPECT_EQ(tileValues(), counts) << "the tiles count every report";
  page.toggleCatalogOnly();
  EXPECT_EQ(page.shownIds(), QList<qint64>{9});
  // The catalogue switch is still on, and no draft has a match, so nothing is shown.
  page.setStatusFilter(MissingProductStatus::draft);
  EXPECT_TRUE(page.shownIds().isEmpty());
}

}  // namespace
}  // namespace brivel
namespace brivel {
namespace {

TEST(MissingProductCard, ToDoInOrder) {
  MissingProduct bare;
  bare.name = QStringLiteral("قلاده");
  // A report with just a name lacks all four items, listed in the order in which the card shows
  // them.
  EXPECT_EQ(missingProductToDo(bare), (QStringList{"تصویر", "برند", "تنوع", "قیمت"}));
  MissingProduct full = bare;
  full.pictures = {{1, QStringLiteral("/f/1.png")}};
  full.brand = QStringLiteral("دلبند");
  full.packageSize = QStringLiteral("2kg");
  full.price = 1000;
  EXPECT_TRUE(missingProductToDo(full).isEmpty()) << "the stock is not on the list";
  full.pictures.clear();
  full.pictureUrl = QStringLiteral("/f/main.png");
  EXPECT_TRUE(missingProductToDo(full).isEmpty()) << "a main picture counts";
}

TEST_F(MissingProductsViewModelTest, CardGridByWidth) {
  MissingProductsPage page(MissingProductsPageSeams{.client = &http()});
  // The same page is resized, not rebuilt, so the second round also checks that existing cards are
  // laid out again, from one column to two.
  for (const auto& [width, columns] : {std::pair{400, 1}, std::pair{1280, 2}}) {
    SCOPED_TRACE(width);
    page.resize(width, 800);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return page.list() && page.viewModel().items().size() == 9 && HttpClient::requestsInFlight() == 0; }));
    // In the second round the wait above is satisfied at once, so the pending layout events have
    // to be handled here before columns and heights are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.list()->columns(), columns);
    auto* first = qobject_cast<MissingProductCard*>(page.list()->itemView(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reportId(), 1);
    EXPECT_GT(first->height(), 100) << "a refilled card is measured with its content";
    QStringList texts;
    for (AppText* t : first->card()->findChildren<AppText*>()) texts << t->text();
    // Report 1 lacks picture, brand, variety and price, so the card names all four and counts none
    // of four as done.
    EXPECT_TRUE(texts.contains(QStringLiteral("برای ارسال کامل کنید: تصویر، برند، تنوع، قیمت"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("تکمیل ۰ از ۴")));
  }
  page.setStatusFilter(MissingProductStatus::submitted);
  // The filter changes which report the first view shows; the events are processed before that
  // view is read.
  QCoreApplication::processEvents();
  auto* submitted = qobject_cast<MissingProductCard*>(page.list()->itemView(0));
  ASSERT_TRUE(submitted);
  EXPECT_EQ(submitted->reportId(), 5);
  EXPECT_TRUE(submitted->card()->findChild<AppText*>(QStringLiteral("missingToDo")) == nullptr) << "no progress once sent";
}

}  // namespace
}  // namespace brivel
