/*
 * Builds a button's look in two steps: the size sets height, text style and side padding, then the
 * variant sets fill, content colour and border. Radius and text colour are derived from those
 * results.
 */
#include "app/core/design/app_styles.h"

namespace brivel {

AppButtonStyle AppButtonStyle::of(AppButtonVariant variant, AppButtonSize size) {
  AppButtonStyle s;
  switch (size) {
    case AppButtonSize::small:
      s.height = 32;
      s.text = AppTextStyles::size12;
      s.sidePadding = 12;
      break;
    case AppButtonSize::medium:
      s.height = 40;
      s.text = AppTextStyles::size13;
      s.sidePadding = 16;
      break;
    case AppButtonSize::large:
      s.height = 48;
      s.text = AppTextStyles::size14;
      s.sidePadding = 16;
      break;
  }
  // Needs the height from the switch above: 32 gives a radius of 8, while 40 and 48 give 10.
  s.radius = AppRadius::fit(s.height);
  const AdaptiveColor white = AdaptiveColor::fixed(0xFFFFFFFF);
  switch (variant) {
    case AppButtonVariant::primary:
      s.fill = AppColors::brandStrong;
      s.content = white;
      break;
    case AppButtonVariant::secondary:
      // No fill of its own; the brand colour goes to the text and the border.
      s.fill.reset();
      s.content = AppColors::brand;
      s.border = AppColors::brand;
      break;
    case AppButtonVariant::tertiary:
      s.fill.reset();
      s.content = AppColors::brand;
      break;
    case AppButtonVariant::destructive:
      s.fill = AppColors::danger;
      s.content = white;
      break;
    case AppButtonVariant::destructiveSecondary:
      s.fill.reset();
      s.content = AppColors::danger;
      s.border = AppColors::danger;
      break;
  }
  // Comes last because the content colour is known only after the variant is chosen.
  s.text = s.text.c(s.content);
  return s;
}

}  // namespace brivel
