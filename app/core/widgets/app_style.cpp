/*
 * Overrides a few answers of the platform style and passes the rest to QProxyStyle. Indicators are
 * handled in two places that must agree: pixelMetric() reserves a square of kIndicator and
 * drawPrimitive() paints within it. Menus get their window attributes in polish(), which Qt calls
 * when it sets a widget up with this style.
 */
#include "app/core/widgets/app_style.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include "app/core/theme/app_colors.h"

namespace brivel {

AppStyle::AppStyle(int toolTipDelayMs) : toolTipDelayMs_(toolTipDelayMs) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const {
  if (hint == SH_ToolTip_WakeUpDelay) return toolTipDelayMs_;
  return QProxyStyle::styleHint(hint, option, widget, data);
}

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // Added to the existing flags, so the menu keeps its popup window type.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  }
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return kIndicator;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The partly checked state counts as on here, so it gets the brand colour too; the mark inside
  // tells the two apart.
  const bool on = option->state & (State_On | State_NoChange);
  const bool enabled = option->state & State_Enabled;
  // Fits the smaller side of the given rectangle, less 2 to leave room for the outline. In an 18
  // by 18 rectangle at the origin the side is 16, and the box runs from 0.5 to 16.5, because
  // QRect's centre is rounded down to 8.
  const qreal side = std::min<qreal>(kIndicator, std::min(option->rect.width(), option->rect.height())) - 2;
  const QRectF box(option->rect.center().x() - side / 2 + 0.5, option->rect.center().y() - side / 2 + 0.5, side, side);
  const QColor brand = AppColors::brandStrong;
  // The painter belongs to the caller, so the pen, brush, opacity and render hint changed below
  // have to be restored.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (!enabled) painter->setOpacity(0.5);
  if (element == PE_IndicatorRadioButton) {
    painter->setPen(QPen(on ? brand : QColor(AppColors::outline), 1.5));
    painter->setBrush(QColor(AppColors::surface));
    painter->drawEllipse(box);
    if (on) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(brand);
      painter->drawEllipse(box.center(), side * 0.26, side * 0.26);
    }
  } else {
    painter->setPen(on ? QPen(brand, 1.5) : QPen(QColor(AppColors::outline), 1.5));
    painter->setBrush(on ? brand : QColor(AppColors::surface));
    painter->drawRoundedRect(box, 5, 5);
    // Tested before the partly checked state, so the tick wins if both flags are set.
    if (option->state & State_On) {
      QPainterPath tick;
      // The points are fractions of the side, so the tick scales with the box: down from the left
      // to the low point, then up to the right.
      tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
      tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
      tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.32);
      painter->setPen(QPen(QColor(Qt::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
      painter->setPen(QPen(QColor(Qt::white), 2, Qt::SolidLine, Qt::RoundCap));
      // Inset by 28% at both ends; a side of 16 leaves a dash about 7 long.
      painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()), QPointF(box.right() - side * 0.28, box.center().y()));
    }
  }
  painter->restore();
}

}  // namespace brivel
