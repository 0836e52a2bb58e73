// The running trip's sheet, the cancel paths, the upcoming trips and the history: the pure rules
// as tables, the sheet and reason form offscreen, and the upcoming and history holders over the
// stand-in with its write faults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "app/core/platform/url_opener.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/domain/driver_trip_reader.h"
#include "app/features/driver/presentation/pages/driver_history_page.h"
#include "app/features/driver/presentation/pages/driver_upcoming_trips_page.h"
#include "app/features/driver/presentation/pages/driver_wallet_page.h"
#include "app/features/driver/presentation/view_models/driver_history_view_model.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "app/features/driver/presentation/view_models/driver_upcoming_view_model.h"
#include "app/features/driver/presentation/widgets/driver_active_trip_sheet.h"
#include "tests/core/utils/qt_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Fills the fields directly and not through the reader, so stage and status may disagree, for
// example stage 4 with accepted. With no reserve or service id the trip is of the instant kind.
// Several tests rely on the price of 135000 and on the two addresses.
DriverTrip tripOf(qint64 id, qint64 stage, TripStatusKind status = TripStatusKind::accepted) {
  DriverTrip trip;
  trip.id = id;
  trip.progressStageId = stage;
  trip.statusKind = status;
  trip.originAddress = QStringLiteral("میدان ونک");
  trip.destinationAddress = QStringLiteral("کلینیک آرامش");
  trip.originLat = 35.7;
  trip.originLng = 51.4;
  trip.destinationLat = 35.78;
  trip.destinationLng = 51.44;
  trip.passengerName = QStringLiteral("نیلوفر کاظمی");
  trip.price = 135000;
  return trip;
}

// The reserve id alone turns the trip into a reserve. It is derived from the trip id, so trip 7005
// gets 7605, and is never zero for the ids used here.
DriverTrip reserveOf(qint64 id, qint64 stage, TripStatusKind status = TripStatusKind::accepted) {
  DriverTrip trip = tripOf(id, stage, status);
  trip.pansionReserveId = 600 + id;
  return trip;
}

// The action and the label are checked together, because a changed label over an unchanged action
// would mislead the driver.
TEST(ActiveTripSheet, MainButtonFollowsTheStage) {
  struct Case {
    qint64 stage;
    TripStatusKind status;
    bool roundTrip;
    bool returnLeg;
    DriverMainButtonAction action;
    QString label;
  };
  // Stage 0 is worded like the way to the origin. Stage 3 needs both flags to tell the end of the
  // outward leg from the end of the trip. The button dismisses at stage 4 whatever the status, and
  // on a completed status whatever the stage, as the last row shows with stage 1.
  const Case cases[] = {
      {0, TripStatusKind::accepted, false, false, DriverMainButtonAction::nextStage, QStringLiteral("به مبدأ رسیدم")},
      {1, TripStatusKind::accepted, true, true, DriverMainButtonAction::nextStage, QStringLiteral("رسیدن به مبدأ برگشت")},
      {2, TripStatusKind::accepted, false, false, DriverMainButtonAction::nextStage, QStringLiteral("پت تحویل گرفته شد و حرکت به مقصد")},
      {3, TripStatusKind::accepted, true, false, DriverMainButtonAction::nextStage, QStringLiteral("رسیدن به مقصد رفت و آغاز لگ برگشت")},
      {3, TripStatusKind::accepted, true, true, DriverMainButtonAction::nextStage, QStringLiteral("به مقصد رسیدم و اتمام سفر")},
      {4, TripStatusKind::accepted, false, false, DriverMainButtonAction::dismiss, QStringLiteral("پایان سفر و دریافت سفر جدید")},
      {4, TripStatusKind::accepted, true, true, DriverMainButtonAction::dismiss, QStringLiteral("پایان سفر رفت‌وبرگشت و دریافت سفر جدید")},
      {1, TripStatusKind::completed, false, false, DriverMainButtonAction::dismiss, QStringLiteral("پایان سفر و دریافت سفر جدید")},
  };
  for (const Case& c : cases) {
    DriverTrip trip = tripOf(1, c.stage, c.status);
    trip.roundTrip = c.roundTrip;
    trip.isReturnLeg = c.returnLeg;
    SCOPED_TRACE(c.stage);
    const DriverMainButton button = driverMainButton(trip);
    EXPECT_EQ(button.action, c.action);
    EXPECT_EQ(button.label, c.label);
    // The target changes once the driver has reached the origin: stages 0 and 1 lead to the
    // origin, 2 and above to the destination.
    EXPECT_EQ(driverHeadsToDestination(trip), c.stage > 1);
  }
}

// The first argument is the step drawn, the second the trip's stage. With the trip at stage 3,
// step 1 is reached and step 4 lies ahead.
TEST(TripStageStepper, StepsAreCurrentPassedOrAhead) {
  EXPECT_EQ(driverStepState(1, 1), DriverStepState::current);
  EXPECT_EQ(driverStepState(1, 3), DriverStepState::reached);
  EXPECT_EQ(driverStepState(4, 3), DriverStepState::ahead);
  // At stage 0 no step is current yet, so even the first one is ahead.
  EXPECT_EQ(driverStepState(1, 0), DriverStepState::ahead);
  // The flag picks the wording for the way back. Step 1 then leads back instead of to the origin,
  // and step 4 is the final destination.
  EXPECT_EQ(driverStepLabel(1, true), QStringLiteral("در راه برگشت"));
  EXPECT_EQ(driverStepLabel(1, false), QStringLiteral("در راه مبدأ"));
  EXPECT_EQ(driverStepLabel(4, true), QStringLiteral("مقصد نهایی"));
  EXPECT_EQ(driverStepLabel(4, false), QStringLiteral("رسیدن به مقصد"));
}

// Keeps the addresses it is asked to open and opens nothing, so a test can check a call link
// without starting another program.
class RecordingOpener final : public UrlOpener {
 public:
  bool openExternal(const QUrl& url) override {
    opened << url;
    return answer;
  }
  QList<QUrl> opened;
  bool answer = true;
};

// Searches the whole tree below root and gives null when nothing matches. A widget with the right
// name but another type also counts as missing, so a null check can pass for the wrong reason if T
// is wrong.
template <typename T>
T* named(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

// Each case builds a new sheet and checks the cancel button, the main button and the place line,
// so the rules are seen working together on the same trip.
TEST(ActiveTripSheet, ButtonsFollowTheTripAndTheBusyFlag) {
  struct Case {
    const char* name;
    DriverTrip trip;
    bool busy;
    const char* cancel;  // null: no cancel button
  };
  // Two trips on a return leg, one of them not part of a round trip. Only the real round trip
  // loses its cancel button, which shows that both flags are needed.
  DriverTrip roundReturn = tripOf(3, 1);
  roundReturn.roundTrip = true;
  roundReturn.isReturnLeg = true;
  DriverTrip loneReturn = tripOf(4, 1);
  loneReturn.isReturnLeg = true;
  const Case cases[] = {
      {"instant at stage 2", tripOf(1, 2), false, "لغو سفر"},
      {"instant at stage 3", tripOf(1, 3), false, nullptr},
      {"reserve at stage 1", reserveOf(2, 1), false, "درخواست لغو"},
      {"completed", tripOf(1, 4, TripStatusKind::completed), false, nullptr},
      {"return leg of a round trip", roundReturn, false, nullptr},
      {"return leg without a round trip", loneReturn, false, "لغو سفر"},
      {"busy", tripOf(1, 1), true, "لغو سفر"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int stages = 0;
    ActiveTripActions actions;
    // A QCoro task starts running as soon as it is called. The count has therefore changed by the
    // time the emit below returns, and no waiting is needed.
    actions.onNextStage = [&stages]() -> QCoro::Task<void> {
      ++stages;
      co_return;
    };
    ActiveTripSheet sheet(c.trip, c.busy, actions);
    auto* cancel = named<AppButton>(&sheet, "activeTripCancel");
    // Both sides must agree on whether there is a button, so a missing one and an unexpected one
    // both fail.
    ASSERT_EQ(cancel != nullptr, c.cancel != nullptr);
    if (cancel) {
      EXPECT_EQ(cancel->label(), QString::fromUtf8(c.cancel));
      // A busy sheet keeps the cancel button in view and disables it; the button does not
      // disappear.
      EXPECT_EQ(cancel->isEnabled(), !c.busy);
    }
    auto* main = named<AppButton>(&sheet, "activeTripMain");
    ASSERT_NE(main, nullptr);
    // While a stage is being saved, the label tells so in place of naming the next step.
    EXPECT_EQ(main->label(), c.busy ? QStringLiteral("در حال ثبت مرحله...") : driverMainButton(c.trip).label);
    EXPECT_EQ(main->isEnabled(), !c.busy);
    // Emitting the signal directly gets past the disabled state of the button. The busy case thus
    // checks that the sheet itself refuses a second stage, not just that the button looks
    // disabled.
    Q_EMIT main->pressed();
    // Only the next-stage action reaches the callback. The completed case dismisses and the busy
    // one does nothing, so both leave the count at 0.
    EXPECT_EQ(stages, !c.busy && driverMainButton(c.trip).action == DriverMainButtonAction::nextStage ? 1 : 0);
    auto* place = named<AppText>(&sheet, "activeTripPlace");
    EXPECT_EQ(place->text(), c.trip.progressStageId > 1 ? QStringLiteral("مقصد: کلینیک آرامش") : QStringLiteral("مبدأ: میدان ونک"));
  }
}

// The paid mark and the cash offer exclude each other, and the call and copy buttons exist only
// while there is a number.
TEST(ActiveTripSheet, PaymentAndPassengerCalls) {
  DriverTrip trip = tripOf(1, 1);
  trip.isPaid = true;
  trip.passengerMobile = QStringLiteral("0912 345-6789");
  // The sheet is given a pointer to the opener, so the opener is declared first and outlives it.
  RecordingOpener opener;
  ActiveTripSheet sheet(trip, false, {}, &opener);
  EXPECT_NE(named<QWidget>(&sheet, "activeTripPaid"), nullptr);
  EXPECT_EQ(named<QWidget>(&sheet, "activeTripCash"), nullptr) << "a paid trip offers no cash";
  Q_EMIT named<AppIconButton>(&sheet, "activeTripCall")->pressed();
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened.first().toString(), QStringLiteral("tel:09123456789")) << "digits only";

  trip.passengerMobile.clear();
  trip.isPaid = false;
  // The same sheet takes a changed trip, so widgets built for the old one have to go, not just
  // widgets that were never made.
  sheet.setTrip(trip, false);
  // A widget passed to deleteLater stays a child until its delete event is handled, and findChild
  // would still return it. No event loop runs here, so those events are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(named<QWidget>(&sheet, "activeTripCall"), nullptr);
  EXPECT_EQ(named<QWidget>(&sheet, "activeTripCopy"), nullptr);
  EXPECT_NE(named<QWidget>(&sheet, "activeTripCash"), nullptr);
}

// Walks one form through an empty load, a retry, a choice and a refused submit. The steps build on
// each other and must keep this order.
TEST(DriverCancelReasonForm, LoadRetryAndAFailedSubmitKeepsTheForm) {
  int loads = 0;
  QList<std::pair<qint64, QString>> sent;
  bool failSubmit = true;
  // The first call gives an empty list, so the form must offer a retry. The second gives three
  // reasons.
  DriverLoadReasons loader = [&loads]() -> QCoro::Task<QList<CodeItem>> {
    ++loads;
    if (loads == 1) co_return QList<CodeItem>();
    co_return QList<CodeItem>{{.id = 91, .name = QStringLiteral("خودرو خراب شد")}, {.id = 92, .name = QStringLiteral("مسافر پاسخ نداد")},
                              {.id = 93, .name = QStringLiteral("دیگر")}};
  };
  // Notes what was sent before it throws, so the test can tell a refused submit from one that
  // never went out.
  DriverCancelSubmit submit = [&](qint64 id, QString detail) -> QCoro::Task<void> {
    sent.append({id, detail});
    if (failSubmit) throw ApiFailure(QStringLiteral("لغو پذیرفته نشد."));
    co_return;
  };
  // The form starts loading by itself when it is built, so the loader and what it captures have to
  // exist before this line.
  DriverCancelReasonForm form(QStringLiteral("لغو سفر توسط راننده"), submit, loader);
  ASSERT_TRUE(waitUntil([&] { return !form.isLoading(); }));
  EXPECT_TRUE(form.reasons().isEmpty());
  EXPECT_FALSE(form.submitButton()->isEnabled()) << "no reason, no submit";
  auto* retry = named<AppButton>(&form, "driverCancelRetry");
  ASSERT_NE(retry, nullptr);
  Q_EMIT retry->pressed();
  ASSERT_TRUE(waitUntil([&] { return !form.isLoading(); }));
  ASSERT_EQ(form.reasons().size(), 3);
  EXPECT_EQ(form.selectedId(), std::optional<qint64>(91)) << "the first reason is chosen from the start";

  form.select(92);
  form.detailField()->setText(QStringLiteral("  چرخ پنچر شد "));
  // runTask passes on what a task throws. That the test gets past this line shows the form deals
  // with the failure itself.
  runTask(form.submit());
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().first, 92);
  EXPECT_EQ(sent.first().second, QStringLiteral("  چرخ پنچر شد ")) << "as typed; the repository trims";
  EXPECT_FALSE(form.isSubmitting());
  EXPECT_EQ(form.selectedId(), std::optional<qint64>(92)) << "a failed cancel keeps the reason";
  EXPECT_EQ(form.detailField()->text(), QStringLiteral("  چرخ پنچر شد ")) << "and the detail";
  EXPECT_TRUE(form.submitButton()->isEnabled());
}

// The text shows the trip's number in Persian digits, so 7005 is looked for as ۷۰۰۵.
TEST(ActiveTripSheet, SupportDialogNamesTheKindAndTrip) {
  const DriverTrip trip = reserveOf(7005, 1);
  EXPECT_TRUE(trip.cancelNeedsSupport());
  EXPECT_EQ(driverCancelRequestTitle(trip), QStringLiteral("درخواست لغو رزرو"));
  EXPECT_TRUE(driverCancelRequestText(trip).contains(QStringLiteral("(شماره‌ی سفر: ۷۰۰۵)")));
  // The contrast: an instant trip is cancelled by the driver directly, without support.
  EXPECT_FALSE(tripOf(1, 1).cancelNeedsSupport());
}

// The upcoming cards word the stages differently from the running trip's sheet, so they have a
// table of their own. A label changed in one place does not carry over to the other.
TEST(DriverUpcomingTripsPage, NextStageLabel) {
  struct Case {
    qint64 stage;
    bool roundTrip;
    bool returnLeg;
    QString label;
  };
  const Case cases[] = {
      {0, false, false, QStringLiteral("به مبدأ رسیدم")},
      {1, true, true, QStringLiteral("رسیدم به مبدأ برگشت")},
      {2, false, false, QStringLiteral("پت را تحویل گرفتم")},
      {3, true, false, QStringLiteral("به مقصد رفت رسیدم و شروع برگشت")},
      {4, true, true, QStringLiteral("به مقصد رسیدم و پایان رزرو")},
  };
  for (const Case& c : cases) {
    DriverTrip trip = reserveOf(1, c.stage);
    trip.roundTrip = c.roundTrip;
    trip.isReturnLeg = c.returnLeg;
    EXPECT_EQ(driverNextStageLabel(trip), c.label) << c.stage;
  }
}

// The arguments are the current trip, the open offers and the accepted upcoming trips. The current
// trip may also appear in either list and must be shown only once.
TEST(DriverUpcomingViewModel, ListsAreDedupedAndInstantTripsLeftOut) {
  const DriverTrip requested = reserveOf(1, 0, TripStatusKind::requested);
  const DriverTrip instant = tripOf(2, 0, TripStatusKind::requested);
  // The schedule id is what makes this a service trip. Without it the trip would be instant and
  // left out.
  DriverTrip service = tripOf(3, 0, TripStatusKind::requested);
  service.petVolanServiceScheduleId = 8101;
  const DriverTrip active = reserveOf(4, 1);
  const DriverTrip later = reserveOf(5, 0);

  // The offers hold 2, 3 and 1. Trip 2 is instant and dropped, and 1 is already there as the
  // current trip, so pending becomes 1, 3.
  DriverUpcomingLists lists = driverUpcomingLists(requested, {instant, service, requested}, {later});
  ASSERT_EQ(lists.pending.size(), 2);
  EXPECT_EQ(lists.pending[0].id, 1) << "the current trip first, once";
  EXPECT_EQ(lists.pending[1].id, 3);
  EXPECT_EQ(lists.accepted.size(), 1);

  // Here the current trip 4 is also in the upcoming list. Unlike an offer it is not moved to the
  // front: the result keeps the list's order, 5 then 4.
  lists = driverUpcomingLists(active, {}, {later, active});
  ASSERT_EQ(lists.accepted.size(), 2);
  EXPECT_EQ(lists.accepted[0].id, 5) << "listed once, at the upcoming list's place";
  EXPECT_EQ(lists.accepted[1].id, 4);

  lists = driverUpcomingLists(tripOf(6, 1), {}, {});
  EXPECT_TRUE(lists.accepted.isEmpty()) << "an instant current trip is never listed";

  // The tab goes by the trip's kind, so a trip belongs to one tab and not to the other.
  EXPECT_TRUE(driverInUpcomingTab(service, DriverTripKind::service));
  EXPECT_FALSE(driverInUpcomingTab(service, DriverTripKind::reserve));
  EXPECT_TRUE(driverInUpcomingTab(later, DriverTripKind::reserve));
}

// Filter 0 takes all trips, 1 the completed and 2 the cancelled ones. The search then narrows what
// the filter left.
TEST(DriverHistoryViewModel, FilterAndSearchTheStoredTrips) {
  DriverTrip done = tripOf(70081, 4, TripStatusKind::accepted);  // completed only by its stage
  done.passengerName = QStringLiteral("Sara Ahmadi");
  DriverTrip cancelled = tripOf(7009, 1, TripStatusKind::canceled);
  cancelled.originAddress = QStringLiteral("تهران، خیابان آزادی");
  DriverTrip open = tripOf(7010, 2, TripStatusKind::accepted);
  const QList<DriverTrip> trips{done, cancelled, open};
  const auto ids = [](const QList<DriverTrip>& list) {
    QList<qint64> out;
    for (const DriverTrip& t : list) out << t.id;
    return out;
  };
  struct Case {
    int filter;
    QString query;
    QList<qint64> expected;
  };
  // A query of blanks counts as none. "7008" is found inside 70081 but not in 7009. " sara " is
  // trimmed and matched without regard to case, and an address word finds the trip by its origin.
  // In the last row the word matches only a cancelled trip, which filter 1 has already removed.
  const Case cases[] = {
      {0, QString(), {70081, 7009, 7010}},
      {1, QString(), {70081}},
      {2, QString(), {7009}},
      {0, QStringLiteral("   "), {70081, 7009, 7010}},
      {0, QStringLiteral("7008"), {70081}},
      {0, QStringLiteral(" sara "), {70081}},
      {0, QStringLiteral("آزادی"), {7009}},
      {1, QStringLiteral("آزادی"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(driverHistoryFiltered(trips, c.filter, c.query)), c.expected) << c.filter << " " << c.query.toStdString();

  // A trip neither cancelled nor completed shows its own status, not "completed".
  EXPECT_EQ(driverHistoryPill(open).tone, DriverTripBadgeTone::open);
  EXPECT_EQ(driverHistoryPill(open).label, tripStatusLabel(TripStatusKind::accepted));
  EXPECT_EQ(driverHistoryPill(done).label, QStringLiteral("تکمیل شده"));
  // Initiator 1 is the driver and 2 the user. A cancelled trip without an initiator is put down to
  // the user.
  cancelled.cancelInitiatorId = 1;
  EXPECT_EQ(driverHistoryPill(cancelled).label, QStringLiteral("لغو راننده"));
  cancelled.cancelInitiatorId = 2;
  EXPECT_EQ(driverHistoryPill(cancelled).label, QStringLiteral("لغو کاربر"));
  cancelled.cancelInitiatorId.reset();
  EXPECT_EQ(driverHistoryPill(cancelled).label, QStringLiteral("لغو کاربر"));

  // A distance of zero means unknown and gives no text. Otherwise at least one decimal is shown:
  // 12 becomes 12.0, while 3.25 keeps both of its decimals.
  EXPECT_EQ(driverHistoryDistanceText(0.0), std::nullopt);
  EXPECT_EQ(driverHistoryDistanceText(12.0), std::optional<QString>(QStringLiteral("۱۲٫۰ کیلومتر")));
  EXPECT_EQ(driverHistoryDistanceText(3.25), std::optional<QString>(QStringLiteral("۳٫۲۵ کیلومتر")));
}

// Income is the driver's share where one can be read and the whole fare otherwise. The price
// itself is never reduced.
TEST(DriverIncome, TheDriverShareCountsWhereTheServerGivesIt) {
  const QDate today(2026, 12, 19);
  const auto read = [](const QJsonObject& extra) {
    QJsonObject map{{"id", 1}, {"price", 200000}, {"isDone", true}, {"progressStageId", 4}, {"doneDate", "2026-12-19T10:00:00"}};
    // Inserting an existing key replaces its value, so a case can override the defaults as well as
    // add to them.
    for (auto it = extra.begin(); it != extra.end(); ++it) map.insert(it.key(), it.value());
    return readDriverTrip(map).trip;
  };
  const DriverTrip shared = read({{"driverShare", "170000"}, {"commissionPrice", 30000}});
  EXPECT_EQ(shared.driverShare, std::optional<double>(170000));
  EXPECT_EQ(shared.platformShare, std::optional<double>(30000));
  EXPECT_EQ(shared.price, 200000) << "the gross stays the fare";
  EXPECT_EQ(driverIncomeOf(shared), 170000);
  // A share that cannot be read is absent, not zero. Read as zero, it would wipe the trip from the
  // driver's income.
  const DriverTrip whole = read({{"driverPrice", "not a number"}});
  EXPECT_EQ(whole.driverShare, std::nullopt);
  EXPECT_EQ(driverIncomeOf(whole), 200000) << "without a share the whole fare";

  DriverProfile profile;
  DriverRepository::addStatistics(profile, {shared, whole}, today);
  // 170000 from the share plus 200000 from the whole fare.
  EXPECT_EQ(profile.totalIncome, 370000);
}

// The wallet goes by the trip's status alone. Of the four trips, the one at stage 4 that is still
// accepted and the cancelled one make no row.
TEST(DriverWalletPage, LedgerRowsFromCompletedTripsOnly) {
  DriverTrip shared = tripOf(11, 4, TripStatusKind::completed);
  shared.price = 200000;
  shared.driverShare = 170000;
  shared.platformShare = 30000;
  shared.isPaid = true;
  shared.paymentTitle = QStringLiteral("نقدی");
  // With no share the whole fare of 135000 goes to the driver and 0 to the site. Without a
  // destination the description falls back to a general text.
  DriverTrip whole = tripOf(12, 4, TripStatusKind::completed);
  whole.destinationAddress.clear();
  const DriverTrip lastStageOnly = tripOf(13, 4, TripStatusKind::accepted);
  const DriverTrip cancelled = tripOf(14, 1, TripStatusKind::canceled);
  const FinanceData data = driverWalletData({shared, whole, lastStageOnly, cancelled});
  ASSERT_EQ(data.transactions.size(), 2);
  EXPECT_EQ(data.itemCount, 2);
  // The total adds the driver's shares and not the fares: 170000 + 135000 = 335000.
  EXPECT_EQ(data.totalIncome, 335000);
  const FinanceTransaction& first = data.transactions[0];
  EXPECT_EQ(first.code, QStringLiteral("11"));
  EXPECT_EQ(first.description, QStringLiteral("سفر به کلینیک آرامش"));
  EXPECT_EQ(first.totalAmount, 200000);
  EXPECT_EQ(first.providerShare, 170000) << "the driver's share, not the whole fare";
  EXPECT_EQ(first.siteShare, 30000);
  // The status line joins the payment title with whether the trip was paid.
  EXPECT_EQ(first.statusLabel, QStringLiteral("نقدی • پرداخت‌شده"));
  const FinanceTransaction& second = data.transactions[1];
  EXPECT_EQ(second.description, QStringLiteral("سفر پتولان"));
  EXPECT_EQ(second.providerShare, 135000);
  EXPECT_EQ(second.siteShare, 0);
  EXPECT_TRUE(driverWalletData({}).transactions.isEmpty());
}

// --- Over the stand-in ------------------------------------------------------------------------

class DriverTripsTest : public test::DriverFixture {
 protected:
  // The base comes first because the back end and the token store used below belong to it.
  void SetUp() override {
    DriverFixture::SetUp();
    // The clock starts at the back end's now, from which tehranWallClock also counts. Otherwise
    // "59 minutes ahead" would mean something else to the view model than to the test.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    signInAs(QStringLiteral("driver"));
    badge_ = std::make_unique<DriverReserveBadge>(*tokens_);
  }
  // The order matters: the view model goes first so that it starts nothing new, then the requests
  // still under way run out, and only then is the base taken down.
  void TearDown() override {
    vm_.reset();
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    DriverFixture::TearDown();
  }
  // Builds a new view model and returns once its first load is done. The one before it is
  // destroyed, so a reference from an earlier call must not be used again.
  DriverUpcomingViewModel& upcoming() {
    vm_ = std::make_unique<DriverUpcomingViewModel>(
        DriverUpcomingDeps{.repository = repository(&clock_), .geolocation = &geolocation_, .clock = &clock_, .timers = &clock_, .badge = badge_.get()});
    runTask(vm_->load());
    return *vm_;
  }
  // A reply can start another request, so one look at zero may fall between two of them. Four
  // looks in a row with nothing in flight are needed, and any request sets the count back to 0.
  void settle() {
    int quiet = 0;
    ASSERT_TRUE(waitUntil([&] {
      quiet = HttpClient::requestsInFlight() == 0 ? quiet + 1 : 0;
      return quiet >= 4;
    }));
  }
  // Returns a copy, which stays valid when a later load replaces the list it came from.
  static std::optional<DriverTrip> findIn(const QList<DriverTrip>& list, qint64 id) {
    for (const DriverTrip& t : list)
      if (t.id == id) return t;
    return std::nullopt;
  }

  // The view model is given raw pointers to the clock, the position source and the badge. Members
  // are destroyed in reverse order, so vm_ has to stay declared after them.
  test::ManualClock clock_;
  test::FakeGeolocation geolocation_;
  std::unique_ptr<DriverReserveBadge> badge_;
  std::unique_ptr<DriverUpcomingViewModel> vm_;
};

// The hour is checked from both sides, with the start time changed at the back end before each
// load. At 61 minutes the trip is still listed as accepted, just not imminent.
TEST_F(DriverTripsTest, DriverUpcomingViewModelTellsImminentTripsAtTheHour) {
  for (const int minutes : {59, 61}) {
    SCOPED_TRACE(minutes);
    moveTrip({{"id", 7007}, {"tripStartDateTime", tehranWallClock(minutes)}});
    auto& vm = upcoming();
    const std::optional<DriverTrip> trip = findIn(vm.accepted(), 7007);
    ASSERT_TRUE(trip.has_value());
    EXPECT_EQ(vm.isImminent(*trip), minutes == 59);
    EXPECT_FALSE(findIn(vm.pending(), 7007).has_value());
    EXPECT_TRUE(findIn(vm.pending(), 7005).has_value()) << "the boarding reserve offer waits";
    EXPECT_FALSE(findIn(vm.pending(), 7001).has_value()) << "instant offers are not listed here";
    EXPECT_EQ(vm.count(DriverTripKind::service), 1);
    // Compared with the list and not with a fixed number, so added sample offers do not break it.
    EXPECT_EQ(badge_->count(), vm.pending().size()) << "the badge counts the reserve and service offers";
  }
}

// Two loads overlap and the older one finishes without a say: its answer may date from before the
// trip was accepted.
TEST_F(DriverTripsTest, DriverUpcomingViewModelAppliesOnlyTheNewestLoad) {
  auto& vm = upcoming();
  // Makes sure the offer was listed to begin with, or its absence at the end would prove nothing.
  ASSERT_TRUE(findIn(vm.pending(), 7005).has_value());
  // An older load still under way when the accept's reload starts must not list the trip again.
  QCoro::Task<void> stale = vm.load();
  // The back end changes while the first load is under way. Status 76 with a driver set makes the
  // offer an accepted trip.
  moveTrip({{"id", 7005}, {"driverId", 401}, {"tripStatusId", 76}, {"tripStartDateTime", tehranWallClock(180)}});
  runTask(vm.load());
  // The older task is awaited last, so its reply has certainly been handled before the lists are
  // checked. Tasks can only be moved, not copied.
  runTask(std::move(stale));
  settle();
  EXPECT_FALSE(findIn(vm.pending(), 7005).has_value());
  EXPECT_TRUE(findIn(vm.accepted(), 7005).has_value());
}

// Runs each of the four writes against each fault. What is demanded is the same for all: the
// outcome told to the driver must match what the back end stored.
TEST_F(DriverTripsTest, DriverUpcomingViewModelWritesUnderFaults) {
  struct Write {
    const char* name;
    qint64 trip;
    const char* path;
    std::function<QCoro::Task<void>(DriverUpcomingViewModel&, const DriverTrip&)> run;
    std::function<bool(const QJsonObject&)> stored;
  };
  // The first two act on an offer, the last two on an accepted trip. Each row has its own test on
  // the stored record, because each write leaves a different mark there.
  const Write writes[] = {
      {"accept", 7005, "/api/Driver/UpdateTripDriverStatus", [](DriverUpcomingViewModel& vm, const DriverTrip& t) { return vm.decide(t, true); },
       [](const QJsonObject& t) { return t.value("driverId").toInt() == 401; }},
      {"decline", 7005, "/api/Driver/UpdateTripDriverStatus", [](DriverUpcomingViewModel& vm, const DriverTrip& t) { return vm.decide(t, false); },
       [](const QJsonObject& t) { return !t.value("_rejectedBy").toArray().isEmpty(); }},
      {"stage", 7007, "/api/Driver/TripArrivedOrigin/7007", [](DriverUpcomingViewModel& vm, const DriverTrip& t) { return vm.advance(t); },
       [](const QJsonObject& t) { return t.value("progressStageId").toInt() == 2; }},
      {"cancel", 7007, "/api/Driver/TripDriverCancel",
       [](DriverUpcomingViewModel& vm, const DriverTrip& t) { return vm.cancel(t, QStringLiteral("خودرو خراب شد"), 91); },
       [](const QJsonObject& t) { return t.value("isCancel").toBool(); }},
  };
  for (const Write& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Each combination starts from fresh data, since an accepted or cancelled trip could not be
      // used again. The sign-in and the start time have to be set anew after that.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("driver"));
      // 20 minutes ahead lies inside the hour in which the stages are open.
      moveTrip({{"id", 7007}, {"tripStartDateTime", tehranWallClock(20)}});
      auto& vm = upcoming();
      // The trip is taken from whichever list holds it: offers from pending, trips to advance or
      // cancel from accepted.
      std::optional<DriverTrip> trip = findIn(vm.pending(), w.trip);
      if (!trip) trip = findIn(vm.accepted(), w.trip);
      ASSERT_TRUE(trip.has_value());
      // Cleared after the load, with the fault added only then, so that the count below covers
      // just the write and the load is not disturbed.
      backend().clearRequestLog();
      test::addWriteFault(backend(), fault, "PUT", QString::fromLatin1(w.path));
      std::exception_ptr failure;
      try {
        runTask(w.run(vm, *trip));
      } catch (...) {
        // Kept instead of ending the case, because the flags and the stored record have to be
        // checked after a failure too.
        failure = std::current_exception();
      }
      settle();
      // The busy marks must be gone after success and failure alike, or the card would stay
      // locked.
      EXPECT_FALSE(vm.advancingId().has_value());
      EXPECT_FALSE(vm.isDeciding(w.trip));
      // Only a token renewal sends the write again, so it arrives twice. In the other cases it
      // arrives once, since repeating a write that may have been stored could apply it twice.
      EXPECT_EQ(arrivals("PUT", QString::fromLatin1(w.path)), fault == test::WriteFault::Renewal ? 2 : 1);
      // Read from the store directly and not through the view model, whose own view is what is
      // being checked.
      const bool stored = w.stored(*backend().store().byId("driver_trips", w.trip));
      EXPECT_EQ(stored, fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal);
      // Failure and storage are opposites. When the write was stored but its reply got lost, the
      // view model has to find that out and report no error.
      EXPECT_EQ(bool(failure), !stored) << (failure ? errorText(failure).toStdString() : "");
    }
  }
}

// The same hour as in the view model's test, this time as the driver sees it on the card.
TEST_F(DriverTripsTest, DriverUpcomingTripsPageCardsAtTheHour) {
  for (const int minutes : {59, 61}) {
    SCOPED_TRACE(minutes);
    moveTrip({{"id", 7007}, {"tripStartDateTime", tehranWallClock(minutes)}});
    DriverUpcomingTripsPageDeps deps;
    deps.viewModel = DriverUpcomingDeps{.repository = repository(&clock_), .geolocation = &geolocation_, .clock = &clock_, .timers = &clock_, .badge = badge_.get()};
    // Keeps the map out of the cards, as this test looks only at their buttons and marks.
    deps.maps = false;
    DriverUpcomingTripsPage page(true, deps);
    page.resize(400, 800);
    ASSERT_TRUE(waitUntil([&] { return !page.viewModel()->isLoading(); }));
    settle();
    QWidget* card = nullptr;
    // The page is never shown, so isVisible would be false for each card. isVisibleTo asks whether
    // the card would show if the page did, which leaves out those hidden with another tab.
    for (QWidget* c : page.findChildren<QWidget*>(QStringLiteral("driverUpcomingCard")))
      if (c->property("tripId").toLongLong() == 7007 && c->isVisibleTo(&page)) card = c;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("imminent").toBool(), minutes == 59);
    auto* stage = card->findChild<AppButton*>(QStringLiteral("driverUpcomingStage"));
    ASSERT_NE(stage, nullptr);
    // The button is there in both cases. Outside the hour it is disabled and its label says when
    // the stages open, so the driver is not left without a reason.
    EXPECT_EQ(stage->isEnabled(), minutes == 59);
    EXPECT_EQ(stage->label(), minutes == 59 ? QStringLiteral("به مبدأ رسیدم") : QStringLiteral("مراحل از یک ساعت قبل از شروع فعال می‌شود"));
    // The near mark and the way to the map are built only inside the hour; outside it they do not
    // exist at all.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("driverUpcomingNear")) != nullptr, minutes == 59);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("driverUpcomingToMap")) != nullptr, minutes == 59);
    EXPECT_NE(card->findChild<AppButton*>(QStringLiteral("driverUpcomingCancel")), nullptr) << "a reserve at stage 0 asks support";
  }
}

// The page builds cards only for the rows on screen; each row shows the trip the search and
// filter leave at its place, typed into the field as a driver would.
TEST_F(DriverTripsTest, DriverHistoryPageShowsTheTripsLeftAtTheirPlaces) {
  // Every third trip is cancelled, 20 of 60, and the other 40 are completed. The ids run from
  // 61000 to 61413 in steps of 7, so a few leading digits pick out a part of the list.
  QJsonArray list;
  for (int i = 0; i < 60; ++i)
    list.append(QJsonObject{{"id", 61000 + i * 7}, {"driverId", 401}, {"tripStatusId", i % 3 ? 78 : 77}, {"isDone", i % 3 != 0}, {"isCancel", i % 3 == 0},
                            {"progressStageId", i % 3 ? 4 : 1}, {"price", 100000 + i}, {"createDate", QStringLiteral("2026-11-01T10:00:00")},
                            {"fromAddress", QStringLiteral("تهران، ونک")}, {"toAddress", QStringLiteral("تهران، شریعتی")},
                            {"user", QJsonObject{{"fullName", QStringLiteral("بهار امینی")}}}});
  // A fault rule with status 200 serves this list as the reply, so the test does not depend on the
  // stored trips.
  backend().addFault(backend::FaultRule::jsonBody("GET", "/api/Driver/Trip", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}}}}));
  DriverHistoryPage page(repository(&clock_));
  page.resize(400, 800);
  // The list needs a real size and a layout before it knows which rows are on screen, hence the
  // resize, the show and the events processed below.
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.viewModel()->isLoading(); }));
  const QList<DriverTrip> trips = page.viewModel()->trips();
  ASSERT_GT(trips.size(), 20);
  auto* rows = page.findChild<AppAdaptiveList*>(QStringLiteral("driverHistoryRows"));
  ASSERT_NE(rows, nullptr);
  QApplication::processEvents();
  // Rows outside the screen have no card and give null, so only those that were built are
  // collected.
  const auto shownIds = [&] {
    QList<qint64> ids;
    for (int i = 0; i < rows->itemCount(); ++i)
      if (QWidget* card = rows->itemView(i)) ids << card->property("tripId").toLongLong();
    return ids;
  };
  // Takes as many ids from the start as there are cards. This holds because the list stands at its
  // top; after scrolling, the first card would no longer be the first trip.
  const auto expectedIds = [&](int filter, const QString& query, qsizetype shown) {
    QList<qint64> ids;
    for (const DriverTrip& t : driverHistoryFiltered(trips, filter, query)) ids << t.id;
    return ids.mid(0, shown);
  };
  EXPECT_EQ(rows->itemCount(), trips.size());
  // If each trip had a card, a long history would cost a widget per trip.
  EXPECT_LT(rows->rowViewCount(), trips.size()) << "a card for every trip";
  EXPECT_EQ(shownIds(), expectedIds(0, {}, shownIds().size()));

  // A trip's number typed key by key leaves the trips whose number holds it.
  const QString digits = QString::number(trips[trips.size() / 2].id).left(3);
  // Real key presses go through the line edit's own signals, which setting the text on the view
  // model would skip.
  QTest::keyClicks(page.searchField()->lineEdit(), digits);
  QApplication::processEvents();
  ASSERT_EQ(page.viewModel()->searchQuery(), digits);
  EXPECT_EQ(rows->itemCount(), driverHistoryFiltered(trips, 0, digits).size());
  EXPECT_EQ(shownIds(), expectedIds(0, digits, shownIds().size()));

  // The cancelled ones with the search cleared.
  Q_EMIT page.searchField()->clearButton()->pressed();
  Q_EMIT page.findChild<AppChoiceChip*>(QStringLiteral("driverHistoryFilter2"))->tapped();
  QApplication::processEvents();
  // Without any rows the comparison below would hold between two empty lists.
  ASSERT_GT(rows->itemCount(), 0);
  EXPECT_EQ(shownIds(), expectedIds(2, {}, shownIds().size()));
}

// A failed reload may add an error but must not empty the page. The first load gives the list that
// the second one has to leave alone.
TEST_F(DriverTripsTest, DriverHistoryViewModelKeepsTripsAfterAFailedLoad) {
  DriverHistoryViewModel vm(repository(&clock_));
  int notified = 0;
  QObject::connect(&vm, &DriverHistoryViewModel::changed, [&] { ++notified; });
  runTask(vm.load());
  EXPECT_FALSE(vm.isLoading());
  EXPECT_FALSE(vm.errorText().has_value());
  const qsizetype loaded = vm.trips().size();
  // With no trips at the start, keeping them would prove nothing.
  ASSERT_GT(loaded, 0);
  // A 5xx is asked again without the sort; a refusal is not.
  backend().addFault(backend::FaultRule::jsonBody("GET", "/api/Driver/Trip", 403, QJsonObject{{"isSuccess", false}}));
  runTask(vm.load());
  EXPECT_EQ(vm.trips().size(), loaded) << "the trips shown before stay";
  EXPECT_TRUE(vm.errorText().has_value());
  // The loads have notified as well, so the count starts again before the filter is tried.
  notified = 0;
  vm.setStatusFilter(0);
  EXPECT_EQ(notified, 0) << "the chip already chosen notifies nobody";
  vm.setStatusFilter(2);
  // One change gives one notification, so the page is rebuilt only once.
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace brivel
