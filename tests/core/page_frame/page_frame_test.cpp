// The page frame: padding and centring, the floating chrome's claim, the refresh, the placeholders
// and the four page states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QTextOption>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/core/motion/reveal.h"
#include "app/core/network/api_failure.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_bone.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

using test::WidgetTest;

class Gate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void opened();
};

QWidget* block(int height = 40) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  return w;
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Scrolls the wheel up over the page by `notches`.
void wheelUp(AppPage* page, int notches) {
  QWidget* viewport = page->scrollArea()->viewport();
  const QPointF at(viewport->width() / 2.0, 20);
  for (int i = 0; i < notches; ++i) {
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }
}

class PageFrameTest : public WidgetTest {};

TEST(AppPageLayout, SidePaddingCentresTheColumnOnlyWellAboveItsMaximum) {
  struct Case {
    qreal width;
    std::optional<int> maxWidth;
    qreal side;
  };
  const Case cases[] = {
      {600, 560, 20}, {601, 560, 20.5}, {1280, 880, 200}, {1280, std::nullopt, 20}, {300, 560, 20},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(AppPage::sidePaddingFor(c.width, c.maxWidth), c.side) << c.width;
}

TEST_F(PageFrameTest, BlocksTakeThePaddingAndTheColumnKeepsItsMaximumWidth) {
  auto* label = new QLabel(QStringLiteral("متن"));
  auto* chips = new AppChipRow({new QLabel(QStringLiteral("یک")), new QLabel(QStringLiteral("دو"))});
  auto* page = show(new AppPage({label, chips}, AppPageArgs{.maxWidth = 560}), QSize(601, 400));
  settle();
  ASSERT_EQ(page->scrollArea()->viewport()->width(), 601);
  EXPECT_EQ(page->blockPaddingLeft() + page->blockPaddingRight(), 41);
  EXPECT_EQ(label->width(), 560);
  // The chip row runs edge to edge, its first chip in line with the text.
  EXPECT_EQ(chips->width(), 601);
  EXPECT_EQ(chips->gutter(), page->blockPaddingLeft());

  page->resize(600, 400);
  settle();
  EXPECT_EQ(label->width(), 560);
  EXPECT_EQ(page->blockPaddingLeft(), 20);
}

// Only the constructor placed blocks; a page that reloaded had to build itself again.
TEST_F(PageFrameTest, APageAddsRemovesAndReplacesBlocksInPlace) {
  auto* first = new QLabel(QStringLiteral("یک"));
  auto* second = new QLabel(QStringLiteral("دو"));
  auto* page = show(new AppPage({first, second}, AppPageArgs{.maxWidth = 560}), QSize(700, 400));
  settle();
  auto* chips = new AppChipRow({new QLabel(QStringLiteral("الف"))});
  auto* inserted = new QLabel(QStringLiteral("میانه"));
  page->insertBlock(1, inserted);
  page->addBlock(chips);
  settle();
  EXPECT_EQ(page->blocks(), (QList<QWidget*>{first, inserted, second, chips}));
  EXPECT_EQ(inserted->width(), 560) << "a new block takes the page's padding";
  EXPECT_EQ(chips->gutter(), page->blockPaddingLeft());
  EXPECT_GT(inserted->mapTo(page, QPoint()).y(), first->mapTo(page, QPoint()).y());
  EXPECT_LT(inserted->mapTo(page, QPoint()).y(), second->mapTo(page, QPoint()).y());

  const QPointer<QWidget> old = second;
  auto* replacement = new QLabel(QStringLiteral("تازه"));
  page->replaceBlock(second, replacement);
  page->removeBlock(first);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(page->blocks(), (QList<QWidget*>{inserted, replacement, chips}));
  EXPECT_LT(inserted->mapTo(page, QPoint()).y(), replacement->mapTo(page, QPoint()).y());
  EXPECT_LT(replacement->mapTo(page, QPoint()).y(), chips->mapTo(page, QPoint()).y());
  // The two first blocks slid in: each left with its reveal.
  EXPECT_TRUE(page->findChildren<Reveal*>().isEmpty());
}

TEST_F(PageFrameTest, OnlyTheFirstSixBlocksSlideIn) {
  QList<QWidget*> blocks;
  for (int i = 0; i < 8; ++i) blocks << block();
  auto* page = show(new AppPage(blocks), QSize(400, 600));
  for (int i = 0; i < 8; ++i) {
    bool revealed = false;
    for (QWidget* w = blocks[i]; w && w != page; w = w->parentWidget()) revealed |= qobject_cast<Reveal*>(w) != nullptr;
    EXPECT_EQ(revealed, i < 6) << i;
  }
  // Painted, not through a graphics effect: a block may hold a map.
  for (QWidget* w : page->findChildren<QWidget*>()) EXPECT_EQ(w->graphicsEffect(), nullptr) << w->metaObject()->className();
}

TEST_F(PageFrameTest, ClaimingPageReachesUnderTheBarFromTheNextFrame) {
  auto* bar = new QWidget;
  bar->setFixedHeight(72);
  auto* page = new AppPage({block()});
  auto* chrome = new FloatingChrome(QStringLiteral("/clinic/reserves"), bar, page, &window_);
  chrome->resize(400, 800);
  window_.show();
  // First drawn below the bar, with the plain padding.
  EXPECT_EQ(chrome->pageLayer()->geometry().top(), FloatingChrome::kBarInset);
  EXPECT_EQ(page->listPadding().top(), 16);
  settle();
  EXPECT_TRUE(chrome->currentRouteClaimed());
  EXPECT_EQ(chrome->pageLayer()->geometry(), chrome->rect());
  EXPECT_EQ(page->listPadding().top(), 16 + 60);
  EXPECT_EQ(page->listPadding().bottom(), 24);

  // A page that does not claim keeps the inset, on a route of its own.
  chrome->setRouteKey(QStringLiteral("/clinic/more"));
  auto* plain = new QLabel(QStringLiteral("صفحه"));
  delete chrome->setContent(plain);
  chrome->repaint();
  settle();
  EXPECT_FALSE(chrome->currentRouteClaimed());
  EXPECT_EQ(chrome->pageLayer()->geometry().top(), 60);
  EXPECT_EQ(plain->mapTo(chrome, QPoint(0, 0)).y(), 60);

  // Back on the claimed route: under the bar at once.
  chrome->setRouteKey(QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(chrome->pageLayer()->geometry().top(), 0);
}

TEST_F(PageFrameTest, PagesInsideABoundaryGetNoInsetsAndLeaveTheClaimsAlone) {
  auto* page = new AppPage({block()});
  auto* chrome = show(new FloatingChrome(QStringLiteral("/dashboard/products"), nullptr, new ChromeBoundary(page)),
                      QSize(400, 800));
  chrome->repaint();
  settle();
  EXPECT_FALSE(chrome->currentRouteClaimed());
  EXPECT_EQ(page->listPadding().top(), 16);
  EXPECT_EQ(ChromeScope::maybeOf(page)->top(), 0);
}

TEST_F(PageFrameTest, OutsideAShellThePageIsPaddedSixteenAtTheTop) {
  auto* page = show(new AppPage({block()}), QSize(400, 600));
  page->repaint();
  settle();
  EXPECT_EQ(page->listPadding(), QMargins(0, 16, 0, 24));
  EXPECT_EQ(page->indicatorRestTop(), 16);
}

TEST_F(PageFrameTest, PullingPastTheTopRunsTheRefreshOnceUntilItsTaskEnds) {
  Gate gate;
  int runs = 0;
  auto* page = show(new AppPage({block()}, AppPageArgs{.onRefresh = [&]() -> QCoro::Task<void> {
                                   ++runs;
                                   co_await qCoro(&gate, &Gate::opened);
                                 }}),
                    QSize(400, 600));
  wheelUp(page, 1);
  EXPECT_EQ(runs, 0) << "one notch is not far enough";
  EXPECT_TRUE(page->refreshIndicator()->isVisible());
  wheelUp(page, 2);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(page->isRefreshing());
  EXPECT_TRUE(page->refreshIndicator()->isSpinning());
  EXPECT_EQ(page->refreshIndicator()->y(), page->indicatorRestTop());
  // More pulls and F5 while it runs start nothing.
  wheelUp(page, 3);
  QTest::keyClick(page->scrollArea()->viewport(), Qt::Key_F5);
  EXPECT_EQ(runs, 1);

  Q_EMIT gate.opened();
  settle();
  EXPECT_FALSE(page->isRefreshing());
  EXPECT_FALSE(page->refreshIndicator()->isVisible());

  page->scrollArea()->viewport()->setFocus();
  QTest::keyClick(page->scrollArea()->viewport(), Qt::Key_F5);
  EXPECT_EQ(runs, 2);
  Q_EMIT gate.opened();
  settle();
}

TEST_F(PageFrameTest, AFailedRefreshStillTakesTheIndicatorAway) {
  auto* page = show(new AppPage({block()}, AppPageArgs{.onRefresh = []() -> QCoro::Task<void> {
                                   throw ApiException(QStringLiteral("خطا"));
                                   co_return;
                                 }}),
                    QSize(400, 600));
  page->refresh();
  settle();
  EXPECT_FALSE(page->isRefreshing());
  EXPECT_FALSE(page->refreshIndicator()->isVisible());
}

TEST_F(PageFrameTest, WithoutRefreshTheWheelAtTheTopDoesNothing) {
  auto* page = show(new AppPage({block()}), QSize(400, 600));
  wheelUp(page, 5);
  EXPECT_FALSE(page->canRefresh());
  EXPECT_EQ(page->refreshIndicator(), nullptr);
}

TEST_F(PageFrameTest, SectionHeaderActionRunsOnlyWhenGiven) {
  int taps = 0;
  auto* header = show(new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه"), [&] { ++taps; }), QSize(300, 40));
  QTest::mouseClick(header->actionText(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  auto* inert = show(new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه")), QSize(300, 40));
  ASSERT_NE(inert->actionText(), nullptr);
  QTest::mouseClick(inert->actionText(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(PageFrameTest, ErrorStateShowsTheFailuresSentenceAndRetries) {
  int retries = 0;
  auto* state = show(AppEmptyState::forError(std::make_exception_ptr(ApiException(QStringLiteral("سرور در دسترس نیست."))),
                                             [&] { ++retries; }),
                     QSize(400, 400));
  EXPECT_EQ(state->icon(), AppIcon::alertCircle);
  EXPECT_EQ(state->title(), QStringLiteral("سرور در دسترس نیست."));
  auto* retry = qobject_cast<AppButton*>(state->action());
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->label(), QStringLiteral("تلاش مجدد"));
  Q_EMIT retry->pressed();
  EXPECT_EQ(retries, 1);

  // An unreadable failure falls back to the general sentence.
  auto* unreadable = AppEmptyState::forError(std::make_exception_ptr(std::runtime_error("<html>")), {}, QStringLiteral("تلاش دوباره"));
  EXPECT_EQ(unreadable->title(), QStringLiteral("انجام نشد. دوباره تلاش کنید."));
  EXPECT_EQ(qobject_cast<AppButton*>(unreadable->action())->label(), QStringLiteral("تلاش دوباره"));
  delete unreadable;

  auto* bare = new AppEmptyState(AppIcon::box, QStringLiteral("محصولی نیست"));
  EXPECT_EQ(bare->message(), std::nullopt);
  EXPECT_EQ(bare->action(), nullptr);
  EXPECT_EQ(bare->findChildren<AppText*>().size(), 1);
  delete bare;
}

TEST_F(PageFrameTest, SkeletonBarsAlternateTheirWidths) {
  auto* skeleton = show(new AppSkeletonList(5), QSize(420, 600));
  settle();
  EXPECT_EQ(skeleton->accessibleName(), QStringLiteral("در حال بارگذاری"));
  QList<QWidget*> bars;
  for (AppBone* bone : skeleton->findChildren<AppBone*>())
    if (bone->objectName() == QStringLiteral("skeletonBar")) bars << bone;
  ASSERT_EQ(bars.size(), 10);
  const qreal expected[] = {0.55, 0.80, 0.70, 0.45, 0.55, 0.80, 0.70, 0.45, 0.55, 0.80};
  for (int i = 0; i < 10; ++i) {
    const qreal column = bars[i]->parentWidget()->width();
    EXPECT_NEAR(bars[i]->width() / column, expected[i], 0.02) << i;
  }
}

TEST_F(PageFrameTest, PageStatesReplaceEachOtherAndKeepTheContentShown) {
  auto* states = show(new AppPageStates(AppPageStates::Loading::skeleton), QSize(400, 600));
  EXPECT_EQ(states->state(), PageState::loading);
  EXPECT_NE(qobject_cast<AppSkeletonList*>(states->current()), nullptr);

  int retries = 0;
  states->showError(std::make_exception_ptr(ApiException(QStringLiteral("شبکه قطع است."))), [&] { ++retries; });
  EXPECT_EQ(states->state(), PageState::error);
  auto* error = qobject_cast<AppEmptyState*>(states->current());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), QStringLiteral("شبکه قطع است."));
  // The retry that swaps the state out from under its own button.
  Q_EMIT qobject_cast<AppButton*>(error->action())->pressed();
  states->showLoading();
  settle();
  EXPECT_EQ(retries, 1);

  states->showEmpty(new AppEmptyState(AppIcon::calendar, QStringLiteral("رزروی ندارید")));
  EXPECT_EQ(states->state(), PageState::empty);

  auto* page = new AppPage({block()});
  states->showContent(page);
  states->showContent(page);
  settle();
  EXPECT_EQ(states->state(), PageState::content);
  EXPECT_EQ(states->current(), page);
  EXPECT_TRUE(page->isVisible());
}


// Pins a fault: a wrapping text given exactly the width it asked for came out in two lines, and a
// centred one was painted at its start.
TEST_F(PageFrameTest, TextsFitTheWidthTheyAskForAndCentreWhenAsked) {
  const char16_t* texts[] = {u"تنظیمات دریافت نشد", u"محصولی پیدا نشد", u"نام حیوان", u"۴۵ دقیقه"};
  for (const char16_t* text : texts) {
    AppText wrapping(QString::fromUtf16(text), AppTextStyles::size14, 0);
    const QSize hint = wrapping.sizeHint();
    EXPECT_EQ(wrapping.heightForWidth(hint.width()), QFontMetrics(wrapping.textStyle().font()).height())
        << QString::fromUtf16(text).toStdString();
    // Laid out as painting lays it out: one line at the width it asked for.
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(QString::fromUtf16(text), wrapping.font());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(hint.width());
    layout.endLayout();
    EXPECT_EQ(first.textLength(), QString::fromUtf16(text).size()) << QString::fromUtf16(text).toStdString();
  }
  auto* centred = show(new AppText(QStringLiteral("وسط"), AppTextStyles::size14.c(AppColors::textPrimary), 0), QSize(300, 30));
  centred->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const QImage image = centred->grab().toImage();
  int left = image.width(), right = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y).lightness() > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, 150, 6);
}

// Under a style sheet, each move of a built subtree sends its widgets a style change; a scroller
// that measured its content then would polish the whole page while it is still apart, and match
// the sheet again for every widget at each later move. The page's scroller (and a chip row's)
// waits for its first show, then measures the whole content.
TEST_F(PageFrameTest, APageMovedIntoWrappersIsPolishedOnlyWhenShownAndScrollsItsWholeContent) {
  const QString before = qApp->styleSheet();
  qApp->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 6px; }"));
  QList<QWidget*> blocks;
  for (int i = 0; i < 20; ++i) {
    auto* block = new QWidget;
    block->setFixedHeight(80);
    blocks << block;
  }
  auto* chip = new QWidget;
  chip->setFixedSize(60, 24);
  blocks << new AppChipRow({chip});
  auto* page = new AppPage(blocks);
  // The router's way: the page goes into a wrapper, that into another, then into the window.
  auto* inner = new QWidget;
  (new QVBoxLayout(inner))->addWidget(page);
  auto* outer = new QWidget;
  (new QVBoxLayout(outer))->addWidget(inner);
  for (QWidget* block : std::as_const(blocks)) EXPECT_FALSE(block->testAttribute(Qt::WA_WState_Polished));
  EXPECT_FALSE(chip->testAttribute(Qt::WA_WState_Polished));

  show(outer, QSize(400, 500));
  settle();
  for (QWidget* block : std::as_const(blocks)) EXPECT_TRUE(block->testAttribute(Qt::WA_WState_Polished));
  EXPECT_TRUE(chip->testAttribute(Qt::WA_WState_Polished));
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("appPageScroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  EXPECT_GE(bar->maximum() + scroll->viewport()->height(), 20 * 80);
  bar->setValue(bar->maximum());
  settle();
  EXPECT_TRUE(chip->isVisible());
  qApp->setStyleSheet(before);
}

// A block that notes each width it is laid out at.
class WidthProbe : public QWidget {
 public:
  QList<int> widths;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (widths.isEmpty() || widths.last() != width()) widths << width();
  }
};

// A scroller that shows its bar only once the loop runs again lays its content out at the full
// width first and then once more beside the bar (a grid measures every card twice). The page's
// knows from its content's height whether the bar is wanted before its first layout.
TEST_F(PageFrameTest, APageIsLaidOutOnceAtTheWidthItsScrollBarLeaves) {
  const QString before = qApp->styleSheet();
  qApp->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 6px; }"));
  const struct {
    int blocks;
    bool bar;
  } cases[] = {{20, true}, {4, false}, {6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    auto* probe = new WidthProbe;
    probe->setFixedHeight(80);
    QList<QWidget*> blocks{probe};
    for (int i = 1; i < c.blocks; ++i) blocks << block(80);
    auto* page = new AppPage(blocks);
    auto* holder = new QWidget;
    (new QVBoxLayout(holder))->addWidget(page);
    show(holder, QSize(400, 500));
    settle();
    QScrollArea* scroll = page->scrollArea();
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.bar);
    EXPECT_EQ(scroll->viewport()->width(), page->width() - (c.bar ? 6 : 0));
    EXPECT_EQ(probe->widths, QList<int>{scroll->viewport()->width() - 2 * AppPage::kSidePadding});
    delete holder;
  }
  qApp->setStyleSheet(before);
}

}  // namespace
}  // namespace brivel

#include "page_frame_test.moc"
