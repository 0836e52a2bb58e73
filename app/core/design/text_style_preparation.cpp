#include "app/core/design/text_style_preparation.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include "app/core/design/app_fonts.h"

namespace brivel {

bool AppTextStylePreparation::prepareNext() {
  if (done()) return false;
  if (next_ == 0) {
    // Reads the system's font list, which the first font of every thread needs.
    QFontDatabase::hasFamily(loadAppFonts());
  } else if (next_ > styles_.size()) {
    const AppTextSample& sample = texts_[next_ - 1 - styles_.size()];
    QFontMetricsF(sample.style.font()).horizontalAdvance(sample.text);
  } else {
    const QFontMetricsF metrics(styles_[next_ - 1].font());
    // A Persian letter and digit: the texts' own script, so that the engine and the shaper's plan
    // the pages use are the ones made; the height asks for the neutral script's engine as well.
    metrics.horizontalAdvance(QStringLiteral("\u0628\u06F1"));
    metrics.height();
  }
  ++next_;
  return !done();
}

}  // namespace brivel
