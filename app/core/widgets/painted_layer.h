// Drawings that a widget repeats on every paint (an icon's strokes, a ring, a picture scaled into
// a circle) made once into a kept picture and copied from it.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <initializer_list>

class QPainter;

namespace brivel {

// Paints what `draw` paints inside `area` (in the painter's coordinates) from a picture kept under
// `key` and the area's place in its pixel, made by `draw` the first time. `draw` must paint one
// layer, each pixel blended once (a fill, a stroke, a picture, also under a clip it sets itself),
// with everything it depends on (colours, sizes, texts) named in `key`: then the copy gives the
// same pixels. A painter that would not copy the picture 1:1 (turned or scaled, clipped, faded, not
// a raster) is given `draw` instead; so is an area over 256 px. True when the picture was copied.
bool paintKeptLayer(QPainter& painter, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw);

// Paints what `draw` paints inside `area` (in the painter's coordinates) grown by `margin` px, any
// drawing at all, as a copy of the pixels it made the last time it was drawn under `key` at the
// same place in its pixel, when the pixels under it are the ones it was drawn over then; else
// draws it, keeping those pixels before and after (not when it changed the outermost pixels read:
// it may reach past them). Only a painter into a window's store or an image with nothing between
// the drawing and its pixels (translated alone, no clip of its own, opaque, blending over), and
// only an area of at most 64 K pixels wholly inside what the paint may touch, is read. True when
// the pixels were copied.
bool paintOverKeptGround(QPainter& painter, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw, int margin = 2);
// Whether paintOverKeptGround copies on this thread (on unless turned off). Off, it draws each time:
// a fresh drawing to hold a window's pixels against (a widget's grab() paints into a pixmap whose
// image the copies read as they read a window's store).
void setKeptGroundCopies(bool on);

// The key of one item's kept drawing, written once and kept while what it names stays the same: a
// kind, numbers (colours, sizes, a direction, render hints), a font and a text, compared on each
// paint instead of written out again (a font's key alone cost more than copying a chip).
class KeptKey {
 public:
  const QString& of(const char* kind, std::initializer_list<qint64> parts, const QFont& font, const QString& text);

 private:
  const char* kind_ = nullptr;
  QList<qint64> parts_;
  QFont font_;
  QString text_;
  QString key_;
};

// As painter.drawRoundedRect(box, radius, radius) with a 1 px pen of `border` over `fill`,
// antialiased (drawRoundedOutlined), copied from the pixels it made over the same ground when it
// can be (paintOverKeptGround): a thin line's pixels may be blended twice where its pieces meet,
// which a copy of a picture drawn apart would not repeat.
void paintRoundedOutlined(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border);
// The drawing itself: the fill from a kept picture, the outline drawn.
void drawRoundedOutlined(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border);

}  // namespace brivel
