/*
 * Drives CompanionPansionRepository over HTTP against the fixture's scripted back end and checks
 * both what it returns and what it sent. The fixture signs in, builds the repository, and reads
 * the back end's request log through small helpers. Look-up tests either use the seed data or put
 * a canned reply in place before the call. Upload cases are a table: each orders its fault rules
 * per host, uploads one picture, then compares the id, the error text and the hosts that were
 * tried. Rules must be added before the request they are meant for, and the log cleared before
 * checking that nothing was sent.
 */
#include "app/features/companion/data/companion_pansion_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>

#include "app/core/network/api_failure.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

const QString kUpload = QStringLiteral("/api/PictureUpload");

// Joins id and text as "101:تهران", so a single list comparison checks ids, texts and order
// together.
QStringList labels(const QList<CompanionLookupOption>& options) {
  QStringList out;
  for (const auto& o : options) out.append(QString::number(o.id) + QLatin1Char(':') + o.label);
  return out;
}

class CompanionPansionRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the repository below is built from the fixture's http()
    // and backend().
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
    repository_ = std::make_unique<CompanionPansionRepository>(http(), backend().fileUrl());
  }

  // The requests that reached `path`, as "origin method" in order.
  QStringList sent(const QString& path) const {
    // The path is compared without regard to case here, while queryOf wants an exact match.
    QStringList out;
    for (const auto& entry : backend().requestLog())
      if (entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(be::originName(entry.origin));
    return out;
  }
  // Gives the query of the first logged request to the path, so a second call to the same path
  // stays unseen until the log is cleared. An empty result can mean no such request or a request
  // without a query.
  QString queryOf(const QString& path) const {
    for (const auto& entry : backend().requestLog()) {
      if (entry.path != path) continue;
      QStringList pairs;
      for (const auto& [k, v] : entry.query) pairs.append(k + QLatin1Char('=') + v);
      return pairs.join(QLatin1Char('&'));
    }
    return {};
  }

  // Covers GET requests alone; uploads are POSTs and take their rules from the helpers further
  // down.
  void answer(const QString& path, const QJsonValue& body) { backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, body)); }

  std::unique_ptr<CompanionPansionRepository> repository_;
};

TEST_F(CompanionPansionRepositoryTest, LooksUpTheSeedPlacesAndSpeciesWithTheirPageSizes) {
  const auto states = runTask(repository_->loadStates());
  ASSERT_EQ(states.size(), 8);
  EXPECT_EQ(states.first(), CompanionLookupOption(1, QStringLiteral("تهران")));
  EXPECT_EQ(queryOf(QStringLiteral("/api/Common/State")), QStringLiteral("PageIndex=1&PageSize=200"));

  const auto cities = runTask(repository_->loadCities(1));
  EXPECT_EQ(labels(cities), (QStringList{"101:تهران", "102:شهریار", "103:ری", "104:لواسان"}));
  EXPECT_EQ(queryOf(QStringLiteral("/api/Common/City")), QStringLiteral("StateId=1&PageIndex=1&PageSize=200"));
  // The names are kept for centres whose reply carries ids only.
  EXPECT_EQ(repository_->stateNames().value(2), QStringLiteral("اصفهان"));
  // cityNames() is filled by the loadCities(1) call above, just as stateNames() is by
  // loadStates(), so these checks depend on that order.
  EXPECT_EQ(repository_->cityNames().value(104), QStringLiteral("لواسان"));

  const auto places = runTask(repository_->loadNeighborhoods(101));
  EXPECT_EQ(places.size(), 6);
  EXPECT_EQ(queryOf(QStringLiteral("/api/Neighborhood")), QStringLiteral("CityId=101&PageIndex=1&PageSize=1000"));

  EXPECT_EQ(runTask(repository_->loadAvailablePetsLookup()), CompanionPansionRepository::builtInPets());
  // The seed species equal the built-in list, so the comparison above could pass on the fallback
  // as well. The logged query shows that the request really went out.
  EXPECT_EQ(queryOf(QStringLiteral("/api/Pet")), QStringLiteral("PageIndex=1&PageSize=100"));

  // No parent, no request.
  backend().clearRequestLog();
  EXPECT_TRUE(runTask(repository_->loadCities(0)).isEmpty());
  EXPECT_TRUE(runTask(repository_->loadNeighborhoods(-1)).isEmpty());
  // An empty list could also come from a request that found no rows; the empty log is what proves
  // the parent id was refused beforehand.
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(CompanionPansionRepositoryTest, ReadsRowsTolerantlyAndDropsRowsWithoutAUsableId) {
  // Six rows of which three survive, in order. "12" parses and its title is trimmed; 5 has no text
  // name and gets a numbered label; 3.9 is cut to 3 and its empty name gives way to the title. Id
  // 0, id "abc" and the bare string are dropped.
  const QJsonArray rows{QJsonObject{{"id", "12"}, {"title", " قم "}},
                        QJsonObject{{"id", 5}, {"name", 7}},  // a name that is no text
                        QJsonObject{{"id", 0}, {"name", "صفر"}},
                        QJsonObject{{"id", "abc"}, {"name", "نامعلوم"}},
                        QJsonObject{{"id", 3.9}, {"name", "", }, {"title", "یزد"}},
                        QJsonValue("not a row")};
  struct Case {
    const char* name;
    QJsonValue body;
  };
  // Every shape of a list reply the back end uses.
  const Case shapes[] = {
      {"data.list", QJsonObject{{"data", QJsonObject{{"list", rows}}}}},
      {"data as a list", QJsonObject{{"data", rows}}},
      {"list at the top", QJsonObject{{"list", rows}}},
      {"items", QJsonObject{{"items", rows}}},
  };
  // The same rows go through each envelope and must come out the same, so a failure points at the
  // envelope named in the trace.
  for (const Case& c : shapes) {
    SCOPED_TRACE(c.name);
    answer(QStringLiteral("/api/Common/State"), c.body);
    EXPECT_EQ(labels(runTask(repository_->loadStates())), (QStringList{"12:قم", "5:استان 5", "3:یزد"}));
  }
  // Species also take their text from "label", and each look-up has its own numbered label for a
  // row without a name: "گونه 8" here, "محله 4" below.
  answer(QStringLiteral("/api/Pet"), QJsonObject{{"data", QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 9}, {"label", "ماهی"}}, QJsonObject{{"id", 8}}}}}}});
  EXPECT_EQ(labels(runTask(repository_->loadAvailablePetsLookup())), (QStringList{"9:ماهی", "8:گونه 8"}));
  answer(QStringLiteral("/api/Neighborhood"), QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 4}}}}});
  EXPECT_EQ(labels(runTask(repository_->loadNeighborhoods(101))), (QStringList{"4:محله 4"}));
}

TEST_F(CompanionPansionRepositoryTest, LookUpsNeverFail) {
  // The species fall back to the built-in list only when the request fails, not when it is empty.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Pet"), 500, QJsonObject{}));
  EXPECT_EQ(runTask(repository_->loadAvailablePetsLookup()), CompanionPansionRepository::builtInPets());
  // A successful reply with no rows is an answer, so it must come through empty and not be
  // replaced by the built-in species.
  answer(QStringLiteral("/api/Pet"), QJsonObject{{"isSuccess", true}, {"data", QJsonArray{}}});
  EXPECT_TRUE(runTask(repository_->loadAvailablePetsLookup()).isEmpty());

  be::FaultRule drop;
  // The wildcard takes in both the State and the City path, so one rule fails both look-ups below.
  drop.path = QStringLiteral("/api/Common/*");
  drop.drop = true;
  // Ten uses outlast the two look-ups, which is why the rule is cleared afterwards instead of
  // being left to run out.
  drop.times = 10;
  backend().addFault(drop);
  EXPECT_TRUE(runTask(repository_->loadStates()).isEmpty());
  EXPECT_TRUE(runTask(repository_->loadCities(1)).isEmpty());
  backend().clearFaults();
  // The reply arrives with status 200 but its body is a plain text, not an object or a list. It
  // has to read as no rows instead of raising an error.
  answer(QStringLiteral("/api/Neighborhood"), QJsonValue(QStringLiteral("<html>")));
  EXPECT_TRUE(runTask(repository_->loadNeighborhoods(101)).isEmpty());
}

// --- Picture upload ----------------------------------------------------------------------------

constexpr int kThrows = -1;
// Both markers lie below 1, so they can't be mistaken for a usable picture id; a case with a
// positive id expects exactly that number.
constexpr int kStored = 0;

struct UploadCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  // Rules ordered before the upload, each for one origin.
  std::function<void(be::DevBackend&)> faults;
  int id;                       // the id returned, kStored for the one the back end gave, kThrows
  QString message;              // errorText of the failure
  QStringList hosts;            // the hosts that saw the upload, in order
};

// The base for the status and drop rules. It is tied to one origin, so a rule for the file host
// leaves the API host answering normally.
be::FaultRule uploadRule(be::Origin origin, int times) {
  be::FaultRule rule;
  rule.method = QStringLiteral("POST");
  rule.path = kUpload;
  rule.origin = origin;
  rule.times = times;
  return rule;
}
be::FaultRule statusRule(be::Origin origin, int status, int times = 1) {
  be::FaultRule rule = uploadRule(origin, times);
  rule.status = status;
  return rule;
}
// The status stays 200: these cases put the refusal or the missing id in the body, which the
// repository has to look into.
be::FaultRule bodyRule(be::Origin origin, const QJsonObject& body, int times = 1) {
  be::FaultRule rule = be::FaultRule::jsonBody(QStringLiteral("POST"), kUpload, 200, body, times);
  rule.origin = origin;
  return rule;
}
be::FaultRule dropRule(be::Origin origin, int times = 1) {
  be::FaultRule rule = uploadRule(origin, times);
  rule.drop = true;
  return rule;
}

class PictureUploadTest : public CompanionPansionRepositoryTest, public ::testing::WithParamInterface<UploadCase> {};

// The id, the message and the hosts are checked together, because a right id alone would not
// reveal a needless second upload.
TEST_P(PictureUploadTest, TriesTheFileHostTwiceThenTheApiHost) {
  const UploadCase& c = GetParam();
  c.faults(backend());
  std::optional<int> id;
  QString message;
  try {
    id = runTask(repository_->uploadPansionPicture(QByteArray("\x89PNG picture"), QStringLiteral("لوگو.png")));
  } catch (...) {
    // Any exception type lands here and is turned into its text, so the table compares what
    // errorText gives and not the class thrown.
    message = errorText(std::current_exception());
  }
  EXPECT_EQ(id.has_value(), c.id != kThrows);
  if (c.id > 0) {
    EXPECT_EQ(id, c.id);
  }
  if (c.id == kStored) {
    // A real upload: the id names the picture the back end stored, from the host that took it.
    ASSERT_TRUE(id);
    const auto stored = backend().store().byId(QStringLiteral("pictures"), *id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("origin")).toString(), c.hosts.last());
    EXPECT_EQ(stored->value(QStringLiteral("name")).toString(), QStringLiteral("لوگو.png"));
  }
  // A case that succeeds expects an empty message, which also holds because nothing was caught.
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(sent(kUpload), c.hosts);
}

const QString kNoId = QStringLiteral("شناسه تصویر از سرور دریافت نشد.");

// A 404, a 405 or a success reply without a usable id leads to the next try: file host, file host,
// API host. No answer, a 500, a 413 or a reply with isSuccess false ends the upload after one
// request.
INSTANTIATE_TEST_SUITE_P(
    Hosts, PictureUploadTest,
    ::testing::Values(
        UploadCase{"FileHostTakesIt", [](be::DevBackend&) {}, kStored, {}, {"file"}},
        // The picture went out: sent again it could be stored twice.
        UploadCase{"NoAnswerIsNotSentAgain",
                   [](be::DevBackend& b) {
                     b.addFault(dropRule(be::Origin::File));
                     // A trap for a second try: if the upload were repeated, this reply would give
                     // id 57 and the log would hold two entries.
                     b.addFault(bodyRule(be::Origin::File, {{"isSuccess", true}, {"data", QJsonObject{{"id", 57}}}}));
                   },
                   kThrows, kPictureUploadUnknown, {"file"}},
        UploadCase{"NotFoundTwiceFallsThroughToTheApiHost", [](be::DevBackend& b) { b.addFault(statusRule(be::Origin::File, 404, 2)); }, kStored, {},
                   {"file", "file", "api"}},
        UploadCase{"MethodRefusedThenNotFound",
                   [](be::DevBackend& b) {
                     // Two different refusals, one use each, still count as the file host's two
                     // tries; the API host has no rule and stores the picture.
                     b.addFault(statusRule(be::Origin::File, 405));
                     b.addFault(statusRule(be::Origin::File, 404));
                   },
                   kStored, {}, {"file", "file", "api"}},
        UploadCase{"ServerErrorStopsAtOnce", [](be::DevBackend& b) { b.addFault(statusRule(be::Origin::File, 500)); }, kThrows,
                   QStringLiteral("آپلود تصویر انجام نشد. (کد 500)"), {"file"}},
        UploadCase{"TooLargeNamesTheLimit", [](be::DevBackend& b) { b.addFault(statusRule(be::Origin::File, 413)); }, kThrows,
                   QStringLiteral("حجم تصویر بیشتر از ۱۵ مگابایت است؛ تصویر کوچکتری انتخاب کنید. (کد 413)"), {"file"}},
        UploadCase{"RefusedReplyStopsWithItsFallback",
                   [](be::DevBackend& b) { b.addFault(bodyRule(be::Origin::File, {{"isSuccess", false}})); }, kThrows,
                   QStringLiteral("عملیات ناموفق بود."), {"file"}},
        UploadCase{"RefusedReplyShowsTheServersMessage",
                   [](be::DevBackend& b) {
                     b.addFault(bodyRule(be::Origin::File, {{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فرمت تصویر پشتیبانی نمی‌شود."}}}}}));
                   },
                   kThrows, QStringLiteral("فرمت تصویر پشتیبانی نمی‌شود."), {"file"}},
        UploadCase{"NoIdAnywhere",
                   [](be::DevBackend& b) {
                     // Both hosts report success, but 0 is no usable id and "x" is no number.
                     // After the third reply the failure is the missing id, not a status code.
                     b.addFault(bodyRule(be::Origin::File, {{"isSuccess", true}, {"data", QJsonObject{{"id", 0}}}}, 2));
                     b.addFault(bodyRule(be::Origin::Api, {{"isSuccess", true}, {"pictureId", "x"}}));
                   },
                   kThrows, kNoId, {"file", "file", "api"}},
        UploadCase{"IdAtTheTopLevelOfTheApiHost",
                   [](be::DevBackend& b) {
                     b.addFault(bodyRule(be::Origin::File, {{"isSuccess", true}}, 2));
                     // The id is also accepted outside "data", under "pictureId" and as text: "31"
                     // becomes 31.
                     b.addFault(bodyRule(be::Origin::Api, {{"isSuccess", true}, {"pictureId", "31"}}));
                   },
                   31, {}, {"file", "file", "api"}},
        UploadCase{"EveryHostUnreachableReportsTheLastFailure",
                   [](be::DevBackend& b) {
                     b.addFault(statusRule(be::Origin::File, 404, 2));
                     b.addFault(statusRule(be::Origin::Api, 404));
                   },
                   kThrows, QStringLiteral("آپلود تصویر انجام نشد. (کد 404)"), {"file", "file", "api"}}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

TEST_F(CompanionPansionRepositoryTest, UploadSendsOnePictureFilePartWithoutAContentTypeAndRefusesEmptyBytes) {
  const int id = runTask(repository_->uploadPansionPicture(QByteArray("bytes"), QStringLiteral("a.jpg")));
  ASSERT_GE(id, 1);
  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  const QByteArray body = log.first().body;
  EXPECT_TRUE(body.contains("name=\"PictureFile\"; filename=\"a.jpg\""));
  // The search covers the raw multipart body, so it is about the part's own headers; the request's
  // headers are logged separately.
  EXPECT_FALSE(body.contains("Content-Type"));
  EXPECT_FALSE(be::headerValue(log.first().headers, "Authorization").isEmpty());

  backend().clearRequestLog();
  try {
    runTask(repository_->uploadPansionPicture(QByteArray(), QStringLiteral("a.jpg")));
    // Without this line the test would pass when nothing is thrown, since the catch block would
    // simply not run.
    ADD_FAILURE() << "empty bytes were sent";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("فایل تصویر خالی است."));
  }
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

}  // namespace
}  // namespace brivel
