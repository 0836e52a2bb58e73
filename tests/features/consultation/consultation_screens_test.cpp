// The consultation screens offscreen over the stand-in back end: the session queue (groups, card
// lines, markers, assign choices, the newest load only), the customer and pet file sheet (records,
// dialling, a failed save keeping its text) and the room (chat paging, de-duplication, read marks,
// sending, expiry, completion, the phone panel, the error view).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/core/utils/qt_print.h"

#include <QAction>
#include <QCoroSignal>
#include <QImage>
#include <QJsonArray>
#include <QScrollArea>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/theme/app_colors.h"
#include "app/core/reserves/presentation/chat/chat_message_view.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/presentation/pages/companion_consultation_room_page.h"
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;
namespace be = brivel::backend;

// Fixture shared by the screen tests: a signed-in companion, a right-to-left window that owns the
// lists and rooms built by the helpers, and an overlay host that records toasts and layers. Two
// clocks run apart: the back end's, set to noon, and clock_, which moves only when a test advances
// it and drives the screens' timers. A test that needs a poll or a countdown step advances clock_,
// then waits for the real answer to arrive.
class ConsultationScreensTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The seed's messages lie up to an hour and about a day before the back end's clock: at its
    // noon they fall on two days whenever the test runs (before sign-in, which the clock dates).
    const QDateTime backendNow = QDateTime::fromMSecsSinceEpoch(backend().nowMs());
    // The step can be negative: a back end at 15:00 is moved by minus three hours, one at 09:00 by
    // plus three. The date stays the same either way.
    backend().advanceClock(std::chrono::milliseconds(backendNow.msecsTo(QDateTime(backendNow.date(), QTime(12, 0)))));
    // Motion mode and lifecycle state are process-wide singletons, so TearDown puts both back.
    // Leaving them changed would carry over into whichever test runs next. The active state is set
    // before any screen exists because polling follows it.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    // Start and end sides depend on this: with right-to-left layout the start side is the right,
    // which the bubble side test measures.
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // The window goes first, taking the lists and rooms parented to it. The predicate below is never
  // true, so the wait always spins the event loop for its full 300 ms. The overlay host is
  // released only after that.
  void TearDown() override {
    window_.reset();
    // Screens do not cancel their requests: let the answers in flight land before the client goes.
    waitUntil([] { return false; }, 300ms);
    host_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
  }

  // Builds a queue on the fixture's client and manual clock and returns once its first load has
  // ended, so callers can read groups and cards straight away. A fault meant for that first load
  // must be added before the call. The window owns the list. The check is an EXPECT because
  // gtest's ASSERT macros cannot be used in a function that returns a value.
  ConsultationSessionsList* list(std::optional<QString> title = std::nullopt, bool hide = false, bool onlyEnterable = false) {
    ConsultationSessionsListDeps deps{.http = &http(), .clock = &clock_, .timers = &clock_};
    // Stands in for the router. The call is recorded first, so a test can check the location while
    // the room is still open. With holdRoom_ set the coroutine then stays suspended until
    // roomGate_ is triggered. Otherwise it finishes at once, as if the room had closed
    // immediately.
    deps.push = [this](QString location, QVariant extra) -> QCoro::Task<void> {
      pushed_.append({location, extra});
      if (!holdRoom_) co_return;
      co_await qCoro(roomGate_.get(), &QAction::triggered);
    };
    deps.isTrainer = [] { return false; };
    auto* l = new ConsultationSessionsList(std::move(title), hide, onlyEnterable, window_.get(), deps);
    EXPECT_TRUE(waitUntil([l] { return !l->loading(); }));
    return l;
  }
  // Unlike list(), this does not wait: a page given no window has to enter the session first, so
  // callers wait for window(), messages() or loadError(). With a window passed in, the badge can
  // be read right after construction.
  CompanionConsultationRoomPage* room(qint64 id, std::optional<ConsultationWindow> w = std::nullopt) {
    ConsultationRoomDeps deps{.http = &http(), .clock = &clock_, .timers = &clock_};
    deps.goBack = [this] { ++wentBack_; };
    deps.isTrainer = [] { return false; };
    auto* r = new CompanionConsultationRoomPage(id, std::move(w), window_.get(), deps);
    return r;
  }
  // Makes a window whose time left does not depend on either running clock. Server time is a fixed
  // day in 2025 and receivedAt is clock_'s 2030, so code that compared expireDate with the local
  // time directly would be years off. With left at 6 s, expireDate is 10:00:06, and advancing
  // clock_ by 5 s leaves 1 s.
  ConsultationWindow windowFor(qint64 sessionId, ConsultationChannel channel, std::chrono::milliseconds left, QString mobile = {}) {
    ConsultationWindow w;
    w.sessionId = sessionId;
    w.channel = channel;
    w.customerName = QStringLiteral("نیلوفر کاظمی");
    w.customerMobile = std::move(mobile);
    w.serverNow = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    w.expireDate = w.serverNow.addMSecs(left.count());
    w.receivedAt = clock_.now();
    return w;
  }
  template <typename T = QWidget>
  static T* child(QObject* in, const QString& name) {
    return in->findChild<T*>(name);
  }
  // Gives the logged requests under a prefix as "METHOD path", in log order. The prefix also
  // matches longer paths, so "/api/Provider/ConsultationSession/" with its slash leaves out the
  // queue's own reads, while the same text without the slash takes in both.
  QStringList sent(const QString& prefix) const {
    QStringList out;
    for (const auto& e : backend().requestLog()) {
      if (!e.path.startsWith(prefix, Qt::CaseInsensitive)) continue;
      QString line = QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path;
      // Only the first query pair is added, which is enough to tell "Assign?targetUserId=1016"
      // from a bare "Assign". Further pairs do not appear in the line.
      if (!e.query.isEmpty()) line += QLatin1Char('?') + e.query.first().first + QLatin1Char('=') + e.query.first().second;
      out << line;
    }
    return out;
  }
  // Searches from the newest entry back and skips those that are not an AppToast, giving an empty
  // string when none is left. Toasts of earlier steps stay in the list, so a message that could
  // repeat needs a count taken beforehand as well.
  QString lastToast() const {
    for (qsizetype i = host_->toasts.size() - 1; i >= 0; --i)
      if (auto* t = qobject_cast<AppToast*>(host_->toasts[i].data())) return t->message();
    return {};
  }
  static QList<qint64> ids(const QList<ConsultationSessionRow>& rows) {
    QList<qint64> out;
    for (const auto& r : rows) out << r.id;
    return out;
  }
  // Texts of a card's hints. Each hint is expected to hold an AppText, whose text is read without
  // a null check.
  static QStringList hints(QWidget* card) {
    QStringList out;
    for (auto* h : card->findChildren<AppHint*>(QStringLiteral("sessionHint"))) out << h->findChild<AppText*>()->text();
    return out;
  }
  static QString text(QWidget* in, const QString& name) {
    auto* t = in->findChild<AppText*>(name);
    return t ? t->text() : QStringLiteral("<none>");
  }

  test::ManualClock clock_{QDateTime(QDate(2030, 6, 1), QTime(8, 0))};  // far from the back end's clock
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  // Location and extra of each push, in order. A failed start must leave it unchanged.
  QList<QPair<QString, QVariant>> pushed_;
  // Read when a push begins, so it has to be set before the start dialog is answered. Changing it
  // later does not release a push already waiting on roomGate_.
  bool holdRoom_ = false;
  std::unique_ptr<QAction> roomGate_ = std::make_unique<QAction>();  // triggered: the room closed
  int wentBack_ = 0;
};

// Every screen draws a channel in its one accent: chat blue, in-app call the online green, video
// violet, phone orange.
TEST(ConsultationChannelAccents, FollowTheChannelTable) {
  const struct {
    ConsultationChannel channel;
    AdaptiveColor accent;
  } table[] = {{ConsultationChannel::chat, AppColors::info},
               {ConsultationChannel::inAppCall, AppColors::success},
               {ConsultationChannel::videoCall, AppColors::violet},
               {ConsultationChannel::phone, AppColors::orange}};
  for (const auto& row : table) {
    // Both the light and the dark value are compared, so an accent that is right in one theme and
    // wrong in the other still fails.
    const AdaptiveColor got = consultationChannelAccent(row.channel);
    EXPECT_EQ(got.lightRgba(), row.accent.lightRgba()) << consultationChannelLabel(row.channel).toStdString();
    EXPECT_EQ(got.darkRgba(), row.accent.darkRgba()) << consultationChannelLabel(row.channel).toStdString();
  }
}

// --- Queue -------------------------------------------------------------------------------------

TEST_F(ConsultationScreensTest, QueueGroupsOldestFirstAndDropsOtherStatuses) {
  ConsultationSessionsList* l = list(QStringLiteral("مشاوره\u200cهای آنلاین"));
  EXPECT_EQ(ids(l->runningGroup()), (QList<qint64>{806, 807, 808, 812, 813}));
  EXPECT_EQ(ids(l->waitingGroup()), (QList<qint64>{801, 802, 803, 804, 805}));
  // These rows have statuses the queue does not show, so they must have no card anywhere in the
  // list, not merely be missing from the two groups.
  for (qint64 hidden : {809, 810, 811}) EXPECT_EQ(child(l, QStringLiteral("sessionCard-%1").arg(hidden)), nullptr) << hidden;
  QStringList titles;
  for (auto* t : l->findChildren<AppText*>(QStringLiteral("sessionsGroupTitle"))) titles << t->text();
  // The number in brackets is the size of the group, matching the five ids checked above for each.
  EXPECT_EQ(titles, (QStringList{"جلسه\u200cهای فعال (5)", "منتظر شروع (5)"}));

  ConsultationSessionsList* enterable = list(std::nullopt, false, true);
  EXPECT_EQ(ids(enterable->runningGroup()), (QList<qint64>{806, 808, 812, 813}));  // 807 belongs to another agent

  // Only completed and unknown rows: nothing at all when hidden when empty, else the empty text.
  const QJsonArray rows{QJsonObject{{"id", 1}, {"channelId", 1}, {"status", 4}}, QJsonObject{{"id", 2}, {"channelId", 2}, {"status", 9}}};
  // The closing 2 lets the rule answer two requests, one for each list built below. Were it used
  // up by the first, the second list would load the real queue and show groups.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 200, QJsonObject{{"data", rows}}, 2));
  ConsultationSessionsList* hidden = list(QStringLiteral("عنوان"), true);
  // The window is not shown in this test, so isVisible() would be false whatever the list did.
  // isVisibleTo() asks whether the list would appear once its parent does, which is the state that
  // hiding changes.
  EXPECT_FALSE(hidden->isVisibleTo(window_.get()));
  ConsultationSessionsList* plain = list(QStringLiteral("عنوان"));
  EXPECT_NE(child(plain, QStringLiteral("sessionsEmpty")), nullptr);
  EXPECT_EQ(plain->findChildren<AppText*>(QStringLiteral("sessionsGroupTitle")).size(), 0);
}

TEST_F(ConsultationScreensTest, CardLinesHintsAndDeadlines) {
  ConsultationSessionsList* l = list();
  QWidget* paid = child(l, QStringLiteral("sessionCard-801"));
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(text(paid, "sessionTitle"), QStringLiteral("مشاوره تغذیه"));
  EXPECT_EQ(text(paid, "sessionSubtitle"), QStringLiteral("نیلوفر کاظمی • چت • 30 دقیقه • مرکز خدمات پت مهربان"));
  EXPECT_EQ(text(paid, "sessionDeadline"), QStringLiteral("مهلت شروع: 45 دقیقه دیگر"));
  // A named pet and the unknown-pets marker exclude each other: card 801 has the name and no
  // marker, card 802 below has the marker.
  EXPECT_EQ(text(paid, "sessionPets"), QStringLiteral("برای: پاپی"));
  EXPECT_EQ(child(paid, QStringLiteral("sessionPetsUnknown")), nullptr);
  EXPECT_NE(child(paid, QStringLiteral("sessionAssign")), nullptr);

  QWidget* video = child(l, QStringLiteral("sessionCard-802"));
  EXPECT_EQ(text(video, "sessionDeadline"), QStringLiteral("مهلت شروع: 2 ساعت و 30 دقیقه دیگر"));
  EXPECT_NE(child(video, QStringLiteral("sessionPetsUnknown")), nullptr);
  EXPECT_EQ(text(child(l, QStringLiteral("sessionCard-803")), "sessionTitle"), QStringLiteral("نیلوفر کاظمی"));  // no package name

  EXPECT_EQ(hints(child(l, QStringLiteral("sessionCard-804"))), QStringList{"مهلت شروع این مشاوره گذشته است؛ به\u200cزودی بازپرداخت می\u200cشود."});
  EXPECT_EQ(hints(child(l, QStringLiteral("sessionCard-805"))),
            QStringList{"این مشاوره به سارا احمدی محول شده است و فقط او یا مالک کلینیک می\u200cتواند شروعش کند."});
  QWidget* running = child(l, QStringLiteral("sessionCard-806"));
  EXPECT_EQ(text(running, "sessionRemaining"), QStringLiteral("حدود 12 دقیقه باقی مانده است."));
  EXPECT_EQ(text(running, "sessionAgent"), QStringLiteral("شروع\u200cکننده: مدیر مرکز"));
  EXPECT_EQ(hints(child(l, QStringLiteral("sessionCard-807"))).size(), 1);
  // A session run by another agent keeps its card and gets one hint explaining it, but has no
  // enter button. The onlyEnterable list leaves the same row out altogether.
  EXPECT_EQ(child(child(l, QStringLiteral("sessionCard-807")), QStringLiteral("sessionEnter")), nullptr);
  EXPECT_EQ(text(child(l, QStringLiteral("sessionCard-808")), "sessionRemaining"), QStringLiteral("زمان جلسه تمام شده است."));

  // The local clock moves, the server's deadlines follow by the time passed only.
  clock_.advance(61s);
  // The fresh answer restarts the count from its own server time. If the 61 s were still taken off
  // after the reload, the line would drop by at least a minute and read 11 or less.
  runTask(l->reload());
  EXPECT_EQ(text(child(l, QStringLiteral("sessionCard-806")), "sessionRemaining"), QStringLiteral("حدود 12 دقیقه باقی مانده است."));

  struct Remaining {
    std::optional<std::chrono::milliseconds> left;
    QString line;
  };
  // Minutes are rounded up: 61 s reads as 2 minutes, 60 s as exactly 1. Less than a whole second
  // counts as finished, so 999 ms gives the ended text and not "about 1 minute". An unknown time
  // gives no line at all.
  for (const Remaining& r : {Remaining{61s, "حدود 2 دقیقه باقی مانده است."}, Remaining{60s, "حدود 1 دقیقه باقی مانده است."},
                             Remaining{999ms, "زمان جلسه تمام شده است."}, Remaining{std::nullopt, ""}})
    EXPECT_EQ(ConsultationSessionsList::remainingLine(r.left), r.line);
  struct Deadline {
    std::optional<std::chrono::milliseconds> left;
    QString text;
  };
  // From one hour on, the text has both parts even when the minutes are zero: 59 min stays in
  // minutes, 60 min becomes 1 hour and 0 minutes. An unknown deadline shows a dash, which keeps it
  // apart from one that has just reached zero.
  for (const Deadline& d : {Deadline{59min, "59 دقیقه دیگر"}, Deadline{60min, "1 ساعت و 0 دقیقه دیگر"}, Deadline{0ms, "0 دقیقه دیگر"},
                            Deadline{std::nullopt, "—"}})
    EXPECT_EQ(ConsultationSessionsList::deadlineText(d.left), d.text);
}

TEST_F(ConsultationScreensTest, OnlyTheNewestLoadApplies) {
  ConsultationSessionsList* l = list();
  // A poll asked first answers last, with the queue as it was before: it is dropped.
  be::FaultRule stale = be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 200,
                                                QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 801}, {"channelId", 1}, {"status", 2}, {"canStart", true}}}}});
  // The delay makes the first request answer after the second. The rule is used up by that first
  // request, so the second one gets the real queue.
  stale.delayMs = 300;
  backend().addFault(stale);
  // The task is started but not awaited, so its request is already out when the next reload
  // begins. Awaiting it here would put the two loads in sequence and test nothing.
  auto slow = l->reload();
  runTask(l->reload());
  // The late answer must have landed before the check. It carries a single waiting row, so
  // applying it would leave 1 in place of 5.
  runTask(std::move(slow));
  EXPECT_EQ(l->waitingGroup().size(), 5);

  // A silent reload that fails keeps the rows without a hint; a first load that fails shows it.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 500, QJsonObject{{"isSuccess", false}}));
  runTask(l->reload(true));
  EXPECT_EQ(child(l, QStringLiteral("sessionsError")), nullptr);
  EXPECT_EQ(l->waitingGroup().size(), 5);
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 500, QJsonObject{{"isSuccess", false}}));
  ConsultationSessionsList* failing = list();
  EXPECT_NE(child(failing, QStringLiteral("sessionsError")), nullptr);
  // The fault was used up by the first load, so this silent reload succeeds and must take the
  // error away, not only fill in the rows.
  runTask(failing->reload(true));
  EXPECT_EQ(child(failing, QStringLiteral("sessionsError")), nullptr);
}

TEST_F(ConsultationScreensTest, PollingFollowsTheForeground) {
  ConsultationSessionsList* l = list();
  EXPECT_TRUE(l->polling());
  // Taken after the first load, so the counts below are relative to it: one more after 20 s in the
  // foreground, and one more on resume.
  const int before = sent("/api/Provider/ConsultationSession").size();
  clock_.advance(20s);
  EXPECT_TRUE(waitUntil([&] { return sent("/api/Provider/ConsultationSession").size() == before + 1; }));
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  EXPECT_FALSE(l->polling());
  // Three polls' worth of time at the pace seen above passes in the background. None of it may add
  // a request, which is why the final count is before + 2 and not more.
  clock_.advance(60s);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  EXPECT_TRUE(l->polling());
  EXPECT_TRUE(waitUntil([&] { return sent("/api/Provider/ConsultationSession").size() == before + 2; }));  // one at once on resume
}

TEST_F(ConsultationScreensTest, StartOpensTheRoomWithItsWindowAndHoldsTheMarkerUntilItCloses) {
  ConsultationSessionsList* l = list();
  // Emitting pressed() runs the connected handler directly, so the window need not be shown and no
  // mouse event is needed. It also passes by the button's enabled state, which is therefore
  // checked separately.
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-801")), QStringLiteral("sessionStart"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->dismissTop();  // dismissed: nothing sent
  EXPECT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  EXPECT_TRUE(sent("/api/Provider/ConsultationSession/").isEmpty());

  // From here the push stays open after it is recorded, which gives the test a period with a room
  // open in which to look at the buttons.
  holdRoom_ = true;
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-801")), QStringLiteral("sessionStart"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return pushed_.size() == 1; }));
  EXPECT_EQ(pushed_[0].first, QStringLiteral("/companion/consultation/room/801"));
  // The extra must hold exactly a ConsultationWindow. Checking the type first matters because
  // value<T>() on a variant of another type may quietly give a default-built object.
  ASSERT_EQ(pushed_[0].second.metaType(), QMetaType::fromType<ConsultationWindow>());
  // Two ids are in play: 801 is the queue row and appears in the path, 61 is the online session
  // the start opened. Mixing them up would address the wrong session.
  EXPECT_EQ(pushed_[0].second.value<ConsultationWindow>().sessionId, 61);
  // While the room is open every start button stays disabled.
  for (auto* b : l->findChildren<AppButton*>(QStringLiteral("sessionStart"))) EXPECT_FALSE(b->isEnabled());
  // Resumes the waiting push. The list then reloads and the started row has moved over, so the
  // running group grows from five to six.
  roomGate_->trigger();
  EXPECT_TRUE(waitUntil([&] { return l->runningGroup().size() == 6; }));
  // One Start in all: the attempt that was dismissed earlier sent nothing, and the confirmed one
  // was sent once.
  EXPECT_EQ(sent("/api/Provider/ConsultationSession/"), QStringList{"POST /api/Provider/ConsultationSession/801/Start"});
  for (auto* b : l->findChildren<AppButton*>(QStringLiteral("sessionStart"))) EXPECT_TRUE(b->isEnabled());

  // A failed start is toasted and the list reloads.
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Provider/ConsultationSession/802/Start", 502, QJsonObject{{"isSuccess", false}}));
  holdRoom_ = false;
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-802")), QStringLiteral("sessionStart"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  EXPECT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("شروع جلسه انجام نشد."); }));
  // Still the single push from the successful start: a failed one must not open a room.
  EXPECT_EQ(pushed_.size(), 1);
}

TEST_F(ConsultationScreensTest, AssignChoicesAndTheirRequests) {
  ConsultationSessionRow row;
  row.agents = {{1016, QStringLiteral("سارا احمدی"), std::nullopt}, {1017, QStringLiteral("رضا کریمی"), std::nullopt}};
  struct Case {
    QString agentName;
    std::optional<qint64> choice;
    bool nobodyTagged;
  };
  // The current agent is found by name. A name in the list preselects that agent's id. An unknown
  // name preselects nobody and tags nobody. An empty name means unassigned, so the "none" option
  // is tagged as current, yet it is not preselected and the submit button stays disabled until a
  // choice is made.
  for (const Case& c : {Case{QStringLiteral("سارا احمدی"), 1016, false}, Case{QStringLiteral("ناشناس"), std::nullopt, false},
                        Case{QString(), std::nullopt, true}}) {
    row.agentName = c.agentName;
    ConsultationAssignSheet sheet(row);
    EXPECT_EQ(sheet.choice(), c.choice) << c.agentName.toStdString();
    EXPECT_EQ(sheet.submitButton()->isEnabled(), c.choice.has_value());
    EXPECT_EQ(child(child(&sheet, QStringLiteral("agentOption-none")), QStringLiteral("agentCurrent")) != nullptr, c.nobodyTagged);
  }

  ConsultationSessionsList* l = list();
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-801")), QStringLiteral("sessionAssign"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // The explicit qint64 fixes the type stored in the variant. A bare 1016 would be stored as an
  // int, which is a different type from the one the sheet's ids have.
  host_->answer(QVariant::fromValue<qint64>(1016));
  EXPECT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("مشاوره تخصیص داده شد."); }));
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-801")), QStringLiteral("sessionAssign"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // kNobody is a marker for the dialog's answer only. It must not reach the server as an id: the
  // request expected below carries no targetUserId at all.
  host_->answer(QVariant::fromValue<qint64>(ConsultationAssignSheet::kNobody));
  EXPECT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("تخصیص برداشته شد."); }));
  EXPECT_EQ(sent("/api/Provider/ConsultationSession/"),
            (QStringList{"POST /api/Provider/ConsultationSession/801/Assign?targetUserId=1016", "POST /api/Provider/ConsultationSession/801/Assign"}));
}

TEST_F(ConsultationScreensTest, CompleteFromTheQueue) {
  ConsultationSessionsList* l = list();
  Q_EMIT child<AppButton>(child(l, QStringLiteral("sessionCard-806")), QStringLiteral("sessionComplete"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  EXPECT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("مشاوره تکمیل شد."); }));
  // The group is tested for emptiness first because first() may not be called on an empty list.
  // Once 806 is completed, 807 is the oldest one running.
  EXPECT_TRUE(waitUntil([&] { return !l->runningGroup().isEmpty() && l->runningGroup().first().id == 807; }));
  EXPECT_EQ(sent("/api/Provider/ConsultationSession/"), QStringList{"POST /api/Provider/ConsultationSession/806/Complete"});
}

// --- Customer sheet ----------------------------------------------------------------------------

TEST_F(ConsultationScreensTest, CustomerSheetWithoutAPurchaseShowsRecordListsAndNoProfiles) {
  // An id of 0 means the pet cannot be looked up. It gets no history list, and the sheet shows the
  // unknown-pets hint because of it, even with a known pet beside it.
  CompanionReservationPet known{.id = 3001, .name = QStringLiteral("پاپی"), .specificMedicine = QStringLiteral("قطره")};
  CompanionReservationPet unknown{.id = 0, .name = QStringLiteral("بی‌شناسه")};
  // On the stack although it has a parent: it is destroyed when the test body ends, before
  // TearDown resets the window, and a QObject takes itself off its parent's child list, so it is
  // not deleted twice.
  ConsultationCustomerSheet sheet({.customerName = QStringLiteral("مینا"), .customerMobile = QStringLiteral("۰۹۱۲ ۱۲۳-۴۵۶۷"),
                                   .allowOutsideCall = true, .pets = {known, unknown}, .http = &http()}, window_.get());
  EXPECT_NE(child(&sheet, QStringLiteral("petHistory-3001")), nullptr);
  EXPECT_NE(sheet.findChild<PetRecordsList*>(), nullptr);
  EXPECT_EQ(child(&sheet, QStringLiteral("petHistory-0")), nullptr);
  EXPECT_NE(child(&sheet, QStringLiteral("customerPetsUnknown")), nullptr);
  auto* warning = child<AppHint>(&sheet, QStringLiteral("petWarning-3001"));
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->findChild<AppText*>()->text(), QStringLiteral("داروی خاص: قطره"));
  // Without a purchase id there are no profiles to ask for, so nothing goes to the provider's
  // endpoints. The records come from the per-pet lists.
  EXPECT_TRUE(sent("/api/Provider/").isEmpty());

  // The opener is not handed to the sheet. It has to exist before the button is pressed and stay
  // in scope while links are opened.
  test::FakeUrlOpener opener;
  Q_EMIT child<AppButton>(&sheet, QStringLiteral("customerOutsideCall"))->pressed();
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("tel:09121234567"));  // Persian digits dialled, not dropped
  opener.succeeds = false;
  Q_EMIT child<AppButton>(&sheet, QStringLiteral("customerOutsideCall"))->pressed();
  EXPECT_EQ(lastToast(), kConsultationNoDialer);

  // A purchase id makes the sheet load profiles, so the test waits for them before checking what
  // is absent. Otherwise the checks would pass merely because nothing had arrived. With
  // showMedicalFile off the history must stay out even for a known pet, and allowOutsideCall is
  // left at its default.
  ConsultationCustomerSheet trainer({.customerName = QStringLiteral("مینا"), .showMedicalFile = false, .pets = {known}, .purchaseId = 801,
                                     .hasSelectedPets = true, .http = &http()});
  ASSERT_TRUE(waitUntil([&] { return trainer.profilesLoaded(); }));
  EXPECT_EQ(child(&trainer, QStringLiteral("petHistory-3001")), nullptr);
  EXPECT_EQ(child(&trainer, QStringLiteral("customerPetsUnknown")), nullptr);
  EXPECT_EQ(child(&trainer, QStringLiteral("customerOutsideCall")), nullptr);
}

TEST_F(ConsultationScreensTest, AddingARecordKeepsTheTextOnFailureAndReloadsTheFileOnSuccess) {
  auto* sheet = new ConsultationCustomerSheet({.customerName = QStringLiteral("نیلوفر"), .purchaseId = 801, .http = &http()}, window_.get());
  ASSERT_TRUE(waitUntil([&] { return sheet->profilesLoaded(); }));
  // No pets were passed in, so both of these come from the purchase's profiles.
  ASSERT_EQ(sheet->shownPets().size(), 2);
  Q_EMIT child<AppButton>(sheet, QStringLiteral("petAddRecord-3001"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  auto* form = host_->topContent()->findChild<ConsultationRecordSheet*>();
  ASSERT_NE(form, nullptr);

  // A title of spaces counts as empty: the form stays open and no request leaves.
  form->titleField()->setText(QStringLiteral("   "));
  runTask(form->submit());
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_TRUE(sent("/api/Operator/").isEmpty());

  // The spaces around the title are deliberate. The field must keep them after a failure, exactly
  // as typed, while the stored record is expected without them at the end of the test.
  form->titleField()->setText(QStringLiteral(" معاینه "));
  form->descriptionField()->setText(QStringLiteral("گوش سالم است"));
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Operator/UserPetRecord", 502, QJsonObject{{"isSuccess", false}}));
  runTask(form->submit());
  EXPECT_EQ(host_->layerCount(), 1);  // still open, with what was typed
  EXPECT_EQ(form->titleField()->text(), QStringLiteral(" معاینه "));
  EXPECT_EQ(lastToast(), QStringLiteral("خطا در ثبت پرونده پزشکی پت."));

  // Counted after the failed try, so reads made by that try are not included in the two expected
  // below.
  const int profileReads = sent("/api/Provider/ConsultationSession/801/Pets").size();
  runTask(form->submit());
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  EXPECT_TRUE(waitUntil([&] { return sheet->addedRecords(3001) == 1; }));
  // One read of the file before the write (what a lost answer is measured against), one after.
  EXPECT_TRUE(waitUntil([&] { return sent("/api/Provider/ConsultationSession/801/Pets").size() == profileReads + 2; }));
  // One request for the failed try and one for the retry. The blank title added none.
  EXPECT_EQ(sent("/api/Operator/"), (QStringList{"POST /api/Operator/UserPetRecord", "POST /api/Operator/UserPetRecord"}));
  EXPECT_EQ(lastToast(), QStringLiteral("سابقه در پرونده پاپی ثبت شد."));
  // The new record is in the reloaded file.
  EXPECT_TRUE(waitUntil([&] {
    // Title and description are shown as one text with a blank line between them, so the whole
    // joined string is looked for among the sheet's labels.
    for (auto* t : sheet->findChildren<AppText*>())
      if (t->text() == QStringLiteral("معاینه\n\nگوش سالم است")) return true;
    return false;
  }));
}

// The stored records of one text in the back end's file of a pet.
int storedRecords(be::DevBackend& server, qint64 petId, const QString& text) {
  // Looks in the store itself and not through the API, so the screen's own reading cannot hide a
  // duplicate. The name field holds title and description joined by a blank line, and callers must
  // pass that joined text.
  return int(server.store().where(QStringLiteral("user_pet_records"), [&](const QJsonObject& r) {
    return r.value(QStringLiteral("userPetId")).toInteger() == petId && r.value(QStringLiteral("name")).toString() == text;
  }).size());
}

// A record saved when its answer is lost is settled by reading the file again: told done and
// stored once, also when the first re-read fails and the person taps again.
TEST_F(ConsultationScreensTest, ARecordWhoseAnswerIsLostIsStoredOnceAndToldAsItIs) {
  struct Row {
    const char* name;
    qint64 purchaseId;   // 0: the pet's records are read, else the purchase's profiles
    bool rereadFails;    // the file cannot be read around the lost answer
  };
  const Row rows[] = {{"profiles", 801, false}, {"profiles unreadable at first", 801, true}, {"records without a purchase", 0, false},
                      {"records unreadable at first", 0, true}};
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All four rounds write to the same pet in the same store. The number gives every round its
    // own title, so that records of earlier rounds are not counted as duplicates.
    const QString title = QStringLiteral("معاینه %1").arg(++round);
    const QString text = title + QStringLiteral("\n\nگوش سالم است");
    CompanionReservationPet pet{.id = 3001, .name = QStringLiteral("پاپی")};
    auto* sheet = new ConsultationCustomerSheet({.customerName = QStringLiteral("نیلوفر"), .pets = {pet}, .purchaseId = row.purchaseId, .http = &http()},
                                                window_.get());
    // The two modes load different things first: profiles with a purchase, the pet's record list
    // without one. The form is opened only once that load has ended, so the read faults below
    // cannot hit it.
    if (row.purchaseId > 0) ASSERT_TRUE(waitUntil([&] { return sheet->profilesLoaded(); }));
    else ASSERT_TRUE(waitUntil([&] { return sheet->findChild<PetRecordsList*>()->state() != PetRecordsList::State::loading; }));
    Q_EMIT child<AppButton>(sheet, QStringLiteral("petAddRecord-3001"))->pressed();
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    auto* form = host_->topContent()->findChild<ConsultationRecordSheet*>();
    ASSERT_NE(form, nullptr);
    form->titleField()->setText(title);
    form->descriptionField()->setText(QStringLiteral("گوش سالم است"));
    // The path the outcome is settled by. In the mode without a purchase it is the same path as
    // the write, so the read fault has to name its method.
    const QString readPath = row.purchaseId > 0 ? QStringLiteral("/api/Provider/ConsultationSession/801/Pets") : QStringLiteral("/api/Operator/UserPetRecord");
    // With afterServe the back end handles the request, storing the record, and only then drops
    // the answer. The client sees a failure although the write took effect.
    backend().addFault(be::FaultRule{.method = "POST", .path = "/api/Operator/UserPetRecord", .drop = true, .afterServe = true});
    // Both reads around the write fail: the outcome stays unknown.
    // (The network layer resends a dropped read once on its own, so the rule takes more than two.)
    if (row.rereadFails) backend().addFault(be::FaultRule{.method = "GET", .path = readPath, .times = 100, .drop = true});
    // Earlier rounds end with the same success text, so lastToast() alone could match an old
    // toast. The count proves that a new one was shown.
    const qsizetype toasts = host_->toasts.size();
    runTask(form->submit());
    if (row.rereadFails) {
      EXPECT_EQ(host_->layerCount(), 1);  // kept open with the text, and not told "failed"
      EXPECT_EQ(form->titleField()->text(), title);
      // The text must say that the outcome is unknown. Calling it failed would invite the person
      // to enter a record that is already stored.
      EXPECT_EQ(lastToast(), ConsultationCustomerSheet::kRecordUnknown);
      backend().clearFaults();
      runTask(form->submit());  // the retry reads first and finds the record: nothing is sent again
    }
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
    EXPECT_EQ(lastToast(), QStringLiteral("سابقه در پرونده پاپی ثبت شد."));
    EXPECT_GT(host_->toasts.size(), toasts);
    EXPECT_EQ(storedRecords(backend(), 3001, text), 1);
    // Counted by title in the body, which leaves out the other rounds' writes. The method test is
    // needed because reads can use the same path. In the rounds with failed reads this covers both
    // submits, so the retry must have sent nothing.
    int posts = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == "POST" && e.path == QStringLiteral("/api/Operator/UserPetRecord") && e.body.contains(title.toUtf8())) ++posts;
    EXPECT_EQ(posts, 1);
    // Removed before the next round, so the window holds only one customer sheet at a time and an
    // old one does not keep reading the file.
    delete sheet;
  }
}

// Closed while its save runs, the add-record sheet's record still reaches the file: the customer
// sheet reloads and tells it.
TEST_F(ConsultationScreensTest, ClosingTheRecordSheetDuringItsSaveStillReloadsAndTells) {
  auto* sheet = new ConsultationCustomerSheet({.customerName = QStringLiteral("نیلوفر"), .purchaseId = 801, .http = &http()}, window_.get());
  ASSERT_TRUE(waitUntil([&] { return sheet->profilesLoaded(); }));
  Q_EMIT child<AppButton>(sheet, QStringLiteral("petAddRecord-3001"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  auto* form = host_->topContent()->findChild<ConsultationRecordSheet*>();
  ASSERT_NE(form, nullptr);
  form->titleField()->setText(QStringLiteral("واکسن"));
  // Neither drop nor a replacement body is set: the real answer comes, only 400 ms later. That
  // leaves time to close the form while its save is running.
  backend().addFault(be::FaultRule{.method = "POST", .path = "/api/Operator/UserPetRecord", .delayMs = 400});
  auto saving = form->submit();
  // Dismissing before the request is out would test a cancelled form instead. The log shows that
  // the write has reached the back end.
  ASSERT_TRUE(waitUntil([&] { return !sent("/api/Operator/UserPetRecord").isEmpty(); }));
  // Any read of the file made ahead of the write is already counted here, so growth from this
  // point on is the reload after the save.
  const int reads = sent("/api/Provider/ConsultationSession/801/Pets").size();
  ASSERT_TRUE(host_->dismissTop());
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  EXPECT_TRUE(waitUntil([&] { return sheet->addedRecords(3001) == 1; }));
  EXPECT_TRUE(waitUntil([&] { return sent("/api/Provider/ConsultationSession/801/Pets").size() > reads; }));
  EXPECT_EQ(lastToast(), QStringLiteral("سابقه در پرونده پاپی ثبت شد."));
  // With no description the record is the title alone, without the blank line that joins the two
  // parts.
  EXPECT_TRUE(waitUntil([&] {
    for (auto* t : sheet->findChildren<AppText*>())
      if (t->text() == QStringLiteral("واکسن")) return true;
    return false;
  }));
}

// --- Room --------------------------------------------------------------------------------------

TEST_F(ConsultationScreensTest, ChatPagesInWithoutDuplicatesAndMarksReadOnce) {
  CompanionConsultationRoomPage* r = room(806);
  // The first fetch brings a page of 30, and entering consultation 806 gives online session 64,
  // the id its messages are filed under.
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 30; }));
  EXPECT_EQ(r->window()->sessionId, 64);
  clock_.advance(5s);  // the next tick asks after the last held id
  // The second page brings the remaining four: 30 + 4 = 34. A fetch that repeated held messages
  // without dropping them would overshoot.
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 34; }));
  // One read mark per batch that brought something new, and the last one reaches up to the newest
  // message held.
  EXPECT_TRUE(waitUntil([&] { return sent("/api/OnlineSessionMessage/Read").size() == 2; }));
  EXPECT_EQ(r->lastReadId(), r->messages().last().id);
  auto* list = child<ChatMessageView>(r, QStringLiteral("chatScroll"));
  // Counts the messages that carry a day separator. The seed spans two days because SetUp put the
  // back end at noon: an hour earlier is still the same day, about a day earlier is the previous
  // one.
  int days = 0;
  QList<std::pair<qint64, QString>> pictures;
  for (const ChatItem& item : list->model()->items()) {
    days += list->separatorText(item.id).isEmpty() ? 0 : 1;
    for (const QString& picture : item.pictures) pictures.append({item.id, picture});
  }
  EXPECT_EQ(days, 2);
  ASSERT_EQ(pictures.size(), 1);
  // Its address is the file host's, wherever that listens; it loads once laid out.
  list->scrollToItem(pictures.first().first);
  EXPECT_TRUE(waitUntil([&] { return list->pictureShown(pictures.first().second); }));

  // The customer writes (the control call plays the customer); two fetches overlap and both
  // bring the message: it is held once and marked read once.
  QString error;
  ASSERT_TRUE(be::addCustomerConsultationMessage(backend().state(), QJsonObject{{"onlineSessionId", 64}, {"content", "هنوز تب دارد"}}, &error));
  // Both polls start before either answer is in, so both ask after the same last id and both
  // receive the new message. Awaiting the first before starting the second would remove the
  // overlap.
  auto first = r->pollMessages();
  auto second = r->pollMessages();
  runTask(std::move(first));
  runTask(std::move(second));
  ASSERT_EQ(r->messages().size(), 35);
  EXPECT_TRUE(waitUntil([&] { return sent("/api/OnlineSessionMessage/Read").size() == 3; }));
  // The wait above ends as soon as the count reaches 3. This pause gives a surplus fourth read
  // mark time to show up before the count is checked again.
  test::waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(sent("/api/OnlineSessionMessage/Read").size(), 3);
  EXPECT_EQ(r->messages().last().content, QStringLiteral("هنوز تب دارد"));
  EXPECT_FALSE(r->messages().last().isMine);
}

// The user's own messages sit at the start side (the right, in Persian), as in the reserve chat.
TEST_F(ConsultationScreensTest, OwnMessagesSitAtTheStartSideAndTheCustomersAtTheEnd) {
  CompanionConsultationRoomPage* r = room(806);
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 30; }));
  // Bubble rectangles exist only after layout, so the page gets a size, the window is shown and
  // the pending events are processed before they are measured.
  r->resize(window_->size());
  window_->show();
  QCoreApplication::processEvents();
  int mine = 0, theirs = 0;
  auto* list = child<ChatMessageView>(r, QStringLiteral("chatScroll"));
  for (const ConsultationMessage& m : r->messages()) {
    const QRect bubble = list->bubbleRect(m.id);
    ASSERT_FALSE(bubble.isEmpty()) << m.id;
    // The bubble's centre is compared with the middle of the viewport, so its width does not
    // matter as long as it leans to one side.
    const bool onTheRight = bubble.center().x() > list->viewport()->width() / 2;
    EXPECT_EQ(onTheRight, m.isMine) << m.id;
    ++(m.isMine ? mine : theirs);
  }
  // Without both kinds of message in the page, the loop would have checked one side only and still
  // passed.
  EXPECT_GT(mine, 0);
  EXPECT_GT(theirs, 0);
}

TEST_F(ConsultationScreensTest, SendingClearsOnSuccessAndKeepsTheTextOnFailure) {
  CompanionConsultationRoomPage* r = room(806);
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 30; }));
  r->input()->setText(QStringLiteral("   "));
  runTask(r->send());
  // The prefix also takes in the /Read requests, so filtering by POST counts sent messages only as
  // long as read marks use another method.
  EXPECT_TRUE(sent("/api/OnlineSessionMessage").filter(QStringLiteral("POST")).isEmpty());

  backend().addFault(be::FaultRule::jsonBody("POST", "/api/OnlineSessionMessage", 502, QJsonObject{{"isSuccess", false}}));
  r->input()->setText(QStringLiteral("دمای بدن چند است؟"));
  runTask(r->send());
  EXPECT_EQ(r->input()->text(), QStringLiteral("دمای بدن چند است؟"));
  EXPECT_EQ(lastToast(), QStringLiteral("ارسال پیام انجام نشد."));
  // The second press sends the text that was kept, without typing it again. The field is emptied
  // only now that the server has accepted it.
  runTask(r->send());
  EXPECT_EQ(r->input()->text(), QString());
  EXPECT_TRUE(waitUntil([&] { return !r->messages().isEmpty() && r->messages().last().content == QStringLiteral("دمای بدن چند است؟"); }));
  EXPECT_TRUE(r->messages().last().isMine);
  EXPECT_EQ(sent("/api/OnlineSessionMessage").filter(QStringLiteral("POST")).size(), 2);  // one per press
}

TEST_F(ConsultationScreensTest, BadgeTurnsRedUnderFiveMinutesAndReadsOverAnHour) {
  // 301.5 s are left, and whole seconds are shown rounded down: 301 reads 05:01. One second later
  // 300.5 s reads 05:00 and is still green, and another second later 299.5 s reads 04:59 and turns
  // red.
  CompanionConsultationRoomPage* r = room(813, windowFor(72, ConsultationChannel::phone, 5min + 1500ms));
  StatusBadge* badge = child<StatusBadge>(r, QStringLiteral("roomBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->label(), QStringLiteral("05:01"));
  EXPECT_EQ(QColor(badge->color()), QColor(AppColors::success));
  clock_.advance(1s);
  EXPECT_EQ(badge->label(), QStringLiteral("05:00"));
  EXPECT_EQ(QColor(badge->color()), QColor(AppColors::success));
  clock_.advance(1s);
  EXPECT_EQ(badge->label(), QStringLiteral("04:59"));
  EXPECT_EQ(QColor(badge->color()), QColor(AppColors::danger));

  // Minutes are not turned into hours: 75 minutes and 3 seconds read 75:03. An unknown time shows
  // dashes.
  EXPECT_EQ(CompanionConsultationRoomPage::formatRemaining(75min + 3s), QStringLiteral("75:03"));
  EXPECT_EQ(CompanionConsultationRoomPage::formatRemaining(std::nullopt), QStringLiteral("--:--"));
  ConsultationWindow open = windowFor(72, ConsultationChannel::phone, 0ms);
  // Without a server time the time left cannot be worked out. The 0 ms passed above must then not
  // be taken as expired: the room stays usable and keeps its complete bar.
  open.serverNow = {};
  CompanionConsultationRoomPage* timeless = room(813, open);
  EXPECT_FALSE(timeless->expired());
  EXPECT_EQ(child<StatusBadge>(timeless, QStringLiteral("roomBadge"))->label(), QStringLiteral("--:--"));
  EXPECT_TRUE(child(timeless, QStringLiteral("roomCompleteBar"))->isVisibleTo(timeless));
}

TEST_F(ConsultationScreensTest, ExpiryHidesTheBarAndMakesTheChatReadOnly) {
  CompanionConsultationRoomPage* r = room(806, windowFor(64, ConsultationChannel::chat, 6s));
  // Waiting until no fetch is in flight keeps the request count exact, with the first load fully
  // over before the clock moves on.
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 30 && r->fetchesInFlight() == 0; }));
  clock_.advance(5s);  // one more tick while time is left
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 34 && r->fetchesInFlight() == 0; }));
  // The first load and the one tick at 5 s. This is the number that must not grow once the session
  // has expired.
  const int fetches = sent("/api/OnlineSessionMessage").filter(QStringLiteral("GET")).size();
  EXPECT_EQ(fetches, 2);

  // The sixth second uses up the window. Expiry has to show at this step, without any answer from
  // the server.
  clock_.advance(1s);
  EXPECT_TRUE(r->expired());
  EXPECT_EQ(child<StatusBadge>(r, QStringLiteral("roomBadge"))->label(), QStringLiteral("پایان\u200cیافته"));
  EXPECT_FALSE(r->tickerRunning());
  EXPECT_FALSE(child(r, QStringLiteral("roomCompleteBar"))->isVisibleTo(r));
  EXPECT_TRUE(child(r, QStringLiteral("chatReadOnly"))->isVisibleTo(r));
  // At one fetch per 5 s this would be six more if the polling still asked the server.
  clock_.advance(30s);
  EXPECT_EQ(r->fetchesInFlight(), 0);  // expired: the ticks fetch nothing
  EXPECT_EQ(sent("/api/OnlineSessionMessage").filter(QStringLiteral("GET")).size(), fetches);
  EXPECT_EQ(r->messages().size(), 34);  // what was said stays
}

// The messages scroll over a fixed backdrop: the page colour with the logo repeated faintly.
TEST_F(ConsultationScreensTest, ChatLiesOverAFaintLogoPattern) {
  CompanionConsultationRoomPage* r = room(806);
  ASSERT_TRUE(waitUntil([&] { return r->messages().size() == 30 && r->fetchesInFlight() == 0; }));
  window_->show();
  r->resize(640, 800);
  r->show();
  ASSERT_TRUE(waitUntil([&] { return child<QWidget>(r, QStringLiteral("chatBackdrop"))->height() > 300; }));
  QWidget* backdrop = child<QWidget>(r, QStringLiteral("chatBackdrop"));
  ASSERT_NE(backdrop, nullptr);
  // Makes sure the pixel counts below rest on a real area. On a tiny backdrop the limits would say
  // little.
  ASSERT_GT(backdrop->width() * backdrop->height(), 100000);
  QImage shot(backdrop->size(), QImage::Format_ARGB32);
  // A new QImage has undefined contents, so it is filled first. Anything the backdrop leaves
  // unpainted is then plain black and not leftover memory.
  shot.fill(Qt::black);
  // Only the window background flag is passed. Without DrawChildren the bubbles in front are not
  // painted, so every difference found comes from the backdrop itself.
  backdrop->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  const QColor page(AppColors::background);
  int marked = 0, strongest = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // The largest difference of the three colour channels, so a tint in one channel counts as
      // much as a change in all of them.
      const int d = std::max({std::abs(c.red() - page.red()), std::abs(c.green() - page.green()), std::abs(c.blue() - page.blue())});
      strongest = std::max(strongest, d);
      if (d > 0) ++marked;
    }
  }
  // A fiftieth of the pixels: on a backdrop of 400 by 500, more than 4000 of the 200000 must
  // differ from the page colour.
  EXPECT_GT(marked, shot.width() * shot.height() / 50);  // the pattern covers the whole area
  // Five percent of the full channel range of 255 is 12.75, so 14 leaves a little room for
  // rounding.
  EXPECT_LE(strongest, 14);                              // at 5 %: a twentieth of any contrast
  // The list in front lets it through.
  auto* scroll = child<ChatMessageView>(r, QStringLiteral("chatScroll"));
  EXPECT_EQ(scroll->parentWidget(), backdrop);
  EXPECT_FALSE(scroll->viewport()->autoFillBackground());
  EXPECT_FALSE(scroll->autoFillBackground());
}

TEST_F(ConsultationScreensTest, CompletionFailsUsablyAndSucceedsOnceThenLeaves) {
  CompanionConsultationRoomPage* r = room(806);
  ASSERT_TRUE(waitUntil([&] { return r->window().has_value(); }));
  // Presses the button and then confirms or dismisses the dialog. An ASSERT in here leaves only
  // the lambda, so the test itself goes on to the checks after the call.
  auto complete = [&](bool yes) {
    Q_EMIT child<AppButton>(r, QStringLiteral("roomComplete"))->pressed();
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    if (yes)
      host_->answer(true);
    else
      host_->dismissTop();
  };
  complete(false);
  EXPECT_TRUE(sent("/api/Provider/ConsultationSession/806/Complete").isEmpty());
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Provider/ConsultationSession/806/Complete", 502, QJsonObject{{"isSuccess", false}}));
  complete(true);
  EXPECT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("تکمیل مشاوره انجام نشد."); }));
  // After a failure the page must be ready for another try: the running flag is cleared, the
  // button is enabled again and the page has not been left.
  EXPECT_FALSE(r->completing());
  EXPECT_TRUE(child<AppButton>(r, QStringLiteral("roomComplete"))->isEnabled());
  EXPECT_EQ(wentBack_, 0);
  complete(true);
  EXPECT_TRUE(waitUntil([&] { return wentBack_ == 1; }));
  EXPECT_EQ(lastToast(), QStringLiteral("مشاوره تکمیل شد."));
  // Leaving is only a callback here, so the page object lives on after it. Ticker and polling
  // therefore have to stop by themselves.
  EXPECT_FALSE(r->tickerRunning());
  EXPECT_FALSE(r->pollRunning());
  EXPECT_EQ(sent("/api/Provider/ConsultationSession/806/Complete").size(), 2);  // one per confirmed try
}

TEST_F(ConsultationScreensTest, PhonePanelDialsLatinDigitsAndEndsLocally) {
  test::FakeUrlOpener opener;
  CompanionConsultationRoomPage* r = room(813);
  // No window is passed, so the page enters the session, and both the channel and the number
  // dialled below come from the server.
  ASSERT_TRUE(waitUntil([&] { return r->window().has_value(); }));
  EXPECT_EQ(r->window()->channel, ConsultationChannel::phone);
  Q_EMIT child<AppButton>(r, QStringLiteral("phoneDial"))->pressed();
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("tel:09121112233"));
  Q_EMIT child<AppButton>(r, QStringLiteral("phoneEnd"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  EXPECT_TRUE(waitUntil([&] { return r->phoneEnded(); }));
  EXPECT_EQ(child<AppText>(r, QStringLiteral("phoneLine"))->text(), QStringLiteral("تماس پایان یافت"));
  EXPECT_EQ(child<AppButton>(r, QStringLiteral("phoneDial"))->label(), QStringLiteral("تماس دوباره"));
  // The one POST is the Enter made when the page opened. Ending the call changes only the panel
  // and tells the server nothing, and the session is not completed by it.
  EXPECT_TRUE(sent("/api/Provider/ConsultationSession/813/").filter(QStringLiteral("POST")).size() == 1);  // only the Enter

  // Without a mobile there is no number and no dial button.
  CompanionConsultationRoomPage* silent = room(813, windowFor(72, ConsultationChannel::phone, 10min));
  // windowFor leaves the mobile empty unless one is given. Both parts must then be missing
  // entirely, so the panel offers no button that dials nothing.
  EXPECT_EQ(child(silent, QStringLiteral("phoneDial")), nullptr);
  EXPECT_EQ(child(silent, QStringLiteral("phoneMobile")), nullptr);
}

TEST_F(ConsultationScreensTest, EnteringFailsIntoTheErrorViewAndAnExpiredServerSessionRefusesTheCall) {
  // No session has id 0, so entering fails, and the failure has to end in the error view and not
  // in endless loading.
  CompanionConsultationRoomPage* r = room(0);
  EXPECT_TRUE(waitUntil([&] { return r->loadError().has_value(); }));
  EXPECT_NE(child(r, QStringLiteral("roomError")), nullptr);

  // The local window still has time; the server counts the session as over: no call starts.
  CompanionConsultationRoomPage* call = room(808, windowFor(65, ConsultationChannel::videoCall, 10min));
  runTask(call->startCall());
  EXPECT_EQ(lastToast(), QStringLiteral("زمان این مشاوره به پایان رسیده است."));
  // The controller exists although no call was made, so its idle state is what shows that the
  // refusal came before any connecting. startingCall() must be false again too, or a later try
  // would be held up.
  ASSERT_NE(call->callController(), nullptr);
  EXPECT_EQ(call->callController()->state(), ConsultationCallState::idle);
  EXPECT_FALSE(call->startingCall());
}

}  // namespace
}  // namespace brivel
