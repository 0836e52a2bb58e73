/*
 * Paints a licence plate in layers: the ground with its strip and city line, then the caller's
 * text, then the border. The ground painter returns the inner rectangle that text is placed in,
 * and the border follows that same rectangle, so both calls need the same bounds and style. The
 * widget parses its text when it is set and keeps the result; painting then chooses between the
 * separate plate groups and the plain fallback text.
 */
#include "app/core/widgets/app_iran_plate.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/utils/digits.h"

namespace brivel {

namespace {

const QString kIran = QStringLiteral("ایران");

// A one-line text fitted into `width`: the font shrinks until it fits.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, qreal pixelSize, QFont::Weight weight) {
  QFont font = iranPlateFont(pixelSize, weight);
  // The size drops by 0.5 but is rounded to whole pixels, so 8 is measured as 8, 8, 7, 7 and so
  // on. If nothing fits, the last size tried is used; a starting size of 4 or less skips the loop
  // and is drawn unfitted.
  for (qreal size = pixelSize; size > 4; size -= 0.5) {
    font.setPixelSize(qRound(size));
    if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
  }
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

}  // namespace

QFont iranPlateFont(qreal pixelSize, QFont::Weight weight) {
  QFont font = AppTextStyle{}.font();
  // QFont refuses a pixel size of zero or less, so tiny plates are held at 1.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(weight);
  return font;
}

namespace {

QRectF innerOf(const QRectF& bounds, const IranPlateStyle& style) {
  // A pen is centred on its path, so an inset of half the border keeps the whole line inside the
  // bounds. With a border of 2, 300 by 44 becomes 298 by 42.
  const qreal half = style.border / 2;
  return bounds.adjusted(half, half, -half, -half);
}

// The strip (flag, "I.R.", "IRAN") in `rect`, its left corners rounded by `radius`.
void paintStrip(QPainter& p, const QRectF& rect, qreal radius, const IranPlateStyle& style) {
  p.save();
  p.setLayoutDirection(Qt::LeftToRight);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  // The rounded shape reaches `radius` past the right edge, which puts its right corners outside
  // the strip. Cutting it back to `rect` leaves the left corners round and the right edge
  // straight.
  clip.addRoundedRect(rect.adjusted(0, 0, radius, 0), radius, radius);
  p.setClipPath(clip.intersected([&] {
    QPainterPath r;
    r.addRect(rect);
    return r;
  }()));
  p.fillRect(rect, style.strip);

  // The measures below are for a strip 44 px high and scale with it. There the flag, gap and two
  // text lines take 10 + 2 + 18 = 30, leaving 7 above and below.
  const qreal scale = rect.height() / 44.0;
  const QSizeF flag(18 * scale, 10 * scale);
  const qreal textWidth = 26 * scale;
  const qreal lineHeight = 9 * scale;
  const qreal total = flag.height() + 2 * scale + 2 * lineHeight;
  qreal y = rect.top() + (rect.height() - total) / 2;
  const qreal x = rect.center().x() - flag.width() / 2;
  const qreal band = flag.height() / 3;
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(x, y, flag.width(), band), style.flagGreen);
  p.fillRect(QRectF(x, y + band, flag.width(), band), style.flagWhite);
  p.fillRect(QRectF(x, y + 2 * band, flag.width(), band), style.flagRed);
  y += flag.height() + 2 * scale;
  p.setPen(style.flagWhite);
  const QRectF textBox(rect.center().x() - textWidth / 2, y, textWidth, lineHeight);
  drawFitted(p, textBox, QStringLiteral("I.R."), 8 * scale, QFont::Bold);
  drawFitted(p, textBox.translated(0, lineHeight), QStringLiteral("IRAN"), 8 * scale, QFont::Bold);
  p.restore();
}

}  // namespace

QRectF paintIranPlateGround(QPainter& p, const QRectF& bounds, qreal stripWidth, qreal cityWidth,
                            const IranPlateStyle& style) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = innerOf(bounds, style);
  const qreal radius = AppRadius::md;
  QPainterPath shape;
  shape.addRoundedRect(outer, radius, radius);
  p.fillPath(shape, style.plate);
  paintStrip(p, QRectF(outer.left(), outer.top(), stripWidth, outer.height()), radius, style);
  if (cityWidth > 0) {
    // Measured from the inner right edge, as paintEvent measures its city box, so the line runs
    // along that box's left side.
    const qreal x = outer.right() - cityWidth;
    p.setPen(QPen(style.ink, style.border));
    p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
  }
  p.restore();
  return outer;
}

void paintIranPlateBorder(QPainter& p, const QRectF& bounds, const IranPlateStyle& style) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(style.ink, style.border));
  p.setBrush(Qt::NoBrush);
  // Stroked over the finished ground, so the line covers the edges of the body and the strip.
  p.drawRoundedRect(innerOf(bounds, style), AppRadius::md, AppRadius::md);
  p.restore();
}

AppIranPlate::AppIranPlate(QString text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appIranPlate"));
  setFixedSize(300, 44);
  setText(text);
}

void AppIranPlate::setText(const QString& text) {
  text_ = text;
  // Text that doesn't parse leaves parts_ empty, which paintEvent takes as the sign to show
  // fallbackText().
  parts_ = IranPlateParts::parse(text);
  update();
}

QString AppIranPlate::fallbackText() const {
  const QString trimmed = text_.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
}

void AppIranPlate::paintEvent(QPaintEvent*) {
  constexpr qreal kStrip = 34;
  constexpr qreal kCity = 52;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setLayoutDirection(Qt::LeftToRight);
  // Without parts no city line is drawn, and the fallback text gets the whole body. The ground
  // painter restores the painter's state, so the settings above still hold afterwards.
  const QRectF outer = paintIranPlateGround(p, rect(), kStrip, parts_ ? kCity : 0, style_);
  const QRectF body(outer.left() + kStrip, outer.top(), outer.width() - kStrip, outer.height());
  p.setPen(style_.ink);
  if (!parts_) {
    p.setFont(iranPlateFont(14));
    p.drawText(body, Qt::AlignCenter | Qt::TextSingleLine, fallbackText());
  } else {
    const QRectF cityBox(outer.right() - kCity, outer.top(), kCity, outer.height());
    const QRectF groups(body.left(), body.top(), body.width() - kCity, body.height());
    // At the fixed size this is 298 - 34 - 52 = 212, so about 70.7 for each group.
    const qreal third = groups.width() / 3;
    p.setFont(iranPlateFont(20));
    const QStringList texts{parts_->left, parts_->letter, parts_->right};
    for (int i = 0; i < 3; ++i) {
      p.drawText(QRectF(groups.left() + i * third, groups.top(), third, groups.height()),
                 Qt::AlignCenter | Qt::TextSingleLine, texts.at(i));
    }
    p.setFont(iranPlateFont(9));
    p.drawText(QRectF(cityBox.left(), cityBox.top() + 1, cityBox.width(), 14), Qt::AlignCenter, kIran);
    p.setFont(iranPlateFont(17));
    // The code's box starts at 13, 2 px above the end of the word's box, and stops 1 px short of
    // the bottom. A plate can parse with an empty city, which shows as a dash.
    p.drawText(QRectF(cityBox.left(), cityBox.top() + 13, cityBox.width(), cityBox.height() - 14),
               Qt::AlignCenter | Qt::TextSingleLine, parts_->city.isEmpty() ? QStringLiteral("—") : parts_->city);
  }
  paintIranPlateBorder(p, rect(), style_);
}

}  // namespace brivel
