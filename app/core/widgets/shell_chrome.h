// The narrow-window frame of the placeholder shells: the page under a floating bar (the panel's
// top bar on its home route, the header with back elsewhere; back goes through the shell's own
// rule) and, when the shell gives navigation items, the bottom navigation.
#pragma once

#include "app/core/router/placeholder_page.h"

class QStackedWidget;
class QVBoxLayout;

namespace brivel {

class AppBottomNav;
class AppMobileHeader;
class BrivelMobileTopBar;
class FloatingChrome;

class PlaceholderShellChrome : public ShellChrome {
  Q_OBJECT
 public:
  explicit PlaceholderShellChrome(PlaceholderShell& shell);
  void showLocation(const QString& location, const QString& title, bool onHome) override;
  void setPage(QWidget* page) override;

  // Owns `nav`; null removes the bottom navigation.
  void setBottomNav(AppBottomNav* nav);
  AppBottomNav* bottomNav() const { return nav_; }

  BrivelMobileTopBar* topBar() const { return topBar_; }
  AppMobileHeader* header() const { return header_; }
  FloatingChrome* floatingChrome() const { return floating_; }
  bool showsTopBar() const;

 private:
  QVBoxLayout* column_;
  QStackedWidget* bars_;
  BrivelMobileTopBar* topBar_;
  AppMobileHeader* header_;
  FloatingChrome* floating_ = nullptr;
  AppBottomNav* nav_ = nullptr;
  QString location_;
};

ShellChrome* placeholderShellChrome(PlaceholderShell& shell);

}  // namespace brivel
