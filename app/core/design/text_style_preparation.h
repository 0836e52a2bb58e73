#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "app/core/design/app_text_styles.h"

namespace brivel {

// A text a page shows at once, in the style it is drawn in.
struct AppTextSample {
  AppTextStyle style;
  QString text;
};

// Makes the fonts of some styles ahead of their first text, one style a call, so that a caller
// waiting for something else can spread the work over turns of the event loop: a font's first
// use costs fontconfig's match and the shaper's set-up (about 2 M instructions), and the very
// first one the reading of the system's font list. Then, one a call, it measures the given texts,
// which loads the metrics of their glyphs into their fonts (a glyph's first measure in a font
// costs about 20 k instructions, most of a first page's shaping). Fonts are made per thread:
// prepare on the thread that will draw.
class AppTextStylePreparation {
 public:
  explicit AppTextStylePreparation(QList<AppTextStyle> styles, QList<AppTextSample> texts = {})
      : styles_(std::move(styles)), texts_(std::move(texts)) {}

  // Makes the next style's font or measures the next text; false once every one is done.
  bool prepareNext();
  bool done() const { return next_ > styles_.size() + texts_.size(); }

 private:
  QList<AppTextStyle> styles_;
  QList<AppTextSample> texts_;
  qsizetype next_ = 0;  // 0: the font list is still to be read
};

}  // namespace brivel
