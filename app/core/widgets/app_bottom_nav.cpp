#include "app/core/widgets/app_bottom_nav.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"

namespace brivel {

namespace {

constexpr int kIconSize = 20;

// One item: its icon over its label; a badge over the icon's top end corner.
class NavButton : public QWidget {
 public:
  NavButton(const AppNavItem& item, bool selected, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navItem"));
    setCursor(Qt::PointingHandCursor);
    setProperty("selected", selected);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    column->setSpacing(AppSpacing::xxs);
    const AdaptiveColor color = selected ? AppColors::brand : AppColors::textMuted;
    // Selected icons are drawn a tenth larger.
    auto* icon = new AppIconView(item.icon, selected ? kIconSize * 11 / 10 : kIconSize, color, this);
    icon->setObjectName(QStringLiteral("navIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("navLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTextStyles::size11.font());
    label->setAlignment(Qt::AlignCenter);
    label->setText(label->fontMetrics().elidedText(item.label, Qt::ElideRight, 96));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    column->addWidget(label);
    if (item.badge > 0) {
      badge_ = new NavBadge(item.badge, this);
      badge_->setObjectName(QStringLiteral("navBadge"));
      icon_ = icon;
    }
  }

  std::function<void()> onTap;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (!badge_) return;
    badge_->resize(badge_->sizeHint());
    const QRect i = icon_->geometry();
    // 10 px past the icon's end edge (the left in a right-to-left bar), 6 px above it.
    const int x = layoutDirection() == Qt::RightToLeft ? i.left() - 10 : i.right() + 10 - badge_->width();
    badge_->move(x, i.top() - 6);
    badge_->raise();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }

 private:
  NavBadge* badge_ = nullptr;
  QWidget* icon_ = nullptr;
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
  return {std::max(16, w), 16};
}

void NavBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setPen(QPen(QColor(AppColors::surface), 1.5));
  painter.setBrush(QColor(AppColors::danger));
  painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text(count_));
}

AppBottomNav::AppBottomNav(QList<AppNavItem> items, int selectedIndex, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selectedIndex_(selectedIndex) {
  setObjectName(QStringLiteral("appBottomNav"));
  setFixedHeight(kHeight + AppSpacing::xs + AppSpacing::md);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::xs, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(0);
  for (int i = 0; i < items_.size(); ++i) {
    const AppNavItem& item = items_[i];
    auto* button = new NavButton(item, i == selectedIndex_, nullptr);
    button->onTap = [this, i] { Q_EMIT tapped(i); };
    QWidget* cell = button;
    if (item.tip) cell = new tour::Coach(10 + i, tour::CoachTip{item.label, *item.tip}, button);
    buttons_.append(button);
    row->addWidget(cell, 1);
  }
}

QWidget* AppBottomNav::itemButton(int index) const { return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr; }

void AppBottomNav::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(AppSpacing::lg + 0.5, AppSpacing::xs + 0.5, -AppSpacing::lg - 0.5,
                                              -AppSpacing::md - 0.5);
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(QColor(AppColors::surface));
  painter.drawRoundedRect(card, AppRadius::xs, AppRadius::xs);
}

}  // namespace brivel
