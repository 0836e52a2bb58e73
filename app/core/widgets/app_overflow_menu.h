// The three-dot button of cards and lists: a pop-up menu with one entry per action. Choosing an
// entry closes the menu and then runs the entry's action; dismissing the menu runs nothing.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

class AppIconButton;

struct AppMenuAction {
  QString label;
  std::function<void()> onTap;
  // Absent: the main text colour; pages pass `danger` for deleting and cancelling entries.
  std::optional<AdaptiveColor> color;
  // A disabled entry is shown muted and cannot be chosen (its action is running, say).
  bool enabled = true;
};

struct AppOverflowMenuStyle {
  int buttonSize = 32;
  int iconSize = 18;
  int entryHeight = 48;
  int entryPadding = 16;  // at the sides of a label
  int padding = 4;        // around the entries
  int minWidth = 160;
  AppTextStyle label = AppTextStyles::size13;
  AdaptiveColor fill = AppColors::surfaceRaised;
  AdaptiveColor border = AppColors::outline;
  int radius = AppRadius::md;
};

// The pop-up itself. Qt closes a pop-up on a click outside it; Esc closes it too. The pointer or
// the arrow keys pick the current entry; a click, Enter or Space chooses it.
class AppOverflowPopup : public QWidget {
  Q_OBJECT
 public:
  // `popup` false lays it into a page (the gallery shows its look that way).
  AppOverflowPopup(QList<AppMenuAction> actions, AppOverflowMenuStyle style = {}, QWidget* parent = nullptr,
                   bool popup = true);

  int entryCount() const { return int(actions_.size()); }
  QRect entryRect(int index) const;
  QString entryLabel(int index) const { return actions_.at(index).label; }
  AdaptiveColor entryColor(int index) const;
  bool entryEnabled(int index) const { return actions_.at(index).enabled; }
  int current() const { return current_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int entryAt(const QPoint& point) const;
  void setCurrent(int index);

  QList<AppMenuAction> actions_;
  AppOverflowMenuStyle style_;
  int current_ = -1;
};

// Opens `actions` as a pop-up under `anchor`, aligned to its start side and kept on the screen.
// Choosing an entry closes the pop-up and runs the entry on the next turn of the event loop, on
// `anchor`.
AppOverflowPopup* openOverflowPopup(QWidget* anchor, QList<AppMenuAction> actions, AppOverflowMenuStyle style = {});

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

// A page that rebuilds its cards on a timer would close a menu under the pointer: while a menu
// inside `root` shows its pop-up this answers true and runs `again` (on `context`) once the
// pop-up has closed and the chosen action, if any, has run. False when no pop-up is open.
bool deferWhileOverflowOpen(const QWidget* root, QObject* context, std::function<void()> again);

}  // namespace brivel
