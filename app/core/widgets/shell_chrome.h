// The narrow-window bar of the placeholder shells: the panel's top bar on its home route and the
// header with back elsewhere, the back going through the shell's own back rule.
#pragma once

#include "app/core/router/placeholder_page.h"

class QStackedLayout;

namespace brivel {

class AppMobileHeader;
class BrivelMobileTopBar;

class PlaceholderShellChrome : public ShellChrome {
  Q_OBJECT
 public:
  explicit PlaceholderShellChrome(PlaceholderShell& shell);
  void showLocation(const QString& location, const QString& title, bool onHome) override;

  BrivelMobileTopBar* topBar() const { return topBar_; }
  AppMobileHeader* header() const { return header_; }
  bool showsTopBar() const;

 private:
  QStackedLayout* stack_;
  BrivelMobileTopBar* topBar_;
  AppMobileHeader* header_;
};

ShellChrome* placeholderShellChrome(PlaceholderShell& shell);

}  // namespace brivel
