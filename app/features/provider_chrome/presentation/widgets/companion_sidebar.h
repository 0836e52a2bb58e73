// The side navigation of the provider shells' wide layout: the identity with its approval
// state and the settings button, a dotted rule, then the panel's entries. It routes nothing
// itself: it reports the chosen route and shows the selection it is told.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "app/features/provider_chrome/domain/companion_nav_item.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

class QVBoxLayout;

namespace brivel {

class AppIconButton;
class AppText;
class ProviderPicture;
class StatusBadge;

// What a panel's descriptor sets in its sidebar.
struct CompanionSidebarSetup {
  // Entries selected only on their exact route.
  QStringList exactRoutes;
  // The gear's tooltip.
  QString settingsLabel;
  ProviderLogoPlaceholder logoPlaceholder;
  // The panel's own width, its margins aside.
  int width = 220;
  // No gear without a settings page.
  bool settings = true;
  // A fixed badge under the name in place of the approval state (empty: the approval).
  QString roleBadge;
  // The button at the foot of the list (empty label: none).
  QString footLabel;
  std::function<void()> onFoot;
};

class CompanionSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 220;
  static constexpr int kSideMargin = 10;
  static constexpr int kEndMargin = 20;

  CompanionSidebar(CompanionIdentity identity, QList<CompanionNavItem> items, QString location, CompanionSidebarSetup setup,
                   std::function<void(const QString& route)> onSelect, std::function<void()> onSettings,
                   QWidget* parent = nullptr);

  void setIdentity(const CompanionIdentity& identity);
  // Rebuilds the entries only when they differ.
  void setItems(const QList<CompanionNavItem>& items);
  // Moves the selection; nothing is rebuilt.
  void setLocation(const QString& location);

  const QList<CompanionNavItem>& items() const { return items_; }
  // The entry views in order (objectName "sidebarItem").
  const QList<QWidget*>& entries() const { return entries_; }
  bool isSelected(int index) const;
  AppIconButton* settingsButton() const { return settings_; }
  // Null without a foot action.
  QWidget* footButton() const { return foot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildEntries();
  void applySelection();

  CompanionIdentity identity_;
  QList<CompanionNavItem> items_;
  QString location_;
  QStringList exactRoutes_;
  std::function<void(const QString&)> onSelect_;
  ProviderPicture* logo_;
  AppText* name_;
  StatusBadge* approval_;
  QString roleBadge_;
  QWidget* foot_ = nullptr;
  AppIconButton* settings_;
  QVBoxLayout* list_;
  QList<QWidget*> entries_;
  int selected_ = -1;
};

}  // namespace brivel
