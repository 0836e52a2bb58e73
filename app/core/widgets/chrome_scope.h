// How a page learns about the floating bar of the shell around it: the nearest ChromeScope above
// a widget tells how much room the bar and the bottom inset take, and lets the page ask to reach
// under the bar (ChromeClaim). ChromeBoundary cuts a subtree off from the chrome.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace brivel {

class ChromeScope : public QObject {
  Q_OBJECT
 public:
  // Registers the scope on `owner`; widgets below the owner find it through maybeOf().
  ChromeScope(QWidget* owner, std::function<void()> claim);

  // The nearest scope of an ancestor of `widget`, or null.
  static ChromeScope* maybeOf(const QWidget* widget);

  // Room the page leaves at its top for the floating bar (0 or the bar's height) and at its
  // bottom (0 or the bottom inset).
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  void setInsets(int top, int bottom);
  // Asks the enclosing chrome to let the current route reach under its bar.
  void claim();

 Q_SIGNALS:
  // top() or bottom() changed.
  void insetsChanged();

 private:
  std::function<void()> claim_;
  int top_ = 0;
  int bottom_ = 0;
};

// Tells the nearest chrome, once, right after the frame that first showed it, that the page it
// wraps draws under the bar. It never withdraws the claim.
class ChromeClaim : public QWidget {
  Q_OBJECT
 public:
  explicit ChromeClaim(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // Wraps `child` (made with this claim as its parent, so that no built tree moves into it) when
  // made without one.
  void setChild(QWidget* child);

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* child_;
  bool posted_ = false;
};

// Pages below it get no insets from the chrome and cannot claim.
class ChromeBoundary : public QWidget {
  Q_OBJECT
 public:
  explicit ChromeBoundary(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  ChromeScope* scope() const { return scope_; }

 private:
  QWidget* child_;
  ChromeScope* scope_;
};

}  // namespace brivel
