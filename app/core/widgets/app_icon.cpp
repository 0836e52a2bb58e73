/*
 * Draws icons as stroked paths on a 24-unit grid and keeps finished pixels, so that painting the
 * same picture again is a plain image copy. paintAppIcon hands its drawing to paintKeptLayer,
 * which on a miss lets glyphOf build the paths and drawGlyph stroke them into a transparent image,
 * then copies that image. For drawings that blend more than once, paintOverKeptGround keeps the
 * target's pixels from before and after, and copies the result only while the ground is bit for
 * bit the same. The picture caches, the font numbers behind KeptKey and the copy switch are per
 * thread. A caller's key must name whatever shapes the pixels, except the size and the sub-pixel
 * position, which LayerKey adds.
 */
#include "app/core/widgets/app_icon.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>

#include "app/core/widgets/painted_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brivel {

namespace {

// Outlines on the 24-unit grid. `fill` collects the shapes that an icon fills even as a line
// icon (the dot of "info", the sun's centre stays a line).
struct Glyph {
  // Every stroke of the icon. drawGlyph uses it for a plain icon, and also for a filled one whose
  // `closed` is empty; only star and heart set `closed`.
  QPainterPath line;
  QPainterPath closed;  // outline that `filled` fills
};

// Starts a new subpath and leaves the current position at the last point, so a cubicTo straight
// after it continues the same stroke (stethoscope and the thumbs rely on this). Needs at least one
// point, because the first is read without a check.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points) {
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
}

// Adds a closed subpath of its own, so a stroke that follows has to begin with moveTo or polyline.
void circle(QPainterPath& path, QPointF centre, qreal r) { path.addEllipse(centre, r, r); }

void rounded(QPainterPath& path, QRectF rect, qreal r) { path.addRoundedRect(rect, r, r); }

// Builds the paths afresh on each call, with y growing downward. paintAppIcon calls it inside its
// draw callback, so it runs only when pixels really have to be made. The switch has no default: a
// value without a case would give an empty glyph that draws nothing.
Glyph glyphOf(AppIcon icon) {
  Glyph g;
  QPainterPath& p = g.line;
  switch (icon) {
    case AppIcon::search:
      circle(p, {10.5, 10.5}, 6.5);
      polyline(p, {{15.5, 15.5}, {20.5, 20.5}});
      break;
    case AppIcon::close:
      polyline(p, {{6, 6}, {18, 18}});
      polyline(p, {{18, 6}, {6, 18}});
      break;
    case AppIcon::chevronLeft:
      polyline(p, {{15, 5}, {8, 12}, {15, 19}});
      break;
    case AppIcon::chevronRight:
      polyline(p, {{9, 5}, {16, 12}, {9, 19}});
      break;
    case AppIcon::chevronDown:
      polyline(p, {{5, 9}, {12, 16}, {19, 9}});
      break;
    case AppIcon::check:
      polyline(p, {{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
      break;
    case AppIcon::plus:
      polyline(p, {{12, 5}, {12, 19}});
      polyline(p, {{5, 12}, {19, 12}});
      break;
    case AppIcon::minus:
      polyline(p, {{5, 12}, {19, 12}});
      break;
    case AppIcon::minusCircle:
      circle(p, {12, 12}, 8.5);
      polyline(p, {{8, 12}, {16, 12}});
      break;
    case AppIcon::circle:
      circle(p, {12, 12}, 8.5);
      break;
    case AppIcon::star: {
      QPainterPath star;
      // Ten points 36° apart, alternating between the outer radius 9.5 and the inner 4.2. -90° is
      // straight up because y grows downward: i = 0 gives (12, 3.3), i = 1 gives about (14.5,
      // 9.4). The centre sits at 12.8 because the lowest tips reach only to about 20.5, which puts
      // the star's middle near 12.
      for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? 9.5 : 4.2;
        const qreal a = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF pt(12 + r * qCos(a), 12.8 + r * qSin(a));
        if (i == 0) star.moveTo(pt); else star.lineTo(pt);
      }
      // Joins the last inner point to the top tip, so that this corner gets a line join instead of
      // two loose caps.
      star.closeSubpath();
      p.addPath(star);
      g.closed = star;
      break;
    }
    case AppIcon::sun:
      circle(p, {12, 12}, 4);
      // Eight rays 45° apart, from radius 7 to 9.5, which leaves a gap of 3 units around the disc.
      // The first runs from (19, 12) to (21.5, 12).
      for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(i * 45.0);
        polyline(p, {{12 + 7 * qCos(a), 12 + 7 * qSin(a)}, {12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)}});
      }
      break;
    case AppIcon::moon: {
      QPainterPath outer;
      circle(outer, {12, 12}, 8.5);
      QPainterPath bite;
      circle(bite, {16.5, 8}, 7);
      // Subtracting the shapes as areas leaves a single crescent outline, open to the upper right.
      // Adding both circles to the path would stroke them in full instead.
      p.addPath(outer.subtracted(bite));
      break;
    }
    case AppIcon::user:
      circle(p, {12, 8}, 4);
      // Shoulders as two mirrored curves that meet at (12, 14), left open at the bottom.
      p.moveTo(4.5, 20.5);
      p.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      p.cubicTo(15.5, 14, 18.5, 15.5, 19.5, 20.5);
      break;
    case AppIcon::users:
      circle(p, {9, 8.5}, 3.5);
      p.moveTo(2.5, 20);
      p.cubicTo(3.2, 15.8, 5.8, 14.3, 9, 14.3);
      p.cubicTo(12.2, 14.3, 14.8, 15.8, 15.5, 20);
      p.moveTo(15.5, 5.2);
      p.cubicTo(17.5, 5.6, 18.5, 7, 18.5, 8.5);
      p.cubicTo(18.5, 10, 17.5, 11.4, 15.5, 11.8);
      p.moveTo(17.5, 14.6);
      p.cubicTo(19.6, 15.3, 21, 17, 21.5, 20);
      break;
    case AppIcon::calendar:
      rounded(p, {3.5, 5, 17, 15.5}, 2.5);
      polyline(p, {{3.5, 10}, {20.5, 10}});
      polyline(p, {{8, 3}, {8, 7}});
      polyline(p, {{16, 3}, {16, 7}});
      break;
    case AppIcon::clock:
      circle(p, {12, 12}, 8.5);
      polyline(p, {{12, 7}, {12, 12}, {15.5, 14}});
      break;
    case AppIcon::wallet:
      rounded(p, {3, 6, 18, 13.5}, 2.5);
      polyline(p, {{5.5, 6}, {15.5, 3.5}, {17, 6}});
      rounded(p, {14.5, 10.5, 6.5, 4.5}, 1.5);
      break;
    case AppIcon::bell:
      p.moveTo(6, 16.5);
      p.lineTo(6, 11);
      p.cubicTo(6, 7.2, 8.6, 4.5, 12, 4.5);
      p.cubicTo(15.4, 4.5, 18, 7.2, 18, 11);
      p.lineTo(18, 16.5);
      p.lineTo(19.5, 18);
      p.lineTo(4.5, 18);
      p.closeSubpath();
      p.moveTo(10, 20.5);
      p.lineTo(14, 20.5);
      break;
    case AppIcon::home:
      polyline(p, {{3.5, 11}, {12, 4}, {20.5, 11}});
      polyline(p, {{6, 9.5}, {6, 20}, {18, 20}, {18, 9.5}});
      polyline(p, {{10, 20}, {10, 14.5}, {14, 14.5}, {14, 20}});
      break;
    case AppIcon::store:
      polyline(p, {{4.5, 4.5}, {19.5, 4.5}, {21, 9.5}, {3, 9.5}, {4.5, 4.5}});
      polyline(p, {{5, 9.5}, {5, 20}, {19, 20}, {19, 9.5}});
      polyline(p, {{9.5, 20}, {9.5, 14.5}, {14.5, 14.5}, {14.5, 20}});
      break;
    case AppIcon::paw:
      // Four toes placed evenly about x = 12.5, which is also the axis of the pad below them.
      p.addEllipse(QPointF(7, 9), 1.8, 2.3);
      p.addEllipse(QPointF(10.5, 5.8), 1.8, 2.3);
      p.addEllipse(QPointF(14.5, 5.8), 1.8, 2.3);
      p.addEllipse(QPointF(18, 9), 1.8, 2.3);
      p.moveTo(12.5, 11.5);
      p.cubicTo(15.5, 11.5, 18.5, 16, 17.5, 18.5);
      p.cubicTo(16.5, 20.5, 14, 19.5, 12.5, 19.5);
      p.cubicTo(11, 19.5, 8.5, 20.5, 7.5, 18.5);
      p.cubicTo(6.5, 16, 9.5, 11.5, 12.5, 11.5);
      p.closeSubpath();
      break;
    case AppIcon::phone:
      p.moveTo(5, 4.5);
      p.lineTo(8.5, 4.5);
      p.lineTo(10, 8.5);
      p.lineTo(8, 10);
      p.cubicTo(9, 12.2, 11.8, 15, 14, 16);
      p.lineTo(15.5, 14);
      p.lineTo(19.5, 15.5);
      p.lineTo(19.5, 19);
      p.cubicTo(19.5, 19.6, 19, 20, 18.5, 20);
      p.cubicTo(10.5, 19.5, 4.5, 13.5, 4, 5.5);
      p.cubicTo(4, 5, 4.4, 4.5, 5, 4.5);
      p.closeSubpath();
      break;
    case AppIcon::mapPin:
      p.moveTo(12, 21);
      p.cubicTo(12, 21, 5, 14.8, 5, 10);
      p.cubicTo(5, 6, 8.2, 3, 12, 3);
      p.cubicTo(15.8, 3, 19, 6, 19, 10);
      p.cubicTo(19, 14.8, 12, 21, 12, 21);
      p.closeSubpath();
      circle(p, {12, 10}, 2.5);
      break;
    case AppIcon::edit:
      polyline(p, {{4, 20}, {4.8, 16}, {15.5, 5.3}, {18.7, 8.5}, {8, 19.2}, {4, 20}});
      polyline(p, {{13.5, 7.3}, {16.7, 10.5}});
      break;
    case AppIcon::trash:
      polyline(p, {{4, 7}, {20, 7}});
      polyline(p, {{9, 7}, {9.5, 4}, {14.5, 4}, {15, 7}});
      polyline(p, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
      polyline(p, {{10, 11}, {10, 16}});
      polyline(p, {{14, 11}, {14, 16}});
      break;
    case AppIcon::info:
      circle(p, {12, 12}, 8.5);
      polyline(p, {{12, 11}, {12, 16.5}});
      // A segment of only 0.2 units: the pen's round caps in drawGlyph turn it into a dot as wide
      // as the stroke. The alert, banknote and wifiOff icons make their dots the same way.
      polyline(p, {{12, 7.8}, {12, 8}});
      break;
    case AppIcon::alert:
      polyline(p, {{12, 3.5}, {21, 19.5}, {3, 19.5}, {12, 3.5}});
      // The polyline already returns to its first point; closing the subpath makes the apex a
      // round join rather than two overlapping ends.
      p.closeSubpath();
      polyline(p, {{12, 9.5}, {12, 13.5}});
      polyline(p, {{12, 16.3}, {12, 16.5}});
      break;
    case AppIcon::chart:
      polyline(p, {{4, 4}, {4, 20}, {20, 20}});
      polyline(p, {{8.5, 16}, {8.5, 12}});
      polyline(p, {{12.5, 16}, {12.5, 8}});
      polyline(p, {{16.5, 16}, {16.5, 10.5}});
      break;
    case AppIcon::document:
      polyline(p, {{6, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 20.5}, {6, 20.5}, {6, 3.5}});
      p.closeSubpath();
      polyline(p, {{14, 3.5}, {14, 8}, {18.5, 8}});
      polyline(p, {{9, 12.5}, {15.5, 12.5}});
      polyline(p, {{9, 16}, {15.5, 16}});
      break;
    case AppIcon::heart:
      p.moveTo(12, 19.5);
      p.cubicTo(7, 16, 3.5, 12.8, 3.5, 9);
      p.cubicTo(3.5, 6.3, 5.6, 4.5, 8, 4.5);
      p.cubicTo(9.7, 4.5, 11.2, 5.5, 12, 7);
      p.cubicTo(12.8, 5.5, 14.3, 4.5, 16, 4.5);
      p.cubicTo(18.4, 4.5, 20.5, 6.3, 20.5, 9);
      p.cubicTo(20.5, 12.8, 17, 16, 12, 19.5);
      p.closeSubpath();
      // `p` refers to g.line, so this copies the outline as it stands here. A stroke added to `p`
      // later would not be part of the filled shape.
      g.closed = p;
      break;
    case AppIcon::shield:
      p.moveTo(12, 3.5);
      p.lineTo(19, 6.5);
      p.lineTo(19, 11.5);
      p.cubicTo(19, 15.8, 16, 19, 12, 20.5);
      p.cubicTo(8, 19, 5, 15.8, 5, 11.5);
      p.lineTo(5, 6.5);
      p.closeSubpath();
      polyline(p, {{9, 12}, {11.2, 14.2}, {15.2, 10}});
      break;
    case AppIcon::logout:
      polyline(p, {{10, 4}, {5, 4}, {5, 20}, {10, 20}});
      polyline(p, {{9.5, 12}, {20, 12}});
      polyline(p, {{16, 8}, {20, 12}, {16, 16}});
      break;
    case AppIcon::eye:
      p.moveTo(2.5, 12);
      p.cubicTo(4.8, 7.8, 8.2, 5.5, 12, 5.5);
      p.cubicTo(15.8, 5.5, 19.2, 7.8, 21.5, 12);
      p.cubicTo(19.2, 16.2, 15.8, 18.5, 12, 18.5);
      p.cubicTo(8.2, 18.5, 4.8, 16.2, 2.5, 12);
      p.closeSubpath();
      circle(p, {12, 12}, 3);
      break;
    case AppIcon::eyeOff:
      // The eye's outline in two pieces with gaps at the upper left and lower right, where the
      // diagonal strike passes. The pupil is left out.
      p.moveTo(6.2, 7.6);
      p.cubicTo(4.7, 8.7, 3.5, 10.2, 2.5, 12);
      p.cubicTo(4.8, 16.2, 8.2, 18.5, 12, 18.5);
      p.cubicTo(13.8, 18.5, 15.4, 18, 16.9, 17.1);
      p.moveTo(9.8, 5.8);
      p.cubicTo(10.5, 5.6, 11.2, 5.5, 12, 5.5);
      p.cubicTo(15.8, 5.5, 19.2, 7.8, 21.5, 12);
      p.cubicTo(21, 13, 20.3, 13.9, 19.6, 14.7);
      polyline(p, {{3.5, 3.5}, {20.5, 20.5}});
      break;
    case AppIcon::lock:
      rounded(p, {5, 10.5, 14, 10}, 2.5);
      p.moveTo(8, 10.5);
      p.lineTo(8, 7.5);
      p.cubicTo(8, 5.2, 9.8, 3.5, 12, 3.5);
      p.cubicTo(14.2, 3.5, 16, 5.2, 16, 7.5);
      p.lineTo(16, 10.5);
      break;
    case AppIcon::box:
      // The hexagonal silhouette first, then the three inner edges that meet at the centre (12,
      // 12).
      polyline(p, {{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}, {12, 3}});
      polyline(p, {{4, 7.5}, {12, 12}, {20, 7.5}});
      polyline(p, {{12, 12}, {12, 21}});
      break;
    case AppIcon::tag:
      polyline(p, {{3.5, 3.5}, {11.5, 3.5}, {20.5, 12.5}, {12.5, 20.5}, {3.5, 11.5}, {3.5, 3.5}});
      p.closeSubpath();
      circle(p, {8, 8}, 1.5);
      break;
    case AppIcon::car:
      polyline(p, {{3.5, 17}, {3.5, 12}, {6, 6.5}, {18, 6.5}, {20.5, 12}, {20.5, 17}, {3.5, 17}});
      p.closeSubpath();
      polyline(p, {{3.5, 12}, {20.5, 12}});
      circle(p, {7.5, 17}, 2);
      circle(p, {16.5, 17}, 2);
      break;
    case AppIcon::message:
    case AppIcon::chat:
      p.moveTo(4, 5.5);
      p.lineTo(20, 5.5);
      p.lineTo(20, 16.5);
      p.lineTo(10, 16.5);
      p.lineTo(5.5, 20);
      p.lineTo(5.5, 16.5);
      p.lineTo(4, 16.5);
      p.closeSubpath();
      // Both icons share the bubble; chat stops here and message goes on to add the two text
      // lines.
      if (icon == AppIcon::chat) break;
      polyline(p, {{8, 9.5}, {16, 9.5}});
      polyline(p, {{8, 12.8}, {13, 12.8}});
      break;
    case AppIcon::sliders:
      polyline(p, {{4, 7}, {20, 7}});
      polyline(p, {{4, 12}, {20, 12}});
      polyline(p, {{4, 17}, {20, 17}});
      circle(p, {15, 7}, 2);
      circle(p, {8.5, 12}, 2);
      circle(p, {13.5, 17}, 2);
      break;
    case AppIcon::card:
      rounded(p, {2.5, 5.5, 19, 13}, 2.5);
      polyline(p, {{2.5, 10}, {21.5, 10}});
      polyline(p, {{6, 15}, {10, 15}});
      break;
    case AppIcon::alertCircle:
      circle(p, {12, 12}, 8.5);
      polyline(p, {{12, 7.8}, {12, 12.8}});
      polyline(p, {{12, 16}, {12, 16.2}});
      break;
    case AppIcon::refresh: {
      const QRectF ring(4.5, 4.5, 15, 15);
      // Qt measures arc angles in degrees, counter-clockwise from three o'clock. Without
      // arcMoveTo, arcTo would first draw a line from the current position to the arc's start. The
      // arc runs from 50° over 285°, leaving a 75° gap next to the arrow head drawn below.
      p.arcMoveTo(ring, 50);
      p.arcTo(ring, 50, 285);
      polyline(p, {{17.6, 2.9}, {16.9, 6.6}, {13.2, 5.9}});
      break;
    }
    case AppIcon::image:
      rounded(p, {3.5, 4.5, 17, 15}, 2);
      circle(p, {9, 9.5}, 1.6);
      polyline(p, {{4, 17}, {9, 12.5}, {13, 16}, {16, 13}, {20, 16.5}});
      break;
    case AppIcon::imageUp:
      rounded(p, {3, 7, 13.5, 13}, 2);
      polyline(p, {{3.5, 17.5}, {7.5, 13.5}, {11, 16.5}, {16, 12.5}});
      polyline(p, {{19.5, 10}, {19.5, 3}});
      polyline(p, {{17, 5.5}, {19.5, 3}, {22, 5.5}});
      break;
    case AppIcon::imagePlus:
      rounded(p, {3, 7, 13.5, 13}, 2);
      polyline(p, {{3.5, 17.5}, {7.5, 13.5}, {11, 16.5}, {16, 12.5}});
      polyline(p, {{19.5, 3}, {19.5, 9}});
      polyline(p, {{16.5, 6}, {22.5, 6}});
      break;
    case AppIcon::settings:
      circle(p, {12, 12}, 3);
      circle(p, {12, 12}, 6.8);
      // Eight teeth 45° apart that start exactly on the outer ring, radius 6.8, and end at 9.3;
      // the first goes from (18.8, 12) to (21.3, 12).
      for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        polyline(p, {{12 + 6.8 * std::cos(a), 12 + 6.8 * std::sin(a)}, {12 + 9.3 * std::cos(a), 12 + 9.3 * std::sin(a)}});
      }
      break;
    case AppIcon::history: {
      const QRectF ring(3.5, 3.5, 17, 17);
      p.arcMoveTo(ring, 160);
      // A negative sweep runs clockwise: from 160° over the top, right and bottom to 200°, which
      // leaves a 40° gap on the left by the arrow head.
      p.arcTo(ring, 160, -320);
      polyline(p, {{2.6, 6.8}, {3.9, 10.2}, {7.3, 8.9}});
      polyline(p, {{12, 7.5}, {12, 12}, {15, 14}});
      break;
    }
    case AppIcon::mail:
      rounded(p, {3, 5.5, 18, 13}, 2);
      polyline(p, {{3.8, 7}, {12, 13}, {20.2, 7}});
      break;
    case AppIcon::qrCode:
      rounded(p, {4, 4, 6, 6}, 1);
      rounded(p, {14, 4, 6, 6}, 1);
      rounded(p, {4, 14, 6, 6}, 1);
      polyline(p, {{14, 14}, {14, 16.5}});
      polyline(p, {{17, 14}, {20, 14}});
      polyline(p, {{17, 17}, {17, 20}, {20, 20}, {20, 17}});
      break;
    case AppIcon::bug:
      p.addEllipse(QRectF(8, 8.5, 8, 11.5));
      circle(p, {12, 6}, 2.2);
      polyline(p, {{12, 12}, {12, 20}});
      polyline(p, {{8, 11}, {4.5, 9.5}});
      polyline(p, {{8, 14.5}, {4, 14.5}});
      polyline(p, {{8.6, 17.8}, {5, 19.5}});
      polyline(p, {{16, 11}, {19.5, 9.5}});
      polyline(p, {{16, 14.5}, {20, 14.5}});
      polyline(p, {{15.4, 17.8}, {19, 19.5}});
      break;
    case AppIcon::ruler:
      polyline(p, {{3, 15.5}, {15.5, 3}, {21, 8.5}, {8.5, 21}, {3, 15.5}});
      p.closeSubpath();
      polyline(p, {{7, 11.5}, {9, 13.5}});
      polyline(p, {{9.8, 8.7}, {11.3, 10.2}});
      polyline(p, {{12.6, 5.9}, {14.6, 7.9}});
      break;
    case AppIcon::userCheck:
      circle(p, {9, 8}, 3.5);
      p.moveTo(2.5, 20);
      p.cubicTo(3, 14.5, 15, 14.5, 15.5, 20);
      polyline(p, {{15.5, 11}, {17.5, 13}, {21.5, 8.5}});
      break;
    case AppIcon::notePad:
      rounded(p, {5, 3.5, 14, 17}, 2);
      polyline(p, {{8.5, 8.5}, {15.5, 8.5}});
      polyline(p, {{8.5, 12}, {15.5, 12}});
      polyline(p, {{8.5, 15.5}, {12.5, 15.5}});
      break;
    case AppIcon::percent: {
      QPolygonF seal;
      // Twenty-four vertices 15° apart, alternating between radius 9 and 7.6, make a seal with
      // twelve points.
      for (int i = 0; i < 24; ++i) {
        const qreal a = i * M_PI / 12;
        const qreal r = i % 2 ? 7.6 : 9;
        seal << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
      }
      // addPolygon adds an open subpath, so the first vertex is repeated to draw the last edge.
      seal << seal.first();
      p.addPolygon(seal);
      polyline(p, {{9, 15}, {15, 9}});
      circle(p, {9.4, 9.4}, 1);
      circle(p, {14.6, 14.6}, 1);
      break;
    }
    case AppIcon::banknote:
      rounded(p, {2.5, 6.5, 19, 11}, 2);
      circle(p, {12, 12}, 2.5);
      polyline(p, {{6, 12}, {6.2, 12}});
      polyline(p, {{17.8, 12}, {18, 12}});
      break;
    case AppIcon::clipboard:
      rounded(p, {5, 4.5, 14, 16.5}, 2);
      rounded(p, {9, 3, 6, 3.2}, 1);
      polyline(p, {{8.5, 11}, {15.5, 11}});
      polyline(p, {{8.5, 14.5}, {13.5, 14.5}});
      break;
    case AppIcon::switchUser:
      circle(p, {8, 6.8}, 2.6);
      circle(p, {16, 6.8}, 2.6);
      p.moveTo(3.5, 14);
      p.cubicTo(4, 10.5, 12, 10.5, 12.5, 14);
      p.moveTo(11.5, 14);
      p.cubicTo(12, 10.5, 20, 10.5, 20.5, 14);
      polyline(p, {{5, 16.5}, {19, 16.5}});
      polyline(p, {{17, 15}, {19, 16.5}, {17, 18}});
      polyline(p, {{19, 20.5}, {5, 20.5}});
      polyline(p, {{7, 19}, {5, 20.5}, {7, 22}});
      break;
    case AppIcon::moreVertical:
      for (const qreal y : {5.5, 12.0, 18.5}) circle(p, {12, y}, 1.1);
      break;
    case AppIcon::mic:
    case AppIcon::micOff:
      rounded(p, {9, 3, 6, 11}, 3);
      p.moveTo(5.5, 11);
      p.cubicTo(5.5, 14.8, 8.4, 17.5, 12, 17.5);
      p.cubicTo(15.6, 17.5, 18.5, 14.8, 18.5, 11);
      polyline(p, {{12, 17.5}, {12, 21}});
      polyline(p, {{8.5, 21}, {15.5, 21}});
      // Everything above is shared with the plain microphone; the off state only adds the strike.
      // The video pair works the same way.
      if (icon == AppIcon::micOff) polyline(p, {{3.5, 3.5}, {20.5, 20.5}});
      break;
    case AppIcon::video:
    case AppIcon::videoOff:
      rounded(p, {3, 7, 12.5, 10}, 2);
      polyline(p, {{15.5, 10.5}, {21, 7.5}, {21, 16.5}, {15.5, 13.5}});
      if (icon == AppIcon::videoOff) polyline(p, {{3.5, 3.5}, {20.5, 20.5}});
      break;
    case AppIcon::cameraSwitch:
      rounded(p, {3, 7, 18, 12.5}, 2.5);
      polyline(p, {{8.5, 7}, {10, 4.5}, {14, 4.5}, {15.5, 7}});
      p.moveTo(8.5, 13);
      p.cubicTo(8.5, 11, 10, 10, 12, 10);
      p.cubicTo(13.3, 10, 14.4, 10.6, 15, 11.5);
      polyline(p, {{15.3, 9.7}, {15.2, 11.7}, {13.3, 11.6}});
      p.moveTo(15.5, 13.5);
      p.cubicTo(15.5, 15.5, 14, 16.5, 12, 16.5);
      p.cubicTo(10.7, 16.5, 9.6, 15.9, 9, 15);
      polyline(p, {{8.7, 16.8}, {8.8, 14.8}, {10.7, 14.9}});
      break;
    case AppIcon::volumeHigh:
    case AppIcon::volumeLow:
      polyline(p, {{4, 9.5}, {7.5, 9.5}, {12, 5.5}, {12, 18.5}, {7.5, 14.5}, {4, 14.5}, {4, 9.5}});
      p.moveTo(15, 9.5);
      p.cubicTo(16.2, 10.8, 16.2, 13.2, 15, 14.5);
      // The louder icon is the quieter one plus a second, wider wave.
      if (icon == AppIcon::volumeHigh) {
        p.moveTo(17.8, 6.8);
        p.cubicTo(20.6, 9.6, 20.6, 14.4, 17.8, 17.2);
      }
      break;
    case AppIcon::phoneHangUp:
      p.moveTo(2.5, 13.5);
      p.cubicTo(7.5, 8.5, 16.5, 8.5, 21.5, 13.5);
      p.lineTo(19.5, 16.5);
      p.lineTo(16, 15);
      p.lineTo(15.5, 12.5);
      p.cubicTo(13.2, 11.7, 10.8, 11.7, 8.5, 12.5);
      p.lineTo(8, 15);
      p.lineTo(4.5, 16.5);
      p.closeSubpath();
      break;
    case AppIcon::dashboard:
      rounded(p, {4, 4, 7, 7}, 1.8);
      rounded(p, {13, 4, 7, 7}, 1.8);
      rounded(p, {4, 13, 7, 7}, 1.8);
      rounded(p, {13, 13, 7, 7}, 1.8);
      break;
    case AppIcon::menu:
      polyline(p, {{4, 6.5}, {20, 6.5}});
      polyline(p, {{4, 12}, {20, 12}});
      polyline(p, {{4, 17.5}, {20, 17.5}});
      break;
    case AppIcon::bed:
      polyline(p, {{3, 6}, {3, 19}});
      polyline(p, {{3, 15}, {21, 15}});
      polyline(p, {{21, 19}, {21, 12.5}, {19, 10.5}, {11, 10.5}, {11, 15}});
      circle(p, {7, 12}, 1.8);
      break;
    case AppIcon::school:
      polyline(p, {{3.5, 20}, {20.5, 20}});
      polyline(p, {{5, 20}, {5, 11}, {12, 7.5}, {19, 11}, {19, 20}});
      rounded(p, {10, 15, 4, 5}, 0.8);
      polyline(p, {{12, 7.5}, {12, 3}, {16, 4.2}, {12, 5.4}});
      break;
    case AppIcon::headset:
      p.moveTo(4.5, 14);
      p.cubicTo(4.5, 3.5, 19.5, 3.5, 19.5, 14);
      rounded(p, {4, 13, 4, 6.5}, 1.5);
      rounded(p, {16, 13, 4, 6.5}, 1.5);
      polyline(p, {{18, 19.5}, {18, 20.5}, {13.5, 21}});
      break;
    case AppIcon::smartphone:
      rounded(p, {6.5, 2.5, 11, 19}, 2.2);
      polyline(p, {{10.5, 18.2}, {13.5, 18.2}});
      break;
    case AppIcon::send:
      // One stroke draws the whole plane by passing the tip (20.5, 3.5) and the inner corner
      // (10.5, 13.5) twice; the edge between them is the fold both wings share.
      polyline(p, {{20.5, 3.5}, {3.5, 10.5}, {10.5, 13.5}, {20.5, 3.5}, {13.5, 20.5}, {10.5, 13.5}});
      break;
    case AppIcon::folder:
      polyline(p, {{3.5, 18}, {3.5, 6}, {9.5, 6}, {11.5, 8.5}, {20.5, 8.5}, {20.5, 18}, {19.5, 19}, {4.5, 19}, {3.5, 18}});
      polyline(p, {{3.5, 11}, {20.5, 11}});
      break;
    case AppIcon::wifiOff: {
      // Three arcs over a dot, struck through.
      const QRectF outer(2, 5, 20, 20), middle(5.5, 8.5, 13, 13), inner(9, 12, 6, 6);
      // The three boxes share the centre (12, 15), with radii 10, 6.5 and 3. Each arc covers the
      // top quarter, from 45° to 135°.
      for (const QRectF& ring : {outer, middle, inner}) {
        p.arcMoveTo(ring, 45);
        p.arcTo(ring, 45, 90);
      }
      polyline(p, {{12, 19.2}, {12, 19.4}});
      polyline(p, {{3.5, 3.5}, {20.5, 20.5}});
      break;
    }
    case AppIcon::stethoscope:
      polyline(p, {{5.5, 3.5}, {4.5, 3.5}, {4.5, 9}});
      // Continues from (4.5, 9), where the polyline above ended, to form the bottom of the U.
      p.cubicTo(4.5, 13.5, 11.5, 13.5, 11.5, 9);
      polyline(p, {{11.5, 9}, {11.5, 3.5}, {10.5, 3.5}});
      p.moveTo(8, 12.3);
      p.cubicTo(8, 20.5, 17.5, 21, 17.5, 15);
      circle(p, {17.5, 13}, 2);
      break;
    case AppIcon::bone:
      // A shaft with two rounded knobs at each end, lying on the diagonal.
      circle(p, {6, 8.5}, 2.5);
      circle(p, {8.5, 6}, 2.5);
      circle(p, {15.5, 18}, 2.5);
      circle(p, {18, 15.5}, 2.5);
      polyline(p, {{8.6, 10.4}, {13.6, 15.4}});
      polyline(p, {{10.4, 8.6}, {15.4, 13.6}});
      break;
    case AppIcon::scissors:
      circle(p, {6.5, 6.5}, 2.8);
      circle(p, {6.5, 17.5}, 2.8);
      polyline(p, {{8.6, 8.4}, {20, 17.5}});
      polyline(p, {{8.6, 15.6}, {20, 6.5}});
      break;
    case AppIcon::syringe:
      polyline(p, {{17, 3}, {21, 7}});
      polyline(p, {{19, 5}, {15.5, 8.5}});
      polyline(p, {{13, 6}, {18, 11}});
      polyline(p, {{16.8, 9.8}, {7.5, 19}, {5, 16.5}, {14.2, 7.2}});
      polyline(p, {{6.2, 17.8}, {3, 21}});
      polyline(p, {{12.5, 11.5}, {10.5, 9.5}});
      polyline(p, {{10, 14}, {8, 12}});
      break;
    case AppIcon::thumbsUp:
    case AppIcon::thumbsDown: {
      // Drawn pointing up; the down one is its mirror across the middle line.
      QPainterPath hand;
      rounded(hand, {3, 10.5, 4, 9.5}, 1);
      // Each polyline in this outline begins where the curve before it ended, so the separate
      // subpaths meet under round caps and read as one contour.
      polyline(hand, {{7, 11}, {10.5, 3.5}, {11.5, 3.5}});
      hand.cubicTo(13, 3.5, 13.5, 5, 13.5, 6);
      polyline(hand, {{13.5, 6}, {13, 9.5}, {18.5, 9.5}});
      hand.cubicTo(20, 9.5, 21, 10.8, 20.6, 12.2);
      polyline(hand, {{20.6, 12.2}, {19, 18.5}});
      hand.cubicTo(18.7, 19.4, 17.9, 20, 17, 20);
      polyline(hand, {{17, 20}, {7, 20}});
      // The matrix maps y to 24 - y and leaves x alone: the thumb's top at 3.5 lands at 20.5,
      // still inside the grid.
      p.addPath(icon == AppIcon::thumbsUp ? hand : QTransform(1, 0, 0, -1, 0, 24).map(hand));
      break;
    }
    case AppIcon::cloudOff:
    case AppIcon::cloudLightning:
      // A cloud whose base is open where the bolt passes.
      p.moveTo(icon == AppIcon::cloudLightning ? 9 : 7, 18);
      p.lineTo(6.5, 18);
      p.cubicTo(3.5, 18, 2.5, 15.5, 3, 13.8);
      p.cubicTo(3.5, 12, 5, 11, 6.5, 11.2);
      p.cubicTo(7, 7.5, 10, 5.5, 13, 6);
      p.cubicTo(15.5, 6.4, 17.3, 8.3, 17.6, 10.5);
      p.cubicTo(20, 10.7, 21.5, 12.5, 21.2, 14.7);
      p.cubicTo(21, 16.6, 19.5, 18, 17.5, 18);
      // The last curve ends at (17.5, 18). For the lightning cloud the base goes on to x = 15,
      // leaving 9 to 15 open; for cloudOff the target is the current point, so no visible length
      // is added.
      p.lineTo(icon == AppIcon::cloudLightning ? 15 : 17.5, 18);
      if (icon == AppIcon::cloudOff) polyline(p, {{3.5, 3.5}, {20.5, 20.5}});
      else polyline(p, {{13, 13}, {10.5, 17.5}, {13.5, 17.5}, {11, 22}});
      break;
    case AppIcon::power: {
      const QRectF ring(4, 5, 16, 16);
      // The arc starts at 125° and covers 290°, ending at 55°. That leaves a 70° gap centred on
      // the top, where the vertical bar comes through.
      p.arcMoveTo(ring, 125);
      p.arcTo(ring, 125, 290);
      polyline(p, {{12, 2.5}, {12, 11.5}});
      break;
    }
  }
  return g;
}

}  // namespace

// The chevron that points toward the end of a line: left in a right-to-left layout, right for any
// other direction value.
AppIcon endChevron(Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft ? AppIcon::chevronLeft : AppIcon::chevronRight;
}

namespace {

// Changes the painter's transform, pen, brush and render hints without putting them back.
// paintKeptLayer covers for that: it either saves and restores around the call or hands in a
// temporary painter.
void drawGlyph(QPainter& painter, const Glyph& glyph, QPointF origin, qreal scale, const QColor& color, qreal stroke, bool filled) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Translating before scaling puts grid point (x, y) at origin + scale * (x, y); in the other
  // order the origin would be scaled too.
  painter.translate(origin);
  painter.scale(scale, scale);
  // A filled icon without a closed outline falls through to the stroked form instead of vanishing.
  if (filled && !glyph.closed.isEmpty()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(glyph.closed);
  } else {
    // The stroke is given in device px; the grid is scaled, so divide it back.
    QPen pen(color, stroke / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // For a side of 20 the scale is 0.833, so a stroke of 1.5 px becomes a pen of 1.8 grid units,
    // which the transform brings back to 1.5 px.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph.line);
  }
}

// Identifies one kept picture. The phase is needed because antialiased edges change with the
// fraction of a pixel a drawing starts at, while a shift by whole pixels changes nothing. Colours,
// radii and the like are not fields here, so they have to be part of the name.
struct LayerKey {
  QString name;
  QSizeF size;
  QPointF phase;  // where in its first pixel the layer starts
  bool operator==(const LayerKey& o) const { return size == o.size && phase == o.phase && name == o.name; }
};

// Hashes the same fields that the comparison looks at; a field added to one belongs in the other
// as well. QCache finds it by argument-dependent lookup, so it has to stay in the key's namespace.
size_t qHash(const LayerKey& k, size_t seed = 0) { return qHashMulti(seed, k.name, k.size.width(), k.size.height(), k.phase.x(), k.phase.y()); }

}  // namespace

// Returns true when the pixels came from a kept image, including the call that has just made it,
// and false when `draw` ran on the painter itself. `draw` works in the painter's own coordinates
// and has to set the pen, brush and hints it needs, because on a miss it gets a fresh painter. It
// may reach at most kPad pixels past the area; anything beyond is cut off.
bool paintKeptLayer(QPainter& painter, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw) {
  // A one-layer drawing onto a transparent picture, copied 1:1 to the same place in its pixel,
  // blends to exactly the pixels the drawing makes. Painters that would copy it otherwise (turned,
  // scaled, clipped, faded, not raster) draw.
  const QTransform& device = painter.deviceTransform();
  // Only a pure shift allows a 1:1 copy, so a device with a pixel ratio other than 1, whose
  // transform carries a scale, draws each time. The size limit keeps single entries small: 256 x
  // 256 with padding and phase is at most 265 x 265 pixels, about 280 KB of the 4 MB.
  const bool copies = device.type() <= QTransform::TxTranslate && !painter.hasClipping() && painter.opacity() == 1.0 &&
                      painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.paintEngine() &&
                      painter.paintEngine()->type() == QPaintEngine::Raster && !area.isEmpty() && area.width() <= 256 && area.height() <= 256;
  if (!copies) {
    painter.save();
    draw(painter);
    painter.restore();
    return false;
  }
  const QPointF at = device.map(area.topLeft());
  // floor rather than a plain cast, so that the phase stays in 0..1 for negative positions too:
  // 10.25 gives pixel 10 and phase 0.25, -0.25 gives pixel -1 and phase 0.75.
  const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
  const LayerKey layerKey{key, area.size(), at - QPointF(pixel)};
  // Icons, rings and small panels in the theme's colours: a few hundred at most.
  thread_local QCache<LayerKey, QImage> kept(4 * 1024 * 1024);
  constexpr int kPad = 4;  // strokes and round caps reach past the area
  // The cache keeps ownership of the image. The pointer holds until an insert evicts it, and
  // nothing is inserted between the lookup, or the insert below, and the copy at the end.
  const QImage* image = kept.object(layerKey);
  if (!image) {
    // Rounds up after adding the phase, since a shifted drawing can touch one more pixel: width 20
    // at phase 0.25 needs 21, and with padding 29.
    auto* made = new QImage(int(std::ceil(area.width() + layerKey.phase.x())) + 2 * kPad, int(std::ceil(area.height() + layerKey.phase.y())) + 2 * kPad,
                            QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content; without this, leftover memory would show around the
    // shape.
    made->fill(Qt::transparent);
    {
      // The inner scope ends this painter before the image is cached and copied.
      QPainter p(made);
      // The drawing's own coordinates, moved so the area's corner lands at the same place in its pixel.
      p.translate(QPointF(kPad, kPad) + layerKey.phase - area.topLeft());
      draw(p);
    }
    image = made;
    // The cost is in bytes, matching the cache's limit. When insert refuses an entry, QCache has
    // already deleted the image, so the pointer must not be used again and the drawing goes to the
    // painter directly.
    if (!kept.insert(layerKey, made, int(made->sizeInBytes()))) {
      image = nullptr;
    }
    if (!image) {
      painter.save();
      draw(painter);
      painter.restore();
      return false;
    }
  }
  painter.save();
  painter.resetTransform();
  // A widget painted into its window's store keeps its offset in the device transform: from there
  // to the layer's pixel in whole steps.
  const QPointF base = painter.deviceTransform().map(QPointF(0, 0));
  // Steps back by the padding, so that the area's corner inside the image falls on its pixel in
  // the target. Whole-pixel positions keep the copy free of resampling.
  painter.drawImage(QPointF(pixel - QPoint(kPad, kPad)) - base, *image);
  painter.restore();
  return true;
}

namespace {

// What a drawing made of the pixels under it, with those pixels as they were before it.
struct KeptResult {
  // Both pictures cover the same rectangle, the area plus its margin, in the target's own format.
  QImage ground;
  QImage result;
};

// Whether `after` differs from `before` in the outer `ring` pixels of their rectangle.
bool ringChanged(const QImage& before, const QImage& after, int ring) {
  const int w = before.width();
  const int h = before.height();
  for (int y = 0; y < h; ++y) {
    const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
    const bool whole = y < ring || y >= h - ring;
    for (int x = 0; x < w; ++x) {
      // Jumps over the inside of a middle row: with w = 10 and ring = 1 it compares x = 0 and then
      // x = 9. The max stops x from moving backwards in images narrower than two rings, and the x
      // < w test below prevents a read past the row when the ring is 0.
      if (!whole && x == ring) x = std::max(ring, w - ring);
      if (x < w && a[x] != b[x]) return true;
    }
  }
  return false;
}

// Compares row by row, because the device's rows are longer than the rectangle's. The rectangle
// must lie inside the device, and both images need 32-bit pixels in the same format and the ground
// the rectangle's size; the caller checks this first.
bool sameGround(const QImage& device, const QRect& rect, const QImage& ground) {
  const qsizetype bytes = qsizetype(rect.width()) * 4;
  for (int y = 0; y < rect.height(); ++y)
    if (std::memcmp(device.constScanLine(rect.y() + y) + qsizetype(rect.x()) * 4, ground.constScanLine(y), size_t(bytes)) != 0) return false;
  return true;
}

}  // namespace

// Per thread, so setKeptGroundCopies affects only the thread that calls it. While off,
// paintOverKeptGround draws each time and neither reads nor fills its cache; entries already kept
// stay. paintKeptLayer does not look at it.
thread_local bool keptGroundCopies = true;

void setKeptGroundCopies(bool on) { keptGroundCopies = on; }

// Returns true only when a kept result was copied; the call that draws and fills the cache returns
// false. Unlike paintKeptLayer, it runs `draw` on the real painter over the real ground, so the
// drawing may blend several layers. `draw` must depend on nothing but the key, the size, the phase
// and the pixels below. `margin` is how many pixels around the area are read and kept as well.
bool paintOverKeptGround(QPainter& painter, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw, int margin) {
  // Each pixel a drawing touches ends as a function of what lay there before; so over the same
  // pixels, a copy of what it made last time is what it makes now, whatever it blends twice.
  const QTransform& device = painter.deviceTransform();
  // The engine's device is the surface really painted on, which for a widget is usually not the
  // widget itself. Its pixels can be compared only if it is an image, and the cast relies on the
  // devType test.
  QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
  const QImage* image = target && target->devType() == QInternal::Image ? static_cast<const QImage*>(target) : nullptr;
  // The depth has to be 32 because the comparisons step four bytes per pixel. The limit is on the
  // area, not on each side: 400 x 160 is 64,000 pixels and passes, 400 x 170 is 68,000 and is
  // drawn.
  const bool readable = image && image->depth() == 32 && device.type() <= QTransform::TxTranslate && !painter.hasClipping() &&
                        painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        engine->type() == QPaintEngine::Raster && !area.isEmpty() && area.width() * area.height() <= 64 * 1024;
  // Returns false so that the early exits can draw and report "not copied" in one statement.
  const auto drawn = [&] {
    painter.save();
    draw(painter);
    painter.restore();
    return false;
  };
  if (!readable || !keptGroundCopies) return drawn();
  const QPointF at = device.map(area.topLeft());
  const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
  const LayerKey layerKey{key, area.size(), at - QPointF(pixel)};
  margin = std::max(0, margin);
  // The rectangle in device pixels: an area of 40 x 20 at phase 0 with margin 2 becomes 44 x 24,
  // starting two pixels up and to the left.
  const QRect rect(pixel - QPoint(margin, margin), QSize(int(std::ceil(area.width() + layerKey.phase.x())) + 2 * margin,
                                                         int(std::ceil(area.height() + layerKey.phase.y())) + 2 * margin));
  // Pixels outside what this paint may touch would be kept as if drawn.
  const QRegion clip = engine->systemClip();
  // Reading pixels needs the whole rectangle inside the image. An empty system clip means no clip;
  // otherwise the rectangle must lie fully within it, since a partial repaint would leave half a
  // drawing in the kept result.
  if (!image->rect().contains(rect) || (!clip.isEmpty() && !QRegion(rect).subtracted(clip).isEmpty())) return drawn();
  // Badges, tiles, chips, panels, avatars and recurring lines of a screenful of cards, ground and
  // result each: some MB (a cache smaller than one screenful, filled in order, would keep none).
  thread_local QCache<LayerKey, KeptResult> kept(16 * 1024 * 1024);
  // Format and size are checked before sameGround, which relies on them. There is one entry per
  // key, so the same drawing on two different grounds in turn replaces its entry and is drawn each
  // time.
  if (const KeptResult* last = kept.object(layerKey); last && last->ground.format() == image->format() && last->ground.size() == rect.size() &&
                                                           sameGround(*image, rect, last->ground)) {
    painter.save();
    painter.resetTransform();
    // The result already contains the ground, so it replaces the pixels; blending it would apply
    // translucent parts a second time.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QPointF base = painter.deviceTransform().map(QPointF(0, 0));
    painter.drawImage(QPointF(rect.topLeft()) - base, last->result);
    painter.restore();
    return true;
  }
  // The order matters: copy the ground, draw, then copy the result. `image` is the live target, so
  // the same call gives different pixels before and after the drawing.
  auto* made = new KeptResult{image->copy(rect), {}};
  drawn();
  made->result = image->copy(rect);
  // A drawing seen to touch the outermost pixels read (a glyph past its box) might reach past
  // them: not kept.
  if (margin > 0 && ringChanged(made->ground, made->result, 1)) {
    // Not handed to the cache yet, so it is freed here; an older entry under the same key goes
    // too.
    delete made;
    kept.remove(layerKey);
  } else {
    // The cache takes ownership, and the cost counts both pictures. An area at the size limit
    // comes to about 512 KB plus its margin, so the 16 MB hold around thirty of those.
    kept.insert(layerKey, made, int(made->ground.sizeInBytes() + made->result.sizeInBytes()));
  }
  return false;
}

namespace {

// A font's place in the fonts seen on this thread: equal fonts draw alike, so one number names
// what the font's written key would (which costs more to write than a chip costs to copy).
// Past the limit the written key stands in, after a mark no number starts with.
void appendFontName(QString& key, const QFont& font) {
  thread_local QHash<QFont, int> seen;
  auto found = seen.constFind(font);
  // Numbers run from 1 to 65535 and so fit the single code unit written below. Entries are not
  // removed, which keeps a number tied to its font for the thread's life.
  if (found == seen.constEnd() && seen.size() < 0xFFFF) found = seen.insert(font, int(seen.size()) + 1);
  if (found != seen.constEnd()) {
    key += QChar(char16_t(1));
    key += QChar(char16_t(*found));
    return;
  }
  const QString written = font.key();
  key += QChar(char16_t(2));
  // The length in front marks where the font's key ends, so that it cannot run into the text
  // appended after it.
  key += QString::number(written.size()) + QLatin1Char(':') + written;
}

}  // namespace

// Remembers the last inputs and returns the finished key while they stay the same, so a repeated
// paint builds no string. The reference points to the member and changes with the next call that
// has other inputs.
const QString& KeptKey::of(const char* kind, std::initializer_list<qint64> parts, const QFont& font, const QString& text) {
  // `kind` is compared by address, not by content. Equal text at another address only costs a
  // rebuild, but a buffer rewritten in place would return the old key, so pass a string literal.
  if (!key_.isEmpty() && kind == kind_ && std::equal(parts.begin(), parts.end(), parts_.cbegin(), parts_.cend()) && font == font_ && text == text_)
    return key_;
  kind_ = kind;
  // Copied into a list because the initializer list's values end with the caller's expression.
  parts_ = QList<qint64>(parts);
  font_ = font;
  text_ = text;
  // Written as code units, not digits: the kind, how many numbers, each number as four units, the
  // font, then the text last (nothing after it can be mistaken for part of it).
  key_.clear();
  key_.reserve(qsizetype(std::strlen(kind)) + 2 + 4 * qsizetype(parts.size()) + 2 + text.size());
  key_ += QLatin1String(kind);
  // The count tells how many code units of numbers follow, so that lists of different length
  // cannot be read as one another.
  key_ += QChar(char16_t(parts.size()));
  // Lowest 16 bits first: 65537 becomes the units 1, 1, 0, 0. Going through quint64 keeps all 64
  // bits of a negative number.
  for (const qint64 part : parts)
    for (int shift = 0; shift < 64; shift += 16) key_ += QChar(char16_t(quint64(part) >> shift));
  appendFontName(key_, font);
  key_ += text;
  return key_;
}

// Two levels of keeping: the finished box is copied while the ground is unchanged, and when it is
// not, drawRoundedOutlined can still take the fill from paintKeptLayer. The position is left out
// of the key, since LayerKey adds the phase. rgba() carries the alpha, so translucent colours get
// keys of their own.
void paintRoundedOutlined(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border) {
  const QString key = QStringLiteral("outlined %1x%2 %3 %4 %5").arg(box.width()).arg(box.height()).arg(radius).arg(fill.rgba()).arg(border.rgba());
  // The outline's pen lies inside the box: nothing reaches past it.
  paintOverKeptGround(painter, box, key, [&](QPainter& p) { drawRoundedOutlined(p, box, radius, fill, border); }, 0);
}

// Only the fill goes through paintKeptLayer, which is meant for a single layer. The border is
// stroked on the painter afterwards, so that it blends over the fill already there.
void drawRoundedOutlined(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border) {
  paintKeptLayer(painter, box, QStringLiteral("rounded %1x%2 %3 %4").arg(box.width()).arg(box.height()).arg(radius).arg(fill.rgba()), [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
  });
  // The border is drawn on the caller's painter, so its pen, brush and hints are put back
  // afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, radius, radius);
  painter.restore();
}

// The icon takes the largest square centred in the box and is never stretched: in a 32 x 20 box
// the side is 20, the scale 0.833 and the origin 6 px in from the left. `stroke` is in the
// painter's units and does not grow with the box, so callers scale it themselves.
void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color, qreal stroke, bool filled) {
  const qreal side = std::min(box.width(), box.height());
  const qreal scale = side / 24.0;
  const QPointF origin = box.center() - QPointF(side / 2, side / 2);
  // Stroking an icon's paths costs far more than copying its pixels.
  const QString key = QStringLiteral("icon %1 %2 %3 %4 %5").arg(int(icon)).arg(side).arg(stroke).arg(int(filled)).arg(color.rgba());
  // The key holds the icon, side, stroke, fill flag and colour but not the origin, so the same
  // icon at other whole-pixel positions shares one picture.
  paintKeptLayer(painter, QRectF(origin, QSizeF(side, side)), key, [&](QPainter& p) { drawGlyph(p, glyphOf(icon), origin, scale, color, stroke, filled); });
}

// The size is fixed here for good; it is also kept to scale the stroke in paintEvent.
AppIconView::AppIconView(AppIcon icon, int size, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(color) {
  setFixedSize(size, size);
  // Clicks and hovers pass through to the widget below, so that an icon placed on a button does
  // not swallow its input.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Schedules a repaint even if the icon is unchanged; the painting itself happens later in
// paintEvent.
void AppIconView::setIcon(AppIcon icon) {
  icon_ = icon;
  update();
}

void AppIconView::setColor(AdaptiveColor color) {
  color_ = color;
  update();
}

void AppIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The colour pair is resolved at each paint rather than stored, so a repaint picks up whatever
  // it resolves to by then. The stroke constant applies to a 20 px icon and grows in proportion:
  // at 40 px it is doubled.
  paintAppIcon(painter, icon_, QRectF(rect()), color_.resolved(), kAppIconStroke * size_ / 20.0);
}

}  // namespace brivel
