#include "app/core/widgets/app_icon_box.h"

#include <QHash>
#include <QPainter>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AdaptiveColor AppIconBox::tintFor(AppIcon icon) {
  // A plain table lookup: this runs for every tile and chip that is painted.
  static const QList<AdaptiveColor>& palette = AppColors::tintPalette();
  return palette.at(int(::qHash(int(icon)) % size_t(palette.size())));
}

AppIconBox::AppIconBox(AppIcon icon, int size, std::optional<AdaptiveColor> color, AppIconBoxStyle style, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(color), style_(style) {
  setObjectName(QStringLiteral("appIconBox"));
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconBox::setIcon(AppIcon icon) {
  icon_ = icon;
  update();
}

void AppIconBox::setColor(std::optional<AdaptiveColor> color) {
  color_ = color;
  update();
}

void AppIconBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAppIconBox(painter, rect(), icon_, color(), style_);
}

void paintAppIconBox(QPainter& painter, const QRect& rect, AppIcon icon, AdaptiveColor color, const AppIconBoxStyle& style) {
  const QColor c = color.resolved();
  const int r = AppRadius::fit(rect.width());
  // Tiles repeat on every card of a list, over the same ground: the whole tile is copied from the
  // pixels it made there last time (its outline and icon lie inside it); drawn, its ground and
  // icon come from kept pictures.
  const QString key = QStringLiteral("icon box %1 %2 %3 %4 %5 %6")
                          .arg(int(icon))
                          .arg(c.rgba())
                          .arg(style.iconSize)
                          .arg(style.stroke)
                          .arg(style.fillOpacity)
                          .arg(style.borderOpacity);
  paintOverKeptGround(painter, QRectF(rect), key, [&](QPainter& p) {
    paintRoundedOutlined(p, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), r, atOpacity(c, style.fillOpacity), atOpacity(c, style.borderOpacity));
    const QRectF iconBox(QPointF(0, 0), QSizeF(style.iconSize, style.iconSize));
    paintAppIcon(p, icon, iconBox.translated(QRectF(rect).center() - iconBox.center()), c, style.stroke);
  }, 0);
}

}  // namespace brivel
