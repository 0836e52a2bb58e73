/*
 * Follows store comments from the JSON row through the repository and cubit to the page and its
 * answer sheet. Parsing is checked alone first; the rest runs against the in-process backend,
 * where fault rules replace, delay or lose replies. An answer travels from the sheet through the
 * cubit to a PUT, and the tests compare what the backend stored, how many requests it logged and
 * what the user is told. The main rule under test is that a write of unknown outcome is settled by
 * reading back, so an answer is neither lost without a word nor sent twice.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/store/data/store_comment_repository.h"
#include "app/features/store/presentation/pages/store_comments_page.h"
#include "app/features/store/presentation/view_models/store_comments_cubit.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that is not valid JSON gives an empty object, not an error. A typo in a case therefore
// reads as a comment with default values.
QJsonObject commentJson(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(StoreComment, ReadsEachFieldByItsRule) {
  struct Case {
    const char* name;
    const char* json;
    // Looks only at the fields its case is about, so a new field in the record does not touch the
    // table.
    std::function<bool(const StoreComment&)> holds;
  };
  // Numbers may come as text and are cut, not rounded: "12" gives 12 and 4.9 gives 4, while "x"
  // gives no status. The comment's own texts are kept with their spaces, but for the user's name
  // the word "null" and blanks count as absent and the first and last names step in. Picture ids
  // count only above 0. For the status title the object's label comes first, then the table by id,
  // then the object's own name.
  const Case cases[] = {
      {"defaults", "{}", [](const StoreComment& c) { return c.id == 0 && c.rate == 0 && !c.statusId && !c.name && !c.statusLabel && !c.userFullName; }},
      {"numbers from text and truncated", R"({"id":"12","rate":4.9,"likeCount":"3","statusId":"x"})",
       [](const StoreComment& c) { return c.id == 12 && c.rate == 4 && c.likeCount == 3 && !c.statusId; }},
      {"texts kept as sent", R"({"name":" علی ","text":5})", [](const StoreComment& c) { return c.name == " علی " && c.text == "5"; }},
      {"first name alone", R"({"user":{"firstName":"مریم","fullName":"null"}})", [](const StoreComment& c) { return c.userFullName == "مریم"; }},
      {"blank full name counts as absent", R"({"user":{"fullName":"  ","firstName":"a","lastName":"b"}})",
       [](const StoreComment& c) { return c.userFullName == "a b"; }},
      {"user that is no object", R"({"user":"x"})", [](const StoreComment& c) { return !c.userFullName && !c.userPictureId; }},
      {"picture id 0, negative, text", R"({"user":{"pictureId":0}})", [](const StoreComment& c) { return !c.userPictureId; }},
      {"picture id negative", R"({"user":{"pictureId":-4}})", [](const StoreComment& c) { return !c.userPictureId; }},
      {"picture id as text", R"({"user":{"pictureId":"8"}})", [](const StoreComment& c) { return c.userPictureId == 8; }},
      {"a status label wins over the id", R"({"statusId":1,"status":{"label":"Comment_Reject"}})",
       [](const StoreComment& c) { return c.statusId == 1 && c.statusLabel == "رد شده"; }},
      {"an id the table lacks takes the object's name", R"({"statusId":99,"status":{"name":"  ویژه  "}})",
       [](const StoreComment& c) { return c.statusLabel == "ویژه"; }},
      {"no title and an empty name", R"({"statusId":99,"status":{"name":""}})", [](const StoreComment& c) { return !c.statusLabel; }},
      {"the object's id without statusId", R"({"status":{"id":2}})", [](const StoreComment& c) { return c.statusLabel == "تأیید شده" && !c.statusId; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(StoreComment::parseJson(commentJson(c.json)))) << c.name;
  const QList<QPair<int, QString>> labels = StoreComment::commentStatusLabels();
  EXPECT_EQ(labels, (QList<QPair<int, QString>>{{1, "در انتظار تأیید"}, {2, "تأیید شده"}, {3, "رد شده"}}));
  const StoreComment a = StoreComment::parseJson(commentJson(R"({"id":5})"));
  // The id sent as text and as a number must give equal records, since equality compares the
  // parsed values and not the JSON.
  EXPECT_EQ(a, StoreComment::parseJson(commentJson(R"({"id":"5"})")));
  EXPECT_TRUE(a.toString().startsWith(QStringLiteral("StoreComment(id: 5, name: null")));
}

TEST(StoreComment, WhereTheRowsAndPicturesSit) {
  // The 2 in the middle is no object and is skipped, so three items give two rows.
  EXPECT_EQ(storeCommentRows(commentJson(R"({"data":{"items":[{"id":1},2,{"id":3}]}})")).size(), 2);
  // When both are present `list` wins over `items`: one row, not two.
  EXPECT_EQ(storeCommentRows(commentJson(R"({"data":{"list":[{"id":1}],"items":[{},{}]}})")).size(), 1);
  EXPECT_EQ(storeCommentRows(commentJson(R"({"list":[{"id":1}]})")).size(), 1);
  EXPECT_TRUE(storeCommentRows(commentJson(R"({"data":"x"})")).isEmpty());
  // An object under data without an address does not end the search; the outer url is taken next.
  EXPECT_EQ(storeCommentPicturePath(commentJson(R"({"data":{},"url":"/a.png"})")), QStringLiteral("/a.png"));
  EXPECT_EQ(storeCommentPicturePath(commentJson(R"({"data":{"path":" /b.png "}})")), QStringLiteral("/b.png"));
  EXPECT_EQ(storeCommentPicturePath(commentJson(R"({"data":{"url":null,"filePath":"/c.png"}})")), QStringLiteral("/c.png"));
  // A blank address counts as none, so no picture address is made from spaces.
  EXPECT_EQ(storeCommentPicturePath(commentJson(R"({"data":{"url":"  "}})")), std::nullopt);
}

// Adds a window for the page tests and helpers that seed comments, read a stored one and count
// requests.
class StoreCommentsTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, as the tests rely on its backend and client.
    DioClientFixture::SetUp();
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(1100, 800);
  }
  // Counts what was logged since the last clear; tests that need the requests of one step alone
  // clear the log just before it.
  int requests(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Replaces all stored comments, so the count is exact. The statuses cycle through 1 to 3: row 1
  // gets 2, row 2 gets 3, row 3 gets 1.
  void seedComments(int count, qint64 store = 501) {
    QList<QJsonObject> rows;
    for (int i = 1; i <= count; ++i) rows.append(QJsonObject{{"id", i}, {"storeId", store}, {"text", "نظر"}, {"statusId", 1 + i % 3}});
    backend().store().replace(QStringLiteral("store_comments"), rows);
  }
  // A missing row gives an empty object, so a check on one of its values fails normally instead of
  // dereferencing an empty optional.
  QJsonObject storedComment(qint64 id) const { return backend().store().byId(QStringLiteral("store_comments"), id).value_or(QJsonObject()); }
  // A new repository for each call, so picture look-ups kept by an earlier one do not carry over.
  StoreCommentRepository repository() { return StoreCommentRepository(http(), backend().fileUrl()); }

  // Parent of the pages and base of the overlay host. The tests delete their page themselves,
  // while the local host still exists.
  QWidget window_;
};

TEST_F(StoreCommentsTest, EveryPageIsReadAndEachPictureOnce) {
  signInAs(QStringLiteral("seller"));
  StoreCommentRepository repo = repository();
  const QList<StoreComment> comments = test::runTask(repo.getComments());
  ASSERT_EQ(comments.size(), 137);
  // 137 comments at 100 a page: one full page and one of 37.
  EXPECT_EQ(requests("GET", StoreCommentRepository::kPath), 2);
  EXPECT_TRUE(std::is_sorted(comments.begin(), comments.end(), [](const StoreComment& a, const StoreComment& b) { return a.id > b.id; }));
  // One user with a picture on two comments: one request, the same address on both.
  EXPECT_EQ(requests("GET", QStringLiteral("/api/Common/Picture/8180")), 1);
  QStringList urls;
  for (const StoreComment& c : comments)
    if (c.userPictureUrl) urls.append(*c.userPictureUrl);
  ASSERT_EQ(urls.size(), 2);
  EXPECT_EQ(urls[0], urls[1]);
  EXPECT_EQ(urls[0], backend().fileUrl().toString() + QStringLiteral("/ReserveKit/store-501-logo.png"));
  (void)test::runTask(repo.getComments());
  // The log was not cleared, so a count that is still 1 means the second read asked for no picture
  // again.
  EXPECT_EQ(requests("GET", QStringLiteral("/api/Common/Picture/8180")), 1) << "the repository keeps its look-ups";
}

TEST_F(StoreCommentsTest, PagingStopsWhereItShould) {
  signInAs(QStringLiteral("seller"));
  // `pages` is the number of GETs expected and `read` the number of comments kept.
  struct Case {
    const char* name;
    int rows;
    bool withoutTotal;
    int pages;
    int read;
  };
  const Case cases[] = {
      {"a full first page and a total of 100", 100, false, 1, 100},
      {"a full first page and no total", 100, true, 2, 100},
      {"more than 2,000", 2100, false, 20, 2000},
  };
  for (const Case& c : cases) {
    seedComments(c.rows);
    if (c.withoutTotal) {
      // The rule answers the first page with 100 rows and no total. The store is emptied behind
      // it, so the second request, needed because a full page may have a successor, finds nothing:
      // 2 pages, 100 comments.
      QJsonArray page;
      for (int i = 1; i <= 100; ++i) page.append(QJsonObject{{"id", i}});
      backend().addFault(be::FaultRule::jsonBody("GET", StoreCommentRepository::kPath, 200, QJsonObject{{"data", page}}));
      backend().store().replace(QStringLiteral("store_comments"), {});
    }
    // Has to follow the seeding and come before the read, so the page count belongs to this case
    // alone.
    backend().clearRequestLog();
    StoreCommentRepository repo = repository();
    EXPECT_EQ(test::runTask(repo.getComments()).size(), c.read) << c.name;
    EXPECT_EQ(requests("GET", StoreCommentRepository::kPath), c.pages) << c.name;
    backend().clearFaults();
  }
}

TEST_F(StoreCommentsTest, ARefusedPageFailsTheLoadAndUpdateTextsFollowTheReply) {
  signInAs(QStringLiteral("seller"));
  backend().addFault(be::FaultRule::jsonBody("GET", StoreCommentRepository::kPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "دسترسی به نظرات ندارید."}}}}}));
  StoreCommentsCubit cubit(std::make_shared<StoreCommentRepository>(http(), backend().fileUrl()));
  test::runTask(cubit.load());
  ASSERT_TRUE(cubit.state().error());
  EXPECT_EQ(cubit.state().error()->message, QStringLiteral("دسترسی به نظرات ندارید."));
  // Nothing is sent from an error.
  backend().clearRequestLog();
  // Only a loaded state has a list to answer in, so the call has to end without a request and
  // without touching the stored comment.
  test::runTask(cubit.answer(StoreComment{.id = 1001}, 2, QStringLiteral("x")));
  EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), 0);

  struct Case {
    QJsonObject reply;
    // The message of the expected exception; empty when the reply counts as success.
    std::optional<QString> thrown;
  };
  // A refusal without messages gets a general sentence, and a text in item2 serves as well as one
  // in item1. A reply with no isSuccess key and null data is accepted: only an explicit false
  // refuses.
  const Case cases[] = {
      {{{"isSuccess", false}}, QStringLiteral("عملیات ناموفق بود.")},
      {{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item2", "متن پاسخ طولانی است."}}}}}, QStringLiteral("متن پاسخ طولانی است.")},
      {{{"data", QJsonValue::Null}}, std::nullopt},
  };
  for (const Case& c : cases) {
    backend().addFault(be::FaultRule::jsonBody("PUT", StoreCommentRepository::kPath, 200, c.reply));
    StoreCommentRepository repo = repository();
    try {
      test::runTask(repo.updateComment(1001, 2, QStringLiteral("ممنون")));
      // Reached when nothing was thrown, so a case that expects an exception fails here instead of
      // passing unnoticed.
      EXPECT_FALSE(c.thrown);
    } catch (const ApiException& e) {
      EXPECT_EQ(e.message(), c.thrown.value_or(QStringLiteral("(none)")));
    }
  }
}

TEST_F(StoreCommentsTest, AnAnswerIsSentOnceAndAnOlderPullCannotUndoIt) {
  signInAs(QStringLiteral("seller"));
  StoreCommentsCubit cubit(std::make_shared<StoreCommentRepository>(http(), backend().fileUrl()));
  // Keeps each state in the order it was published, for the check at the end that no two
  // neighbours are equal.
  QList<StoreCommentsState> published;
  QObject::connect(&cubit, &StoreCommentsCubit::stateChanged, &cubit, [&](const StoreCommentsState& s) { published.append(s); });
  test::runTask(cubit.load());
  ASSERT_TRUE(cubit.state().loaded());
  const StoreComment target = cubit.state().loaded()->comments.first();
  // The pull's list is the one before the answer, and it comes back late.
  QJsonArray old;
  // Copied before the answer is started; taken later, the list could already hold the new text and
  // would prove nothing.
  for (const QJsonObject& row : backend().store().all(QStringLiteral("store_comments"))) old.append(row);
  be::FaultRule stale = be::FaultRule::jsonBody("GET", StoreCommentRepository::kPath, 200, QJsonObject{{"isSuccess", true}, {"data", old}, {"totalCount", old.size()}});
  // Long enough for the answer to be stored and confirmed first, so the old list arrives last,
  // where it could overwrite the new text.
  stale.delayMs = 600;
  // The padded text checks that the answer is trimmed before it is sent; the stored value below
  // has no spaces around it.
  QCoro::Task<void> answering = cubit.answer(target, 2, QStringLiteral("  سپاس از شما  "));
  // True at once, because the coroutine runs up to its first wait when called. Marking the comment
  // busy before the request goes out is what lets a view block a second press.
  ASSERT_EQ(cubit.state().loaded()->busyId, target.id);
  // Queued only now, so that neither the first load nor the start of the answer can use it up.
  backend().addFault(stale);
  QCoro::Task<void> pulling = cubit.load();
  test::runTask(std::move(answering));
  test::runTask(std::move(pulling));
  // The pull that overlaps the answer must not cause the PUT to be repeated.
  EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), 1);
  EXPECT_EQ(storedComment(target.id).value("answer"), QStringLiteral("سپاس از شما"));
  ASSERT_TRUE(cubit.state().loaded());
  const StoreComment shown = cubit.state().loaded()->comments.first();
  EXPECT_EQ(shown.answer, QStringLiteral("سپاس از شما"));
  EXPECT_EQ(shown.statusId, 2);
  EXPECT_EQ(cubit.state().loaded()->toast, StoreCommentsCubit::kSaved);
  for (qsizetype i = 1; i < published.size(); ++i) EXPECT_FALSE(published[i] == published[i - 1]) << "an equal state was published again";
}

TEST_F(StoreCommentsTest, TheAnswerUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // The faults share one backend. Without the reset, an answer stored under one fault would make
    // the check of the next one wrong.
    backend().reset();
    signInAs(QStringLiteral("seller"));
    // This fault concerns a user who acts for a provider, so the membership is entered before the
    // load and left at the end of the loop body.
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    StoreCommentsCubit cubit(std::make_shared<StoreCommentRepository>(http(), backend().fileUrl()));
    test::runTask(cubit.load());
    const StoreComment target = cubit.state().loaded()->comments.at(3);
    // Added after the load, so the loop's first reads go through untouched and the fault meets the
    // answer.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreCommentRepository::kPath);
    test::runTask(cubit.answer(target, 3, QStringLiteral("بررسی شد")));
    // Only the renewal sends the PUT twice, since its first try is turned away before anything is
    // stored. A reply lost after storing must be settled by reading, not by a second PUT.
    EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), fault == test::WriteFault::Renewal ? 2 : 1);
    const bool stored = storedComment(target.id).value("answer") == QJsonValue(QStringLiteral("بررسی شد"));
    const StoreCommentsState::Loaded* loaded = cubit.state().loaded();
    ASSERT_TRUE(loaded);
    // Must hold for each fault: a busy mark left behind would block the comment after a failure.
    EXPECT_FALSE(loaded->busyId);
    // The two faults where the answer does reach the store end as a plain success. In the others
    // nothing is stored, and the user gets a warning and no toast.
    if (fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal) {
      EXPECT_TRUE(stored);
      EXPECT_EQ(loaded->toast, StoreCommentsCubit::kSaved);
    } else {
      EXPECT_FALSE(stored);
      EXPECT_TRUE(loaded->warning.has_value());
      EXPECT_FALSE(loaded->toast.has_value());
    }
    acting_.exit();
  }
}

TEST_F(StoreCommentsTest, ThePageFiltersCountsAndAnswersInItsSheet) {
  signInAs(QStringLiteral("seller"));
  test::RecordingOverlayHost host(&window_);
  auto* page = new StoreCommentsPage(StoreCommentsSeams{.client = &http(), .fileHost = backend().fileUrl()}, &window_);
  page->resize(1100, 800);
  window_.show();
  // The page starts its own load, so the test waits for the state and does not call load() itself.
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().loaded() != nullptr; }));
  const QList<StoreComment> all = page->cubit().state().loaded()->comments;
  const auto chipCount = [&](const QString& name) { return page->findChild<AppChoiceChip*>(name)->countText(); };
  EXPECT_EQ(chipCount(QStringLiteral("storeCommentChipAll")), QStringLiteral("۱۳۷"));
  page->setFilter(2);
  // Counted from the loaded list and not written as a number, so the check follows the seeded
  // data.
  const int accepted = int(std::count_if(all.begin(), all.end(), [](const StoreComment& c) { return c.statusId == 2; }));
  EXPECT_EQ(page->shown().size(), accepted);
  EXPECT_EQ(chipCount(QStringLiteral("storeCommentChipAll")), QStringLiteral("۱۳۷")) << "counts are over every comment";
  // A status no comment has: the chips stay and the line says so.
  backend().store().replace(QStringLiteral("store_comments"),
                            {QJsonObject{{"id", 1}, {"storeId", 501}, {"statusId", 1}, {"text", "خوب"}, {"answer", "  "}, {"name", ""}}});
  // Filter 2 is still active while the only comment left has status 1, which gives the no-match
  // line instead of the empty view.
  test::runTask(page->cubit().load());
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("storeCommentsNoMatch")), nullptr);
  page->setFilter(1);
  // The list builds the rows it shows once laid out; the newest list is the last child.
  const auto firstCard = [&]() -> StoreCommentCard* {
    const QList<AppAdaptiveList*> lists = page->findChildren<AppAdaptiveList*>(QStringLiteral("storeCommentsList"));
    return lists.isEmpty() ? nullptr : qobject_cast<StoreCommentCard*>(lists.last()->itemView(0));
  };
  ASSERT_TRUE(test::waitUntil([&] { return firstCard() != nullptr; }));
  StoreCommentCard* card = firstCard();
  // The stored answer is two spaces, which counts as none: the card hides it and offers to answer.
  // The empty name gives the general user name in the same way, and the avatar letter is the first
  // letter of that name.
  EXPECT_FALSE(card->showsAnswer());
  EXPECT_EQ(card->answerButton()->label(), QStringLiteral("پاسخ و تأیید"));
  EXPECT_EQ(card->comment().displayName(), QStringLiteral("کاربر بریول"));
  EXPECT_EQ(card->avatarLetter(), QStringLiteral("ک"));

  // Unchanged (spaces alone) is refused in the sheet; a new status with a blank answer is sent.
  QCoro::Task<void> opening = page->openAnswerSheet(card->comment());
  // The sheet is there as soon as the call returns, as it opens before the coroutine's first wait.
  // The task itself stays pending until the sheet closes.
  ASSERT_NE(page->answerSheet(), nullptr);
  StoreCommentAnswerSheet* sheet = page->answerSheet();
  sheet->answerField()->setText(QStringLiteral("   "));
  backend().clearRequestLog();
  test::runTask(sheet->send());
  EXPECT_EQ(sheet->answerField()->errorText(), QStringLiteral("پاسخ بنویسید یا وضعیت نظر را تغییر دهید."));
  EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), 0);
  sheet->statusControl()->setValue(2);
  // The signal is emitted by hand, as a choice made by the user would do, so that whatever listens
  // for the change sees status 2.
  Q_EMIT sheet->statusControl()->changed(2);
  test::runTask(sheet->send());
  EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), 1);
  EXPECT_EQ(storedComment(1).value("statusId").toInt(), 2);
  // No text is stored for the blank answer. toString() is empty for a missing or null value as
  // well, so the check leaves open which of them the backend holds.
  EXPECT_EQ(storedComment(1).value("answer").toString(), QString());
  // Ends only when the sheet has closed, so running it to its end proves that the successful send
  // closed it.
  test::runTask(std::move(opening));
  EXPECT_EQ(host.layerCount(), 0);

  // A store without comments: the empty view.
  signInAs(QStringLiteral("multi"));
  // The same page and cubit read again for the new account; nothing may remain of the previous
  // store's comment or filter line.
  test::runTask(page->cubit().load());
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("storeCommentsEmpty")), nullptr);
  delete page;
}

// Through the sheet: a lost answer or a 502 keeps the sheet open with the typed answer and the
// reason; a stored one closes it. A second press after the doubt sends nothing more.
TEST_F(StoreCommentsTest, TheSheetKeepsTheTypedAnswerUntilItIsStored) {
  signInAs(QStringLiteral("seller"));
  test::RecordingOverlayHost host(&window_);
  auto* page = new StoreCommentsPage(StoreCommentsSeams{.client = &http(), .fileHost = backend().fileUrl()}, &window_);
  page->resize(1100, 800);
  window_.show();
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().loaded() != nullptr; }));
  // Copied out of the state, because later loads replace the list it came from.
  const StoreComment target = page->cubit().state().loaded()->comments.at(2);
  QCoro::Task<void> opening = page->openAnswerSheet(target);
  StoreCommentAnswerSheet* sheet = page->answerSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->answerField()->setText(QStringLiteral("پاسخ تازهٔ فروشگاه"));
  backend().clearRequestLog();
  test::addWriteFault(backend(), test::WriteFault::BadGateway, QStringLiteral("PUT"), StoreCommentRepository::kPath);
  test::runTask(sheet->send());
  // One layer is the open sheet. Together with the typed text below it shows that a failed send
  // costs the user nothing.
  EXPECT_EQ(host.layerCount(), 1);
  EXPECT_EQ(sheet->answerField()->text(), QStringLiteral("پاسخ تازهٔ فروشگاه"));
  EXPECT_FALSE(sheet->answerField()->errorText().isEmpty());
  // Stored, then the answer lost and the read-back failing too: the doubt is said, and kept.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("PUT"), StoreCommentRepository::kPath);
  // The lost reply makes the cubit read back, and this rule makes that read fail as well. With
  // neither reply usable the outcome stays unknown, and the sheet has to say so instead of
  // claiming success or failure.
  backend().addFault(be::FaultRule::jsonBody("GET", StoreCommentRepository::kPath, 503, QJsonObject{{"isSuccess", false}}));
  test::runTask(sheet->send());
  EXPECT_EQ(sheet->answerField()->errorText(), kWriteOutcomeUnknown);
  EXPECT_EQ(host.layerCount(), 1);
  // The next press reads first, finds it stored and sends nothing.
  test::runTask(sheet->send());
  // One PUT met the 502 and one was stored with its reply lost. The third press adds none, as the
  // read before it finds the answer already there.
  EXPECT_EQ(requests("PUT", StoreCommentRepository::kPath), 2);
  EXPECT_EQ(storedComment(target.id).value("answer"), QStringLiteral("پاسخ تازهٔ فروشگاه"));
  // Completes because the third press closed the sheet; after the first two it would still be
  // waiting.
  test::runTask(std::move(opening));
  EXPECT_EQ(host.layerCount(), 0);
  delete page;
}

}  // namespace
}  // namespace brivel
