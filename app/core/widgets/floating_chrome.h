// The narrow-window frame of a panel shell: the page fills the area and the bar floats over its
// top edge. A route whose page claimed the chrome (every AppPage does) reaches under the bar and
// is told how much room to leave; any other page is simply put below the bar.
#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

namespace brivel {

class ChromeScope;

class FloatingChrome : public QWidget {
  Q_OBJECT
 public:
  // Room the floating bar takes at the top of a page that did not claim its route.
  static constexpr int kBarInset = 60;

  // Owns `bar` and `content` (either may be null and set later).
  FloatingChrome(QString routeKey, QWidget* bar, QWidget* content, QWidget* parent = nullptr);

  const QString& routeKey() const { return routeKey_; }
  void setRouteKey(const QString& routeKey);
  // The page layer's widget; the previous one is handed back, not deleted.
  QWidget* setContent(QWidget* content);
  QWidget* content() const { return content_; }
  QWidget* bar() const { return bar_; }
  // The window's bottom inset (none on a desktop window; kept so the rule stays whole).
  void setBottomInset(int inset);

  bool isClaimed(const QString& routeKey) const { return claimed_.contains(routeKey); }
  bool currentRouteClaimed() const { return isClaimed(routeKey_); }
  ChromeScope* scope() const { return scope_; }
  QWidget* pageLayer() const { return pageLayer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void claimCurrent();
  void arrange();

  QString routeKey_;
  QWidget* bar_;
  QWidget* content_ = nullptr;
  QWidget* pageLayer_;
  ChromeScope* scope_;
  QSet<QString> claimed_;
  int bottomInset_ = 0;
};

}  // namespace brivel
