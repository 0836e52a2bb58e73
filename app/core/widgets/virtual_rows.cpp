#include "app/core/widgets/virtual_rows.h"

#include <QApplication>

#include <algorithm>

namespace brivel {

namespace {

// Rows measured before the estimate stops moving: enough to average a screenful, few enough that
// later rows never shift the rows already on screen.
constexpr int kEstimateSamples = 24;

}  // namespace

int naturalHeight(const QWidget* view, int width) {
  const int h = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
  return std::clamp(h, view->minimumHeight(), std::max(view->minimumHeight(), view->maximumHeight()));
}

VirtualRows::VirtualRows(QWidget* host, int spacing) : host_(host), spacing_(spacing) { tops_.push_back(0); }

VirtualRows::~VirtualRows() = default;  // the views are the host's children

void VirtualRows::reset(int count, RowBuilder builder) {
  for (QWidget* view : std::as_const(live_)) delete view;
  for (QWidget* view : std::as_const(pool_)) delete view;
  live_.clear();
  pool_.clear();
  replace(count, std::move(builder));
}

void VirtualRows::replace(int count, RowBuilder builder) {
  for (QWidget* view : std::as_const(live_)) {
    view->hide();
    pool_ << view;
  }
  live_.clear();
  count_ = std::max(0, count);
  builder_ = std::move(builder);
  heights_.assign(size_t(count_), -1);
  tops_.assign(size_t(count_) + 1, 0);
  dirtyFrom_ = 0;
  measuredSum_ = 0;
  measuredCount_ = 0;
}

void VirtualRows::update(int count, RowBuilder builder, int unchanged) {
  count = std::max(0, count);
  unchanged = std::clamp(unchanged, 0, std::min(count_, count));
  builder_ = std::move(builder);
  for (int row = unchanged; row < std::min(count_, count); ++row) {
    int& h = heights_[size_t(row)];
    if (h >= 0) h = -(h + 2);
  }
  heights_.resize(size_t(count), -1);
  tops_.resize(size_t(count) + 1, 0);
  count_ = count;
  dirtyFrom_ = std::min(dirtyFrom_, unchanged);
  for (auto it = live_.begin(); it != live_.end();) {
    if (it.key() < unchanged) {
      ++it;
    } else if (it.key() >= count_) {
      it.value()->hide();
      pool_ << it.value();
      it = live_.erase(it);
    } else {
      // Filled again where it stands, so a focused view (the "more" row) keeps the keyboard.
      if (QWidget* view = bind(it.value(), it.key())) {
        it.value() = view;
        ++it;
      } else {
        it = live_.erase(it);
      }
    }
  }
}

void VirtualRows::setWidth(int width) {
  if (width == width_) return;
  width_ = width;
  std::fill(heights_.begin(), heights_.end(), -1);
  measuredSum_ = 0;
  measuredCount_ = 0;
  dirtyFrom_ = 0;
}

void VirtualRows::setEstimate(int height) {
  if (height == estimate_) return;
  estimate_ = height;
  dirtyFrom_ = 0;
}

int VirtualRows::rowHeight(int row) const {
  const int h = heights_[size_t(row)];
  return h >= 0 ? h : h <= -2 ? -(h + 2) : estimate_;
}

void VirtualRows::ensureTops() const {
  if (dirtyFrom_ >= count_) return;
  // The first stale top follows from the row above it, whose own top is still right.
  qint64 y = dirtyFrom_ == 0 ? 0 : tops_[size_t(dirtyFrom_ - 1)] + rowHeight(dirtyFrom_ - 1) + spacing_;
  for (int row = dirtyFrom_; row < count_; ++row) {
    tops_[size_t(row)] = y;
    y += rowHeight(row) + spacing_;
  }
  tops_[size_t(count_)] = y;
  dirtyFrom_ = count_;
}

qint64 VirtualRows::totalHeight() const {
  if (count_ == 0) return 0;
  ensureTops();
  return tops_[size_t(count_)] - spacing_;
}

qint64 VirtualRows::rowTop(int row) const {
  ensureTops();
  return tops_[size_t(std::clamp(row, 0, count_))];
}

int VirtualRows::rowAt(qint64 y) const {
  if (count_ == 0) return 0;
  ensureTops();
  const auto end = tops_.begin() + count_;
  const auto it = std::upper_bound(tops_.begin(), end, y);
  return std::clamp(int(it - tops_.begin()) - 1, 0, count_ - 1);
}

int VirtualRows::measure(QWidget* view) const { return naturalHeight(view, width_); }

QWidget* VirtualRows::bind(QWidget* recycled, int row) {
  QWidget* view = builder_(recycled, row);
  if (recycled && view != recycled) delete recycled;
  if (view && view->parentWidget() != host_) view->setParent(host_);
  return view;
}

qint64 VirtualRows::layout(qint64 top, qint64 bottom, int left, qint64 origin) {
  if (count_ == 0 || width_ <= 0 || bottom <= top) {
    for (QWidget* view : std::as_const(live_)) {
      view->hide();
      pool_ << view;
    }
    live_.clear();
    return 0;
  }
  ensureTops();
  const int first = rowAt(top);
  // The shown views of rows that leave the band are filled with the rows that come in, where they
  // stand: hiding one view and showing another walks both widget trees (about a fifth of a
  // scroll frame). The band's end is foreseen from the heights known now; a row that comes in
  // after all (rows measured shorter) takes another view.
  const int foreseenLast = rowAt(bottom - 1);
  QWidget* focused = QApplication::focusWidget();
  QList<QWidget*> leaving;
  for (auto it = live_.begin(); it != live_.end();) {
    QWidget* view = it.value();
    // A view holding the keyboard is left to hide, as before, so the focus never lands on
    // another row's content.
    const bool holdsFocus = focused && (view == focused || view->isAncestorOf(focused));
    if ((it.key() < first || it.key() > foreseenLast) && !holdsFocus) {
      leaving << view;
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
  qint64 grewAbove = 0;
  int changedFrom = count_;
  QHash<int, QWidget*> shown;
  qint64 y = tops_[size_t(first)];
  int row = first;
  for (; row < count_ && y < bottom; ++row) {
    QWidget* view = live_.take(row);
    if (!view) {
      QWidget* recycled = !leaving.isEmpty() ? leaving.takeLast() : pool_.isEmpty() ? nullptr : pool_.takeLast();
      view = bind(recycled, row);
    }
    if (!view) continue;
    shown.insert(row, view);
    if (heights_[size_t(row)] < 0) {
      const bool unseen = heights_[size_t(row)] == -1;
      const int was = rowHeight(row);
      const int h = measure(view);
      heights_[size_t(row)] = h;
      if (unseen && measuredCount_ < kEstimateSamples) {
        measuredSum_ += h;
        ++measuredCount_;
      }
      if (h != was) {
        changedFrom = std::min(changedFrom, row + 1);
        if (y + was + spacing_ <= top) grewAbove += h - was;
      }
    }
    const int h = heights_[size_t(row)];
    view->setGeometry(left, int(y - origin), width_, h);
    if (view->isHidden()) view->show();
    y += h + spacing_;
  }
  for (QWidget* view : std::as_const(live_)) {
    view->hide();
    pool_ << view;
  }
  for (QWidget* view : std::as_const(leaving)) {
    view->hide();
    pool_ << view;
  }
  live_ = std::move(shown);
  if (changedFrom < count_) dirtyFrom_ = std::min(dirtyFrom_, changedFrom);
  if (measuredCount_ > 0 && measuredCount_ <= kEstimateSamples) setEstimate(int(measuredSum_ / measuredCount_));
  return grewAbove;
}

void VirtualRows::prepare(int views) {
  if (live_.isEmpty() || width_ <= 0) return;
  int last = -1;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) last = std::max(last, it.key());
  for (int row = last + 1; row < count_ && viewCount() < views; ++row) {
    QWidget* view = bind(nullptr, row);
    if (!view) return;
    // Hidden on purpose, so the host's showing leaves it alone; polished now rather than when
    // it first scrolls in.
    view->hide();
    view->ensurePolished();
    pool_.prepend(view);
  }
}

void VirtualRows::remeasure(int row) {
  if (row < 0 || row >= count_) return;
  heights_[size_t(row)] = -1;
  dirtyFrom_ = std::min(dirtyFrom_, row);
}

void VirtualRows::rebind() {
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    it.value() = bind(it.value(), it.key());
    heights_[size_t(it.key())] = -1;
  }
  dirtyFrom_ = 0;
}

}  // namespace brivel
