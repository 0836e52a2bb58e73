// Cards in one column, or in two independent columns from 620 px on: cards at even positions in
// the first (start-side) column, odd ones in the second, each keeping its natural height.
//
// Given as views, all cards live at once (short grids inside a page). Given as a count and a
// builder, only the cards on screen have views, which are reused for other cards as the page
// scrolls, so a grid of tens of thousands of cards costs a screenful of widgets. The first frame
// gets only the cards in sight; the band past them (for a short scroll) is built once that frame
// is painted and the event loop is idle, or at once when the page scrolls or the keyboard moves on
// from the last card built.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/widgets/app_adaptive_list.h"

namespace brivel {

class VirtualRows;

class AppCardGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 620;

  // Owns `children`.
  explicit AppCardGrid(QList<QWidget*> children, int spacing = 12, QWidget* parent = nullptr);
  // Lazily built cards.
  AppCardGrid(int count, ItemBuilder builder, int spacing = 12, QWidget* parent = nullptr);
  ~AppCardGrid() override;

  // Two columns at this width for this many cards.
  static bool isWideAt(qreal width, int count) { return width >= kWideWidth && count >= 2; }
  bool isWide() const { return isWideAt(width(), count()); }
  int count() const;
  bool isLazy() const { return bool(builder_); }

  // The view of card `index` while it has one (always for a grid of views).
  QWidget* cardView(int index) const;
  // Widgets a lazy grid holds for its cards (on screen and kept for reuse).
  int cardViewCount() const;
  // The cards changed in place: the cards on screen are built again.
  void reload();
  // A lazy grid's cards are now `count` (a reload that found more or fewer): the cards on screen
  // are built again for it, the builder getting back the views it made to refill. Nothing for a
  // grid of views.
  void setCount(int count);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  int columnWidth(int width, bool wide) const;
  void arrangeViews();
  void watchAncestors();
  void arrangeLazy();
  void resetColumns(bool wide);
  // Builds the band around the screen from now on.
  void openBand();
  // The card whose view holds `widget`, or -1.
  int cardIndexOf(const QWidget* widget) const;
  // The part of the grid that its ancestors leave visible, in its own coordinates.
  QRect visibleBand() const;

  QList<QWidget*> children_;
  int spacing_;
  int lazyCount_ = 0;
  ItemBuilder builder_;
  std::array<std::unique_ptr<VirtualRows>, 2> columns_;
  int columnsWide_ = -1;
  QList<QPointer<QWidget>> watched_;
  bool arranging_ = false;
  // The band past the screen is built (false until the first frame is painted).
  bool bandOpen_ = false;
  bool idleAwaited_ = false;
  // Rows [first, second) laid out besides the band, for a card the keyboard moves to.
  std::optional<std::pair<qint64, qint64>> reach_;
  qint64 lastHeight_ = -1;
};

}  // namespace brivel
