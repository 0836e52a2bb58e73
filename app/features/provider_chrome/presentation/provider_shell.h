// The one shell of every provider panel, fed by its descriptor. From 1024 px it puts the sidebar
// beside the top bar over the page; narrower, the page under a floating bar (the identity bar on
// the home route, the back header elsewhere) with the bottom navigation unless the page is a
// focused flow. Everything sits inside a back scope, so the Back key and the mouse's back button
// follow the panel's back rule. A location change moves the selection and titles in place; only
// the page is replaced.
#pragma once

#include <QPointer>
#include <QString>

#include "app/core/router/route_shell.h"
#include "app/core/router/route_table.h"
#include "app/features/provider_chrome/domain/provider_chrome_rules.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

class QStackedWidget;

namespace brivel {

class AppMobileHeader;
class BrivelMobileTopBar;
class CompanionBottomNavigation;
class CompanionSidebar;
class CompanionTopBar;
class FloatingChrome;
class ProviderBackScope;

class ProviderShell : public RouteShell {
  Q_OBJECT
 public:
  ProviderShell(const ShellContext& context, ProviderShellDescriptor descriptor, QWidget* parent = nullptr);
  ~ProviderShell() override;

  void showLocation(const QString& location, const QString& title) override;

  const ProviderShellDescriptor& descriptor() const { return descriptor_; }
  const QString& location() const { return location_; }
  const QString& title() const { return title_; }
  const ProviderChromeState& chromeState() const { return state_; }
  ProviderIdentityModel* identityModel() const { return identity_; }

  // A chosen entry: the descriptor's transform, then nothing when it is where the user is.
  void navigateTo(const QString& route);
  // The header's back: a page to pop is popped, else the back rule's route.
  void back();
  // Where back leads without a page to pop.
  QString backTarget(const QString& location) const;

  // Null while their layout is not shown.
  CompanionSidebar* sidebar() const { return sidebar_; }
  CompanionTopBar* topBar() const { return topBar_; }
  BrivelMobileTopBar* homeBar() const { return homeBar_; }
  AppMobileHeader* header() const { return header_; }
  CompanionBottomNavigation* bottomNavigation() const { return bottomNav_; }
  FloatingChrome* floatingChrome() const { return floating_; }
  ProviderBackScope* backScope() const { return backScope_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProviderChromeInput chromeInput() const;
  void apply();
  void enterWide();
  void enterNarrow();
  void applyWide();
  void applyNarrow();
  void rebuildHomeBar();
  void placeBottomNav();
  void onIdentityChanged();

  ProviderShellDescriptor descriptor_;
  QString location_;
  QString title_;
  ProviderChromeState state_;
  bool built_ = false;
  ProviderIdentityModel* identity_ = nullptr;
  QPointer<ProviderBadgeSource> badge_;
  QWidget* navigator_;
  ProviderBackScope* backScope_;
  QWidget* frame_;
  // Wide layout.
  QWidget* wide_ = nullptr;
  CompanionSidebar* sidebar_ = nullptr;
  CompanionTopBar* topBar_ = nullptr;
  // Narrow layout, made anew each time the window turns narrow.
  QWidget* narrow_ = nullptr;
  FloatingChrome* floating_ = nullptr;
  QStackedWidget* bars_ = nullptr;
  BrivelMobileTopBar* homeBar_ = nullptr;
  AppMobileHeader* header_ = nullptr;
  CompanionBottomNavigation* bottomNav_ = nullptr;
};

// What the chrome's rules are given for `descriptor` at `location`.
ProviderChromeInput providerChromeInput(const ProviderShellDescriptor& descriptor, const QString& location);

// The row's factory for a shell of `descriptor`.
ShellFactory providerShell(ProviderShellDescriptor descriptor);

}  // namespace brivel
