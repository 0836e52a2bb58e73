// A tinted banner across the width: an icon tile, an optional title, lines of text and an
// optional button.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppButton;

class AppNotice : public QWidget {
  Q_OBJECT
 public:
  // Owns `action`.
  AppNotice(AppIcon icon, AdaptiveColor color, std::optional<QString> title = std::nullopt, QStringList lines = {},
            AppButton* action = nullptr, QWidget* parent = nullptr);

  AppButton* action() const { return action_; }

 private:
  AppButton* action_;
};

}  // namespace brivel
