// Small style structs that components take instead of literal numbers and colours. Their
// defaults come from the tokens; a new look is a change here.
#pragma once

#include <QMargins>
#include <QSize>

#include <optional>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

enum class AppButtonVariant { primary, secondary, tertiary, destructive, destructiveSecondary };
enum class AppButtonSize { small, medium, large };

struct AppButtonStyle {
  int height = 40;
  AppTextStyle text = AppTextStyles::size13;
  int sidePadding = 16;
  int radius = AppRadius::fit(40);
  int iconSize = 16;
  int gap = 8;  // between icon, label and trailing icon
  std::optional<AdaptiveColor> fill = AppColors::brandStrong;
  AdaptiveColor content = AdaptiveColor::fixed(0xFFFFFFFF);
  std::optional<AdaptiveColor> border;  // 1 px when set
  qreal disabledOpacity = 0.5;

  static AppButtonStyle of(AppButtonVariant variant, AppButtonSize size = AppButtonSize::medium);
};

struct AppCardStyle {
  QMargins padding{16, 16, 16, 16};
  AdaptiveColor fill = AppColors::surface;
  AdaptiveColor border = AppColors::border;
  int radius = AppRadius::lg;
  // Drawn in the light appearance only.
  QColor lightShadow = QColor(0, 0, 0, 10);
  int shadowOffsetY = 10;
  int shadowBlur = 48;
};

struct AppFieldStyle {
  // `fieldFill` in the dark appearance, `surface` in the light one.
  AdaptiveColor fill{AppColors::fieldFill.darkRgba(), AppColors::surface.lightRgba()};
  AppTextStyle text = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle label = AppTextStyles::size12.c(AppColors::textSecondary);
  AppTextStyle hint = AppTextStyles::size13.c(AppColors::textMuted);
  AppTextStyle error = AppTextStyles::size11.c(AppColors::danger);
  QMargins padding{16, 12, 16, 12};
  int radius = AppRadius::sm;
  AdaptiveColor border = AppColors::outline;
  AdaptiveColor disabledBorder = AppColors::border;
  AdaptiveColor focusedBorder = AppColors::brand;
  AdaptiveColor errorBorder = AppColors::danger;
  qreal borderWidth = 1;
  qreal focusedBorderWidth = 1.5;
};

// The layers of the overlay host.
struct AppOverlayStyle {
  QColor backdrop = QColor(0, 0, 0, 138);  // the dimmed window under a modal layer
  AdaptiveColor fill = AppColors::surface;
  AdaptiveColor border = AppColors::border;
  int dialogRadius = AppRadius::xl;
  int sheetRadius = 16;  // top corners only
  AdaptiveColor sheetHandleColor = AppColors::outline;
  int sheetHandleArea = 24;  // above the sheet's content, with the handle in its middle
  QSize sheetHandle{32, 4};
  int windowMargin = 16;  // kept free around a dialog
  int enterMs = 200;
  int toastMaxWidth = 560;
  int toastMargin = 16;
};

}  // namespace brivel
