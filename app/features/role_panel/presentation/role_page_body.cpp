/*
 * Shows one view at a time in a page body. Both public calls build or take a widget and pass it to
 * replace, which drops the view before it and gives the new one the whole room.
 */
#include "app/features/role_panel/presentation/role_page_body.h"

#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

RolePageBody::RolePageBody(QString name, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), retry_(std::move(retry)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  showFirstLoad(std::nullopt);
}

void RolePageBody::showFirstLoad(const std::optional<QString>& error) {
  if (error) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(name_ + QStringLiteral("Retry"));
    connect(retry, &AppButton::pressed, this, [this] {
      if (retry_) retry_();
    });
    auto* view = new AppEmptyState(AppIcon::alertCircle, *error, std::nullopt, retry);
    view->setObjectName(name_ + QStringLiteral("Error"));
    replace(view);
    return;
  }
  auto* waiting = new QWidget;
  waiting->setObjectName(name_ + QStringLiteral("Loading"));
  auto* spin = new QVBoxLayout(waiting);
  spin->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
  replace(waiting);
}

void RolePageBody::showContent(QWidget* content) { replace(content); }

void RolePageBody::replace(QWidget* next) {
  // shown_ is a QPointer, so a view that was deleted elsewhere reads as null here and is skipped.
  if (shown_) {
    layout_->removeWidget(shown_);
    shown_->hide();
    shown_->setParent(nullptr);
    // Deletion waits for the event loop, because the retry button inside the old view may still be
    // emitting the press that led here.
    shown_->deleteLater();
  }
  shown_ = next;
  layout_->addWidget(next, 1);
}

}  // namespace brivel
