// A kit icon as a QIcon, for the Qt pieces that take one (IconSwap, menus). Its colour pair is
// resolved each time the icon is painted, so it follows a flip between light and dark.
#pragma once

#include <QIcon>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

QIcon appQIcon(AppIcon icon, AdaptiveColor color, qreal stroke = kAppIconStroke);

}  // namespace brivel
