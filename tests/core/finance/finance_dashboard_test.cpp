/*
 * Opens the finance dashboard in a test window with sample data and checks what its sections show
 * and do: tiles, chart, ledger, settlement history, bank cards, refresh and the guided tour. A
 * test calls open(), acts by tapping, resizing or setData(), lets queued events run with settle(),
 * and then reads the sections' state. Callbacks from recording() log the ids and fields they get
 * in calls_ and answer with a prepared record. Time comes from a manual clock, so refreshes and
 * tour delays move when a test advances it. Sheets and dialogs are counted as layers of the
 * overlay host.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/finance/samples/finance_samples.h"
#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_figure_sections.h"
#include "app/core/finance/widgets/finance_lazy_rows.h"
#include "app/core/finance/widgets/finance_ledger_section.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/finance/widgets/finance_settlements.h"
#include "app/core/motion/painted_text.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/utils/bidi.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/finance/widgets/finance_card_sheet.h"
#include "app/core/widgets/widget_support.h"
#include <QCoroSignal>
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;

QString fa(const char16_t* text) { return QString::fromUtf16(text); }

// Both the sample data and the manual clock start from this moment, so periods such as seven days
// pick the same rows on whichever day the tests run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

// The click goes to the Pressable inside the button. ASSERT_NE ends only this helper: after a null
// button the calling test goes on, with a failure recorded and no click sent.
void press(AppIconButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->findChild<Pressable*>(), Qt::LeftButton);
}

// What a page receives from the dashboard.
struct Calls {
  QList<int> loadedCards;
  QList<int> deleted;
  QList<int> loadedSettlements;
  QList<std::pair<int, FinanceCardFields>> updated;
  QList<FinanceCardFields> added;
};

class FinanceDashboardTest : public test::OverlayWindowTest {
 public:
  void TearDown() override {
    // The base's teardown comes before the draining, and all of it before the members die, so late
    // calls still find the clock and calls_.
    OverlayWindowTest::TearDown();
    // The tour runner resumes from queued calls once the screen is gone.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Without a running event loop processEvents does not carry out deferred deletes; left queued,
    // they could run during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  FinanceDashboardTest() : OverlayWindowTest({1280, 800}) {}

  // The dashboard starts without a parent and gets the window as one through addWidget. The layout
  // is made once per window, so several dashboards opened in one test are stacked in it, the
  // earlier ones still alive.
  FinanceDashboard* open(const FinanceLabels& labels, FinanceData data, FinanceCallbacks calls = {}) {
    auto* dashboard = new FinanceDashboard(labels, std::move(data), std::move(calls), nullptr, &clock);
    if (!window_->layout()) {
      auto* layout = new QVBoxLayout(window_.get());
      layout->setContentsMargins(0, 0, 0, 0);
    }
    window_->layout()->addWidget(dashboard);
    dashboard->show();
    settle();
    return dashboard;
  }
  void resizeWindow(int width, int height = 800) {
    window_->resize(width, height);
    settle();
  }
  // Rows are built only near the screen: bring the ledger's rows into view.
  static void showRows(FinanceDashboard* d) {
    d->page()->scrollArea()->ensureWidgetVisible(d->ledger()->rows(), 0, 0);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QString toastText() const {
    auto* toast = qobject_cast<AppToast*>(host_->toastWidget());
    return toast ? toast->message() : QString();
  }
  // Callbacks that record and answer as told.
  FinanceCallbacks recording(std::optional<FinanceBankCard> card = std::nullopt, std::optional<FinanceSettlement> settlement = std::nullopt) {
    // Answers with the same card or settlement whatever id is asked, and with nothing by default,
    // as if no record was found. None of these coroutines suspends, so their results need no clock
    // advance. onAddCard and onRefresh stay unset.
    FinanceCallbacks calls;
    Calls* log = &calls_;
    calls.onLoadCard = [log, card](int id) -> QCoro::Task<std::optional<FinanceBankCard>> {
      log->loadedCards << id;
      co_return card;
    };
    calls.onDeleteCard = [log](int id) -> QCoro::Task<bool> {
      log->deleted << id;
      co_return true;
    };
    calls.onLoadSettlement = [log, settlement](int id) -> QCoro::Task<std::optional<FinanceSettlement>> {
      log->loadedSettlements << id;
      co_return settlement;
    };
    calls.onUpdateCard = [log](int id, FinanceCardFields fields) -> QCoro::Task<bool> {
      log->updated << std::pair(id, fields);
      co_return true;
    };
    return calls;
  }

  test::ManualClock clock{kNow};
  Calls calls_;
};

TEST_F(FinanceDashboardTest, SettlingRoleShowsOverviewFourTilesAndFourBars) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  ASSERT_NE(d->overview(), nullptr);
  EXPECT_EQ(d->stats()->tileCount(), 4);
  EXPECT_EQ(d->breakdown()->bars().size(), 4);
  EXPECT_EQ(d->ledger()->statusChips().size(), 3);
  EXPECT_FALSE(d->overview()->requestButton()->isEnabled());
  // This one is neither shown nor settled, so the counts below rest on what construction alone
  // builds. Its missing overview is a null pointer, not a hidden widget.
  FinanceDashboard* plain = new FinanceDashboard(FinanceLabels::clinic, samples::financePlain(kNow), {}, window_.get(), &clock);
  EXPECT_EQ(plain->overview(), nullptr);
  EXPECT_EQ(plain->stats()->tileCount(), 3);
  EXPECT_EQ(plain->breakdown()->bars().size(), 2);
  EXPECT_TRUE(plain->ledger()->statusChips().isEmpty());
}

// Amounts, counts, dates and the chart's labels came in Latin digits next to Persian ones; every
// painted text of the page now shows Persian digits, outside isolated Latin runs.
TEST_F(FinanceDashboardTest, EveryPaintedTextShowsPersianDigits) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  // Rows away from the screen do not exist yet, and findChildren would miss their texts.
  showRows(d);
  int texts = 0;
  for (PaintedText* text : d->findChildren<PaintedText*>()) {
    if (!text->isVisibleTo(d)) continue;
    ++texts;
    QString outside;
    // Depth of open bidi isolates. U+2066 to U+2068 open one and U+2069 closes it, so for an
    // isolated ORD-1054 the depth goes to 1, its digits are left out, and the closing mark brings
    // it back to 0. A stray closing mark cannot push the depth below zero.
    int isolates = 0;
    for (const QChar c : text->paintedText()) {
      if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) ++isolates;
      if (c.unicode() == 0x2069 && isolates > 0) --isolates;
      if (isolates == 0) outside += c;
    }
    EXPECT_FALSE(outside.contains(QRegularExpression(QStringLiteral("[0-9]")))) << text->paintedText().toStdString();
  }
  // Without a floor the test would pass with no text found at all.
  EXPECT_GT(texts, 20);
}

TEST_F(FinanceDashboardTest, TilesStandInOneRowFromACardWidthOf900) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  // Whatever the scroll bar takes, the tiles' own width decides.
  resizeWindow(window_->width() + 900 - d->stats()->width());
  // The resize adds the difference between 900 and the tiles' present width: at 1200, say, the
  // window shrinks by 300. The test stops if the tiles did not land on 900, as the column check is
  // about that exact width.
  ASSERT_EQ(d->stats()->width(), 900);
  EXPECT_EQ(d->stats()->columns(), 4);
  resizeWindow(window_->width() - 1);
  ASSERT_EQ(d->stats()->width(), 899);
  EXPECT_EQ(d->stats()->columns(), 2);
}

TEST_F(FinanceDashboardTest, PaddingsByTheDashboardsWidth) {
  // QMargins runs left, top, right, bottom: from 720 up the sides are 22 and the bottom 34, below
  // it 14 and 108.
  EXPECT_EQ(FinanceDashboard::paddingFor(720), QMargins(22, 22, 22, 34));
  EXPECT_EQ(FinanceDashboard::paddingFor(719), QMargins(14, 14, 14, 108));
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeEmpty());
  resizeWindow(720);
  EXPECT_EQ(d->page()->blockPaddingLeft(), 22);
  EXPECT_EQ(d->page()->listPadding().bottom(), 34);
  resizeWindow(719);
  EXPECT_EQ(d->page()->blockPaddingLeft(), 14);
  EXPECT_EQ(d->page()->listPadding().top(), 14);
  EXPECT_EQ(d->page()->listPadding().bottom(), 108);
}

TEST_F(FinanceDashboardTest, ChartEmptyCases) {
  FinanceDashboard* d = open(FinanceLabels::clinic, samples::financePlain(kNow));
  EXPECT_FALSE(d->chart()->showsChart());
  EXPECT_EQ(d->chart()->countCaption(), fa(u"۱ رزرو اخیر"));

  // Sixteen entries whose provider share is zero: the caption counts them, yet nothing is drawn,
  // so it is the provider's share and not the total of 100 that the chart goes by.
  QList<FinanceTransaction> zeros(16, FinanceTransaction{.totalAmount = 100, .siteShare = 100, .providerShare = 0});
  d->chart()->setTransactions(zeros);
  EXPECT_FALSE(d->chart()->showsChart());
  EXPECT_EQ(d->chart()->countCaption(), fa(u"۱۶ رزرو اخیر"));

  d->chart()->setTransactions({});
  EXPECT_FALSE(d->chart()->showsChart());
  EXPECT_EQ(d->chart()->countCaption(), QString());

  // More than sixteen: the chart and its sum cover the sixteen newest only.
  QList<FinanceTransaction> many;
  // Equal shares turn the sum into a count: 16 × 1,000 = 16,000 toman, where all twenty would give
  // 20,000.
  for (int i = 0; i < 20; ++i) many << FinanceTransaction{.providerShare = 1000};
  d->chart()->setTransactions(many);
  EXPECT_TRUE(d->chart()->showsChart());
  EXPECT_EQ(d->chart()->chart()->values().size(), 16);
  EXPECT_EQ(d->chart()->sumText(), fa(u"۱۶٬۰۰۰ تومان"));
}

TEST_F(FinanceDashboardTest, LedgerChipsToggleAndSummary) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  FinanceLedgerSection* ledger = d->ledger();
  EXPECT_EQ(ledger->passing().size(), 20);
  EXPECT_EQ(ledger->toggleButton()->label(), fa(u"مشاهده همه (۲۰)"));
  EXPECT_EQ(ledger->rows()->count(), 6);
  EXPECT_TRUE(ledger->showsMonthlySummary());

  test::tap(ledger->toggleButton());
  EXPECT_EQ(ledger->toggleButton()->label(), fa(u"نمایش کمتر"));
  EXPECT_EQ(ledger->rows()->count(), 20);
  // Rows are built as they come into view, not all at once.
  EXPECT_LT(ledger->rows()->viewCount(), 20);

  QTest::mouseClick(ledger->periodChips()[1]->findChild<Pressable*>(), Qt::LeftButton);  // ۷ روز
  EXPECT_EQ(ledger->period(), FinancePeriod::week);
  EXPECT_FALSE(ledger->showsMonthlySummary());
  QTest::mouseClick(ledger->statusChips()[1]->findChild<Pressable*>(), Qt::LeftButton);  // قابل تسویه
  EXPECT_EQ(ledger->filter(), FinanceFilter::payable);
  // passing() gives indexes into the dashboard's transactions, not copies, so they hold only for
  // the data now set.
  for (const int i : ledger->passing()) EXPECT_FALSE(d->data().transactions[i].settled);
  EXPECT_FALSE(ledger->toggleButton()->isVisibleTo(ledger));

  // Nothing passes: the copy is off, the totals are zero and the empty text shows.
  QTest::mouseClick(ledger->statusChips()[2]->findChild<Pressable*>(), Qt::LeftButton);
  ledger->setPeriod(FinancePeriod::week);
  // The settled filter is on, so clearing the flag in a copy of the data leaves nothing to pass,
  // whatever the dates. setData runs the filter again without resetting it.
  FinanceData none = d->data();
  for (FinanceTransaction& t : none.transactions) t.settled = false;
  d->setData(none);
  EXPECT_TRUE(ledger->passing().isEmpty());
  EXPECT_FALSE(ledger->copyButton()->isEnabled());
  EXPECT_TRUE(ledger->showsEmptyText());
  EXPECT_EQ(ledger->totals()[0], fa(u"۰ تومان"));
  EXPECT_EQ(ledger->totals()[1], fa(u"۰ سفارش"));
}

TEST_F(FinanceDashboardTest, SixPassingItemsHaveNoToggleSevenDo) {
  // Six is what the collapsed list shows, so a toggle would reveal nothing; the seventh entry
  // added below brings it out. open takes a copy, which leaves this data free to grow.
  QList<FinanceTransaction> items(6, FinanceTransaction{.code = QStringLiteral("A"), .date = kNow});
  FinanceData data;
  data.transactions = items;
  FinanceDashboard* d = open(FinanceLabels::clinic, data);
  EXPECT_FALSE(d->ledger()->toggleButton()->isVisibleTo(d->ledger()));
  data.transactions << items.front();
  d->setData(data);
  EXPECT_TRUE(d->ledger()->toggleButton()->isVisibleTo(d->ledger()));
  EXPECT_EQ(d->ledger()->toggleButton()->label(), fa(u"مشاهده همه (۷)"));
}

TEST_F(FinanceDashboardTest, RowsShowBadgesOnlyForSettlingRolesAndShareLabelsBySiteShare) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  showRows(d);
  auto* first = d->ledger()->rows()->viewAt(0)->findChild<FinanceTransactionRow*>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title(), fa(u"سفارش ORD-1054"));
  EXPECT_EQ(first->badge(), fa(u"قابل تسویه"));
  EXPECT_EQ(first->amountLabels(), (QStringList{fa(u"مبلغ کل"), fa(u"کمیسیون بریول"), fa(u"سهم شما")}));
  auto* untitled = d->ledger()->rows()->viewAt(2)->findChild<FinanceTransactionRow*>();
  EXPECT_EQ(untitled->title(), fa(u"-۱۰٪ تخفیف فروشگاه"));
  EXPECT_TRUE(untitled->caption().endsWith(fa(u" · فروش حضوری")));

  FinanceData free;
  // No site share is given, and the provider's 10 equals the total, so the commission label goes
  // away and two amounts remain in place of three.
  free.transactions = {FinanceTransaction{.code = QStringLiteral("R-1"), .customerName = QStringLiteral("x"), .totalAmount = 10,
                                          .providerShare = 10, .isPansion = true}};
  d->setData(free);
  showRows(d);
  auto* row = d->ledger()->rows()->viewAt(0)->findChild<FinanceTransactionRow*>();
  EXPECT_EQ(row->amountLabels(), (QStringList{fa(u"مبلغ کل"), fa(u"مبلغ")}));
  EXPECT_EQ(row->caption(), fa(u"x · پانسیون"));
}

TEST_F(FinanceDashboardTest, CsvCopyGoesToTheClipboardWithAToast) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  d->ledger()->setPeriod(FinancePeriod::week);
  press(d->ledger()->copyButton());
  const QString csv = QApplication::clipboard()->text();
  // The header and n rows make n + 1 lines joined by n newlines, with none at the end. A sample
  // field holding a line break would upset this count.
  EXPECT_EQ(csv.count(QLatin1Char('\n')), int(d->ledger()->passing().size()));
  EXPECT_TRUE(csv.startsWith(fa(u"\"تاریخ\",\"کد سفارش\"")));
  EXPECT_EQ(toastText(), fa(u"خروجی CSV کپی شد."));
}

TEST_F(FinanceDashboardTest, SetDataKeepsTheViewState) {
  FinanceData data = samples::financeSettling(kNow);
  FinanceDashboard* d = open(FinanceLabels::seller, data);
  // At 600, below the grid's 900, the cards are in a pager, so there is a current page to lose.
  resizeWindow(600);
  d->ledger()->setPeriod(FinancePeriod::quarter);
  d->ledger()->setFilter(FinanceFilter::settled);
  d->ledger()->setShowAll(true);
  test::tap(d->history()->toggleButton());
  d->cards()->goToPage(2);
  settle();
  QScrollBar* bar = d->page()->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  // Read back, because the bar clamps what it is given. At zero the later comparison would prove
  // nothing, so the test stops there.
  const int scrolled = bar->value();
  ASSERT_GT(scrolled, 0);

  data.totalIncome += 1;
  data.transactions.first().providerShare += 1;
  d->setData(data);
  EXPECT_EQ(d->ledger()->period(), FinancePeriod::quarter);
  EXPECT_EQ(d->ledger()->filter(), FinanceFilter::settled);
  EXPECT_TRUE(d->ledger()->showsAll());
  EXPECT_TRUE(d->history()->isExpanded());
  EXPECT_EQ(d->history()->shownRows(), 6);
  EXPECT_EQ(d->cards()->currentPage(), 2);
  EXPECT_EQ(bar->value(), scrolled);

  // An empty history hides its card; a later refresh with settlements keeps the expansion.
  FinanceData without = data;
  without.settlements.clear();
  d->setData(without);
  // The history widget is hidden, not deleted, and so its expanded state survives the refresh
  // without settlements.
  EXPECT_FALSE(d->history()->isVisibleTo(d));
  d->setData(data);
  EXPECT_TRUE(d->history()->isExpanded());
}

TEST_F(FinanceDashboardTest, HistoryShowsFiveThenAToggle) {
  FinanceDashboard* d = open(FinanceLabels::clinic, samples::financePlain(kNow));
  EXPECT_EQ(d->history()->shownRows(), 5);
  EXPECT_FALSE(d->history()->toggleButton()->isVisibleTo(d->history()));
  FinanceData six = samples::financeSettling(kNow);
  d->setData(six);
  EXPECT_EQ(d->history()->shownRows(), 5);
  EXPECT_EQ(d->history()->toggleButton()->label(), fa(u"مشاهده همه تسویه\u200cها"));
  test::tap(d->history()->toggleButton());
  EXPECT_EQ(d->history()->shownRows(), 6);
  EXPECT_EQ(d->history()->toggleButton()->label(), fa(u"نمایش کمتر"));
}

TEST_F(FinanceDashboardTest, SettlementDetailsShowTheLoadedRecordAndCopyItsCode) {
  FinanceData data = samples::financeSettling(kNow);
  FinanceSettlement fresh = data.settlements[0];
  // An amount set apart from the listed one tells the loaded record from the one clicked: the
  // sheet has to show 5,000,000.
  fresh.amount = 5000000;
  FinanceDashboard* d = open(FinanceLabels::seller, data, recording(std::nullopt, fresh));
  test::tap(d->history()->detailsButton(0));
  settle();
  EXPECT_EQ(calls_.loadedSettlements, QList<int>{501});
  auto* sheet = top<FinanceSettlementDetails>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(top<FinanceSheetFrame>()->findChild<AppText*>(QStringLiteral("financeSheetTitle"))->text(), fa(u"جزئیات تسویه شماره ۵۰۱"));
  EXPECT_EQ(sheet->findChild<AnimatedNumberText*>(QStringLiteral("financeSettlementAmount"))->text(), fa(u"۵٬۰۰۰٬۰۰۰ تومان"));
  // Bidi isolation keeps the dots and the Latin digits in order inside right-to-left text; the
  // expected value must carry the same marks.
  EXPECT_EQ(sheet->tiles()[4].second, isolate(fa(u"•••• 5678")));
  EXPECT_EQ(sheet->tiles()[5].second, QStringLiteral("IR 1201 2000 0000 0012 3456 7890"));
  press(qobject_cast<AppIconButton*>(sheet->copyButton()));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("TRX-88412093"));
  EXPECT_EQ(toastText(), fa(u"کد پیگیری کپی شد."));
}

TEST_F(FinanceDashboardTest, SettlementWithoutCodeOrDateAndNothingLoaded) {
  FinanceSettlement bare{.id = 9, .amount = 10, .itemCount = 2, .bankName = QStringLiteral("x")};
  auto* details = new FinanceSettlementDetails(bare, FinanceLabels::seller);
  EXPECT_EQ(details->copyButton(), nullptr);
  // Fields with no value read as not recorded instead of staying blank, and without a tracking
  // code there is no copy button to press.
  EXPECT_EQ(details->tiles()[0].second, fa(u"ثبت نشده"));
  EXPECT_EQ(details->tiles()[1].second, fa(u"۲ مورد"));
  EXPECT_EQ(details->tiles()[3].second, fa(u"ثبت نشده"));
  EXPECT_EQ(details->tiles()[4].second, fa(u"ثبت نشده"));
  details->resize(519, 400);
  EXPECT_EQ(details->tilesPerLine(), 1);
  details->resize(520, 400);
  EXPECT_EQ(details->tilesPerLine(), 2);
  // Two tiles a line need fewer lines, so one pixel more in width makes the details shorter.
  EXPECT_LT(details->heightForWidth(520), details->heightForWidth(519));
  delete details;

  // Nothing came back: nothing opens.
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow), recording());
  test::runTask(d->openSettlementDetails(d->data().settlements[1]));
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(FinanceDashboardTest, CardCountsAndActionsUnderBusy) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  FinanceBankCardsSection* cards = d->cards();
  EXPECT_EQ(cards->summary(), fa(u"تأییدشده ۲ · در انتظار ۴ · ردشده ۱"));
  const QList<FinanceBankCardVisual*> visuals = cards->visuals();
  ASSERT_EQ(visuals.size(), 7);
  // Editing is offered until a card has been edited once. A later update time does not count as an
  // edit when it lies within a moment of registration, like the 0.9 s here.
  EXPECT_NE(visuals[1]->editButton(), nullptr);   // updated 0.9 s after registration
  EXPECT_EQ(visuals[4]->editButton(), nullptr);   // edited once
  EXPECT_EQ(visuals[2]->statePill(), fa(u"رد شده"));
  EXPECT_FALSE(visuals[2]->reasonLine().isEmpty());
  EXPECT_EQ(visuals[3]->statePill(), fa(u"تأییدشده"));
  EXPECT_EQ(visuals[3]->reasonLine(), fa(u"علت رد: شبا پس از اصلاح تأیید شد."));
  EXPECT_EQ(visuals[5]->bankTitle(), fa(u"کارت بانکی"));
  EXPECT_EQ(visuals[5]->colours(), BankVisualStyle::defaultStyle());
  for (FinanceBankCardVisual* v : visuals) EXPECT_NE(v->deleteButton(), nullptr);

  d->setCardsBusy(true);
  EXPECT_FALSE(cards->addButton()->isEnabled());
  // The visuals are fetched again, since pointers from before would dangle if the change rebuilt
  // the cards. Busy takes away delete and disables add, but editing stays.
  for (FinanceBankCardVisual* v : cards->visuals()) EXPECT_EQ(v->deleteButton(), nullptr);
  EXPECT_NE(cards->visuals()[0]->editButton(), nullptr);
  d->setCardsBusy(false);
  EXPECT_TRUE(cards->addButton()->isEnabled());
}

TEST_F(FinanceDashboardTest, GridFromAWindowOf900ElsePagerWithDotsAboveOneCard) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow));
  resizeWindow(900);
  EXPECT_TRUE(d->cards()->isGrid());
  EXPECT_FALSE(d->cards()->showsDots());
  resizeWindow(899);
  EXPECT_FALSE(d->cards()->isGrid());
  EXPECT_TRUE(d->cards()->showsDots());

  // Still 899 wide, so still a pager; with a single card there is nothing to page through and the
  // dots go.
  FinanceData one = samples::financePlain(kNow);
  d->setData(one);
  EXPECT_FALSE(d->cards()->showsDots());
  d->setData(samples::financeEmpty());
  EXPECT_TRUE(d->cards()->showsEmptyBox());
  EXPECT_FALSE(d->cards()->showsDots());
  EXPECT_TRUE(d->cards()->addButton()->isVisibleTo(d->cards()));
}

TEST_F(FinanceDashboardTest, DeleteAsksFirstWithTheMaskedNumber) {
  FinanceDashboard* d = open(FinanceLabels::seller, samples::financeSettling(kNow), recording());
  press(d->cards()->visuals()[6]->deleteButton());  // "12": fewer than four digits
  settle();
  auto* dialog = top<AppConfirmDialog>();
  ASSERT_NE(dialog, nullptr);
  bool sawText = false;
  // The dialog may hold several texts, so a match in one of them is enough. A number too short to
  // mask is replaced by the word for registered, isolated as a masked number would be.
  for (AppText* text : dialog->findChildren<AppText*>()) sawText = sawText || text->text() == fa(u"کارت ") + isolate(fa(u"ثبت\u200cشده")) + fa(u" حذف شود؟");
  EXPECT_TRUE(sawText);
  test::tap(dialog->findChild<AppButton*>(QStringLiteral("confirmCancel")));
  settle();
  EXPECT_TRUE(calls_.deleted.isEmpty());

  press(d->cards()->visuals()[0]->deleteButton());
  settle();
  test::tap(top<AppConfirmDialog>()->findChild<AppButton*>(QStringLiteral("confirmAccept")));
  settle();
  EXPECT_EQ(calls_.deleted, QList<int>{1});
}

TEST_F(FinanceDashboardTest, EditOpensOnlyWithALoadedCardAndALiveDashboard) {
  FinanceData data = samples::financeSettling(kNow);
  FinanceBankCard fresh = data.bankCards[0];
  // The loaded card differs from the one clicked in id and holder. The load is asked for id 1 and
  // the update goes to 77, so the sheet must be working from what came back.
  fresh.id = 77;
  fresh.cardHolderName = QStringLiteral("fresh");
  FinanceDashboard* d = open(FinanceLabels::seller, data, recording(fresh));
  press(d->cards()->visuals()[0]->editButton());
  settle();
  EXPECT_EQ(calls_.loadedCards, QList<int>{1});
  auto* sheet = top<FinanceCardSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), fa(u"ویرایش کارت بانکی"));
  EXPECT_EQ(sheet->cardField()->text(), QStringLiteral("6104  3377  1234  5678"));
  EXPECT_EQ(sheet->shebaField()->text(), QStringLiteral("1201 2000 0000 0012 3456 7890"));
  EXPECT_EQ(sheet->holderField()->text(), QStringLiteral("fresh"));
  test::tap(sheet->submitButton());
  settle();
  ASSERT_EQ(calls_.updated.size(), 1);
  EXPECT_EQ(calls_.updated[0].first, 77);
  EXPECT_EQ(calls_.updated[0].second.shebaNumber, QStringLiteral("1201 2000 0000 0012 3456 7890"));
  EXPECT_EQ(host_->layerCount(), 0);

  // No card came back: no sheet.
  FinanceDashboard* nothing = open(FinanceLabels::seller, data, recording());
  test::runTask(nothing->openEditCard(data.bankCards[0]));
  EXPECT_EQ(host_->layerCount(), 0);

  // The dashboard went away while the card loaded: no sheet.
  QPointer<FinanceDashboard> gone = open(FinanceLabels::seller, data, [&] {
    FinanceCallbacks calls = recording(fresh);
    calls.onLoadCard = [&gone, fresh](int) -> QCoro::Task<std::optional<FinanceBankCard>> {
      delete gone.data();
      co_return fresh;
    };
    return calls;
  }());
  test::runTask(gone->openEditCard(data.bankCards[0]));
  // Checked first, as the empty layer count proves the point only if the dashboard was deleted
  // during the load.
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(host_->layerCount(), 0);
}

class FinanceTourTest : public FinanceDashboardTest {
 public:
  FinanceTourTest() : store(preferences), runner(store, clock) { tour::CoachRunner::useInstance(&runner); }
  ~FinanceTourTest() override {
    // The window goes while the runner is still registered and alive, its queued calls are run
    // next, and the registration is taken back last, before the runner itself is destroyed.
    window_.reset();
    // The runner resumes from queued calls once its tour is cancelled.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tour::CoachRunner::useInstance(nullptr);
  }
  QStringList stepTitles() {
    QStringList titles;
    tour::CoachOverlay* overlay = runner.activeOverlay();
    while (overlay && titles.size() < 6) {
      titles << overlay->findChild<QLabel*>(QStringLiteral("coachTitle"))->text();
      // Leaves on the last step without calling next(), so the walk does not go past the end of
      // the tour. The limit of six in the loop's condition stops a walk that would never get
      // there.
      if (overlay->index() + 1 >= overlay->stepCount()) break;
      overlay->next();
      settle();
    }
    return titles;
  }
  void elapse(std::chrono::milliseconds by) {
    // Small steps let a timer that one step starts run out in a later one; a single jump could
    // pass it by. Times round up to 50 ms: 120 ms takes three steps, 150 ms in all.
    for (auto done = 0ms; done < by; done += 50ms) {
      clock.advance(50ms);
      settle();
    }
  }
  // The order of these three matters: the store is built on the preferences and the runner on the
  // store, and destruction runs the other way.
  test::FakePreferences preferences;
  tour::CoachStore store;
  tour::CoachRunner runner;
};

TEST_F(FinanceTourTest, FourStepsWithSettlementThreeWithout) {
  store.setUser(QStringLiteral("7"));
  open(FinanceLabels::seller, samples::financeSettling(kNow));
  elapse(900ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  EXPECT_EQ(stepTitles(), (QStringList{fa(u"خلاصه\u200cی درآمد"), fa(u"تسویه درآمد"), fa(u"کارت بانکی"), fa(u"دفتر مالی")}));

  window_.reset();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Called by hand to get a new window in the middle of the test, since open works on window_.
  // Store and runner carry over, hence the other user id below.
  SetUp();
  store.setUser(QStringLiteral("8"));
  open(FinanceLabels::clinic, samples::financePlain(kNow));
  elapse(900ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  EXPECT_EQ(stepTitles(), (QStringList{fa(u"خلاصه\u200cی درآمد"), fa(u"کارت بانکی"), fa(u"دفتر مالی")}));
}

TEST_F(FinanceDashboardTest, PullAndF5RunTheRefreshAndSpinUntilItEnds) {
  int runs = 0;
  Timer* gate = clock.createTimer(window_.get());
  gate->startOnce(1s);
  FinanceCallbacks calls;
  // The callback waits on the gate but does not start it, so the test has to start it before each
  // refresh, or the refresh would never end.
  calls.onRefresh = [&runs, gate]() -> QCoro::Task<void> {
    ++runs;
    co_await qCoro(gate, &Timer::timeout);
  };
  FinanceDashboard* d = open(FinanceLabels::serviceCentre, samples::financeEmpty(), calls);
  QApplication::setActiveWindow(window_.get());
  d->page()->setFocus();
  QTest::keyClick(d->page(), Qt::Key_F5);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(d->page()->isRefreshing());
  EXPECT_TRUE(d->page()->refreshIndicator()->isSpinning());
  d->page()->pullBy(AppPage::kPullDistance);  // a pull while one runs starts nothing
  EXPECT_EQ(runs, 1);
  clock.advance(1s);
  settle();
  EXPECT_FALSE(d->page()->isRefreshing());
  // The page is shorter than the window and still pulls.
  gate->startOnce(1s);
  d->page()->pullBy(AppPage::kPullDistance);
  EXPECT_EQ(runs, 2);
  clock.advance(1s);
  settle();
  EXPECT_FALSE(d->page()->isRefreshing());
}

}  // namespace
}  // namespace brivel
