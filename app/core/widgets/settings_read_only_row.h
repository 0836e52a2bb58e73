// A value that only the platform's staff change: icon tile, label and hint, the value in a badge
// and a padlock. It never reacts to taps.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class SettingsReadOnlyRow : public QWidget {
  Q_OBJECT
 public:
  SettingsReadOnlyRow(AppIcon icon, QString label, QString hint, QString value, AdaptiveColor color,
                      QWidget* parent = nullptr);
};

}  // namespace brivel
