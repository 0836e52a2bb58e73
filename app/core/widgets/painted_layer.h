// Drawings that a widget repeats on every paint (an icon's strokes, a ring, a picture scaled into
// a circle) made once into a kept picture and copied from it.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace brivel {

// Paints what `draw` paints inside `area` (in the painter's coordinates) from a picture kept under
// `key` and the area's place in its pixel, made by `draw` the first time. `draw` must paint one
// layer, each pixel blended once (a fill, a stroke, a picture, also under a clip it sets itself),
// with everything it depends on (colours, sizes, texts) named in `key`: then the copy gives the
// same pixels. A painter that would not copy the picture 1:1 (turned or scaled, clipped, faded, not
// a raster) is given `draw` instead; so is an area over 256 px. True when the picture was copied.
bool paintKeptLayer(QPainter& painter, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw);

// As painter.drawRoundedRect(box, radius, radius) with a 1 px pen of `border` over `fill`,
// antialiased: the fill from a kept picture, the outline drawn (a thin line's pixels may be blended
// twice where its pieces meet, which a copy would not repeat).
void paintRoundedOutlined(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border);

}  // namespace brivel
