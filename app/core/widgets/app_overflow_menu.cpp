#include "app/core/widgets/app_overflow_menu.h"

#include <QAction>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_button.h"

namespace brivel {

AppOverflowPopup::AppOverflowPopup(const QList<AppMenuAction>& actions, AppOverflowMenuStyle style, QWidget* parent)
    : QMenu(parent), actions_(actions) {
  setObjectName(QStringLiteral("appOverflowPopup"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(AppTextStyles::size13.font());
  // The application's sheet gives the menu its surface, outline and radius; the entries are
  // taller than a plain menu's.
  setStyleSheet(QStringLiteral("QMenu::item { padding: 0 %1px; min-height: %2px; }")
                    .arg(style.entryPadding)
                    .arg(style.entryHeight));
  for (int i = 0; i < actions_.size(); ++i) {
    QAction* action = addAction(actions_.at(i).label);
    action->setData(i);
  }
}

void AppOverflowPopup::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  const int index = action->data().toInt();
  if (index < 0 || index >= actions_.size()) return;
  const QColor color = actions_.at(index).color.value_or(AppColors::textPrimary).resolved();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
    option->palette.setColor(role, color);
}

AppOverflowMenu::AppOverflowMenu(QList<AppMenuAction> actions, AppOverflowMenuStyle style, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), style_(style) {
  setObjectName(QStringLiteral("appOverflowMenu"));
  setFixedSize(style_.buttonSize, style_.buttonSize);
  AppIconButtonStyle buttonStyle;
  buttonStyle.size = style_.buttonSize;
  buttonStyle.iconSize = style_.iconSize;
  buttonStyle.color = AppColors::textSecondary;
  button_ = new AppIconButton(AppIcon::moreVertical, QStringLiteral("گزینهها"), buttonStyle, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  connect(button_, &AppIconButton::pressed, this, &AppOverflowMenu::open);
}

void AppOverflowMenu::setActions(QList<AppMenuAction> actions) { actions_ = std::move(actions); }

void AppOverflowMenu::open() {
  if (popup_) popup_->close();
  auto* popup = new AppOverflowPopup(actions_, style_, this);
  popup_ = popup;
  const QList<AppMenuAction> actions = actions_;
  connect(popup, &QMenu::triggered, this, [popup, actions](QAction* action) {
    const int index = action->data().toInt();
    popup->close();  // the menu is gone before the action runs
    if (index >= 0 && index < actions.size() && actions.at(index).onTap) actions.at(index).onTap();
  });
  const QSize size = popup->sizeHint();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QPoint corner = mapToGlobal(QPoint(rtl ? width() : 0, height()));
  popup->popup(QPoint(rtl ? corner.x() - size.width() : corner.x(), corner.y()));
}

}  // namespace brivel
