// The reserve chat of the clinic and the trainer over the stand-in back end: each role's paths
// and keys, the page's header (call hint and button on a manual clock), the writing rule, paging,
// poll and read mark, and every fault a text, a picture message, its attachment and a read mark
// can meet.
#include "app/features/role_panel/presentation/role_chat_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/role_panel/data/role_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

bool settle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QByteArray onePixelPng() {
  return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

// The seed's chat reserves of a role: its account, the reserve with 45 messages and its twins.
struct RoleChatSeed {
  const RolePanelDescriptor* descriptor;
  const char* account;
  qint64 base;  // +1 conversation, +2 no messages, +3 in person, +4 waiting, +5 call over, +6 unpaid,
                // +7 cancelled, +8 a message answer without id, +9 far ahead
  qint64 me;
};

std::vector<RoleChatSeed> seeds() { return {{&clinicPanel(), "clinic", 7200, 1002}, {&coachPanel(), "coach", 7100, 1003}}; }

std::string nameOf(const RoleChatSeed& s) { return s.account; }

TEST(RoleChatPathsTest, EachNounHasItsOwnPathsAndKeys) {
  const struct {
    QString noun, messages, attachments, read, reserveKey, typeKey, typeObjectKey, messageKey;
  } cases[] = {
      {"Clinic", "/api/ClinicReserveMessage", "/api/ClinicReserveMessageAttachment", "/api/ClinicReserveMessageRead", "clinicReserveId",
       "clinicReserveMessageTypeId", "clinicReserveMessageType", "clinicReserveMessageId"},
      {"Coach", "/api/CoachReserveMessage", "/api/CoachReserveMessageAttachment", "/api/CoachReserveMessageRead", "coachReserveId",
       "coachReserveMessageTypeId", "coachReserveMessageType", "coachReserveMessageId"},
      {"Companion", "/api/CompanionReserveMessage", "/api/CompanionReserveMessageAttachment", "/api/CompanionReserveMessageRead",
       "companionReserveId", "companionReserveMessageTypeId", "companionReserveMessageType", "companionReserveMessageId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.noun.toStdString());
    const ReserveChatPaths p = ReserveChatPaths::ofNoun(c.noun);
    EXPECT_EQ(p.messages, c.messages);
    EXPECT_EQ(p.attachments, c.attachments);
    EXPECT_EQ(p.read, c.read);
    EXPECT_EQ(p.reserveKey, c.reserveKey);
    EXPECT_EQ(p.typeKey, c.typeKey);
    EXPECT_EQ(p.typeObjectKey, c.typeObjectKey);
    EXPECT_EQ(p.attachmentMessageKey, c.messageKey);
  }
  // The descriptors' own message keys are the chat's.
  EXPECT_EQ(ReserveChatPaths::ofNoun(clinicPanel().noun).typeKey, clinicPanel().messageTypeKey);
  EXPECT_EQ(ReserveChatPaths::ofNoun(coachPanel().noun).typeKey, coachPanel().messageTypeKey);
}

class RoleChatPageTest : public test::DioClientFixture, public ::testing::WithParamInterface<RoleChatSeed> {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    seed_ = GetParam();
    signInAs(QLatin1String(seed_.account));
    repository_ = RoleRepository::create(*seed_.descriptor, http());
    paths_ = ReserveChatPaths::ofNoun(seed_.descriptor->noun);
  }
  void TearDown() override {
    window_.reset();
    // A read mark is never waited for: let the last one end before the client goes.
    settle([] { return false; }, 300);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }

  RoleChatPage* open(qint64 offset, const QString& name = QStringLiteral("مریم احمدی")) {
    if (!window_) {
      window_ = std::make_unique<QWidget>();
      window_->setLayoutDirection(Qt::RightToLeft);
      window_->resize(900, 700);
      host_ = new WindowOverlayHost(window_.get());
      auto* layout = new QVBoxLayout(window_.get());
      layout->setContentsMargins(0, 0, 0, 0);
      window_->show();
    }
    RoleChatPageDeps deps;
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.navigate = [this](const QString& location) { navigated_.append(location); };
    deps.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<ReserveChatPicked>> { co_return picked_; };
    auto* page = new RoleChatPage(*seed_.descriptor, repository_, seed_.base + offset, name, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    return page;
  }
  static bool ready(RoleChatPage* page) { return page->reserve() && page->model()->loaded() && !page->model()->loading(); }
  void tick() {
    clock_.advance(std::chrono::seconds(ReserveChatModel::kPollSeconds));
    QCoreApplication::processEvents();
  }

  RoleChatSeed seed_;
  std::shared_ptr<RoleRepository> repository_;
  ReserveChatPaths paths_;
  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  test::ManualClock clock_;
  QStringList navigated_;
  std::optional<ReserveChatPicked> picked_;
};

TEST_P(RoleChatPageTest, PagesOlderMessagesPollsAfterTheNewestAndMarksTheCustomersLast) {
  RoleChatPage* page = open(1);
  ASSERT_TRUE(settle([&] { return ready(page); }));
  ReserveChatModel* model = page->model();
  // 30 of 45: the newest page, oldest first, and the way to older ones.
  ASSERT_EQ(model->messages().size(), 30);
  EXPECT_EQ(model->messages().first().id, 16);
  EXPECT_EQ(model->messages().last().id, 45);
  EXPECT_TRUE(model->hasMore());
  EXPECT_TRUE(page->view()->olderButton()->isVisibleTo(page));
  // Message 45 is the provider's own: the mark goes to the customer's 44, under the role's keys.
  ASSERT_TRUE(settle([&] { return !sent(paths_.read, "PUT").isEmpty(); }));
  const QJsonObject mark = QJsonDocument::fromJson(sent(paths_.read, "PUT").first().body).object();
  EXPECT_EQ(mark.value(paths_.reserveKey).toInteger(), seed_.base + 1);
  EXPECT_EQ(mark.value(QStringLiteral("lastMessageId")).toInteger(), 44);
  EXPECT_FALSE(model->isMine(model->messages()[model->messages().size() - 2]));
  EXPECT_TRUE(model->isMine(model->messages().last()));

  // The 15 before: fewer than 30 hide the button.
  ASSERT_EQ(runTask(model->loadOlder()), std::nullopt);
  EXPECT_EQ(model->messages().size(), 45);
  EXPECT_FALSE(model->hasMore());

  // The poll asks for what came after the newest shown.
  backend().clearRequestLog();
  tick();
  ASSERT_TRUE(settle([&] { return !sent(paths_.messages, "GET").isEmpty(); }));
  QUrlQuery poll;
  poll.setQueryItems(sent(paths_.messages, "GET").first().query);
  EXPECT_EQ(poll.queryItemValue(QStringLiteral("afterMessageId")), QStringLiteral("45"));
  EXPECT_EQ(poll.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("100"));
  EXPECT_EQ(poll.queryItemValue(paths_.reserveKey), QString::number(seed_.base + 1));
}

TEST_P(RoleChatPageTest, TheComposerShowsOnlyForAnOnlinePaidUncancelledReserve) {
  const struct {
    qint64 offset;
    bool writable;
  } cases[] = {{1, true}, {2, true}, {3, false}, {6, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    RoleChatPage* page = open(c.offset);
    ASSERT_TRUE(settle([&] { return ready(page); }));
    EXPECT_EQ(page->view()->readOnly(), !c.writable);
    EXPECT_EQ(page->view()->composer()->isVisibleTo(page), c.writable);
    auto* notice = page->findChild<AppHint*>(QStringLiteral("reserveChatReadOnly"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->isVisibleTo(page), !c.writable);
    if (!c.writable) { EXPECT_EQ(notice->text(), RoleChatPage::kReadOnly); }
    delete page;
  }
}

TEST_P(RoleChatPageTest, TheHeaderNamesWhenTheCallOpensAndEnablesItsButtonOnlyThen) {
  RoleChatPage* page = open(1, QStringLiteral("مریم احمدی"));
  ASSERT_TRUE(settle([&] { return ready(page); }));
  const QDateTime at = *page->reserve()->doDate;
  const struct {
    qint64 offset;
    int minutesBefore;
    QString hint;
    bool enabled;
  } cases[] = {{1, 31, QStringLiteral("تماس صوتی از ۳۰ دقیقه پیش از نوبت باز می‌شود."), false},
               {1, 30, QStringLiteral("تماس صوتی باز است."), true},
               {1, -120, QStringLiteral("تماس صوتی باز است."), true},
               {4, 10, QStringLiteral("تماس بعد از تأیید شما باز می‌شود."), false},
               {5, 10, QStringLiteral("تماس این رزرو پایان یافته است."), false},
               {3, 10, QStringLiteral("این رزرو آنلاین، پرداخت‌شده و لغونشده نیست."), false}};
  delete page;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " at " + std::to_string(c.minutesBefore));
    clock_.setNow(at.addSecs(-60 * c.minutesBefore));
    page = open(c.offset, QStringLiteral("مریم احمدی"));
    ASSERT_TRUE(settle([&] { return ready(page); }));
    EXPECT_EQ(page->callHintText(), c.hint);
    EXPECT_EQ(page->callButton()->isEnabled(), c.enabled);
    test::tap(page->callButton());
    EXPECT_EQ(navigated_.size(), c.enabled ? 1 : 0);
    if (c.enabled) {
      EXPECT_EQ(navigated_.first(), seed_.descriptor->root + QStringLiteral("/call?id=") + QString::number(seed_.base + 1) +
                                        QStringLiteral("&name=%D9%85%D8%B1%DB%8C%D9%85%20%D8%A7%D8%AD%D9%85%D8%AF%DB%8C"));
    }
    navigated_.clear();
    delete page;
  }
}

TEST_P(RoleChatPageTest, AFailedReserveLoadShowsTheErrorWithRetry) {
  backend().addFault(be::FaultRule::jsonBody("GET", seed_.descriptor->noun == QLatin1String("Clinic") ? "/api/Provider/ClinicReserve/7201" : "/api/Provider/CoachReserve/7101",
                                             500, QJsonObject{{"isSuccess", false}}));
  RoleChatPage* page = open(1);
  auto* error = page->findChild<QWidget*>(QStringLiteral("roleChatError"));
  ASSERT_TRUE(settle([&] { return error->isVisibleTo(page); }));
  auto* retry = page->findChild<AppButton*>(QStringLiteral("roleChatRetry"));
  ASSERT_NE(retry, nullptr);
  test::tap(retry);
  ASSERT_TRUE(settle([&] { return ready(page) && !error->isVisibleTo(page); }));
  EXPECT_EQ(page->model()->messages().size(), 30);
}

TEST_P(RoleChatPageTest, TextsAndPicturesUnderEveryFault) {
  // Which write meets the fault: the text's POST, the picture message's POST, its attachment.
  enum class Target { Text, Picture, Attachment };
  struct Case {
    test::WriteFault fault;
    const char* name;
    bool textSucceeds;
    int arrivals;
  };
  const Case cases[] = {{test::WriteFault::NoAnswer, "no answer", false, 1},
                        {test::WriteFault::StoredThenLost, "dropped after it was stored", true, 1},
                        {test::WriteFault::BadGateway, "502", false, 1},
                        {test::WriteFault::Renewal, "401 with renewal", true, 2},
                        {test::WriteFault::ActingForbidden, "403", false, 1}};
  for (const Target target : {Target::Text, Target::Picture, Target::Attachment}) {
    for (const Case& c : cases) {
      // A message is read back after a lost answer; an attachment lost after it was stored is not
      // known stored: the message is taken back.
      const bool succeeds = target != Target::Attachment ? c.textSucceeds : c.fault == test::WriteFault::Renewal;
      SCOPED_TRACE(std::string(target == Target::Text ? "text, " : target == Target::Picture ? "picture message, " : "attachment, ") + c.name);
      ASSERT_TRUE(backend().reset());
      signInAs(QLatin1String(seed_.account));
      repository_ = RoleRepository::create(*seed_.descriptor, http());
      RoleChatPage* page = open(2);
      ASSERT_TRUE(settle([&] { return ready(page); }));
      backend().clearRequestLog();
      const QString path = target == Target::Attachment ? paths_.attachments : paths_.messages;
      test::addWriteFault(backend(), c.fault, QStringLiteral("POST"), path);
      if (target == Target::Text) {
        page->view()->composer()->setText(QStringLiteral("سلام، حال پاپی چطور است؟"));
        test::tap(page->view()->sendButton());
      } else {
        picked_ = ReserveChatPicked{onePixelPng(), QStringLiteral("pet.jpg")};
        test::tap(page->view()->pictureButton());
      }
      ASSERT_TRUE(settle([&] { return !page->model()->sending() && !sent(path, "POST").isEmpty(); }));
      ASSERT_TRUE(settle([&] { return !page->model()->sending(); }));
      EXPECT_EQ(sent(path, "POST").size(), c.arrivals);
      if (target == Target::Text) {
        // Nothing typed is lost: the composer clears only once the server has the text.
        EXPECT_EQ(page->view()->composer()->text().isEmpty(), succeeds);
      } else if (target == Target::Picture) {
        // The picture goes to the one message the server holds, or nowhere.
        EXPECT_EQ(sent(paths_.attachments, "POST").size(), succeeds ? 1 : 0);
        EXPECT_TRUE(sent(paths_.messages, "DELETE").isEmpty());
      } else {
        EXPECT_EQ(sent(paths_.messages, "POST").size(), 1);
        EXPECT_EQ(sent(paths_.messages, "DELETE").size(), succeeds ? 0 : 1);
      }
      // The list shows what the server holds, once.
      tick();
      const bool shown = succeeds;
      ASSERT_TRUE(settle([&] { return page->model()->messages().size() == (shown ? 1 : 0) && !page->model()->sending(); }));
      delete page;
    }
  }
}

// The read mark is never waited for and its failure is silent: under every fault it goes out
// once (twice only around a renewal), the conversation stays, and the server holds the mark only
// when it took it.
TEST_P(RoleChatPageTest, TheReadMarkUnderEveryFault) {
  const QString reads = QString::fromLatin1(seed_.account) + QStringLiteral("_reserve_message_reads");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    const int arrivals = test::writeFaultArrivals(fault);
    ASSERT_TRUE(backend().reset());
    signInAs(QLatin1String(seed_.account));
    repository_ = RoleRepository::create(*seed_.descriptor, http());
    const qsizetype before = backend().state().store.all(reads).size();
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), paths_.read);
    RoleChatPage* page = open(1);
    ASSERT_TRUE(settle([&] { return ready(page) && sent(paths_.read, "PUT").size() >= arrivals; }));
    settle([] { return false; }, 200);
    // The next poll brings nothing new and sends no second mark.
    tick();
    settle([] { return false; }, 200);
    EXPECT_EQ(sent(paths_.read, "PUT").size(), arrivals);
    EXPECT_EQ(page->model()->messages().size(), 30);
    EXPECT_TRUE(page->view()->composer()->isVisibleTo(page));
    const QList<QJsonObject> marks = backend().state().store.all(reads);
    EXPECT_EQ(marks.size() - before, test::writeFaultStores(fault) ? 1 : 0);
    if (test::writeFaultStores(fault)) {
      EXPECT_EQ(marks.last().value(QStringLiteral("lastMessageId")).toInteger(), 44);
    }
    delete page;
  }
}

// By keyboard alone: Enter in the composer sends, Tab goes on to the send button and back past
// the composer to the picture button; Space on the header's call button opens the call.
TEST_P(RoleChatPageTest, TheKeyboardSendsAndOpensTheCall) {
  RoleChatPage* page = open(2);
  ASSERT_TRUE(settle([&] { return ready(page); }));
  clock_.setNow(*page->reserve()->doDate);
  delete page;
  page = open(2);
  ASSERT_TRUE(settle([&] { return ready(page); }));
  QApplication::setActiveWindow(window_.get());
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto within = [&](QWidget* w) { return focused() && (focused() == w || w->isAncestorOf(focused())); };
  page->view()->composer()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(settle([&] { return within(page->view()->composer()); }));
  page->view()->composer()->lineEdit()->insert(QStringLiteral("سلام"));
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_TRUE(settle([&] { return page->model()->messages().size() == 1 && !page->model()->sending(); }));
  EXPECT_TRUE(page->view()->composer()->text().isEmpty());
  QTest::keyClick(focused(), Qt::Key_Tab);
  EXPECT_TRUE(within(page->view()->sendButton()));
  QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(within(page->view()->pictureButton()));
  ASSERT_TRUE(page->callButton()->isEnabled());
  page->callButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Space);
  EXPECT_EQ(navigated_.size(), 1);
}

TEST_P(RoleChatPageTest, APictureMessageAnsweredWithoutAnIdTakesNoAttachment) {
  RoleChatPage* page = open(8);
  ASSERT_TRUE(settle([&] { return ready(page); }));
  backend().clearRequestLog();
  const std::optional<QString> failed = runTask(page->model()->sendImage(onePixelPng(), QStringLiteral("pet.jpg")));
  EXPECT_EQ(failed, ReserveChatModel::kPictureFailed);
  EXPECT_EQ(sent(paths_.messages, "POST").size(), 1);
  EXPECT_TRUE(sent(paths_.attachments, "POST").isEmpty());
  // A text answered without an id still went out.
  EXPECT_EQ(runTask(page->model()->send(QStringLiteral("سلام"))), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleChatPageTest, ::testing::ValuesIn(seeds()), [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace brivel
