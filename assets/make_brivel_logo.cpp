// Draws the two logo pictures at build time: a rounded badge with a paw and the wordmark, one
// for dark backgrounds and one for light ones.
//   brivel_make_logo <font.ttf> <on-dark.png> <on-light.png>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kHeight = 224;  // four times the largest size the pages show

struct Colours {
  QColor badgeTop;
  QColor badgeBottom;
  QColor paw;
  QColor word;
};

QPainterPath paw(const QRectF& box) {
  // The shape is laid out on a grid 24 units wide, scaled by the box's width alone. draw passes a
  // square of 143.36 pixels, so one unit is about 5.97 pixels.
  const qreal u = box.width() / 24.0;
  const QPointF o = box.topLeft();
  auto ellipse = [&](qreal cx, qreal cy, qreal rx, qreal ry) {
    QPainterPath p;
    p.addEllipse(o + QPointF(cx * u, cy * u), rx * u, ry * u);
    return p;
  };
  QPainterPath path;
  path.addPath(ellipse(12, 15.6, 5.2, 4.3));
  path.addPath(ellipse(6.3, 10.2, 1.9, 2.4));
  path.addPath(ellipse(9.6, 6.6, 2.0, 2.6));
  path.addPath(ellipse(14.4, 6.6, 2.0, 2.6));
  path.addPath(ellipse(17.7, 10.2, 1.9, 2.4));
  // Merges the ellipses into one outline, so that parts made to overlap would not cut holes in
  // each other under the default odd-even fill.
  return path.simplified();
}

bool draw(const QString& family, const Colours& colours, const QString& out) {
  QFont font(family);
  font.setPixelSize(int(kHeight * 0.5));
  font.setWeight(QFont::Bold);
  const QString word = QString::fromUtf8("بریول");
  const QFontMetricsF metrics(font);
  const qreal wordWidth = metrics.horizontalAdvance(word);
  const qreal gap = kHeight * 0.14;
  // Rounded up so the word is not clipped. A word 200 pixels wide gives 200 + 31.36 + 224, so 456,
  // and the badge starts at 232.
  const int width = int(std::ceil(wordWidth + gap + kHeight));

  QImage image(width, kHeight, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  // The badge at the start of a right-to-left line: the right end.
  const QRectF badge(width - kHeight, 0, kHeight, kHeight);
  QLinearGradient fill(badge.topRight(), badge.bottomLeft());
  fill.setColorAt(0, colours.badgeTop);
  fill.setColorAt(1, colours.badgeBottom);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(badge, kHeight * 0.26, kHeight * 0.26);
  painter.setBrush(colours.paw);
  // The bottom margin is larger than the top one, which lifts the paw 4.48 pixels above the
  // badge's centre.
  painter.drawPath(paw(badge.adjusted(kHeight * 0.18, kHeight * 0.16, -kHeight * 0.18, -kHeight * 0.2)));

  // Text is drawn with the pen, which was switched off for the badge.
  painter.setPen(colours.word);
  painter.setFont(font);
  painter.setLayoutDirection(Qt::RightToLeft);
  painter.drawText(QRectF(0, 0, wordWidth, kHeight), Qt::AlignCenter, word);
  painter.end();
  return image.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object exists; the tool then runs without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after QGuiApplication, which removes Qt's own options from argc and argv.
  if (argc != 4) {
    std::fprintf(stderr, "usage: brivel_make_logo <font.ttf> <on-dark.png> <on-light.png>\n");
    return 2;
  }
  const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  // A font that failed to load has no families, so this one check covers it.
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    std::fprintf(stderr, "brivel_make_logo: cannot load %s\n", argv[1]);
    return 1;
  }
  const Colours onDark{QColor(0x4B, 0xA3, 0xE3), QColor(0x0B, 0x6B, 0xB3), QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xF1, 0xF6)};
  const Colours onLight{QColor(0x0B, 0x6B, 0xB3), QColor(0x00, 0x50, 0x88), QColor(0xFF, 0xFF, 0xFF), QColor(0x0B, 0x1F, 0x33)};
  if (!draw(families.first(), onDark, QString::fromLocal8Bit(argv[2]))) return 1;
  // If this picture fails, the first one is already on disk.
  if (!draw(families.first(), onLight, QString::fromLocal8Bit(argv[3]))) return 1;
  return 0;
}
