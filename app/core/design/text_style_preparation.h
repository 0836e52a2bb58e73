#pragma once

#include <QList>

#include <utility>

#include "app/core/design/app_text_styles.h"

namespace brivel {

// Makes the fonts of some styles ahead of their first text, one style a call, so that a caller
// waiting for something else can spread the work over turns of the event loop: a font's first
// use costs fontconfig's match and the shaper's set-up (about 2 M instructions), and the very
// first one the reading of the system's font list. Fonts are made per thread: prepare on the
// thread that will draw.
class AppTextStylePreparation {
 public:
  explicit AppTextStylePreparation(QList<AppTextStyle> styles) : styles_(std::move(styles)) {}

  // Makes the next style's font; false once every one is made.
  bool prepareNext();
  bool done() const { return next_ > styles_.size(); }

 private:
  QList<AppTextStyle> styles_;
  qsizetype next_ = 0;  // 0: the font list is still to be read
};

}  // namespace brivel
