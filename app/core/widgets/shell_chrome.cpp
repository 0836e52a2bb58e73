#include "app/core/widgets/shell_chrome.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/floating_chrome.h"

namespace brivel {

namespace {

// The two bars in one slot: as tall as the shown bar, so the page beneath shows through below it.
class BarStack : public QStackedWidget {
 public:
  QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint(); }
};

}  // namespace

PlaceholderShellChrome::PlaceholderShellChrome(PlaceholderShell& shell) : ShellChrome(&shell) {
  setObjectName(QStringLiteral("shellChrome"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Stand-in shells know no account name yet: the top bar shows its empty-name form.
  topBar_ = new BrivelMobileTopBar(QString(), shell.viewName());
  QPointer<PlaceholderShell> owner(&shell);
  header_ = new AppMobileHeader(QString(), [owner] {
    if (owner) owner->back();
  });
  bars_ = new BarStack;
  bars_->setObjectName(QStringLiteral("shellBars"));
  bars_->addWidget(topBar_);
  bars_->addWidget(header_);
  bars_->setFixedHeight(topBar_->height());
  floating_ = new FloatingChrome(QString(), bars_, nullptr);
  column_->addWidget(floating_, 1);
}

void PlaceholderShellChrome::showLocation(const QString& location, const QString& title, bool onHome) {
  location_ = location;
  header_->setTitle(title);
  bars_->setCurrentWidget(onHome ? static_cast<QWidget*>(topBar_) : header_);
  floating_->setRouteKey(location);
}

void PlaceholderShellChrome::setPage(QWidget* page) {
  floating_->setContent(page);
  // Leaving the narrow layout drops the chrome, and with it what its routes claimed.
  if (!page) {
    bars_->setParent(nullptr);
    delete floating_;
    floating_ = new FloatingChrome(location_, bars_, nullptr);
    column_->insertWidget(0, floating_, 1);
  }
}

void PlaceholderShellChrome::setBottomNav(AppBottomNav* nav) {
  delete nav_;
  nav_ = nav;
  if (nav_) column_->addWidget(nav_);
}

bool PlaceholderShellChrome::showsTopBar() const { return bars_->currentWidget() == topBar_; }

ShellChrome* placeholderShellChrome(PlaceholderShell& shell) { return new PlaceholderShellChrome(shell); }

}  // namespace brivel
