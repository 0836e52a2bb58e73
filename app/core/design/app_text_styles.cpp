#include "app/core/design/app_text_styles.h"

#include "app/core/design/app_fonts.h"

namespace brivel {

QFont AppTextStyle::font() const {
  QFont f(loadAppFonts());
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

}  // namespace brivel
