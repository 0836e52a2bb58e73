#include "app/core/widgets/app_section_header.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppSectionHeader::AppSectionHeader(QString title, QString actionLabel, std::function<void()> onAction, QWidget* parent)
    : QWidget(parent), onAction_(std::move(onAction)) {
  setObjectName(QStringLiteral("appSectionHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, AppSpacing::sm, 0, 0);
  row->setSpacing(AppSpacing::sm);
  auto* name = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  name->setObjectName(QStringLiteral("sectionHeaderTitle"));
  row->addWidget(name, 1);
  if (!actionLabel.isEmpty()) {
    action_ = new AppText(std::move(actionLabel), AppTextStyles::size12.c(AppColors::brand), 1);
    action_->setObjectName(QStringLiteral("sectionHeaderAction"));
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (onAction_) action_->setCursor(Qt::PointingHandCursor);
    action_->installEventFilter(this);
    row->addWidget(action_);
  }
}

bool AppSectionHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == action_ && event->type() == QEvent::MouseButtonRelease && onAction_) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && action_->rect().contains(mouse->position().toPoint())) onAction_();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brivel
