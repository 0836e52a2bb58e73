/*
 * Ties a three-way control to the theme controller in both directions. A choice in the control
 * goes to setMode(), and the controller's changed signal comes back to follow(), which refreshes
 * the icon and the selected segment. A mode changed elsewhere therefore shows here as well.
 */
#include "app/core/widgets/theme_mode_tile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kIconBoxSize = 40;

// Goes by the appearance in effect, not the chosen mode: with System selected the icon is still a
// sun or a moon.
AppIcon appearanceIcon() { return ThemeController::isLight() ? AppIcon::sun : AppIcon::moon; }

}  // namespace

ThemeModeTile::ThemeModeTile(QWidget* parent) : ThemeModeTile(ThemeController::instance(), parent) {}

// The controller is held by reference, so it must outlive the tile.
ThemeModeTile::ThemeModeTile(ThemeController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("themeModeTile"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  icon_ = new AppIconBox(appearanceIcon(), kIconBoxSize, std::nullopt, {}, body);
  header->addWidget(icon_);
  header->addWidget(new AppText(QStringLiteral("حالت نمایش"), AppTextStyles::size13.c(AppColors::textPrimary), 1, body), 1);
  column->addLayout(header);
  // In this order on screen: light, dark, system.
  const AppSegmented::Options options{{QVariant::fromValue(int(ThemeMode::Light)), QStringLiteral("روشن")},
                                      {QVariant::fromValue(int(ThemeMode::Dark)), QStringLiteral("تاریک")},
                                      {QVariant::fromValue(int(ThemeMode::System)), QStringLiteral("سیستم")}};
  // Segment values are the modes as ints, so the start value here, the one in follow() and the
  // cast back to ThemeMode must all use the same form.
  segmented_ = new AppSegmented(options, int(controller_.value()), {}, body);
  column->addWidget(segmented_);
  // The icon is not touched here; it waits for the controller's signal.
  connect(segmented_, &AppSegmented::changed, this,
          [this](const QVariant& value) { controller_.setMode(ThemeMode(value.toInt())); });

  auto* card = new AppCard(body, {}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&controller_, &ThemeController::changed, this, &ThemeModeTile::follow);
}

void ThemeModeTile::follow() {
  icon_->setIcon(appearanceIcon());
  segmented_->setValue(int(controller_.value()));
}

}  // namespace brivel
