/*
 * Shows a list of actions as a pop-up and runs the chosen one after the pop-up has closed.
 * AppOverflowPopup only draws entries, tracks the current one and emits its index;
 * openOverflowPopup places it on the screen and turns that index into a queued call on the anchor.
 * AppOverflowMenu is the button that keeps the actions and opens a fresh pop-up each time. Pages
 * that rebuild themselves ask deferWhileOverflowOpen first, which postpones the rebuild until the
 * pop-up is destroyed.
 */
#include "app/core/widgets/app_overflow_menu.h"

#include <QTimer>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/theme/app_theme.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// The size is fixed once from the actions and the style, neither of which changes afterwards. The
// translucent background is for the window form, where the corners outside the rounded border must
// show what lies behind.
AppOverflowPopup::AppOverflowPopup(QList<AppMenuAction> actions, AppOverflowMenuStyle style, QWidget* parent, bool popup)
    : QWidget(parent, popup ? Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint : Qt::Widget),
      actions_(std::move(actions)),
      style_(style) {
  setObjectName(QStringLiteral("appOverflowPopup"));
  setAttribute(Qt::WA_TranslucentBackground, popup);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFont(style_.label.font());
  setFixedSize(sizeHint());
}

QSize AppOverflowPopup::sizeHint() const {
  // Fractional advances, rounded up: whole-pixel ones may round a label below what painting needs.
  const QFontMetricsF metrics(style_.label.font());
  int widest = 0;
  for (const AppMenuAction& action : actions_)
    widest = std::max(widest, int(std::ceil(metrics.horizontalAdvance(action.label))));
  // In the default style a widest label of 130.4 px counts as 131, giving 131 + 32 + 8 = 171 px; a
  // label of 100 px would give 140 and is raised to the minimum of 160. Three entries make 3 * 48
  // + 8 = 152 px of height.
  const int width = std::max(style_.minWidth, widest + 2 * style_.entryPadding + 2 * style_.padding);
  return {width, int(actions_.size()) * style_.entryHeight + 2 * style_.padding};
}

// Entries touch without gaps: by default entry 2 starts at 4 + 2 * 48 = 100. Painting and hit
// testing both use this rectangle, so they can't drift apart.
QRect AppOverflowPopup::entryRect(int index) const {
  return {style_.padding, style_.padding + index * style_.entryHeight, width() - 2 * style_.padding, style_.entryHeight};
}

AdaptiveColor AppOverflowPopup::entryColor(int index) const {
  // Being disabled wins over a colour of the entry's own.
  if (!actions_.at(index).enabled) return AppColors::textMuted;
  return actions_.at(index).color.value_or(AppColors::textPrimary);
}

int AppOverflowPopup::entryAt(const QPoint& point) const {
  for (int i = 0; i < entryCount(); ++i)
    if (entryRect(i).contains(point)) return i;
  // The padding around the entries belongs to none of them.
  return -1;
}

void AppOverflowPopup::setCurrent(int index) {
  // Mouse moves arrive far more often than the entry changes, so an unchanged index costs no
  // repaint.
  if (index == current_) return;
  current_ = index;
  update();
}

void AppOverflowPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setLayoutDirection(layoutDirection());
  painter.setPen(QPen(style_.border.resolved(), 1));
  painter.setBrush(style_.fill.resolved());
  // Inset by half the pen's width, so the 1 px border falls on whole pixels inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
  painter.setFont(style_.label.font());
  for (int i = 0; i < entryCount(); ++i) {
    const QRect entry = entryRect(i);
    if (i == current_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(atOpacity(AppColors::textPrimary, AppStateOpacity::highlight));
      painter.drawRoundedRect(entry, 8, 8);
    }
    painter.setPen(entryColor(i).resolved());
    const QRect text = entry.adjusted(style_.entryPadding, 0, -style_.entryPadding, 0);
    const QString label = painter.fontMetrics().elidedText(displayDigits(actions_.at(i).label), Qt::ElideRight, text.width());
    // AlignLeading follows the painter's layout direction set above: labels start at the right in
    // a right-to-left layout.
    painter.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine), label);
  }
}

// The pointer overrides the keys: moving it onto the padding clears an entry picked with the
// arrows.
void AppOverflowPopup::mouseMoveEvent(QMouseEvent* event) { setCurrent(entryAt(event->position().toPoint())); }

void AppOverflowPopup::leaveEvent(QEvent*) { setCurrent(-1); }

void AppOverflowPopup::mouseReleaseEvent(QMouseEvent* event) {
  // Looked up from the release point rather than taken from current_, so the entry under the
  // pointer at release counts, wherever the press was.
  const int index = entryAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index >= 0 && actions_.at(index).enabled) Q_EMIT chosen(index);
}

void AppOverflowPopup::keyPressEvent(QKeyEvent* event) {
  const int n = entryCount();
  switch (event->key()) {
    case Qt::Key_Down:
      // From no current entry (-1) this lands on 0, and from the last one it wraps to 0. Disabled
      // entries are stepped on too; they just can't be chosen.
      if (n > 0) setCurrent((current_ + 1) % n);
      break;
    case Qt::Key_Up:
      // Both -1 and 0 go to the last entry; a plain modulo would turn negative here.
      if (n > 0) setCurrent(current_ <= 0 ? n - 1 : current_ - 1);
      break;
    case Qt::Key_Home:
      if (n > 0) setCurrent(0);
      break;
    case Qt::Key_End:
      if (n > 0) setCurrent(n - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The index check comes first, as at() must not be called with -1.
      if (current_ >= 0 && actions_.at(current_).enabled) Q_EMIT chosen(current_);
      break;
    case Qt::Key_Escape:
      close();
      break;
    default:
      QWidget::keyPressEvent(event);
      // Returns before accept(), so a key not handled here keeps the base class's answer and can
      // travel on to the parent.
      return;
  }
  event->accept();
}

AppOverflowMenu::AppOverflowMenu(QList<AppMenuAction> actions, AppOverflowMenuStyle style, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), style_(style) {
  setObjectName(QStringLiteral("appOverflowMenu"));
  setFixedSize(style_.buttonSize, style_.buttonSize);
  AppIconButtonStyle buttonStyle;
  buttonStyle.size = style_.buttonSize;
  buttonStyle.iconSize = style_.iconSize;
  buttonStyle.color = AppColors::textSecondary;
  button_ = new AppIconButton(AppIcon::moreVertical, QStringLiteral("گزینه\u200cها"), buttonStyle, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  connect(button_, &AppIconButton::pressed, this, &AppOverflowMenu::open);
}

// An open pop-up works on its own copy; the new list shows from the next open().
void AppOverflowMenu::setActions(QList<AppMenuAction> actions) { actions_ = std::move(actions); }

void AppOverflowMenu::open() {
  if (popup_) popup_->close();
  popup_ = openOverflowPopup(this, actions_, style_);
}

AppOverflowPopup* openOverflowPopup(QWidget* anchor, QList<AppMenuAction> actions, AppOverflowMenuStyle style) {
  // As a child of the anchor the pop-up dies with it. The handler below holds its own copy of the
  // actions, so the index always matches the entries shown, even after setActions.
  auto* popup = new AppOverflowPopup(actions, style, anchor);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(popup, &AppOverflowPopup::chosen, anchor, [anchor, popup, actions](int index) {
    popup->close();  // the menu is gone before the action runs
    if (index < 0 || index >= actions.size() || !actions.at(index).onTap) return;
    // On the next turn of the event loop: an action may delete the card that holds this button,
    // and with it the pop-up whose event is still being handled.
    QMetaObject::invokeMethod(anchor, actions.at(index).onTap, Qt::QueuedConnection);
  });
  const bool rtl = anchor->layoutDirection() == Qt::RightToLeft;
  const QPoint corner = anchor->mapToGlobal(QPoint(rtl ? anchor->width() : 0, anchor->height()));
  // With an anchor 32 px wide at x 500 and a pop-up of 160, the left edge is 500 from left to
  // right, and 532 - 160 = 372 from right to left, where the right edges meet.
  QPoint at(rtl ? corner.x() - popup->width() : corner.x(), corner.y());
  // Kept on the screen: above the button when there is no room below it.
  if (const QScreen* shown = anchor->screen()) {
    const QRect room = shown->availableGeometry();
    if (at.y() + popup->height() > room.bottom()) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height());
    // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a 160 px
    // pop-up may start at 1760 at most. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - popup->width())));
    // Comes last so that the top entries stay reachable when the pop-up fits neither below nor
    // above.
    at.setY(std::max(at.y(), room.top()));
  }
  popup->move(at);
  popup->show();
  popup->setFocus(Qt::PopupFocusReason);
  return popup;
}

bool deferWhileOverflowOpen(const QWidget* root, QObject* context, std::function<void()> again) {
  if (!root) return false;
  for (const AppOverflowMenu* menu : root->findChildren<AppOverflowMenu*>()) {
    AppOverflowPopup* popup = menu->popup();
    // A pop-up that has closed but still awaits its deletion doesn't hold up a rebuild.
    if (!popup || !popup->isVisible()) continue;
    // One deferral per pop-up: every rebuild asked for meanwhile is the same one.
    if (!popup->property("brivelDeferred").toBool()) {
      popup->setProperty("brivelDeferred", true);
      QPointer<QObject> target(context);
      // Closing posts the deletion before the chosen action is queued, so destroyed can fire ahead
      // of that action; the zero timer bridges this. The guarded pointer covers a context that
      // goes away meanwhile.
      QObject::connect(popup, &QObject::destroyed, context, [target, again = std::move(again)] {
        // After the chosen entry's queued action.
        QTimer::singleShot(0, target, again);
      });
    }
    return true;
  }
  return false;
}

}  // namespace brivel
