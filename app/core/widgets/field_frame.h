// The rounded, filled box that text and search fields draw around their editor, with the
// border of the field's state (normal, disabled, focused, error).
#pragma once

#include <QWidget>

#include <functional>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

struct FieldFrameLook {
  AdaptiveColor fill;
  AdaptiveColor border;
  qreal borderWidth = 1;
  int radius = 10;
};

class FieldFrame : public QWidget {
  Q_OBJECT
 public:
  using LookFn = std::function<FieldFrameLook()>;
  explicit FieldFrame(LookFn look, QWidget* parent = nullptr);

  FieldFrameLook look() const { return look_(); }

 Q_SIGNALS:
  // The brightness differs from the last paint: cached colours need refreshing.
  void themeFlipped();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LookFn look_;
  int lastLight_ = -1;
};

// The field's editor palette and style sheet for the current brightness: no frame or fill of
// its own, text, hint and selection colours from the pairs.
void styleFieldEditor(QWidget* editor, AdaptiveColor text, AdaptiveColor hint, AdaptiveColor disabledText);

}  // namespace brivel
