// The card grid and the adaptive list: their column rules, and that long lists hold only a
// screenful of views however many items they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <map>

#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

using test::WidgetTest;

// A card that says which item it shows; rebinding changes only its text and height.
class ItemCard : public QLabel {
 public:
  int index = -1;
};

int cardHeight(int index) { return 40 + (index % 3) * 10; }

QWidget* buildCard(QWidget* recycled, int index, int* built = nullptr) {
  auto* card = static_cast<ItemCard*>(recycled);
  if (!card) {
    card = new ItemCard;
    if (built) ++*built;
  }
  card->index = index;
  card->setText(QString::number(index));
  card->setFixedHeight(cardHeight(index));
  return card;
}

QWidget* fixedCard(int height) {
  auto* card = new QLabel;
  card->setFixedHeight(height);
  return card;
}

void settleLists() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs the event loop until it would wait for more: what the app does once a frame is painted.
void idle() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  settleLists();
}

// The boxes of the cards that have views, in the viewport's coordinates, by card.
std::map<int, QRect> builtCards(const AppCardGrid& grid, const QWidget& viewport) {
  std::map<int, QRect> boxes;
  for (int i = 0; i < grid.count() && int(boxes.size()) < grid.cardViewCount(); ++i)
    if (const QWidget* view = grid.cardView(i)) boxes[i] = QRect(view->mapTo(&viewport, QPoint()), view->size());
  return boxes;
}

class LongListTest : public WidgetTest {
 protected:
  // A lazy grid of focusable cards in a page 700 px high, shown and painted.
  AppCardGrid* focusableGrid(int* built = nullptr) {
    auto* grid = new AppCardGrid(20000, [built](QWidget* r, int i) {
      QWidget* card = buildCard(r, i, built);
      card->setFocusPolicy(Qt::StrongFocus);
      return card;
    });
    window_.resize(920, 720);
    page_ = show(new AppPage({grid}), QSize(900, 700));
    settleLists();
    return grid;
  }
  QWidget& viewport() const { return *page_->scrollArea()->viewport(); }

  AppPage* page_ = nullptr;
};

TEST_F(LongListTest, CardGridColumnsFollowTheWidthAndTheCount) {
  struct Case {
    int width;
    int cards;
    bool wide;
  };
  const Case cases[] = {{1000, 1, false}, {620, 2, true}, {619, 2, false}, {400, 5, false}};
  for (const Case& c : cases) {
    QList<QWidget*> cards;
    for (int i = 0; i < c.cards; ++i) cards << fixedCard(50);
    auto* grid = show(new AppCardGrid(cards), QSize(c.width, 400));
    EXPECT_EQ(grid->isWide(), c.wide) << c.width << " " << c.cards;
    EXPECT_EQ(cards[0]->width(), c.wide ? (c.width - 12) / 2 : c.width) << c.width;
    delete grid;
  }
}

TEST_F(LongListTest, CardGridPutsEvenCardsInTheStartColumnAndKeepsNaturalHeights) {
  const int heights[] = {60, 100, 40, 50, 70};
  QList<QWidget*> cards;
  for (int h : heights) cards << fixedCard(h);
  auto* grid = show(new AppCardGrid(cards), QSize(800, 400));
  // Right to left: the start column is on the right.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cards[i]->x() > 400, i % 2 == 0) << i;
  EXPECT_EQ(cards[2]->y(), 60 + 12);
  EXPECT_EQ(cards[4]->y(), 60 + 12 + 40 + 12);
  EXPECT_EQ(cards[3]->y(), 100 + 12);
  EXPECT_EQ(grid->heightForWidth(800), 60 + 40 + 70 + 24);
}

TEST_F(LongListTest, AdaptiveListPairsItemsOnWidePagesAndShowsAHeaderAlone) {
  auto* list = show(new AppAdaptiveList({.itemCount = 5,
                                         .itemBuilder = [](QWidget* r, int i) { return buildCard(r, i); },
                                         .padding = QMargins(20, 0, 20, 0),
                                         .header = new QLabel(QStringLiteral("سرتیتر"))}),
                    QSize(660, 600));
  settleLists();
  EXPECT_TRUE(list->isWide());
  EXPECT_EQ(list->itemRowCount(), 3);
  QWidget* last = list->itemView(4);
  ASSERT_NE(last, nullptr);
  // A last single item keeps half the width, at the start side.
  EXPECT_EQ(last->width(), (620 - 12) / 2);
  EXPECT_EQ(list->itemView(0)->y(), list->itemView(1)->y());
  EXPECT_GT(list->itemView(0)->mapTo(list, QPoint()).x(), list->itemView(1)->mapTo(list, QPoint()).x());

  list->resize(659, 600);
  settleLists();
  EXPECT_FALSE(list->isWide());
  EXPECT_EQ(list->itemRowCount(), 5);
  EXPECT_EQ(list->itemView(4)->width(), 619);

  list->setItemCount(0);
  settleLists();
  EXPECT_EQ(list->itemRowCount(), 0);
  EXPECT_EQ(list->rowViewCount(), 0);
  EXPECT_TRUE(list->header()->isVisible());
}

// A width the columns do not divide: every item of a wide row is as wide as the row measured it
// (the last one took the leftover pixels, measured at one width and placed at another), and the
// row still ends flush with the list at both sides.
TEST_F(LongListTest, AWideRowGivesEveryItemOneWidthAndEndsFlush) {
  for (const int columns : {2, 3}) {
    for (const int leftover : {0, 1, columns - 1}) {
      SCOPED_TRACE(testing::Message() << columns << " columns, " << leftover << " px left over");
      const int cell = 200;
      const int width = columns * cell + (columns - 1) * 12 + leftover;
      auto* list = show(new AppAdaptiveList({.itemCount = 7,
                                             .itemBuilder = [](QWidget* r, int i) { return buildCard(r, i); },
                                             .padding = QMargins(20, 0, 20, 0),
                                             .columnsAt = [columns](int) { return columns; }}),
                        QSize(width + 40, 600));
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->resize(width + 40, 600);
      settleLists();
      ASSERT_EQ(list->columns(), columns);
      int left = INT_MAX, right = 0;
      QList<QRect> boxes;
      for (int i = 0; i < columns; ++i) {
        QWidget* view = list->itemView(i);
        ASSERT_NE(view, nullptr);
        const QRect box(view->mapTo(list->viewport(), QPoint()), view->size());
        EXPECT_EQ(box.width(), cell) << i;
        left = std::min(left, box.left());
        right = std::max(right, box.right() + 1);
        boxes << box;
      }
      EXPECT_EQ(left, 20);
      EXPECT_EQ(right, 20 + width);
      std::sort(boxes.begin(), boxes.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
      for (qsizetype i = 1; i < boxes.size(); ++i) {
        const int gap = boxes[i].left() - boxes[i - 1].right() - 1;
        EXPECT_GE(gap, 12);
        EXPECT_LE(gap, 13);
      }
      delete list;
    }
  }
}

TEST_F(LongListTest, FiftyThousandItemsCostAScreenfulOfViews) {
  int built = 0;
  auto* list = show(new AppAdaptiveList({.itemCount = 50000,
                                         .itemBuilder = [&](QWidget* r, int i) { return buildCard(r, i, &built); },
                                         .padding = QMargins(20, 16, 20, 24),
                                         .header = new QLabel(QStringLiteral("سفارش‌ها"))}),
                    QSize(400, 800));
  settleLists();
  const int onScreen = list->rowViewCount();
  EXPECT_GT(onScreen, 5);
  EXPECT_LT(onScreen, 30);

  QScrollBar* bar = list->verticalScrollBar();
  for (int step = 0; step < 200; ++step) bar->setValue(bar->value() + 700);
  bar->setValue(bar->maximum());
  settleLists();
  bar->setValue(bar->maximum());
  settleLists();
  EXPECT_LT(list->rowViewCount(), 40);
  EXPECT_LT(built, 60) << "views are reused as rows leave the screen";
  auto* lastCard = static_cast<ItemCard*>(list->itemView(49999));
  ASSERT_NE(lastCard, nullptr) << "the end of the list is reachable";
  EXPECT_EQ(lastCard->index, 49999);
  EXPECT_EQ(lastCard->height(), cardHeight(49999));
  // The last row ends at the bottom padding.
  EXPECT_EQ(lastCard->geometry().bottom() + 1 + 24, list->viewport()->height());
}

// Counts the show and hide events of the views it watches.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  int hides = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    if (event->type() == QEvent::Hide) ++hides;
    return QObject::eventFilter(watched, event);
  }
};

// A scroll fills the views of the rows that leave with the rows that come in where they stand:
// no view is hidden and another shown, the views kept for reuse stay hidden and their number
// steady, and a view holding the keyboard is never filled with another row.
TEST_F(LongListTest, ScrollingMovesViewsRatherThanHidingAndShowingThem) {
  ShowCounter counter;
  auto* list = show(new AppAdaptiveList({.itemCount = 1000,
                                         .itemBuilder =
                                             [&](QWidget* r, int i) {
                                               QWidget* card = buildCard(r, i);
                                               if (!r) card->installEventFilter(&counter);
                                               return card;
                                             }}),
                    QSize(400, 800));
  settleLists();
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(bar->value() + 10);
  settleLists();
  const int views = list->rowViewCount();
  // What shows: every shown card is the view of its item, in or at the edge of the list (a row's
  // gap may still meet it), and the others are hidden.
  const auto shownCards = [&] {
    int shown = 0;
    for (ItemCard* card : list->viewport()->findChildren<ItemCard*>()) {
      if (card->isHidden()) continue;
      ++shown;
      EXPECT_TRUE(card->geometry().adjusted(0, -20, 0, 20).intersects(list->viewport()->rect())) << card->index << " shows outside the list";
      EXPECT_EQ(list->itemView(card->index), card) << card->index;
    }
    return shown;
  };
  int shown = shownCards();
  int entered = 0;
  for (const int step : {30, 30, 45, 700, 2000, 30, -30, -700, -45, 7000, -2000}) {
    SCOPED_TRACE(step);
    counter.shows = counter.hides = 0;
    bar->setValue(bar->value() + step);
    settleLists();
    const int now = shownCards();
    // A view is shown only when the screen holds more rows than before, hidden only when fewer.
    EXPECT_EQ(counter.shows, std::max(0, now - shown));
    EXPECT_EQ(counter.hides, std::max(0, shown - now));
    entered += std::abs(step) >= 700 ? now : 0;
    shown = now;
  }
  EXPECT_GT(entered, 40);
  EXPECT_EQ(list->rowViewCount(), views);

  ItemCard* focused = nullptr;
  for (ItemCard* card : list->viewport()->findChildren<ItemCard*>())
    if (!card->isHidden()) focused = card;
  ASSERT_NE(focused, nullptr);
  const int focusedIndex = focused->index;
  focused->setFocusPolicy(Qt::StrongFocus);
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());
  bar->setValue(bar->value() + 3000);
  settleLists();
  EXPECT_TRUE(focused->isHidden() || focused->index == focusedIndex) << "the focused view shows item " << focused->index;
  shownCards();
}

// A further page or a changed tail: what came before keeps its views, heights and place, only the
// changed items are filled again, and no view is built for it.
TEST_F(LongListTest, AdaptiveListUpdatesOnlyTheChangedTail) {
  for (const int width : {400, 700}) {
    SCOPED_TRACE(width);
    int built = 0;
    QList<int> bound;
    auto* list = show(new AppAdaptiveList({.itemCount = 31,
                                           .itemBuilder =
                                               [&](QWidget* r, int i) {
                                                 bound << i;
                                                 return buildCard(r, i, &built);
                                               },
                                           .header = new QLabel(QStringLiteral("سفارش‌ها"))}),
                      QSize(width, 600));
    settleLists();
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    settleLists();
    const int columns = list->columns();
    EXPECT_EQ(columns, width == 400 ? 1 : 2);
    const int scrolled = bar->value();
    QWidget* kept = list->itemView(24);
    ASSERT_NE(kept, nullptr);
    const int keptY = kept->y();
    const int builtBefore = built;
    bound.clear();

    list->updateItems(51, 30);
    settleLists();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(list->itemView(24), kept);
    EXPECT_EQ(kept->y(), keptY);
    // At most the empty second slot of the last wide row, now filled, needs a view of its own (a
    // recycled row may hold one already).
    EXPECT_LE(built, builtBefore + (columns - 1));
    ASSERT_FALSE(bound.isEmpty());
    for (const int i : bound) EXPECT_GE(i, 30 - 30 % columns) << "only the rows from the first changed item";
    auto* grown = static_cast<ItemCard*>(list->itemView(30));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->index, 30);
    EXPECT_EQ(grown->height(), cardHeight(30));
    EXPECT_EQ(list->itemCount(), 51);

    // Shrunk to fewer items: the end is still reachable and holds the last item.
    list->updateItems(26, 26);
    settleLists();
    bar->setValue(bar->maximum());
    settleLists();
    ASSERT_NE(list->itemView(25), nullptr);
    EXPECT_EQ(static_cast<ItemCard*>(list->itemView(25))->index, 25);
    EXPECT_EQ(list->itemView(26), nullptr);
    delete list;
  }
}

// A lazy grid kept the count it was built with; a reload that found more or fewer could not show it.
TEST_F(LongListTest, ALazyGridTakesANewCount) {
  auto* grid = show(new AppCardGrid(1, [](QWidget* r, int i) { return buildCard(r, i); }), QSize(800, 600));
  settleLists();
  EXPECT_FALSE(grid->isWide());
  grid->setCount(5);
  settleLists();
  EXPECT_EQ(grid->count(), 5);
  EXPECT_TRUE(grid->isWide());
  ASSERT_NE(grid->cardView(4), nullptr);
  EXPECT_EQ(static_cast<ItemCard*>(grid->cardView(4))->index, 4);
  EXPECT_EQ(grid->heightForWidth(800), cardHeight(0) + cardHeight(2) + cardHeight(4) + 24);
  grid->setCount(0);
  settleLists();
  EXPECT_EQ(grid->cardView(0), nullptr);
  EXPECT_EQ(grid->heightForWidth(800), 0);
}

TEST_F(LongListTest, LazyCardGridInAPageBuildsOnlyWhatIsOnScreen) {
  int built = 0;
  auto* grid = new AppCardGrid(20000, [&](QWidget* r, int i) { return buildCard(r, i, &built); });
  window_.resize(920, 720);
  auto* page = show(new AppPage({new QLabel(QStringLiteral("کارت‌ها")), grid}), QSize(900, 700));
  settleLists();
  EXPECT_TRUE(grid->isWide());
  EXPECT_LT(grid->cardViewCount(), 60);
  ASSERT_NE(grid->cardView(0), nullptr);
  ASSERT_NE(grid->cardView(1), nullptr);
  EXPECT_GT(grid->cardView(0)->x(), grid->cardView(1)->x());

  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  for (int i = 0; i < 5 && bar->value() < bar->maximum(); ++i) {
    bar->setValue(bar->maximum());
    settleLists();
  }
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_LT(grid->cardViewCount(), 80);
  EXPECT_LT(built, 100);
  ASSERT_NE(grid->cardView(19999), nullptr);
  EXPECT_EQ(static_cast<ItemCard*>(grid->cardView(19999))->index, 19999);
}

TEST_F(LongListTest, ALazyGridPaintsOnlyTheCardsInSightAndBuildsTheBandPastThemWhenIdle) {
  int built = 0;
  AppCardGrid* grid = focusableGrid(&built);
  const int bottom = viewport().height();
  std::map<int, QRect> cards = builtCards(*grid, viewport());
  ASSERT_FALSE(cards.empty());
  EXPECT_EQ(int(cards.size()), grid->cardViewCount());
  for (const auto& [index, box] : cards) EXPECT_LT(box.top(), bottom) << "card " << index << " is out of sight";
  const int inSight = built;

  idle();
  cards = builtCards(*grid, viewport());
  int past = 0;
  for (const auto& [index, box] : cards) {
    EXPECT_LT(box.top(), bottom + 120) << "card " << index << " lies beyond the band";
    if (box.top() >= bottom) ++past;
  }
  EXPECT_GT(past, 0) << "the band past the screen was not built";
  EXPECT_EQ(built, inSight + past);
  idle();
  EXPECT_EQ(built, inSight + past) << "built again when idle once more";
}

TEST_F(LongListTest, AScrollBuildsTheBandAtOnce) {
  AppCardGrid* grid = focusableGrid();
  const int bottom = viewport().height();
  page_->scrollArea()->verticalScrollBar()->setValue(10);
  settleLists();
  int past = 0;
  for (const auto& [index, box] : builtCards(*grid, viewport())) {
    EXPECT_LT(box.top(), bottom + 120) << "card " << index << " lies beyond the band";
    if (box.top() >= bottom) ++past;
  }
  EXPECT_GT(past, 0);
}

TEST_F(LongListTest, TabGoesThroughTheCardsInTheirOrderAndBuildsTheNextOneOnDemand) {
  AppCardGrid* grid = focusableGrid();
  // From the last card in sight (the band past it is not built yet) on, across the two columns
  // whatever order their views were built in, past the band: each next card is built for the
  // keyboard and scrolled into sight.
  const int last = builtCards(*grid, viewport()).rbegin()->first;
  ASSERT_EQ(grid->cardView(last + 1), nullptr);
  grid->cardView(last)->setFocus(Qt::TabFocusReason);
  for (int to = last + 1; to <= last + 30; ++to) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settleLists();
    auto* focused = dynamic_cast<ItemCard*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "Tab to card " << to << " left the cards";
    ASSERT_EQ(focused->index, to);
    EXPECT_EQ(grid->cardView(to), focused);
    EXPECT_TRUE(viewport().rect().contains(QRect(focused->mapTo(&viewport(), QPoint()), focused->size()))) << "card " << to << " is not in sight";
  }
  for (int to = last + 29; to >= last + 26; --to) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settleLists();
    auto* focused = dynamic_cast<ItemCard*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->index, to);
  }
}

}  // namespace
}  // namespace brivel
