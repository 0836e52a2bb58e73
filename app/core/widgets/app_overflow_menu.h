// The three-dot button of cards and lists: a pop-up menu with one entry per action. Choosing an
// entry closes the menu and then runs the entry's action; dismissing the menu runs nothing.
#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

class AppIconButton;

struct AppMenuAction {
  QString label;
  std::function<void()> onTap;
  // Absent: the main text colour; pages pass `danger` for deleting and cancelling entries.
  std::optional<AdaptiveColor> color;
};

struct AppOverflowMenuStyle {
  int buttonSize = 32;
  int iconSize = 18;
  int entryHeight = 48;
  int entryPadding = 16;  // at the sides of a label
};

// The pop-up itself: entries drawn in their action's colour.
class AppOverflowPopup : public QMenu {
  Q_OBJECT
 public:
  AppOverflowPopup(const QList<AppMenuAction>& actions, AppOverflowMenuStyle style, QWidget* parent = nullptr);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  QList<AppMenuAction> actions_;
};

class AppOverflowMenu : public QWidget {
  Q_OBJECT
 public:
  explicit AppOverflowMenu(QList<AppMenuAction> actions, AppOverflowMenuStyle style = {}, QWidget* parent = nullptr);

  void setActions(QList<AppMenuAction> actions);
  const QList<AppMenuAction>& actions() const { return actions_; }
  // The pop-up while it is open, else null.
  AppOverflowPopup* popup() const { return popup_; }
  // Opens the pop-up under the button, aligned to its start side.
  void open();

  QSize sizeHint() const override { return {style_.buttonSize, style_.buttonSize}; }

 private:
  QList<AppMenuAction> actions_;
  AppOverflowMenuStyle style_;
  AppIconButton* button_;
  QPointer<AppOverflowPopup> popup_;
};

}  // namespace brivel
