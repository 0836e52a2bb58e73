// A titled section of a settings page: an icon tile with title and subtitle, a rule, the content.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class SettingsSection : public QWidget {
  Q_OBJECT
 public:
  // Owns `child`; `color` tints the icon tile and the border.
  SettingsSection(QString title, QString subtitle, AppIcon icon, QWidget* child, AdaptiveColor color,
                  QWidget* parent = nullptr);
};

}  // namespace brivel
