/*
 * Shows the entries as one AppBottomNav and replaces that bar whenever its contents change. New
 * entries and a changed badge count go through rebuild(); a change of selection alone is passed to
 * the existing bar. A tap reports the entry's route to the callback and leaves selectedIndex_
 * alone; the new selection comes back through setItems() or setSelectedIndex().
 */
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"

#include <QVBoxLayout>

#include "app/core/router/navigation_state.h"
#include "app/core/tour/coach_texts.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

CompanionBottomNavigation::CompanionBottomNavigation(QList<CompanionNavItem> items, int selectedIndex,
                                                     std::function<void(const QString& route)> onSelect, QString badgeRoute,
                                                     ProviderBadgeSource* badge, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      selectedIndex_(selectedIndex),
      onSelect_(std::move(onSelect)),
      badgeRoute_(std::move(badgeRoute)),
      badge_(badge) {
  setObjectName(QStringLiteral("companionBottomNavigation"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Only the bar is rebuilt when the count moves, never the page above it.
  if (badge_) connect(badge_, &ProviderBadgeSource::changed, this, &CompanionBottomNavigation::rebuild);
  rebuild();
}

// badge_ is a QPointer, so a source that has been destroyed counts as none and gives 0.
int CompanionBottomNavigation::badgeCount() const { return badge_ ? badge_->count() : 0; }

void CompanionBottomNavigation::setItems(const QList<CompanionNavItem>& items, int selectedIndex) {
  if (items == items_) {
    setSelectedIndex(selectedIndex);
    return;
  }
  items_ = items;
  selectedIndex_ = selectedIndex;
  rebuild();
}

void CompanionBottomNavigation::setSelectedIndex(int index) {
  selectedIndex_ = index;
  if (bar_) bar_->setSelectedIndex(index);
}

void CompanionBottomNavigation::rebuild() {
  QList<AppNavItem> entries;
  const int count = badgeCount();
  for (const CompanionNavItem& item : items_) {
    // With a count of 3 and the badge route on the third of four entries the bar gets 0, 0, 3, 0;
    // an empty badge route marks none.
    const bool badged = !badgeRoute_.isEmpty() && sameLocation(item.route, badgeRoute_);
    entries.append(AppNavItem{item.label, item.icon, badged ? count : 0, tour::CoachTexts::navHint(item.route)});
  }
  delete bar_;
  bar_ = new AppBottomNav(entries, selectedIndex_, this);
  layout_->addWidget(bar_);
  connect(bar_, &AppBottomNav::tapped, this, [this](int index) {
    if (index >= 0 && index < items_.size() && onSelect_) onSelect_(items_.at(index).route);
  });
}

}  // namespace brivel
