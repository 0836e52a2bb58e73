#include "app/core/map/presentation/app_address_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

const QString kPlaceholder = QStringLiteral("برای انتخاب روی نقشه بزنید");

}  // namespace

AppAddressField::AppAddressField(QString label, QString value, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onTap_(std::move(onTap)), enabled_(enabled) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1, this));

  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("appAddressBox"));
  box_->setAttribute(Qt::WA_StyledBackground);
  box_->setStyleSheet(QStringLiteral("#appAddressBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                          .arg(AppColors::fieldFill.resolved().name(), AppColors::border.resolved().name())
                          .arg(AppRadius::sm));
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppIconView(AppIcon::mapPin, 20, AppColors::orange, box_), 0, Qt::AlignTop);
  text_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 3, box_);
  row->addWidget(text_, 1);
  action_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::brand), 1, box_);
  row->addWidget(action_, 0, Qt::AlignTop);
  column->addWidget(box_);

  if (enabled_) {
    box_->setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  refresh();
}

void AppAddressField::setValue(const QString& value) {
  value_ = value;
  refresh();
}

QString AppAddressField::shownText() const { return value_.trimmed().isEmpty() ? kPlaceholder : value_; }

QString AppAddressField::actionText() const {
  return value_.trimmed().isEmpty() ? QStringLiteral("افزودن") : QStringLiteral("ویرایش");
}

void AppAddressField::refresh() {
  const bool blank = value_.trimmed().isEmpty();
  text_->setText(shownText());
  text_->setTextStyle(blank ? AppTextStyles::size13.c(AppColors::textMuted) : AppTextStyles::size13.c(AppColors::textPrimary));
  action_->setText(actionText());
}

void AppAddressField::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (enabled_ && event->button() == Qt::LeftButton && box_->geometry().contains(event->position().toPoint()) && onTap_) onTap_();
}

void AppAddressField::keyPressEvent(QKeyEvent* event) {
  if (enabled_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
