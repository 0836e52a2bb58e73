// The row engine of the kit's long lists: only the rows that meet the visible band have a view,
// views of rows that leave it are handed to the builder again for other rows, and heights are
// measured as rows come into view (rows not yet seen count at the average height seen so far).
#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

namespace brivel {

// Builds the view of `row`. `recycled` is a view that an earlier row gave back (or null): the
// builder fills it with `row` and returns it, or returns a new view (the recycled one is then
// deleted). The view is measured at once, before any layout pass: its heightForWidth must already
// answer for the new row. A view refilled in place whose nested layouts hold changed texts must
// drop their measures itself (a box keeps the height-for-width it last computed, and a widget's
// item in its parent's layout keeps its sizes, until invalidated or laid out again).
using RowBuilder = std::function<QWidget*(QWidget* recycled, int row)>;

// The height `view` asks for at `width`, within its minimum and maximum height.
int naturalHeight(const QWidget* view, int width);

class VirtualRows {
 public:
  VirtualRows(QWidget* host, int spacing);
  ~VirtualRows();
  VirtualRows(const VirtualRows&) = delete;
  VirtualRows& operator=(const VirtualRows&) = delete;

  // New rows: every view and measurement is dropped.
  void reset(int count, RowBuilder builder);
  // Other rows of the same kind (a search or filter over one list): every measurement is dropped,
  // the views are kept for the new rows to reuse.
  void replace(int count, RowBuilder builder);
  // The same list grown, shrunk or changed from row `unchanged` on (a further page, a refresh):
  // rows before it keep their views and heights; shown rows from it on are built again in their
  // views, and their old heights stand until they are measured again when shown.
  void update(int count, RowBuilder builder, int unchanged);
  // The rows' width; a change forgets the measured heights.
  void setWidth(int width);
  int width() const { return width_; }
  int count() const { return count_; }
  int spacing() const { return spacing_; }
  // The height a row not measured yet counts at.
  int estimate() const { return estimate_; }

  // Heights: rows not measured yet count at the estimate.
  qint64 totalHeight() const;
  qint64 rowTop(int row) const;
  int rowHeight(int row) const;
  // The row whose box (with the gap under it) holds `y`, clamped to the rows.
  int rowAt(qint64 y) const;
  bool isMeasured(int row) const { return heights_[size_t(row)] >= 0; }

  // Gives a view to every row meeting [top, bottom) (in the rows' own coordinates), measures
  // them, and places them at x `left`, y rowTop − `origin` in the host. Views of rows that left go
  // first to rows that came in, shown as they are; those left over are kept for reuse, hidden
  // (and a view holding the keyboard is never given another row). Returns how much the rows wholly above `top` grew while being measured
  // (a scroller keeps its place by moving by as much).
  qint64 layout(qint64 top, qint64 bottom, int left, qint64 origin);
  // Makes views for the rows after the last shown one, kept for reuse, until `views` are held: the
  // first scroll over a fresh list then refills views instead of building and polishing them.
  void prepare(int views);
  // Builds the shown rows again in their views (their data changed), then measures them anew.
  void rebind();
  // The view of `row` changed its height in place: measured again on the next layout.
  void remeasure(int row);

  QWidget* viewAt(int row) const { return live_.value(row, nullptr); }
  int liveCount() const { return int(live_.size()); }
  int pooledCount() const { return int(pool_.size()); }
  // The views in use and kept for reuse together: what the list costs in widgets.
  int viewCount() const { return liveCount() + pooledCount(); }

 private:
  int measure(QWidget* view) const;
  void ensureTops() const;
  QWidget* bind(QWidget* recycled, int row);
  void setEstimate(int height);

  QWidget* host_;
  int spacing_;
  int width_ = 0;
  int count_ = 0;
  RowBuilder builder_;
  // A height, -1 for a row not measured yet, or -(h + 2) for a row to measure again whose last
  // height h stands until then.
  std::vector<int> heights_;
  mutable std::vector<qint64> tops_;
  mutable int dirtyFrom_ = 0;
  int estimate_ = 56;
  qint64 measuredSum_ = 0;
  int measuredCount_ = 0;
  QHash<int, QWidget*> live_;
  QList<QWidget*> pool_;
};

}  // namespace brivel
