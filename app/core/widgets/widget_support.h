// Small pieces that the kit's controls share: the keyboard focus ring, painted one-line texts,
// the busy spinner and a few colour rules.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/core/motion/focus_ring.h"
#include "app/core/motion/painted_text.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

class QHBoxLayout;
class QVBoxLayout;
class QPainter;

namespace brivel {

class MotionAnimation;

// A plain text in an app text style (never rich text: server texts pass through it), cut with an
// ellipsis after `maxLines` lines (0: wraps freely).
class AppText : public PaintedText {
  Q_OBJECT
 public:
  AppText(QString text, AppTextStyle style, int maxLines = 1, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }

 protected:
  QString displayText() const override { return text_; }
  // Cuts the last allowed line with an ellipsis when the text runs longer.
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  int lines_;
};

// A turning arc, the kit's indeterminate progress indicator.
class AppSpinner : public QWidget {
  Q_OBJECT
 public:
  AppSpinner(int size, qreal stroke, AdaptiveColor color, QWidget* parent = nullptr);

  void setColor(AdaptiveColor color);
  QSize sizeHint() const override { return {size_, size_}; }

  static constexpr int kTurnMs = 1000;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  qreal stroke_;
  AdaptiveColor color_;
  MotionAnimation* clock_;
};

// A column (a row) of `host` without margins, its parts `spacing` apart.
QVBoxLayout* flatColumn(QWidget* host, int spacing);
QHBoxLayout* flatRow(QWidget* host, int spacing);

// A chat line in `row`: the user's own message at the start side of the reading direction (the
// right in Persian), everyone else's at the end side; every chat of the app places them so.
void placeChatBubble(QHBoxLayout* row, QWidget* bubble, bool mine);

// True when text on `color` should be light (the usual luminance estimate).
bool isEstimatedDark(const QColor& color);

// Runs `apply` now and again on every theme flip while `owner` lives: for looks that Qt holds
// resolved (style sheets, palettes) on views that outlive a flip, such as full-screen pages.
void followTheme(QWidget* owner, std::function<void()> apply);

// `a` blended towards `b` by `t` (0 to 1), channel by channel including alpha.
QColor blend(const QColor& a, const QColor& b, qreal t);

// `color` at `opacity` times its own alpha.
QColor atOpacity(QColor color, qreal opacity);

// A rounded rectangle `box` with corners of `radius`, filled with `fill` and outlined by a `pen`
// wide line centred on its edge, antialiased, as QPainter::drawRoundedRect paints it. Painted
// from a cached picture of the corners and stretched edges where the painter only moves by whole
// pixels: an antialiased curved stroke costs about as much as a whole small widget's paint.
void paintRoundedPanel(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border, qreal pen);

// Remembers the brightness a widget last painted with, so a widget that caches colours in Qt
// objects (palettes, effects) can refresh them once when the theme flips.
class ThemeFlipGuard {
 public:
  // True the first time it is asked after the brightness differs from the last call.
  bool flipped();

 private:
  int lastLight_ = -1;
};

}  // namespace brivel
