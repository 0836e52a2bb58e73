// A small tinted chip with an icon and a short text; a long text is cut before the icon shrinks.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppText;

class AppInfoChip : public QWidget {
  Q_OBJECT
 public:
  AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent = nullptr);

  AppText* labelText() const { return label_; }
  QWidget* iconView() const { return icon_; }

 private:
  QWidget* icon_;
  AppText* label_;
};

}  // namespace brivel
