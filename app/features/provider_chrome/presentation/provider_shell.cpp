/*
 * Builds the frame around a panel's pages and swaps it between a wide and a narrow layout.
 * showLocation(), a resize and an identity change all run apply(), which asks the chrome rules for
 * a state, enters the matching layout if it is not already up, and then updates its bars and
 * selection. Nothing is laid out before the first showLocation(). The one navigator widget holds
 * the pages and moves between the layouts; the wide layout is kept hidden while narrow, the narrow
 * one is deleted on leaving it.
 */
#include "app/features/provider_chrome/presentation/provider_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/router/navigation_state.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/provider_back_scope.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/features/provider_chrome/presentation/widgets/companion_top_bar.h"

namespace brivel {

namespace {

// The two narrow bars in one slot, as tall as the one shown, so the page shows through below.
class ProviderBarStack : public QStackedWidget {
 public:
  QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint(); }
};

QList<CompanionNavItem> itemsOf(const NavItems& items) { return items ? items() : QList<CompanionNavItem>{}; }

}  // namespace

QStringList sidebarExactRoutes(const ProviderShellDescriptor& descriptor) {
  QStringList routes = descriptor.sidebarExactRoutes;
  // With home /companion and the extra route /companion/desk the result is both, home first; an
  // empty home is never added.
  if (descriptor.homeSidebarExact && !descriptor.home.isEmpty()) routes.prepend(descriptor.home);
  return routes;
}

ProviderShell::ProviderShell(const ShellContext& context, ProviderShellDescriptor descriptor, QWidget* parent)
    : RouteShell(context, parent), descriptor_(std::move(descriptor)), navigator_(context.navigator) {
  setObjectName(QStringLiteral("providerShell"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  frame_ = new QWidget;
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  const ProviderBackScope::Resolver resolve = [this](const QString& location) -> std::optional<QString> { return backTarget(location); };
  backScope_ = new ProviderBackScope(location_, descriptor_.home, frame_, resolve, &router(), this);
  layout->addWidget(backScope_);

  if (descriptor_.identity) identity_ = descriptor_.identity(this);
  if (identity_) connect(identity_, &ProviderIdentityModel::changed, this, &ProviderShell::onIdentityChanged);
  if (descriptor_.badge) badge_ = descriptor_.badge(identity_);
  if (badge_) badge_->start();
}

ProviderShell::~ProviderShell() {
  // The identity is made as a child of the shell and is deleted only after this body, so a badge
  // that belongs to it can still be stopped here; a source destroyed earlier has already cleared
  // the QPointer.
  if (badge_) badge_->stop();
}

// Without a rule from the descriptor, a panel with home /companion leads from /companion to
// /profiles and from any other location to /companion.
QString ProviderShell::backTarget(const QString& location) const {
  if (descriptor_.back) return descriptor_.back(location);
  return sameLocation(location, descriptor_.home) ? QStringLiteral("/profiles") : descriptor_.home;
}

void ProviderShell::navigateTo(const QString& route) {
  const QString target = descriptor_.navigate ? descriptor_.navigate(route) : route;
  // The comparison uses the transformed target, because the entry's own route may differ from the
  // page it opens.
  if (sameLocation(target, location_)) return;
  router().go(target);
}

void ProviderShell::back() { backScope_->back(); }

ProviderChromeInput providerChromeInput(const ProviderShellDescriptor& descriptor, const QString& location) {
  ProviderChromeInput input;
  input.home = descriptor.home;
  input.sidebarItems = itemsOf(descriptor.sidebarItems);
  input.sidebarExactRoutes = sidebarExactRoutes(descriptor);
  input.mobileItems = itemsOf(descriptor.mobileItems);
  input.moreRoute = descriptor.moreRoute;
  input.moreItems = itemsOf(descriptor.moreItems);
  input.bottomExactRoutes = descriptor.bottomExactRoutes;
  input.focusedFlow = descriptor.isFocusedFlow && descriptor.isFocusedFlow(location);
  input.moreCatchAll = descriptor.moreCatchAll;
  input.identityBarEverywhere = descriptor.identityBarEverywhere;
  return input;
}

ProviderChromeInput ProviderShell::chromeInput() const { return providerChromeInput(descriptor_, location_); }

void ProviderShell::showLocation(const QString& location, const QString& title) {
  // Worked out before location_ is overwritten. built_ makes the first call count as a move even
  // if its location equals the empty initial one.
  const bool moved = !built_ || location != location_;
  location_ = location;
  title_ = title;
  backScope_->setLocation(location);
  built_ = true;
  apply();
  // Told last, so that if the model emits changed() from this call, apply() runs again on a shell
  // that already has the new location and its layout.
  if (moved && identity_) identity_->locationChanged(location_);
}

void ProviderShell::resizeEvent(QResizeEvent* event) {
  RouteShell::resizeEvent(event);
  if (built_) apply();
}

void ProviderShell::apply() {
  const ProviderChromeInput input = chromeInput();
  state_ = providerChromeState(input, width(), location_);
  if (state_.wide) {
    // At 1100, 800 and 1100 px in turn: the first builds wide_, the second hides it and builds
    // narrow_, the third finds narrow_ set and comes back. Further resizes above the limit leave
    // both tests false.
    if (!wide_ || narrow_) enterWide();
    sidebar_->setItems(input.sidebarItems);
    sidebar_->setLocation(location_);
    topBar_->setTitle(descriptor_.wideTitle ? descriptor_.wideTitle(title_) : title_);
  } else {
    if (!narrow_) enterNarrow();
    header_->setTitle(title_);
    bars_->setCurrentWidget(state_.homeBar ? static_cast<QWidget*>(homeBar_) : header_);
    floating_->setRouteKey(location_);
    if (state_.bottomNav) {
      if (!bottomNav_) {
        bottomNav_ = new CompanionBottomNavigation(input.mobileItems, state_.bottomSelected,
                                                   [this](const QString& route) { navigateTo(route); }, descriptor_.badgeRoute, badge_,
                                                   narrow_);
        bottomNav_->show();
      } else {
        bottomNav_->setItems(input.mobileItems, state_.bottomSelected);
      }
    } else if (bottomNav_) {
      // When the rules want no bar it is deleted, not hidden; placeBottomNav() below then sees
      // null and gives the page its bottom strip back.
      delete bottomNav_;
      bottomNav_ = nullptr;
    }
    placeBottomNav();
  }
}

void ProviderShell::enterWide() {
  // Leaving the narrow layout drops its chrome, and with it what its routes claimed.
  if (narrow_) {
    // The navigator must leave narrow_ before the delete, or the pages would be destroyed with
    // their parent. The pointers into the narrow layout are then cleared, because apply(),
    // rebuildHomeBar() and placeBottomNav() take null to mean it is not there.
    floating_->setContent(nullptr);
    navigator_->setParent(frame_);
    delete narrow_;
    narrow_ = nullptr;
    floating_ = nullptr;
    bars_ = nullptr;
    homeBar_ = nullptr;
    header_ = nullptr;
    bottomNav_ = nullptr;
  }
  if (!wide_) {
    wide_ = new QWidget(frame_);
    wide_->setObjectName(QStringLiteral("providerShellWide"));
    auto* row = new QHBoxLayout(wide_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const CompanionIdentity identity = identity_ ? identity_->identity() : CompanionIdentity{};
    CompanionSidebarSetup setup{sidebarExactRoutes(descriptor_), descriptor_.settingsLabel, descriptor_.logoPlaceholder};
    setup.width = descriptor_.sidebarWidth;
    setup.settings = !descriptor_.settingsRoute.isEmpty();
    setup.roleBadge = descriptor_.roleBadge;
    setup.footLabel = descriptor_.footLabel;
    setup.onFoot = [this] { router().go(descriptor_.footRoute); };
    sidebar_ = new CompanionSidebar(identity, itemsOf(descriptor_.sidebarItems), location_, std::move(setup),
                                    [this](const QString& route) { navigateTo(route); },
                                    [this] { navigateTo(descriptor_.settingsRoute); }, wide_);
    row->addWidget(sidebar_);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new CompanionTopBar(title_, [this] { router().go(descriptor_.userRoute); }, descriptor_.client, wide_);
    topBar_->setDefaultName(descriptor_.defaultUserName);
    column->addWidget(topBar_);
    row->addLayout(column, 1);
    frame_->layout()->addWidget(wide_);
  }
  // Item 1 is the column, added to the row after the sidebar at 0; the cast and the same index in
  // enterNarrow() depend on that order. The navigator goes under the top bar and takes the
  // remaining height.
  auto* column = static_cast<QBoxLayout*>(wide_->layout()->itemAt(1)->layout());
  column->addWidget(navigator_, 1);
  navigator_->show();
  wide_->show();
}

void ProviderShell::enterNarrow() {
  if (wide_) {
    wide_->layout()->itemAt(1)->layout()->removeWidget(navigator_);
    wide_->hide();
  }
  narrow_ = new QWidget(frame_);
  narrow_->setObjectName(QStringLiteral("providerShellNarrow"));
  narrow_->installEventFilter(this);
  auto* column = new QVBoxLayout(narrow_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bars_ = new ProviderBarStack;
  bars_->setObjectName(QStringLiteral("shellBars"));
  header_ = new AppMobileHeader(title_, [this] { back(); }, &router());
  bars_->addWidget(header_);
  rebuildHomeBar();
  bars_->setFixedHeight(header_->height());
  floating_ = new FloatingChrome(location_, bars_, navigator_, narrow_);
  column->addWidget(floating_, 1);
  frame_->layout()->addWidget(narrow_);
  navigator_->show();
  narrow_->show();
}

void ProviderShell::rebuildHomeBar() {
  if (!bars_) return;
  // Read before the stack changes: removing the current page makes the stack pick another, and the
  // last line puts the new bar back in front if the old one was showing. In enterNarrow() there is
  // no old bar, so the header stays current until apply() chooses.
  const bool shown = homeBar_ && bars_->currentWidget() == homeBar_;
  const CompanionIdentity identity = identity_ ? identity_->identity() : CompanionIdentity{};
  const auto [name, line] = descriptor_.homeBarLines ? descriptor_.homeBarLines(identity) : std::pair(identity.name, descriptor_.roleLabel);
  auto* bar = new BrivelMobileTopBar(name, line, identity.pictureUrl.value_or(QString()), &router());
  bars_->insertWidget(0, bar);
  if (homeBar_) {
    bars_->removeWidget(homeBar_);
    homeBar_->deleteLater();
  }
  homeBar_ = bar;
  if (shown) bars_->setCurrentWidget(homeBar_);
}

void ProviderShell::onIdentityChanged() {
  const CompanionIdentity identity = identity_->identity();
  if (sidebar_) sidebar_->setIdentity(identity);
  rebuildHomeBar();
  // Entries and titles may follow what the identity's session learnt (the staff desk's roles).
  if (built_) apply();
}

void ProviderShell::placeBottomNav() {
  // The event filter on narrow_ is set before enterNarrow() has made floating_, so a resize in
  // between must find nothing to do.
  if (!narrow_ || !floating_) return;
  if (!bottomNav_) {
    floating_->setBottomInset(0);
    return;
  }
  // The page runs on under the bar; its last rows scroll clear of it.
  const int height = bottomNav_->sizeHint().height();
  // In a 400 by 800 layout a bar with a height hint of 64 gets y = 736 and the full width, and the
  // page gets a bottom inset of 64.
  bottomNav_->setGeometry(0, narrow_->height() - height, narrow_->width(), height);
  bottomNav_->raise();
  floating_->setBottomInset(height);
}

void ProviderShell::paintEvent(QPaintEvent*) {
  // Painted, not filled from the palette: an opaque child covering the whole window keeps the
  // window's own first frame from being painted.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(AppColors::background));
}

bool ProviderShell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == narrow_ && event->type() == QEvent::Resize) placeBottomNav();
  return RouteShell::eventFilter(watched, event);
}

ShellFactory providerShell(ProviderShellDescriptor descriptor) {
  // The factory keeps its own descriptor and copies it into each shell, so it can be called more
  // than once.
  return [descriptor = std::move(descriptor)](const ShellContext& context) -> RouteShell* { return new ProviderShell(context, descriptor); };
}

}  // namespace brivel
