// A long list under a header that becomes two columns on wide pages (or as many as the caller
// asks for at a width). Only the rows on screen
// have views; a row that scrolls away gives its view back to the item builder for another item,
// so tens of thousands of items cost a screenful of widgets.
#pragma once

#include <QAbstractScrollArea>
#include <QMargins>

#include <functional>
#include <memory>

#include "app/core/widgets/virtual_rows.h"

namespace brivel {

// Builds the view of item `index`; `recycled` is a view of another item to fill and return (or
// null), as RowBuilder.
using ItemBuilder = std::function<QWidget*(QWidget* recycled, int index)>;

struct AppAdaptiveListArgs {
  int itemCount = 0;
  ItemBuilder itemBuilder;
  // Outside the list; its sides also count against the width before the two-column test.
  QMargins padding;
  // The first row, before the items; the list owns it. May be null.
  QWidget* header = nullptr;
  int spacing = 12;
  // After the rows; the list owns it. May be null.
  QWidget* footer = nullptr;
  // Items per row at a width (less the padding's sides); absent: two from 620, else one.
  std::function<int(int width)> columnsAt;
};

class AppAdaptiveList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 620;

  explicit AppAdaptiveList(AppAdaptiveListArgs args, QWidget* parent = nullptr);
  ~AppAdaptiveList() override;

  // Two items side by side when the width less the padding's sides is at least 620.
  static bool isWideAt(int width, const QMargins& padding);
  bool isWide() const { return columns_ > 1; }
  int columns() const { return columns_; }
  // Rows after the header: the items divided by the columns, rounded up.
  int itemRowCount() const;
  int itemCount() const { return args_.itemCount; }

  // Other items: the views are refilled for them (dropped at 0) and heights measured anew.
  void setItemCount(int count);
  // The same items grown, shrunk or changed from item `unchanged` on (a further page, a
  // refresh): the items before it keep their views and heights, the others are filled again
  // where they are shown, and the list keeps its place.
  void updateItems(int count, int unchanged);
  // The items changed in place: the rows on screen are built again.
  void reload();
  // The view of item `index` changed its height in place (its view is kept).
  void remeasure(int index);

  QWidget* header() const { return args_.header; }
  QWidget* footer() const { return args_.footer; }
  // The view of item `index` while it is on screen, else null.
  QWidget* itemView(int index) const;
  // Widgets the list holds for its rows (on screen and kept for reuse).
  int rowViewCount() const;
  // Height of all rows with the padding (rows not seen yet at the average height).
  qint64 contentHeight() const;
  void scrollToTop();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  int columnsAt(int width) const;
  // `keepViews`: the views stay for the new rows (same columns), else they are dropped.
  void rebuildRows(bool keepViews = false);
  // Rows of the items at the current columns (a wide row holds several).
  RowBuilder rowBuilder() const;
  int headerHeight() const;
  int footerHeight() const;
  qint64 rowsOrigin() const;
  void arrange();
  void updateRange();

  AppAdaptiveListArgs args_;
  std::unique_ptr<VirtualRows> rows_;
  int columns_ = 1;
  bool arranging_ = false;
};

}  // namespace brivel
