#include "app/core/widgets/shell_chrome.h"

#include <QPointer>
#include <QStackedLayout>

#include "app/core/widgets/brivel_mobile_top_bar.h"

namespace brivel {

PlaceholderShellChrome::PlaceholderShellChrome(PlaceholderShell& shell) : ShellChrome(&shell) {
  setObjectName(QStringLiteral("shellChrome"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Stand-in shells know no account name yet: the top bar shows its empty-name form.
  topBar_ = new BrivelMobileTopBar(QString(), shell.viewName());
  QPointer<PlaceholderShell> owner(&shell);
  header_ = new AppMobileHeader(QString(), [owner] {
    if (owner) owner->back();
  });
  stack_->addWidget(topBar_);
  stack_->addWidget(header_);
  setFixedHeight(topBar_->height());
}

void PlaceholderShellChrome::showLocation(const QString&, const QString& title, bool onHome) {
  header_->setTitle(title);
  stack_->setCurrentWidget(onHome ? static_cast<QWidget*>(topBar_) : header_);
}

bool PlaceholderShellChrome::showsTopBar() const { return stack_->currentWidget() == topBar_; }

ShellChrome* placeholderShellChrome(PlaceholderShell& shell) { return new PlaceholderShellChrome(shell); }

}  // namespace brivel
