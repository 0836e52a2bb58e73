/*
 * Draws a card-shaped bar and lays out one button per item. A click, Return, Enter or Space on a
 * button runs its callback, which emits the bar's tapped signal with the item's index. A tap
 * leaves the selection alone: the owner answers with setSelectedIndex, which passes the new state
 * to the buttons, and they recolour their labels and animate their icons. Left and Right move the
 * focus between buttons without tapping.
 */
#include "app/core/widgets/app_bottom_nav.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"

namespace brivel {

namespace {

constexpr int kIconSize = 20;

// The item's icon, a tenth larger while selected; the change overshoots a little on its way.
class NavIcon : public QWidget {
 public:
  NavIcon(AppIcon icon, bool selected, QWidget* parent)
      : QWidget(parent), icon_(icon), selected_(selected), clock_(new MotionAnimation(AppBottomNav::kSelectMs, this)) {
    setObjectName(QStringLiteral("navIcon"));
    // 20 * 12 / 10 gives 24 px, while a selected icon is 22 px; the spare room holds the
    // overshoot, which peaks near 22.2 px. Dividing 12 by 10 first would give 1 in integers.
    setFixedSize(kIconSize * 12 / 10, kIconSize * 12 / 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Equal ends, so an item built as selected appears at its full size without an animation.
    from_ = to_ = selected ? kSelectedScale : 1.0;
    connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }
  void setSelected(bool selected) {
    if (selected == selected_) return;
    // Read before to_ changes, because scale() is computed from it; a change of mind halfway then
    // starts from the size on screen.
    from_ = scale();
    selected_ = selected;
    to_ = selected ? kSelectedScale : 1.0;
    clock_->play();
    // The colour switches at once with selected_ instead of blending, so it gets its own repaint
    // besides those of the clock.
    update();
  }
  // At rest this is the target itself. On the way, the curve may pass 1: from 1.0 to 1.1 with a
  // curve value of 1.05 it gives 1.105.
  qreal scale() const {
    if (clock_->state() == QAbstractAnimation::Stopped) return to_;
    static const QEasingCurve overshoot(QEasingCurve::OutBack);
    return from_ + (to_ - from_) * overshoot.valueForProgress(clock_->t());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const qreal side = kIconSize * scale();
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    // The stroke grows with the icon: at a side of 22 it is 1.1 times kAppIconStroke.
    paintAppIcon(painter, icon_, box, (selected_ ? AppColors::brand : AppColors::textMuted).resolved(),
                 kAppIconStroke * side / 20.0);
  }

 private:
  static constexpr qreal kSelectedScale = 1.1;
  AppIcon icon_;
  bool selected_;
  qreal from_ = 1;
  qreal to_ = 1;
  MotionAnimation* clock_;
};

// One item: its icon over its label; a badge over the icon's top end corner.
class NavButton : public QWidget {
 public:
  NavButton(const AppNavItem& item, bool selected, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navItem"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(item.label);
    FocusRing::attach(this, AppRadius::md);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    column->setSpacing(AppSpacing::xxs);
    icon_ = new NavIcon(item.icon, selected, this);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("navLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(AppTextStyles::size11.font());
    label_->setAlignment(Qt::AlignCenter);
    // The font must be set before this, as the elision measures with it. The accessible name keeps
    // the full label.
    label_->setText(label_->fontMetrics().elidedText(item.label, Qt::ElideRight, 96));
    column->addWidget(label_);
    if (item.badge > 0) {
      // Kept out of the column so that it can overlap the icon; resizeEvent places it by hand.
      badge_ = new NavBadge(item.badge, this);
      badge_->setObjectName(QStringLiteral("navBadge"));
    }
    // The icon already has this state and returns early; the call is for the property and the
    // label's colour.
    setSelected(selected);
  }

  void setSelected(bool selected) {
    // changeEvent reads this property back to repeat the call, so it has to follow each change of
    // selection.
    setProperty("selected", selected);
    icon_->setSelected(selected);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, selected ? AppColors::brand : AppColors::textMuted);
    label_->setPalette(palette);
  }

  qreal iconScale() const { return icon_->scale(); }

  std::function<void()> onTap;

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The label's colour lives in its palette: take the pair again after a flip.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) setSelected(property("selected").toBool());
  }
  void resizeEvent(QResizeEvent*) override {
    if (!badge_) return;
    badge_->resize(badge_->sizeHint());
    const QRect i = icon_->geometry();
    // 10 px past the icon's end edge (the left in a right-to-left bar), 6 px above it.
    const int x = layoutDirection() == Qt::RightToLeft ? i.left() - 10 : i.right() + 10 - badge_->width();
    // For a 24 px icon at x 38 and a 16 px badge, right() is 61, so x is 55; right to left it is
    // 28.
    badge_->move(x, i.top() - 6);
    badge_->raise();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the item does not count, so dragging off it cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      event->accept();
      // A held key taps once; its repeats are accepted and dropped.
      if (!event->isAutoRepeat() && onTap) onTap();
      return;
    }
    // An item with a tip is wrapped in a coach, so the bar is looked for by name up the parents,
    // not taken as the direct parent.
    QWidget* bar = parentWidget();
    while (bar && bar->objectName() != QLatin1String("appBottomNav")) bar = bar->parentWidget();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && bar) {
      // Along the bar as drawn: in a right-to-left bar Left goes to the next item.
      QList<QWidget*> row;
      for (QWidget* button : bar->findChildren<QWidget*>(QStringLiteral("navItem")))
        if (button->isVisible()) row.append(button);
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      // Left to right, Left gives -1 and Right +1; right to left the two swap. There is no wrap at
      // the ends: a step outside the row falls through to the base class.
      const qsizetype to = row.indexOf(this) + ((key == Qt::Key_Left) == rtl ? 1 : -1);
      if (to >= 0 && to < row.size()) {
        row[to]->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
      }
    }
    QWidget::keyPressEvent(event);
  }

 private:
  NavIcon* icon_;
  QLabel* label_;
  NavBadge* badge_ = nullptr;
};

}  // namespace

NavBadge::NavBadge(int count, QWidget* parent) : QWidget(parent), count_(count) {
  setFont(AppTextStyles::size11.font());
}

QString NavBadge::text(int count) {
  return count >= 100 ? QStringLiteral("۹۹+") : toPersianDigits(QString::number(count));
}

QSize NavBadge::sizeHint() const {
  const int w = fontMetrics().horizontalAdvance(text(count_)) + 2 * AppSpacing::xs;
  // At least as wide as its 16 px height, so a narrow count makes a circle and a longer one a
  // pill.
  return {std::max(16, w), 16};
}

void NavBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the 1.5 px pen, so the outline stays inside the widget. The outline has the surface
  // colour and sets the badge off from the icon.
  const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setPen(QPen(QColor(AppColors::surface), 1.5));
  painter.setBrush(QColor(AppColors::danger));
  painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, displayDigits(text(count_)));
}

AppBottomNav::AppBottomNav(QList<AppNavItem> items, int selectedIndex, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selectedIndex_(selectedIndex) {
  setObjectName(QStringLiteral("appBottomNav"));
  setFixedHeight(kHeight + AppSpacing::xs + AppSpacing::md);
  auto* row = new QHBoxLayout(this);
  // paintEvent insets the card by these same values; change both together, or the buttons no
  // longer line up with the card.
  row->setContentsMargins(AppSpacing::lg, AppSpacing::xs, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(0);
  // The card's shadow, in both appearances.
  attachCardShadow(this);
  for (int i = 0; i < items_.size(); ++i) {
    const AppNavItem& item = items_[i];
    auto* button = new NavButton(item, i == selectedIndex_, nullptr);
    button->onTap = [this, i] { Q_EMIT tapped(i); };
    QWidget* cell = button;
    if (item.tip) cell = new tour::Coach(10 + i, tour::CoachTip{item.label, *item.tip}, button);
    // The button is stored, not the coach around it: the casts to NavButton elsewhere depend on
    // this.
    buttons_.append(button);
    row->addWidget(cell, 1);
  }
}

void AppBottomNav::setSelectedIndex(int index) {
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  // All buttons are told, but an icon whose state stays the same returns early, so at most two
  // animate.
  for (int i = 0; i < buttons_.size(); ++i) static_cast<NavButton*>(buttons_[i])->setSelected(i == selectedIndex_);
}

qreal AppBottomNav::iconScale(int index) const {
  return index >= 0 && index < buttons_.size() ? static_cast<NavButton*>(buttons_[index])->iconScale() : 1;
}

QWidget* AppBottomNav::itemButton(int index) const { return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr; }

void AppBottomNav::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The extra half pixel puts the 1 px border on whole pixels, where it stays sharp.
  const QRectF card = QRectF(rect()).adjusted(AppSpacing::lg + 0.5, AppSpacing::xs + 0.5, -AppSpacing::lg - 0.5,
                                              -AppSpacing::md - 0.5);
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(QColor(AppColors::surface));
  painter.drawRoundedRect(card, AppRadius::xs, AppRadius::xs);
}

}  // namespace brivel
