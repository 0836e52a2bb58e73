// A square tile with a tinted icon. Without a colour the icon's own palette colour is used, so
// an icon has one colour on every screen of a run.
#pragma once

#include <QWidget>

#include <optional>

#include "app/core/design/app_radius.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

struct AppIconBoxStyle {
  int iconSize = 20;
  qreal stroke = kAppIconStroke;
  qreal fillOpacity = 0.14;
  qreal borderOpacity = 0.22;
};

class AppIconBox : public QWidget {
  Q_OBJECT
 public:
  AppIconBox(AppIcon icon, int size = 40, std::optional<AdaptiveColor> color = std::nullopt,
             AppIconBoxStyle style = {}, QWidget* parent = nullptr);

  // The palette colour of an icon: its identity hash modulo the seven tints.
  static AdaptiveColor tintFor(AppIcon icon);

  void setIcon(AppIcon icon);
  void setColor(std::optional<AdaptiveColor> color);
  AdaptiveColor color() const { return color_.value_or(tintFor(icon_)); }
  int radius() const { return AppRadius::fit(size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  int size_;
  std::optional<AdaptiveColor> color_;
  AppIconBoxStyle style_;
};

}  // namespace brivel
