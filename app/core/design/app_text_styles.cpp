#include "app/core/design/app_text_styles.h"

#include <QHash>

#include "app/core/design/app_fonts.h"

namespace brivel {

QFont AppTextStyle::font() const {
  // Every painted text and measure asks for its style's font; a font made afresh each time also
  // looks its engine up afresh. The few sizes and weights are made once per thread and shared.
  thread_local QHash<quint64, QFont> fonts;
  const quint64 key = (quint64(quint32(pixelSize)) << 32) | quint32(weight);
  if (const auto found = fonts.constFind(key); found != fonts.constEnd()) return *found;
  QFont f(loadAppFonts());
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return *fonts.insert(key, f);
}

}  // namespace brivel
