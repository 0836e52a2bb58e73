/*
 * Checks how the kind of a toast or snack bar is worked out from its text, colour or given type,
 * and how long and where it stays on screen. The inference is first called directly on sentences.
 * Lifetimes, signs and kinds are then tested against a recording host, while placement, clicks and
 * swipes need a real window. Time is a clock moved by hand: a test shows a toast, advances to just
 * before its end and then over it, and looks at the host's current toast and the number of running
 * timers. Both base fixtures switch the shared motion clock to Instant and must put it back to
 * Live.
 */
#include "app/core/widgets/app_toast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/success_check.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_tone_icon.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::RecordingOverlayHost;

// Reads up to the terminating zero, so an empty literal gives an empty string.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

// Puts each keyword in the middle of the same neutral sentence, so a match must work anywhere in
// the text. The words around it must hold no keyword themselves, or they could decide the kind
// instead.
TEST(InferToastType, EveryKeywordDecidesItsKind) {
  struct List {
    ToastType type;
    QList<const char16_t*> words;
  };
  const List lists[] = {
      {ToastType::error, {u"خطا", u"ناموفق", u"نشد", u"نامعتبر", u"اشتباه", u"نادرست", u"ناتمام", u"امکانپذیر نیست", u"یافت نشد", u"رد شد", u"مسدود", u"منقضی"}},
      {ToastType::success, {u"موفق", u"ثبت شد", u"ثبت گردید", u"ذخیره شد", u"حذف شد", u"ارسال شد", u"کپی شد", u"انجام شد", u"تایید شد", u"تأیید شد", u"فعال شد", u"بهروز"}},
      {ToastType::warning, {u"لطفاً", u"لطفا", u"ابتدا", u"هشدار", u"توجه", u"باید", u"الزامی", u"ضروری", u"کامل کنید", u"انتخاب کنید", u"وارد کنید"}},
  };
  for (const List& list : lists) {
    for (const char16_t* word : list.words) {
      const QString sentence = q(u"سفارش ") + q(word) + q(u" برای امروز");
      EXPECT_EQ(inferToastType(sentence), list.type) << sentence.toStdString();
    }
  }
}

// Pins the order in which the lists are tried: error, success, warning, and info when nothing
// matches. A new keyword can change the kind of messages that also hold a word from a later list.
TEST(InferToastType, ErrorWordsWinOverSuccessWordsWhichWinOverWarningWords) {
  struct Case {
    const char16_t* message;
    ToastType type;
  };
  // "لطفاً صبر کنید؛ ذخیره شد." holds the warning word "لطفاً" and the success words "ذخیره شد",
  // and comes out as success. "موفقیت" counts as success because it contains "موفق". An empty
  // message has no keyword and is info.
  const Case cases[] = {
      {u"ثبت انجام نشد.", ToastType::error},  // "نشد" before any success word
      {u"عملیات ناموفق بود.", ToastType::error},  // holds "موفق"
      {u"با موفقیت ذخیره شد.", ToastType::success},
      {u"لطفاً عنوان سابقه بالینی را وارد کنید.", ToastType::warning},
      {u"نام محصول را وارد کنید.", ToastType::warning},
      {u"دریافت لیست دلایل لغو با خطا مواجه شد. لطفاً اتصال اینترنت را بررسی و دوباره تلاش کنید.", ToastType::error},  // holds "لطفاً"
      {u"در حال بارگذاری", ToastType::info},
      {u"لطفاً صبر کنید؛ ذخیره شد.", ToastType::success},
      {u"", ToastType::info},
      // Arabic kaf and yeh are other letters: the Persian keywords do not match them.
      {u"\u0643پی شد", ToastType::info},
      {u"ثبت گرد\u064Aد", ToastType::info},
      {u"تا\u064A\u064Aد شد", ToastType::info},
      // No normalisation of spacing: the keyword is written without a joiner.
      {u"به\u200Cروز", ToastType::info},
  };
  for (const Case& c : cases) EXPECT_EQ(inferToastType(q(c.message)), c.type) << q(c.message).toStdString();
}

// Shows toasts on a page that is never put on screen. The host records each toast it is given, and
// time moves only when a test advances clock_.
class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    page_ = std::make_unique<QWidget>();
    host_ = std::make_unique<RecordingOverlayHost>(page_.get());
  }
  void TearDown() override {
    // The host was built on the page, so it goes first. Both are gone before clock_ is destroyed
    // with the fixture, so no toast outlives the clock its timer runs on.
    host_.reset();
    page_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // Null when the slot is empty, and also when it holds something other than an AppToast, such as
  // a snack bar.
  AppToast* current() const { return qobject_cast<AppToast*>(host_->toastWidget()); }

  ManualClock clock_;
  std::unique_ptr<QWidget> page_;
  std::unique_ptr<RecordingOverlayHost> host_;
};

TEST_F(ToastTest, ASecondToastReplacesTheFirstAtOnceAndStaysItsFullFourSeconds) {
  showAppToast(page_.get(), q(u"با موفقیت ذخیره شد."), std::nullopt, clock_);
  // A QPointer turns null when its object is deleted, which lets the test watch for the deletion
  // without touching freed memory.
  QPointer<AppToast> first = current();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type(), ToastType::success);

  clock_.advance(1s);
  showAppToast(page_.get(), q(u"ثبت انجام نشد."), std::nullopt, clock_);
  QPointer<AppToast> second = current();
  ASSERT_TRUE(second);
  // Hidden at once, without waiting for its exit, and deleted once the call has returned.
  EXPECT_TRUE(first.isNull() || first->isHidden()) << "the first toast goes at once";
  // Deferred deletions normally wait for the event loop; this carries them out now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(second->type(), ToastType::error);
  EXPECT_EQ(clock_.activeTimers(), 1) << "the replaced toast's timer died with it";

  // 4 s after the second call, not after the first.
  clock_.advance(3s + 999ms);
  // The second toast came at 1 s and the clock now stands at 4.999 s, one millisecond before its
  // end at 5 s. A timer left over from the first would have fired at 4 s.
  EXPECT_EQ(current(), second.data());
  clock_.advance(1ms);
  EXPECT_EQ(host_->toastWidget(), nullptr);
  EXPECT_EQ(clock_.activeTimers(), 0);
  // The record keeps both toasts although the slot is empty by now.
  EXPECT_EQ(host_->toasts.size(), 2);
}

TEST_F(ToastTest, AGivenKindWinsOverTheWordingAndEachKindShowsItsSign) {
  struct Case {
    std::optional<ToastType> given;
    ToastType shown;
    std::optional<ToneGlyph> glyph;  // none: the animated success check
    AdaptiveColor color;
  };
  // The wording says success in every round. The first row lets it decide; in the others the given
  // kind has to override it, in the sign and its colour as well as in type().
  const Case cases[] = {
      {std::nullopt, ToastType::success, std::nullopt, AppColors::success},
      {ToastType::error, ToastType::error, ToneGlyph::circleExclamation, AppColors::danger},
      {ToastType::warning, ToastType::warning, ToneGlyph::triangleExclamation, AppColors::warning},
      {ToastType::info, ToastType::info, ToneGlyph::circleInfo, AppColors::textSecondary},
  };
  for (const Case& c : cases) {
    showAppToast(page_.get(), q(u"با موفقیت ذخیره شد."), c.given, clock_);
    AppToast* toast = current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->type(), c.shown);
    // Both sorts of sign carry this object name, so the cast below tells which of the two was
    // built.
    QWidget* sign = toast->findChild<QWidget*>(QStringLiteral("toastSign"));
    ASSERT_NE(sign, nullptr);
    if (c.glyph) {
      auto* icon = qobject_cast<ToneIcon*>(sign);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->glyph(), *c.glyph);
      EXPECT_EQ(icon->color(), c.color);
      EXPECT_EQ(icon->sizeHint(), QSize(20, 20));
    } else {
      ASSERT_NE(qobject_cast<SuccessCheck*>(sign), nullptr);
      EXPECT_EQ(sign->sizeHint(), QSize(24, 24));
    }
  }
}

// A widget without a host and a null widget are both accepted quietly: no timer is started, and
// the host on the unrelated page receives nothing.
TEST_F(ToastTest, WithoutAnOverlayHostNothingIsShown) {
  QWidget lonely;
  showAppToast(&lonely, q(u"با موفقیت ذخیره شد."), std::nullopt, clock_);
  showAppToast(nullptr, q(u"با موفقیت ذخیره شد."), std::nullopt, clock_);
  EXPECT_EQ(clock_.activeTimers(), 0);
  EXPECT_TRUE(host_->toasts.isEmpty());
}

// On a real window: placement, the close button and the swipe.
class ToastOnWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    // Kept as a plain pointer that the fixture does not delete; it must not be used once TearDown
    // has reset the window.
    host_ = new WindowOverlayHost(window_.get());
    window_->show();
    // Size and position are only worth measuring once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // Shows a toast whose kind follows from its wording and returns the one now in the slot, or null
  // if there is none.
  AppToast* shown(const QString& message) {
    showAppToast(window_.get(), message, std::nullopt, clock_);
    return qobject_cast<AppToast*>(host_->toastWidget());
  }

  ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
};

// The bar deleted itself inside its own action's slot, then ran dismiss() on freed memory (ASan).
TEST_F(ToastOnWindowTest, ASnackBarWhoseActionShowsAToastGivesItsPlace) {
  AppSnackBarArgs args;
  args.timers = &clock_;
  // Runs while the bar is still handling its own click, so the new toast replaces the bar from
  // inside the bar's slot.
  args.action = AppSnackBarAction{q(u"بازگردانی"), [this] { showAppToast(window_.get(), q(u"بازگردانده شد."), ToastType::success, clock_); }};
  AppSnackBar* bar = appSnackBar(q(u"سفارش حذف شد."), args);
  QPointer<AppSnackBar> watched = bar;
  int dismissed = 0;
  QObject::connect(bar, &AppToastCard::dismissed, [&dismissed] { ++dismissed; });
  showAppSnackBar(window_.get(), bar);
  // QTest sends the event straight to the widget it is given, so the target is the Pressable
  // inside the button, not the button around it.
  QTest::mouseClick(bar->findChild<AppButton*>(QStringLiteral("snackBarAction"))->findChild<Pressable*>(), Qt::LeftButton);
  auto* toast = qobject_cast<AppToast*>(host_->toastWidget());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), q(u"بازگردانده شد."));
  EXPECT_TRUE(toast->isVisible());
  // Being replaced and having its action pressed are both reasons to leave, yet the signal may
  // come only once.
  EXPECT_EQ(dismissed, 1);
  // The bar is hidden but must still exist here, because its click handler was running until a
  // moment ago. Only the deferred deletion below frees it.
  ASSERT_FALSE(watched.isNull());
  EXPECT_FALSE(watched->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  // The old bar's late departure must not empty a slot that already belongs to its successor.
  EXPECT_EQ(host_->toastWidget(), toast) << "the new toast keeps the slot";
  EXPECT_EQ(clock_.activeTimers(), 1) << "only the new toast's lifetime runs";
}

TEST_F(ToastOnWindowTest, SitsCentredAtTheBottomAtMost560Wide) {
  AppToast* toast = shown(q(u"دریافت لیست دلایل لغو با خطا مواجه شد. لطفاً اتصال اینترنت را بررسی و دوباره تلاش کنید."));
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->isVisible());
  EXPECT_EQ(toast->width(), 560);
  EXPECT_EQ(toast->geometry().center().x(), window_->rect().center().x());
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. The toast ends at 704, 16
  // px above the lower edge of the window.
  EXPECT_EQ(toast->geometry().bottom() + 1, 720 - 16);

  window_->resize(400, 800);
  QApplication::processEvents();
  // Below the 560 limit the width follows the window: 400 less a 16 px margin on each side gives
  // 368.
  EXPECT_EQ(toast->width(), 400 - 2 * 16);
  EXPECT_EQ(toast->geometry().bottom() + 1, 800 - 16);
  // The long message wraps instead of being cut: two lines at least in 368 px.
  EXPECT_GT(toast->height(), toast->findChild<QWidget*>(QStringLiteral("toastMessage"))->fontMetrics().lineSpacing() * 2);
}

TEST_F(ToastOnWindowTest, TheCloseButtonTakesItAwayAndStopsItsTimer) {
  QPointer<AppToast> toast = shown(q(u"در حال بارگذاری"));
  ASSERT_TRUE(toast);
  auto* close = toast->findChild<AppIconButton*>(QStringLiteral("toastClose"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), QStringLiteral("بستن"));
  // The slot and the timer count are checked straight after the click; the widget itself goes
  // later, with the deferred deletion.
  QTest::mouseClick(close->findChild<Pressable*>(), Qt::LeftButton);
  EXPECT_EQ(host_->toastWidget(), nullptr);
  EXPECT_EQ(clock_.activeTimers(), 0);
  QTest::qWait(0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(toast.isNull());
}

TEST_F(ToastOnWindowTest, AHorizontalSwipeDismissesAndAShortDragDoesNot) {
  struct Case {
    int dx;
    bool dismissed;
  };
  // The sign is the direction, and both directions count. These rows only say that 40 px is too
  // short and 220 px is enough; they do not fix the limit between them.
  const Case cases[] = {{30, false}, {-40, false}, {220, true}, {-260, true}};
  for (const Case& c : cases) {
    // A toast that survived a short drag is still in the slot here and is replaced by the new one.
    AppToast* toast = shown(q(u"در حال بارگذاری"));
    ASSERT_NE(toast, nullptr);
    const QPoint from(toast->width() / 2, toast->height() / 2);
    QTest::mousePress(toast, Qt::LeftButton, Qt::NoModifier, from);
    // The drag goes by way of its half-way point, so 220 is sent as moves to 110 and 220 before
    // the release.
    QTest::mouseMove(toast, from + QPoint(c.dx / 2, 0));
    QTest::mouseMove(toast, from + QPoint(c.dx, 0));
    QTest::mouseRelease(toast, Qt::LeftButton, Qt::NoModifier, from + QPoint(c.dx, 0));
    EXPECT_EQ(host_->toastWidget() == nullptr, c.dismissed) << c.dx;
  }
}

// Takes over the page, host and clock of ToastTest under a suite name of its own.
class SnackBarTest : public ToastTest {};

// A given type wins. Without one, a colour that equals a known light and dark pair decides, and
// for other colours or none the text does.
TEST_F(SnackBarTest, KindComesFromTypeThenColourThenText) {
  struct Case {
    const char* name;
    QString text;
    std::optional<AdaptiveColor> color;
    std::optional<ToastType> type;
    ToastType kind;
  };
  const QString plain = q(u"در حال بارگذاری");
  // The brand colour stands for no kind, so "نشد" in the text makes that bar an error. Danger's
  // dark value joined with another light value is not the danger pair either, and as the plain
  // text has no keyword that bar is info.
  const Case cases[] = {
      {"red pair, no keywords", plain, AppColors::danger, std::nullopt, ToastType::error},
      {"green pair", plain, AppColors::success, std::nullopt, ToastType::success},
      {"orange pair", plain, AppColors::warning, std::nullopt, ToastType::warning},
      {"another pair falls to the text", q(u"ثبت انجام نشد."), AppColors::brand, std::nullopt, ToastType::error},
      {"half a pair is another colour", plain, AdaptiveColor(AppColors::danger.darkRgba(), 0xFF000000), std::nullopt, ToastType::info},
      {"type over colour", plain, AppColors::danger, ToastType::success, ToastType::success},
      {"text alone", q(u"نام محصول را وارد کنید."), std::nullopt, std::nullopt, ToastType::warning},
  };
  for (const Case& c : cases) {
    AppSnackBarArgs args;
    args.backgroundColor = c.color;
    args.type = c.type;
    // Never shown on a host, so the test owns the bar and deletes it itself.
    std::unique_ptr<AppSnackBar> bar(appSnackBar(new QLabel(c.text), args));
    EXPECT_EQ(bar->type(), c.kind) << c.name;
  }
}

// The label passed in is not what the bar shows: its content is a new AppText with the same words.
// The first label sets nothing and gets 13 px and the primary text colour. The second sets only
// its font, so its 18 px are kept and the colour is still the common one.
TEST_F(SnackBarTest, ATextViewIsRebuiltInTheCommonStyleKeepingWhatItSetItself) {
  auto* plain = new QLabel(q(u"با موفقیت ذخیره شد."));
  std::unique_ptr<AppSnackBar> bar(appSnackBar(plain));
  auto* text = qobject_cast<AppText*>(bar->content());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), q(u"با موفقیت ذخیره شد."));
  EXPECT_EQ(text->textStyle().pixelSize, 13);
  EXPECT_EQ(text->textStyle().color, AppColors::textPrimary);

  auto* own = new QLabel(QStringLiteral("x"));
  QFont big = own->font();
  big.setPixelSize(18);
  own->setFont(big);
  std::unique_ptr<AppSnackBar> other(appSnackBar(own));
  auto* rebuilt = qobject_cast<AppText*>(other->content());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->textStyle().pixelSize, 18);
  EXPECT_EQ(rebuilt->textStyle().color, AppColors::textPrimary);
}

// A given duration is used as it is. Otherwise persist chooses between 8 s and 4 s, and when it is
// not set, having an action counts as persist. Persist therefore means a longer stay, not an
// endless one: even a bar without an action leaves after 8 s when it is on.
TEST_F(SnackBarTest, EveryBarLeavesByItselfOneWithAnActionLater) {
  struct Case {
    const char* name;
    bool withAction;
    std::optional<bool> persist;
    std::optional<std::chrono::milliseconds> duration;
    std::chrono::milliseconds closesAfter;
  };
  const Case cases[] = {
      {"no action", false, std::nullopt, std::nullopt, 4s},
      {"no action, 2 s", false, std::nullopt, 2s, 2s},
      {"action", true, std::nullopt, std::nullopt, 8s},
      {"action, persist off", true, false, std::nullopt, 4s},
      {"no action, persist on", false, true, std::nullopt, 8s},
      {"action, 20 s", true, std::nullopt, 20s, 20s},
  };
  for (const Case& c : cases) {
    int pressed = 0;
    AppSnackBarArgs args;
    // The callback refers to this round's counter, which is fine because both bars are off the
    // host before the round ends.
    if (c.withAction) args.action = AppSnackBarAction{q(u"بازگردانی"), [&pressed] { ++pressed; }};
    args.persist = c.persist;
    args.duration = c.duration;
    args.timers = &clock_;
    showAppSnackBar(page_.get(), appSnackBar(q(u"در حال بارگذاری"), args));
    QPointer<QWidget> bar = host_->toastWidget();
    ASSERT_TRUE(bar) << c.name;
    // An 8 s bar is still there at 7.999 s and gone at 8 s, so both sides of the limit are
    // checked.
    clock_.advance(c.closesAfter - 1ms);
    EXPECT_EQ(host_->toastWidget(), bar.data()) << c.name;
    clock_.advance(1ms);
    EXPECT_EQ(host_->toastWidget(), nullptr) << c.name;
    if (c.withAction) {
      // The first bar left by timing out, so a second one is shown to press its action. A count of
      // exactly 1 below also shows that timing out did not run the callback.
      showAppSnackBar(page_.get(), appSnackBar(q(u"در حال بارگذاری"), args));
      bar = host_->toastWidget();
      auto* action = bar->findChild<AppButton*>(QStringLiteral("snackBarAction"));
      ASSERT_NE(action, nullptr);
      // Goes to the button itself, as keyboard focus would, unlike the mouse clicks that are aimed
      // at its inner Pressable.
      QTest::keyClick(action, Qt::Key_Return);
      EXPECT_EQ(pressed, 1) << c.name;
      EXPECT_EQ(host_->toastWidget(), nullptr) << c.name << ": acting on it dismisses it";
    }
    // Also covers the second bar, whose lifetime was still running when its action dismissed it.
    EXPECT_EQ(clock_.activeTimers(), 0) << c.name;
  }
}

// The pointer over a toast holds it; once the pointer leaves, its full time runs again.
TEST_F(ToastTest, APointerOverItHoldsItAndItLeavesItsTimeAfterThePointerLeft) {
  showAppToast(page_.get(), q(u"با موفقیت ذخیره شد."), std::nullopt, clock_);
  QPointer<QWidget> toast = host_->toastWidget();
  ASSERT_TRUE(toast);
  // Uses up 3 of the 4 seconds, so that resuming the old time could be told from starting afresh.
  clock_.advance(3s);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // The page is not on screen, so the enter and leave events are sent to the toast by hand.
  QCoreApplication::sendEvent(toast, &enter);
  clock_.advance(5min);
  EXPECT_EQ(host_->toastWidget(), toast.data()) << "held while the pointer is over it";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(toast, &leave);
  // Had the timer merely resumed, the toast would have gone 1 s after the pointer left. It has to
  // last the full lifetime, to the millisecond.
  clock_.advance(AppToast::kLifetime - 1ms);
  EXPECT_EQ(host_->toastWidget(), toast.data());
  clock_.advance(1ms);
  EXPECT_EQ(host_->toastWidget(), nullptr);
  EXPECT_EQ(clock_.activeTimers(), 0);
}

}  // namespace
}  // namespace brivel
