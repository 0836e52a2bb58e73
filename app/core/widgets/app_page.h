// The scrolling body of a panel page: its blocks one under the other, centred at an optional
// maximum width, the first six sliding in, a refresh by pulling past the top (wheel or touchpad)
// or with F5 / Ctrl+R, and room left for the floating bar of the shell around it.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class ChromeScope;
class PageRefreshIndicator;

using RefreshAction = std::function<QCoro::Task<void>()>;

struct AppPageArgs {
  // Absent: no refresh.
  RefreshAction onRefresh;
  // Width at which the content column stops growing; absent: unbounded.
  std::optional<int> maxWidth;
  int spacing = 12;
  // The list's padding at the page's width, in place of the side padding of maxWidth and the
  // top 16 and bottom 24 (the chrome's insets are added to it); absent: those.
  std::function<QMargins(int width)> padding;
};

class AppPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSidePadding = 20;
  static constexpr int kTopPadding = 16;
  static constexpr int kBottomPadding = 24;
  static constexpr int kRevealedBlocks = 6;
  // How far past the top the content must be pulled to refresh.
  static constexpr int kPullDistance = 80;

  // Owns `children`; a block that is an AppChipRow takes the side padding as its gutter.
  explicit AppPage(QList<QWidget*> children, AppPageArgs args = {}, QWidget* parent = nullptr);

  // Side padding at width `width`: centres a column of `maxWidth` when the width exceeds it by
  // more than 40 px, else 20.
  static qreal sidePaddingFor(qreal width, std::optional<int> maxWidth);

  const QList<QWidget*>& blocks() const { return blocks_; }
  // A page that reloads changes its blocks in place. The page owns what it is given; a removed
  // or replaced block is deleted.
  void insertBlock(int index, QWidget* block);
  void addBlock(QWidget* block);
  void removeBlock(QWidget* block);
  void replaceBlock(QWidget* old, QWidget* block);
  // The list's own padding now: top 16 + the chrome's top, bottom 24 + its bottom, sides 0.
  QMargins listPadding() const;
  // The padding of each block at the current width (start and end side).
  int blockPaddingLeft() const { return padLeft_; }
  int blockPaddingRight() const { return padRight_; }
  QScrollArea* scrollArea() const { return scroll_; }

  bool canRefresh() const { return bool(args_.onRefresh); }
  bool isRefreshing() const { return refreshing_; }
  // Runs the refresh as a completed pull would; nothing while one runs or without onRefresh.
  void refresh();
  // The indicator's top edge at rest (it rests lower by the chrome's top).
  int indicatorRestTop() const;
  PageRefreshIndicator* refreshIndicator() const { return indicator_; }

  // Wheel movement past the top, in pixels (used by the scroll area).
  void pullBy(qreal pixels);
  void releasePull();

 Q_SIGNALS:
  void refreshFinished();

 protected:
  // What differs for scrolling bodies built on the same frame (the settings body).
  struct FrameRules {
    bool followsChrome = true;
    int bottomPadding = kBottomPadding;
    // Blocks that slide in; -1: all of them.
    int revealedBlocks = kRevealedBlocks;
  };
  AppPage(QList<QWidget*> children, AppPageArgs args, FrameRules rules, QWidget* parent);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* holderFor(QWidget* block);
  QWidget* columnItemOf(int index) const;
  void followScope();
  void applyInsets();
  void applyWidth(int width);
  void placeIndicator();
  QCoro::Task<void> runRefresh();

  AppPageArgs args_;
  FrameRules rules_;
  QList<QWidget*> blocks_;
  QList<QWidget*> holders_;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* column_;
  PageRefreshIndicator* indicator_ = nullptr;
  QPointer<ChromeScope> scope_;
  int top_ = 0;
  int bottom_ = 0;
  int padLeft_ = kSidePadding;
  int padRight_ = kSidePadding;
  qreal pull_ = 0;
  bool refreshing_ = false;
};

// The round pull-to-refresh mark: an arc that grows with the pull, then turns while the refresh
// runs.
class PageRefreshIndicator : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  explicit PageRefreshIndicator(QWidget* parent = nullptr);

  // 0 to 1 while pulling.
  void setProgress(qreal progress);
  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal progress_ = 0;
  bool spinning_ = false;
  class AppSpinner* spinner_;
};

}  // namespace brivel
