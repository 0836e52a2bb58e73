#include "app/core/widgets/app_money_tile.h"

#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppMoneyTile::AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit, bool expand, QWidget* parent)
    : TintedFrame(TintedFrameStyle{color, 0.08, color, 0.30, AppRadius::sm}, parent), unit_(std::move(unit)) {
  setObjectName(QStringLiteral("appMoneyTile"));
  QSizePolicy policy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  if (expand) policy.setHorizontalStretch(1);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::xxs);
  auto* caption = new AppText(std::move(label), AppTextStyles::size11.c(AppColors::textSecondary), 1);
  caption->setObjectName(QStringLiteral("moneyTileLabel"));
  column->addWidget(caption);
  amount_ = new AnimatedNumberText(amountText(amount, unit_), AppTextStyles::size12.c(color));
  amount_->setObjectName(QStringLiteral("moneyTileAmount"));
  column->addWidget(amount_);
}

QString AppMoneyTile::amountText(const QString& amount, const QString& unit) {
  return unit.isEmpty() ? amount : amount + QLatin1Char(' ') + unit;
}

void AppMoneyTile::setAmount(const QString& amount) { amount_->setText(amountText(amount, unit_)); }

QString AppMoneyTile::amountText() const { return amount_->text(); }

}  // namespace brivel
