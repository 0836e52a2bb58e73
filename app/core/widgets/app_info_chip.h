// A small tinted chip with an icon and a short text; a long text is cut before the icon shrinks.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/tinted_frame.h"

namespace brivel {

class AppText;

// The chip is its own tinted frame: a card shows several, and each widget costs a polish.
class AppInfoChip : public TintedFrame {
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
