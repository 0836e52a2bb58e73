/*
 * Drives the add-card sheet through a real dashboard: clicks the add button, types into the
 * fields, and checks the preview, the error messages and the submit. The fixture's callback stores
 * what was submitted, waits one second on a manual clock and then returns `answer`, so a test
 * holds a submit open until it advances the clock. Input goes first, then settle() for the queued
 * events, then the checks. A true answer closes the sheet, a false one leaves it open with its
 * values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/finance/samples/finance_samples.h"
#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_card_sheet.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/clock.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"
#include "tests/support/type_text.h"

#include <QCoroSignal>

namespace brivel {
namespace {

using namespace std::chrono_literals;

QString fa(const char16_t* text) { return QString::fromUtf16(text); }

// Three passes, because handling one queued event can post another that a single pass may leave
// waiting.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class FinanceCardSheetTest : public test::OverlayWindowTest {
 public:
  void TearDown() override {
    // The base goes first: the queued calls drained below come up once the screen is gone, and the
    // clock member still exists while they run.
    OverlayWindowTest::TearDown();
    // The tour runner resumes from queued calls once the screen is gone.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // processEvents leaves deleteLater objects queued when no event loop is running, so they are
    // flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Opens the add sheet from a dashboard whose page answers through `answer`.
  FinanceCardSheet* openAdd(QList<FinanceBankOption> banks = samples::financeSampleBanks()) {
    FinanceData data;
    data.bankOptions = std::move(banks);
    FinanceCallbacks calls;
    calls.onAddCard = [this](FinanceCardFields fields) -> QCoro::Task<bool> {
      submitted << fields;
      // The gate has no parent, so the callback frees it itself, with deleteLater because it
      // resumes from the gate's own signal.
      Timer* gate = clock.createTimer(nullptr);
      gate->startOnce(1s);
      co_await qCoro(gate, &Timer::timeout);
      gate->deleteLater();
      co_return answer;
    };
    dashboard = new FinanceDashboard(FinanceLabels::seller, data, calls, window_.get());
    dashboard->resize(window_->size());
    dashboard->show();
    QTest::mouseClick(dashboard->cards()->addButton()->findChild<Pressable*>(), Qt::LeftButton);
    settle();
    return top<FinanceCardSheet>();
  }
  void type(AppTextField* field, const QString& text) {
    field->lineEdit()->setFocus();
    test::typeText(field->lineEdit(), text);
    settle();
  }
  // Sixteen card digits, twenty-four sheba digits without the IR prefix, and a holder: what the
  // messages in the invalid-field test ask for.
  void fillValid(FinanceCardSheet* sheet) {
    type(sheet->cardField(), QStringLiteral("6104337712345678"));
    type(sheet->shebaField(), QStringLiteral("120120000000001234567890"));
    type(sheet->holderField(), fa(u"نگار احمدی"));
  }

  test::ManualClock clock;
  // Read after the gate fires, so its value at the clock's advance decides the result, not its
  // value at the tap.
  bool answer = true;
  QList<FinanceCardFields> submitted;
  FinanceDashboard* dashboard = nullptr;
};

TEST_F(FinanceCardSheetTest, BadgeFollowsTheDigitsAsTheyAreTyped) {
  FinanceCardSheet* sheet = openAdd();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), fa(u"افزودن کارت بانکی"));
  EXPECT_EQ(sheet->submitButton()->label(), fa(u"ثبت کارت بانکی"));
  FinanceCardPreview* preview = sheet->preview();
  EXPECT_EQ(preview->badge(), fa(u"پیش\u200cنمایش"));
  EXPECT_EQ(preview->title(), fa(u"کارت بانکی بریول"));
  EXPECT_EQ(preview->sheba(), fa(u"IR •••• •••• •••• •••• •••• ••••"));
  type(sheet->cardField(), QStringLiteral("6104"));
  EXPECT_EQ(preview->badge(), fa(u"تشخیص اولیه"));
  EXPECT_EQ(preview->title(), fa(u"بانک ملت"));
  EXPECT_EQ(preview->colours(), BankVisualStyle::fromName(fa(u"بانک ملت")));
  // Four digits gave a provisional match; these two make six (610433) and the badge turns to
  // identified, with dots in the ten places left.
  type(sheet->cardField(), QStringLiteral("33"));
  EXPECT_EQ(preview->badge(), fa(u"شناسایی شد"));
  EXPECT_EQ(preview->number(), fa(u"6104  33••  ••••  ••••"));
}

TEST_F(FinanceCardSheetTest, TypedAndPastedDigitsAreFormattedWithTheCaretAtTheEnd) {
  FinanceCardSheet* sheet = openAdd();
  // Seventeen Persian digits with dashes: the dashes and the seventeenth digit drop out, the rest
  // turn Latin. The caret stands at 22, which is 16 digits plus three gaps of two spaces.
  type(sheet->cardField(), fa(u"۶۱۰۴-۳۳۷۷-۱۲۳۴-۵۶۷۸-۹"));
  EXPECT_EQ(sheet->cardField()->text(), QStringLiteral("6104  3377  1234  5678"));
  EXPECT_EQ(sheet->cardField()->lineEdit()->cursorPosition(), 22);
  // IR and the spaces fall away, and the 2 + 5 × 4 + 2 = 24 mixed digits are regrouped in fours.
  QApplication::clipboard()->setText(fa(u"IR۱۲ ۰۱۲۰ 0000 0000 1234 5678 90"));
  sheet->shebaField()->lineEdit()->setFocus();
  sheet->shebaField()->lineEdit()->paste();
  settle();
  EXPECT_EQ(sheet->shebaField()->text(), QStringLiteral("1201 2000 0000 0012 3456 7890"));
  EXPECT_EQ(sheet->preview()->sheba(), QStringLiteral("IR 1201 2000 0000 0012 3456 7890"));
}

TEST_F(FinanceCardSheetTest, InvalidFieldsShowTheirMessagesAndCallNothing) {
  FinanceCardSheet* sheet = openAdd();
  // Fifteen digits, one short; the other two fields stay empty, so a single tap has to bring up
  // three messages.
  type(sheet->cardField(), QStringLiteral("610433771234567"));
  test::tap(sheet->submitButton());
  settle();
  EXPECT_EQ(sheet->cardField()->errorText(), fa(u"شماره کارت باید ۱۶ رقم باشد"));
  EXPECT_EQ(sheet->shebaField()->errorText(), fa(u"شماره شبا باید ۲۴ رقم باشد"));
  EXPECT_EQ(sheet->holderField()->errorText(), fa(u"نام دارنده کارت را وارد کنید"));
  EXPECT_TRUE(submitted.isEmpty());
}

TEST_F(FinanceCardSheetTest, OneSubmitAtATimeAndFalseKeepsTheValues) {
  answer = false;
  FinanceCardSheet* sheet = openAdd();
  fillValid(sheet);
  EXPECT_EQ(host_->layerCount(), 1);
  test::tap(sheet->submitButton());
  settle();
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_TRUE(sheet->isSubmitting());
  EXPECT_TRUE(sheet->submitButton()->isLoading());
  // A second tap on the button, brought into the sheet's view as a user would see it.
  if (auto* scroll = top<FinanceSheetFrame>()->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(sheet->submitButton());
  settle();
  test::tap(sheet->submitButton());
  settle();
  EXPECT_EQ(host_->layerCount(), 1);
  test::runTask(sheet->submit());  // a second submit while one runs returns at once
  EXPECT_EQ(host_->layerCount(), 1);
  ASSERT_EQ(submitted.size(), 1);
  EXPECT_EQ(submitted[0], (FinanceCardFields{QStringLiteral("6104  3377  1234  5678"), QStringLiteral("1201 2000 0000 0012 3456 7890"),
                                             fa(u"نگار احمدی")}));
  clock.advance(1s);
  settle();
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_EQ(top<FinanceCardSheet>(), sheet);
  EXPECT_FALSE(sheet->isSubmitting());
  EXPECT_TRUE(sheet->submitButton()->isActive());
  EXPECT_EQ(sheet->cardField()->text(), QStringLiteral("6104  3377  1234  5678"));

  answer = true;
  // No settle between tap and advance: the callback must already be waiting at its gate when the
  // tap returns, or the second would pass without it.
  test::tap(sheet->submitButton());
  clock.advance(1s);
  settle();
  EXPECT_EQ(submitted.size(), 2);
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(FinanceCardSheetTest, WithoutBanksThePreviewStaysDefaultAndSavingStillWorks) {
  FinanceCardSheet* sheet = openAdd({});
  fillValid(sheet);
  EXPECT_EQ(sheet->preview()->badge(), fa(u"پیش\u200cنمایش"));
  EXPECT_EQ(sheet->preview()->colours(), BankVisualStyle::defaultStyle());
  test::tap(sheet->submitButton());
  clock.advance(1s);
  settle();
  EXPECT_EQ(submitted.size(), 1);
  EXPECT_EQ(host_->layerCount(), 0);
}

}  // namespace
}  // namespace brivel
