// The reserve chat over the stand-in back end: the repository's pages and picture steps, and the
// page's state (first load, older pages, 5 s poll on a manual clock, sends, read marks) with its
// view in a shown window.
#include "app/features/companion/presentation/pages/companion_reserve_chat_page.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

const ReserveChatPaths kChat = ReserveChatPaths::companion();
constexpr qint64 kCentreUser = 1005;
constexpr qint64 kCustomer = 7101;

bool chatSettle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QJsonObject chatMessage(qint64 id, qint64 sender, int type = kReserveChatText, const QString& content = QStringLiteral("سلام")) {
  return QJsonObject{{"id", id}, {"companionReserveId", 3301}, {"senderUserId", sender}, {"companionReserveMessageTypeId", type}, {"content", content}};
}

QJsonObject chatPage(const QList<QJsonObject>& messages) {
  QJsonArray list;
  for (const QJsonObject& m : messages) list.append(m);
  return QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}}}};
}

QByteArray chatPng() {
  return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

class ReserveChatTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("companion"));
    repository_ = makeCompanionReserveChatRepository(http(), backend().fileUrl());
  }
  void TearDown() override {
    window_.reset();
    // A read mark is never waited for: let the last one end before the client goes.
    chatSettle([] { return false; }, 300);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  static QJsonObject bodyOf(const be::LoggedRequest& e) { return QJsonDocument::fromJson(e.body).object(); }

  CompanionReserveChatPage* openPage(qint64 id, const QString& name = QString(), bool fromOperator = false) {
    if (!window_) {
      window_ = std::make_unique<QWidget>();
      window_->setLayoutDirection(Qt::RightToLeft);
      window_->resize(900, 700);
      host_ = new WindowOverlayHost(window_.get());
      auto* layout = new QVBoxLayout(window_.get());
      layout->setContentsMargins(0, 0, 0, 0);
      window_->show();
    }
    CompanionReserveChatDeps deps;
    deps.client = &http();
    deps.timers = &clock_;
    deps.fileHost = backend().fileUrl();
    deps.navigate = [this](const QString& location) { navigated_.append(location); };
    deps.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<ReserveChatPicked>> { co_return picked_; };
    auto* page = new CompanionReserveChatPage(id, name, fromOperator, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    return page;
  }
  static bool ready(CompanionReserveChatPage* page) { return !page->model()->loading(); }
  QString toastText() const {
    QWidget* toast = host_ ? host_->toastWidget() : nullptr;
    if (!toast) return {};
    QStringList texts;
    for (AppText* text : toast->findChildren<AppText*>()) texts.append(text->text());
    return texts.join(QLatin1Char('|'));
  }
  void tick() {
    clock_.advance(std::chrono::seconds(ReserveChatModel::kPollSeconds));
    QCoreApplication::processEvents();
  }

  std::shared_ptr<ReserveChatRepository> repository_;
  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  test::ManualClock clock_;
  QStringList navigated_;
  std::optional<ReserveChatPicked> picked_;
};

TEST_F(ReserveChatTest, PagesAskTheirOwnSizeAndOrderAndComeSortedById) {
  struct Case {
    std::optional<qint64> after;
    std::optional<qint64> before;
    QString pageSize;
    QString sortBy;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt, "30", "1"}, Case{9040, std::nullopt, "100", "2"}, Case{std::nullopt, 9020, "30", "1"}}) {
    backend().clearRequestLog();
    // The server's order is not the chat's: whatever comes is sorted ascending.
    backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatPage({chatMessage(7, kCustomer), chatMessage(3, kCentreUser), chatMessage(5, kCustomer)})));
    const QList<ReserveChatMessage> page = runTask(repository_->load(3301, c.after, c.before));
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[0].id, 3);
    EXPECT_EQ(page[2].id, 7);
    const auto requests = sent(kChat.messages, "GET");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue("companionReserveId"), "3301");
    EXPECT_EQ(requests[0].queryValue("pageIndex"), "1");
    EXPECT_EQ(requests[0].queryValue("pageSize"), c.pageSize);
    EXPECT_EQ(requests[0].queryValue("sortBy"), c.sortBy);
    EXPECT_EQ(requests[0].queryValue("afterMessageId"), c.after ? QString::number(*c.after) : QString());
    EXPECT_EQ(requests[0].queryValue("beforeMessageId"), c.before ? QString::number(*c.before) : QString());
  }
  // The seed itself: the newest 30 of 45, oldest first.
  const QList<ReserveChatMessage> seeded = runTask(repository_->load(3301));
  ASSERT_EQ(seeded.size(), 30);
  EXPECT_EQ(seeded.first().id, 9016);
  EXPECT_EQ(seeded.last().id, 9045);
}

TEST_F(ReserveChatTest, AMessageReadsItsTypeAttachmentsAndReplyTolerantly) {
  const QJsonObject m{{"id", "12"},
                      {"senderUserId", 4.9},
                      {"companionReserveMessageType", QJsonObject{{"id", 141}}},
                      {"content", QJsonValue::Null},
                      {"createDate", "2026-12-17T09:05:00+03:30"},
                      {"replyToMessage", QJsonObject{{"content", "قبلی"}}},
                      {"attachments", QJsonArray{QJsonObject{{"url", ""}, {"thumbnailUrl", "/StaticFile/t.png"}}, QJsonObject{}, 5}}};
  const ReserveChatMessage read = ReserveChatMessage::fromJson(m, kChat);
  EXPECT_EQ(read.id, 12);
  EXPECT_EQ(read.senderUserId, 4);
  EXPECT_EQ(read.typeId, kReserveChatPicture);
  EXPECT_TRUE(read.content.isEmpty());
  ASSERT_TRUE(read.createDate.has_value());
  EXPECT_EQ(read.createDate->toString("HH:mm"), "09:05");
  EXPECT_EQ(read.replyContent, "قبلی");
  ASSERT_EQ(read.attachments.size(), 1);
  EXPECT_TRUE(read.attachments[0].endsWith("/StaticFile/t.png"));
  // A huge number is no type: a system line, not an overflow.
  EXPECT_FALSE(ReserveChatMessage::fromJson(QJsonObject{{"companionReserveMessageTypeId", 1e300}}, kChat).isBubble());
}

TEST_F(ReserveChatTest, APictureIsUploadedLookedUpPostedAndAttachedAsWebp) {
  EXPECT_EQ(ReserveChatRepository::webpName("photo.final.jpg"), "photo.final.webp");
  EXPECT_EQ(ReserveChatRepository::webpName("photo"), "photo.webp");
  const QByteArray png = chatPng();
  runTask(repository_->sendImage(3302, png, "photo.final.jpg", kCentreUser));
  QStringList order;
  for (const auto& e : backend().requestLog()) order.append(QString::fromLatin1(e.method) + ' ' + e.path.section('/', 0, 3));
  const QStringList expected{"POST /api/PictureUpload", "GET /api/Common/Picture", "POST /api/CompanionReserveMessage", "POST /api/CompanionReserveMessageAttachment"};
  EXPECT_EQ(order, expected);
  const QJsonObject message = bodyOf(sent(kChat.messages, "POST").value(0));
  EXPECT_EQ(message.value("companionReserveMessageTypeId").toInt(), kReserveChatPicture);
  EXPECT_TRUE(message.value("content").isNull());
  const QJsonObject attachment = bodyOf(sent(kChat.attachments, "POST").value(0));
  EXPECT_EQ(attachment.value("fileName").toString(), "photo.final.webp");
  EXPECT_EQ(attachment.value("contentType").toString(), "image/webp");
  EXPECT_EQ(attachment.value("fileSize").toInt(), png.size());
  const QList<ReserveChatMessage> after = runTask(repository_->load(3302));
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after[0].attachments.size(), 1);
}

TEST_F(ReserveChatTest, AFailedAttachmentTakesItsMessageBackAndAnEmptyAddressPostsNone) {
  const QByteArray bytes = chatPng();
  backend().addFault(be::FaultRule::jsonBody("POST", kChat.attachments, 500, QJsonObject{{"isSuccess", false}}));
  EXPECT_THROW(runTask(repository_->sendImage(3302, bytes, "a.png", kCentreUser)), ApiFailure);
  const auto deletes = sent(kChat.messages, "DELETE");
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_GT(deletes[0].queryValue("id").toLongLong(), 0);
  EXPECT_TRUE(runTask(repository_->load(3302)).isEmpty());

  backend().clearRequestLog();
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.picture + "/*", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"url", " null "}}}}));
  try {
    runTask(repository_->sendImage(3302, bytes, "a.png", kCentreUser));
    ADD_FAILURE() << "an empty picture address went on";
  } catch (const ApiFailure& failure) {
    EXPECT_EQ(failure.message(), ReserveChatRepository::kNoPictureUrl);
  }
  EXPECT_TRUE(sent(kChat.messages, "POST").isEmpty());
}

// The sender is the session's: a client's other id is refused by the server, and an unknown one
// never leaves the client.
TEST_F(ReserveChatTest, TheSenderIsTheSignedInUser) {
  EXPECT_THROW(runTask(repository_->sendText(3302, "x", 0)), StateError);
  EXPECT_TRUE(sent(kChat.messages, "POST").isEmpty());
  EXPECT_THROW(runTask(repository_->sendText(3302, "x", kCustomer)), ApiFailure);
  EXPECT_EQ(sent(kChat.messages, "POST").value(0).status, 403);
  EXPECT_GT(runTask(repository_->sendText(3302, "x", kCentreUser)), 0);
  EXPECT_EQ(runTask(repository_->currentUserId()), kCentreUser);
}

TEST_F(ReserveChatTest, ThirtyMessagesOfferOlderOnesAndTwentyNineDoNot) {
  for (int size : {30, 29}) {
    SCOPED_TRACE(size);
    QList<QJsonObject> messages;
    for (int i = 1; i <= size; ++i) messages.append(chatMessage(i, kCustomer));
    backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatPage(messages)));
    auto* page = openPage(3301);
    ASSERT_TRUE(chatSettle([&] { return ready(page); }));
    EXPECT_EQ(page->model()->hasMore(), size == 30);
    EXPECT_EQ(page->view()->olderButton()->isVisibleTo(window_.get()), size == 30);
    delete page;
  }
}

// Older pages go above without moving what is read, and stay after a send's reload (whose
// newest page used to replace the list and cut the older ones off).
TEST_F(ReserveChatTest, OlderPagesGoAboveAndStayAfterASend) {
  auto* page = openPage(3301, "نگار احمدی");
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  ReserveChatView* view = page->view();
  QScrollBar* bar = view->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(chatSettle([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  EXPECT_EQ(page->model()->messages().size(), 30);
  bar->setValue(bar->maximum() / 2);
  const qint64 reading = page->model()->messages()[10].id;
  const int before = view->scrollArea()->bubbleRect(reading).top();
  runTask(view->loadOlder());
  EXPECT_EQ(page->model()->messages().size(), 45);
  EXPECT_FALSE(page->model()->hasMore());
  ASSERT_TRUE(chatSettle([&] {
    QCoreApplication::processEvents();
    return view->scrollArea()->bubbleRect(reading).top() == before;
  }, 2000));

  test::typeText(view->composer()->lineEdit(), QStringLiteral("پیام تازه"));
  runTask(view->send());
  EXPECT_EQ(page->model()->messages().size(), 46);
  EXPECT_EQ(page->model()->messages().first().id, 9001);
  EXPECT_TRUE(view->composer()->text().isEmpty());
  EXPECT_EQ(sent(kChat.messages, "POST").size(), 1);
  EXPECT_EQ(bodyOf(sent(kChat.messages, "POST")[0]).value("senderUserId").toInteger(), kCentreUser);
}

TEST_F(ReserveChatTest, APollAddsOnlyUnseenMessagesAndMarksReadUpToTheCustomersLast) {
  auto* page = openPage(3301);
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  // The seed's newest customer message is the read mark, not the centre's own later ones.
  ASSERT_TRUE(chatSettle([&] { return sent(kChat.read, "PUT").size() == 1; }));
  EXPECT_EQ(bodyOf(sent(kChat.read, "PUT")[0]).value("lastMessageId").toInteger(), 9045);
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200,
                                             chatPage({chatMessage(9045, kCustomer), chatMessage(9050, kCustomer), chatMessage(9051, kCentreUser)})));
  tick();
  ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == 32; }));
  const auto polls = sent(kChat.messages, "GET");
  EXPECT_EQ(polls.last().queryValue("afterMessageId"), "9045");
  EXPECT_EQ(polls.last().queryValue("sortBy"), "2");
  ASSERT_TRUE(chatSettle([&] { return sent(kChat.read, "PUT").size() == 2; }));
  EXPECT_EQ(bodyOf(sent(kChat.read, "PUT")[1]).value("lastMessageId").toInteger(), 9050);
  // The same messages again: nothing added, no read mark.
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatPage({chatMessage(9050, kCustomer), chatMessage(9051, kCentreUser)})));
  tick();
  ASSERT_TRUE(chatSettle([&] { return sent(kChat.messages, "GET").size() == polls.size() + 1; }));
  chatSettle([] { return false; }, 200);
  EXPECT_EQ(page->model()->messages().size(), 32);
  EXPECT_EQ(sent(kChat.read, "PUT").size(), 2);
}

// Before a first load succeeded the user is unknown: no poll, no read mark (every message would
// have counted as the customer's and been marked read).
TEST_F(ReserveChatTest, NothingPollsOrMarksBeforeAFirstLoadSucceeded) {
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 500, QJsonObject{{"isSuccess", false}}));
  auto* page = openPage(3301);
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  ASSERT_TRUE(page->model()->error().has_value());
  EXPECT_NE(page->view()->findChild<QWidget*>("reserveChatRetry"), nullptr);
  tick();
  tick();
  QCoreApplication::processEvents();
  EXPECT_EQ(sent(kChat.messages, "GET").size(), 1);
  EXPECT_TRUE(sent(kChat.read, "PUT").isEmpty());
  test::tap(page->view()->findChild<AppButton*>("reserveChatRetry"));
  ASSERT_TRUE(chatSettle([&] { return page->model()->loaded(); }));
  EXPECT_EQ(page->model()->messages().size(), 30);
}

// A text that reached the server is no failure when the reload after it fails: no toast inviting
// a second send; the next poll shows it. A second send while one runs sends nothing.
TEST_F(ReserveChatTest, ASendIsSingleFlightAndItsReloadFailureIsNoError) {
  auto* page = openPage(3302);
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  EXPECT_NE(page->view()->findChild<QWidget*>("reserveChatEmpty"), nullptr);
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 500, QJsonObject{{"isSuccess", false}}));
  bool firstDone = false;
  std::optional<QString> first;
  [](ReserveChatModel* model, bool* done, std::optional<QString>* out) -> QCoro::Task<void> {
    *out = co_await model->send(QStringLiteral("اول"));
    *done = true;
  }(page->model(), &firstDone, &first);
  EXPECT_TRUE(page->model()->sending());
  EXPECT_FALSE(page->view()->sendButton()->isEnabled());
  EXPECT_EQ(runTask(page->model()->send(QStringLiteral("دوم"))), std::nullopt);
  ASSERT_TRUE(chatSettle([&] { return firstDone; }));
  EXPECT_EQ(first, std::nullopt);
  EXPECT_EQ(sent(kChat.messages, "POST").size(), 1);
  EXPECT_TRUE(toastText().isEmpty());
  EXPECT_TRUE(page->model()->messages().isEmpty());
  tick();
  ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == 1; }));
  EXPECT_EQ(page->model()->messages()[0].content, QStringLiteral("اول"));
}

enum class ChatFault { NoAnswer, StoredThenLost, ServerError, Renewal, Forbidden };

// A text and a picture under every fault: each write reaches the server once (the renewal
// repeats the one the 401 refused), a message stored before its answer was lost is read back
// after the last id the chat knew and counts as sent (a picture message gets its picture), a
// failure is told, and what the server stored shows.
TEST_F(ReserveChatTest, WritesUnderEveryFault) {
  // Which write meets the fault: the text's POST, the picture message's POST, its attachment.
  enum class Target { Text, PictureMessage, PictureAttachment };
  struct Case {
    ChatFault fault;
    const char* name;
    bool succeeds;     // for the message POSTs; an attachment lost after it was stored still fails
    int arrivals;
  };
  const Case cases[] = {{ChatFault::NoAnswer, "no answer", false, 1},
                        {ChatFault::StoredThenLost, "dropped after it was stored", true, 1},
                        {ChatFault::ServerError, "503", false, 1},
                        {ChatFault::Renewal, "401 with renewal", true, 2},
                        {ChatFault::Forbidden, "403", false, 1}};
  for (const Target target : {Target::Text, Target::PictureMessage, Target::PictureAttachment}) {
    for (const Case& c : cases) {
      const bool picture = target != Target::Text;
      const bool succeeds = target == Target::PictureAttachment && c.fault == ChatFault::StoredThenLost ? false : c.succeeds;
      SCOPED_TRACE(std::string(target == Target::Text ? "text, " : target == Target::PictureMessage ? "picture message, " : "attachment, ") + c.name);
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("companion"));
      auto* page = openPage(3302);
      ASSERT_TRUE(chatSettle([&] { return ready(page) && page->model()->loaded(); }));
      backend().clearRequestLog();
      const QString path = target == Target::PictureAttachment ? kChat.attachments : kChat.messages;
      test::addWriteFault(backend(), c.fault == ChatFault::NoAnswer         ? test::WriteFault::NoAnswer
                                     : c.fault == ChatFault::StoredThenLost ? test::WriteFault::StoredThenLost
                                     : c.fault == ChatFault::Renewal        ? test::WriteFault::Renewal
                                     : c.fault == ChatFault::Forbidden      ? test::WriteFault::ActingForbidden
                                                                            : test::WriteFault::BadGateway,
                          QStringLiteral("POST"), path);
      std::optional<QString> failed;
      if (picture) {
        picked_ = ReserveChatPicked{chatPng(), QStringLiteral("a.jpg")};
        failed = runTask(page->model()->sendImage(picked_->bytes, picked_->fileName));
      } else {
        failed = runTask(page->model()->send(QStringLiteral("سلام")));
      }
      EXPECT_EQ(!failed.has_value(), succeeds);
      if (failed) { EXPECT_FALSE(failed->isEmpty()); }
      EXPECT_EQ(sent(path, "POST").size(), c.arrivals);
      if (target == Target::PictureAttachment) {
        // A half-made picture message is taken back whenever its attachment is not known stored.
        EXPECT_EQ(sent(kChat.messages, "DELETE").size(), succeeds ? 0 : 1);
        EXPECT_EQ(sent(kChat.messages, "POST").size(), 1);
      }
      if (target == Target::PictureMessage) {
        // The picture goes only to a message the server holds, and nothing is taken back.
        EXPECT_EQ(sent(kChat.attachments, "POST").size(), succeeds ? 1 : 0);
        EXPECT_EQ(sent(kChat.messages, "DELETE").size(), 0);
      }
      // The list shows what the server holds, after a failure too, with no second message.
      tick();
      const bool shown = succeeds || (target == Target::Text && c.fault == ChatFault::StoredThenLost);
      ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == (shown ? 1 : 0) && !page->model()->sending(); }));
      delete page;
    }
  }
}

TEST_F(ReserveChatTest, TheTitleAndTheBackActionFollowTheLink) {
  EXPECT_EQ(CompanionReserveChatPage::titleFor(QString()), QStringLiteral("گفتگوی رزرو"));
  EXPECT_EQ(CompanionReserveChatPage::titleFor(QStringLiteral("علی")), QStringLiteral("گفتگو با علی"));
  auto* page = openPage(3301, QString(), true);
  page->goBack();
  auto* centre = openPage(3301);
  centre->goBack();
  EXPECT_EQ(navigated_, (QStringList{"/operator/reserves", "/companion/reserves"}));
}

TEST_F(ReserveChatTest, BubblesShowPicturesPendingPicturesVoiceAndSystemLines) {
  auto* page = openPage(3301);
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  runTask(page->view()->loadOlder());
  ChatMessageView* list = page->view()->scrollArea();
  auto bubble = [&](qint64 id) -> const ChatItem* {
    const int index = list->model()->indexOf(id);
    return index < 0 ? nullptr : &list->model()->items()[index];
  };
  ASSERT_NE(bubble(9006), nullptr);
  EXPECT_EQ(bubble(9006)->pictures.size(), 1);
  EXPECT_GT(list->bubbleRect(9006).height(), ReserveChatBubble::kPictureWidth);
  EXPECT_TRUE(bubble(9021)->notes.contains(ReserveChatBubble::kPicturePending));
  EXPECT_TRUE(bubble(9031)->notes.contains(ReserveChatBubble::kVoice));
  EXPECT_TRUE(bubble(9013)->system);
  EXPECT_TRUE(bubble(9002)->mine);
  EXPECT_FALSE(bubble(9001)->mine);
  EXPECT_FALSE(bubble(9010)->reply.isEmpty());
}

// The user's own messages sit at the start side (the right, in Persian), as in the consultation room.
TEST_F(ReserveChatTest, OwnMessagesSitAtTheStartSideAndTheCustomersAtTheEnd) {
  auto* page = openPage(3301);
  ASSERT_TRUE(chatSettle([&] { return ready(page); }));
  runTask(page->view()->loadOlder());
  ChatMessageView* list = page->view()->scrollArea();
  ASSERT_GE(list->model()->indexOf(9002), 0);
  ASSERT_GE(list->model()->indexOf(9001), 0);
  QCoreApplication::processEvents();
  const auto onTheRight = [&](qint64 id) { return list->bubbleRect(id).center().x() > list->viewport()->width() / 2; };
  EXPECT_TRUE(list->model()->items()[list->model()->indexOf(9002)].mine);
  EXPECT_TRUE(onTheRight(9002));
  EXPECT_FALSE(onTheRight(9001));
}


// --- The message view: what is read stays put, the end is followed, text is copied, pictures
// come in place and the keyboard moves through the conversation ---------------------------------

// A long conversation the back end answers with: `count` messages of a few lines, every third the
// centre's, one day apart every ten.
QJsonObject chatLongPage(qint64 first, int count, const QString& picture = QString()) {
  QList<QJsonObject> messages;
  for (int i = 0; i < count; ++i) {
    const qint64 id = first + i;
    QJsonObject m = chatMessage(id, id % 3 == 0 ? kCentreUser : kCustomer, kReserveChatText,
                                QStringLiteral("پیام %1؛ برای نوبت فردا سؤال داشتم و اگر ممکن است ساعت را جابه‌جا کنید تا با کار من جور شود.").arg(id));
    m.insert("createDate", QStringLiteral("2026-12-%1T10:%2:00").arg(1 + i / 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
    if (!picture.isEmpty() && i == count - 2) m.insert("attachments", QJsonArray{QJsonObject{{"url", picture}}});
    messages.append(m);
  }
  return chatPage(messages);
}

class ReserveChatListTest : public ReserveChatTest {
 protected:
  // A page open on 60 messages (older ones offered), standing at its end.
  CompanionReserveChatPage* openLong(const QString& picture = QString()) {
    backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatLongPage(5001, 60, picture), 1));
    auto* page = openPage(3301);
    EXPECT_TRUE(chatSettle([&] { return ready(page) && page->model()->messages().size() == 60; }));
    list_ = page->view()->scrollArea();
    EXPECT_TRUE(chatSettle([&] { return list_->verticalScrollBar()->maximum() > 0 && list_->atEnd(); }));
    return page;
  }
  // The bubble is wholly in the viewport.
  bool inSight(qint64 id) const {
    const QRect r = list_->bubbleRect(id);
    return r.top() >= 0 && r.bottom() <= list_->viewport()->height();
  }
  qint64 idAt(int index) const { return list_->model()->items()[index].id; }

  ChatMessageView* list_ = nullptr;
};

// An older page goes above whichever message is read, at the top of the list or inside it: the
// message keeps its place to the pixel and the older ones are reachable above it.
TEST_F(ReserveChatListTest, AnOlderPageKeepsTheMessageReadInPlace) {
  for (const bool top : {true, false}) {
    SCOPED_TRACE(top ? "at the top" : "in the middle");
    auto* page = openLong();
    QScrollBar* bar = list_->verticalScrollBar();
    if (top) {
      bar->setValue(0);
    } else {
      list_->scrollToItem(5030);
    }
    const qint64 reading = top ? 5001 : 5030;
    ASSERT_TRUE(inSight(reading));
    const int before = list_->bubbleRect(reading).top();
    backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatLongPage(4971, 30), 1));
    test::tap(page->view()->olderButton());
    ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == 90; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list_->bubbleRect(reading).top(), before);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(list_->atEnd());
    // Scrolling up measures the older ones; the one read stays reachable where it was.
    bar->setValue(0);
    EXPECT_TRUE(inSight(4971));
    // A day separator before the first message of each day, none between two of one day.
    EXPECT_FALSE(list_->separatorText(4971).isEmpty());
    EXPECT_TRUE(list_->separatorText(4972).isEmpty());
    EXPECT_NE(list_->separatorText(4981), list_->separatorText(4971));
    EXPECT_FALSE(list_->separatorRect(4981).isEmpty());
    delete page;
  }
}

// At the end a poll's messages are followed; scrolled up to read, the view stays where it is.
TEST_F(ReserveChatListTest, TheNewestAreFollowedOnlyFromTheEnd) {
  auto* page = openLong();
  QScrollBar* bar = list_->verticalScrollBar();
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatLongPage(5061, 3), 1));
  tick();
  ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == 63; }));
  EXPECT_TRUE(list_->atEnd());
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(inSight(5063));

  list_->scrollToItem(5020);
  ASSERT_FALSE(list_->atEnd());
  const int value = bar->value();
  const int before = list_->bubbleRect(5020).top();
  backend().addFault(be::FaultRule::jsonBody("GET", kChat.messages, 200, chatLongPage(5064, 3), 1));
  tick();
  ASSERT_TRUE(chatSettle([&] { return page->model()->messages().size() == 66; }));
  EXPECT_EQ(bar->value(), value);
  EXPECT_EQ(list_->bubbleRect(5020).top(), before);
  EXPECT_FALSE(inSight(5066));
  // Back at the end it follows again.
  bar->setValue(bar->maximum());
  EXPECT_TRUE(list_->atEnd());
}

// A drag selects part of one message's text (from its start side), the copy shortcut puts it on
// the clipboard; without a selection it copies the whole message the keyboard is on.
TEST_F(ReserveChatListTest, DraggingSelectsPartOfAMessageAndCopyPutsItOnTheClipboard) {
  auto* page = openLong();
  const ChatItem& last = list_->model()->items().last();
  const QRect bubble = list_->bubbleRect(last.id);
  QWidget* viewport = list_->viewport();
  const int y = bubble.top() + AppSpacing::sm + 8;
  // Persian reads from the right: the drag starts at the text's right edge.
  const QPoint from(bubble.right() - AppSpacing::md - 1, y);
  const QPoint to(bubble.center().x(), y);
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  const QString selected = list_->selectedText();
  ASSERT_FALSE(selected.isEmpty());
  EXPECT_LT(selected.size(), last.text.size());
  EXPECT_TRUE(last.text.startsWith(selected)) << selected.toStdString();
  QApplication::clipboard()->clear();
  QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), selected);

  QTest::keyClick(list_, Qt::Key_Escape);
  EXPECT_TRUE(list_->selectedText().isEmpty());
  QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), last.text);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, to);
  EXPECT_EQ(list_->selectedText(), last.text);
  delete page;
}

// A picture comes into its fixed box: the bubble, the scroll position and the messages around
// it do not move when it arrives.
TEST_F(ReserveChatListTest, APictureLoadsInItsBoxWithoutMovingAnything) {
  // A fresh address each run of the process: pictures are kept once loaded.
  static int run = 0;
  const QString address = QStringLiteral("/StaticFile/chat/picture-%1.png").arg(++run);
  backend().files().put(address, chatPng());
  // The file host answers late, so the page stands before the picture comes.
  be::FaultRule late;
  late.method = QStringLiteral("GET");
  late.path = address;
  late.origin = be::Origin::File;
  late.delayMs = 1500;
  backend().addFault(late);
  auto* page = openLong(backend().fileUrl().toString() + address);
  const qint64 id = 5059;
  const QString url = page->model()->messages()[58].attachments.value(0);
  ASSERT_TRUE(url.endsWith(address)) << url.toStdString();
  // On a loaded machine the last layout pass may come after the end is reached.
  ASSERT_TRUE(chatSettle([&] { return inSight(id); }));
  const QRect bubble = list_->bubbleRect(id);
  const QRect next = list_->bubbleRect(5060);
  const int value = list_->verticalScrollBar()->value();
  EXPECT_GT(bubble.height(), ReserveChatBubble::kPictureWidth);
  EXPECT_FALSE(list_->pictureShown(url));
  ASSERT_TRUE(chatSettle([&] { return list_->pictureShown(url); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(list_->bubbleRect(id), bubble);
  EXPECT_EQ(list_->bubbleRect(5060), next);
  EXPECT_EQ(list_->verticalScrollBar()->value(), value);
  // The box shows the picture now: its middle is no longer the fallback's flat fill.
  const QImage shot = list_->viewport()->grab().toImage();
  const QRect box(bubble.right() - AppSpacing::md - ReserveChatBubble::kPictureWidth, bubble.top() + AppSpacing::sm, ReserveChatBubble::kPictureWidth,
                  ReserveChatBubble::kPictureWidth);
  EXPECT_NE(shot.pixelColor(box.center()), QColor(AppColors::surfaceRaised));
  delete page;
}

// Up and down move from message to message and scroll to keep it in sight, page keys scroll by
// a page, Home and End go to the first and the last; a screen reader is told the message's text.
TEST_F(ReserveChatListTest, TheKeyboardMovesThroughTheConversation) {
  auto* page = openLong();
  QScrollBar* bar = list_->verticalScrollBar();
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_End);
  EXPECT_EQ(list_->currentIndex(), 59);
  EXPECT_TRUE(list_->atEnd());
  EXPECT_TRUE(list_->accessibleDescription().contains(list_->model()->items()[59].text));
  const int end = bar->value();
  for (int i = 0; i < 20; ++i) QTest::keyClick(list_, Qt::Key_Up);
  EXPECT_EQ(list_->currentIndex(), 39);
  EXPECT_TRUE(inSight(idAt(39)));
  EXPECT_LT(bar->value(), end);
  EXPECT_TRUE(list_->accessibleDescription().contains(list_->model()->items()[39].text));
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(list_->currentIndex(), 40);
  EXPECT_TRUE(inSight(idAt(40)));
  // A screen reader sees a list of the messages, the current one focused with its text.
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->role(), QAccessible::List);
  EXPECT_EQ(reader->childCount(), 60);
  QAccessibleInterface* focused = reader->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(reader->indexOfChild(focused), 40);
  EXPECT_TRUE(focused->text(QAccessible::Name).contains(list_->model()->items()[40].text));
  EXPECT_TRUE(focused->state().focused);
  EXPECT_FALSE(focused->state().offscreen);
  EXPECT_TRUE(reader->child(0)->state().offscreen);

  const int before = bar->value();
  QTest::keyClick(list_, Qt::Key_PageUp);
  EXPECT_LT(bar->value(), before);
  EXPECT_GE(before - bar->value(), list_->viewport()->height() / 2);
  QTest::keyClick(list_, Qt::Key_Home);
  EXPECT_EQ(list_->currentIndex(), 0);
  EXPECT_TRUE(inSight(idAt(0)));
  QTest::keyClick(list_, Qt::Key_PageDown);
  EXPECT_GT(bar->value(), 0);
  QTest::keyClick(list_, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(list_->atEnd());
  delete page;
}

}  // namespace
}  // namespace brivel
