// The floating bottom navigation of narrow panel shells, with count badges. The bar shows the
// items it is given and reports taps; the shell decides what is selected.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/widgets/app_icon.h"

class QLabel;

namespace brivel {

struct AppNavItem {
  QString label;
  AppIcon icon = AppIcon::home;
  int badge = 0;
  // Body of the item's guided-tour tip.
  std::optional<QString> tip;
};

class NavBadge : public QWidget {
  Q_OBJECT
 public:
  explicit NavBadge(int count, QWidget* parent = nullptr);
  // The count in Persian digits below 100, "۹۹+" from 100 on.
  static QString text(int count);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_;
};

class AppBottomNav : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 58;
  static constexpr int kSelectMs = 200;

  // A `selectedIndex` outside the list (such as -1) selects nothing.
  AppBottomNav(QList<AppNavItem> items, int selectedIndex, QWidget* parent = nullptr);

  int selectedIndex() const { return selectedIndex_; }
  // Moves the selection; the icons scale to their new state.
  void setSelectedIndex(int index);
  // How large item `index`'s icon is drawn now, 1 at rest and 1.1 when selected.
  qreal iconScale(int index) const;
  bool isSelected(int index) const { return index == selectedIndex_; }
  // The item button at `index` (objectName "navItem").
  QWidget* itemButton(int index) const;

 Q_SIGNALS:
  void tapped(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<AppNavItem> items_;
  int selectedIndex_;
  QList<QWidget*> buttons_;
};

}  // namespace brivel
