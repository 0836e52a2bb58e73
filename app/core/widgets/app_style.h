// The application's style over the platform's: the tool-tip delay no style sheet can set, the
// check boxes and radio buttons drawn as the kit's controls (rounded box, brand fill, white tick),
// so a form that uses Qt's buttons does not show the platform's native look, and rounded menus.
#pragma once

#include <QProxyStyle>

namespace brivel {

class AppStyle final : public QProxyStyle {
 public:
  explicit AppStyle(int toolTipDelayMs);

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
  // Qt's own menus (a text field's context menu) are drawn rounded by the style sheet: their
  // window is made see-through and without the system's square shadow, so the corners show.
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;

  static constexpr int kIndicator = 18;

 private:
  int toolTipDelayMs_;
};

}  // namespace brivel
