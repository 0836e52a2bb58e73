// The bottom bar of the provider shells' narrow layout: the panel's mobile entries, one badge
// count from the shell's source, and the selection the shell's rules give.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/features/provider_chrome/domain/companion_nav_item.h"

class QVBoxLayout;

namespace brivel {

class AppBottomNav;
class ProviderBadgeSource;

class CompanionBottomNavigation : public QWidget {
  Q_OBJECT
 public:
  // `badge` may be null; its count shows on the entry whose route is `badgeRoute`.
  CompanionBottomNavigation(QList<CompanionNavItem> items, int selectedIndex, std::function<void(const QString& route)> onSelect,
                            QString badgeRoute = {}, ProviderBadgeSource* badge = nullptr, QWidget* parent = nullptr);

  void setItems(const QList<CompanionNavItem>& items, int selectedIndex);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selectedIndex_; }
  const QList<CompanionNavItem>& items() const { return items_; }
  AppBottomNav* bar() const { return bar_; }
  int badgeCount() const;

 private:
  void rebuild();

  QList<CompanionNavItem> items_;
  int selectedIndex_;
  std::function<void(const QString&)> onSelect_;
  QString badgeRoute_;
  QPointer<ProviderBadgeSource> badge_;
  QVBoxLayout* layout_;
  AppBottomNav* bar_ = nullptr;
};

}  // namespace brivel
