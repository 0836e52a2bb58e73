#include "app/core/widgets/widget_support.h"

#include <QCache>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/text_measure.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/painted_item.h"

namespace brivel {

AppText::AppText(QString text, AppTextStyle style, int maxLines, QWidget* parent)
    : PaintedText(style, parent), text_(std::move(text)), lines_(maxLines) {
  setMaxLines(maxLines);
  if (maxLines == 1) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  textChanged();
}

void AppText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  textChanged();
}

void AppText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Set explicitly: a painter that draws through a graphics effect (a card's shadow) does not
  // take the widget's direction, and the text would align and shape left to right.
  painter.setLayoutDirection(layoutDirection());
  painter.setPen(textColor());
  const QString text = paintedText();
  paintTextLines(painter, rect(), text, font(), lines_, alignment(), lines_ == 1 ? advance(text) : 0);
}

namespace {

struct WrapKey {
  QString text;
  QFont font;
  int width;
  int maxLines;
  int layout;  // alignment and direction
  bool operator==(const WrapKey& o) const {
    return width == o.width && maxLines == o.maxLines && layout == o.layout && text == o.text && font == o.font;
  }
};

size_t qHash(const WrapKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.width, key.maxLines, key.layout); }

}  // namespace

WrappedTextLayout::WrappedTextLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction, Qt::Alignment alignment)
    : text_(text), metrics_(font), align_(alignment) {
  QTextOption option(QStyle::visualAlignment(direction, alignment));
  option.setWrapMode(QTextOption::WordWrap);
  option.setTextDirection(direction);
  // A text layout breaks lines only at a line separator, where measuring breaks at "\n" too: the
  // lines of a text with line breaks ran into one, over the height of all of them.
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_.setText(shown);
  layout_.setFont(font);
  layout_.setTextOption(option);
  // Laid out again at another width from the glyphs shaped the first time.
  layout_.setCacheEnabled(true);
}

qreal WrappedTextLayout::advance() {
  if (!advance_) {
    layOut(0x01000000, 1);
    advance_ = layout_.lineCount() > 0 ? layout_.lineAt(0).horizontalAdvance() : 0;
  }
  return *advance_;
}

void WrappedTextLayout::layOut(int width, int maxLines) {
  if (width == width_ && maxLines == maxLines_) return;
  width_ = width;
  maxLines_ = maxLines;
  layout_.beginLayout();
  qreal y = 0;
  while (maxLines == 0 || layout_.lineCount() < maxLines) {
    QTextLine line = layout_.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += metrics_.lineSpacing();
  }
  layout_.endLayout();
  const int count = layout_.lineCount();
  cut_ = count > 0 && layout_.lineAt(count - 1).textStart() + layout_.lineAt(count - 1).textLength() < text_.size();
  // The rest of the text, squeezed into the last line with an ellipsis at its end.
  lastShown_ = cut_ ? metrics_.elidedText(text_.mid(layout_.lineAt(count - 1).textStart()).simplified(), Qt::ElideRight, width) : QString();
}

void WrappedTextLayout::paint(QPainter& painter, const QRect& box, int maxLines) {
  layOut(box.width(), maxLines);
  const int count = layout_.lineCount();
  for (int i = 0; i < count; ++i) {
    const QTextLine line = layout_.lineAt(i);
    if (i == count - 1 && cut_) {
      drawTextLine(painter, QRectF(box.x(), box.y() + line.y(), box.width(), metrics_.lineSpacing()), int(align_) | Qt::TextSingleLine, lastShown_);
    } else {
      line.draw(&painter, QPointF(box.topLeft()));
    }
  }
}

void paintTextLines(QPainter& painter, const QRect& box, const QString& text, const QFont& font, int maxLines, Qt::Alignment alignment,
                    qreal advance) {
  painter.setFont(font);
  const int width = box.width();
  // The caller's side (start by default, or centred); lines stack from the top.
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask ? alignment & Qt::AlignHorizontal_Mask : Qt::AlignLeading;
  if (maxLines == 1) {
    // A text that fits (its measured advance, known from layout) is not shaped a second time to elide.
    const QString shown = advance <= width ? text : elidedTextLine(font, text, width);
    drawTextLine(painter, QRectF(box), int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    return;
  }
  const Qt::Alignment align = horizontal | Qt::AlignTop;
  // Laid out once per text, font, width and direction: cards paint the same texts every frame.
  thread_local QCache<WrapKey, WrappedTextLayout> wrapped(256);
  const WrapKey key{text, font, width, maxLines, int(align) | (painter.layoutDirection() == Qt::RightToLeft ? 1 << 30 : 0)};
  WrappedTextLayout* laid = wrapped.object(key);
  if (!laid) {
    laid = new WrappedTextLayout(text, font, painter.layoutDirection(), align);
    wrapped.insert(key, laid);
  }
  laid->paint(painter, box, maxLines);
}

void placeChatBubble(QHBoxLayout* row, QWidget* bubble, bool mine) {
  // A box layout puts its first item at the start side.
  if (mine) {
    row->addWidget(bubble);
    row->addStretch(1);
  } else {
    row->addStretch(1);
    row->addWidget(bubble);
  }
}

AppSpinner::AppSpinner(int size, qreal stroke, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), color_(color), clock_(new MotionAnimation(kTurnMs, this)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  clock_->setRepeating(true);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AppSpinner::setColor(AdaptiveColor color) {
  color_ = color;
  update();
}

void AppSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_->play();
}

void AppSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  clock_->stop();
}

void AppSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = stroke_ / 2;
  const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
  QPen pen(color_.resolved(), stroke_, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  // Qt angles are in 1/16 degree, counter-clockwise; the arc turns clockwise.
  const int start = int(-clock_->t() * 360 * 16) + 90 * 16;
  painter.drawArc(box, start, -270 * 16);
}

bool isEstimatedDark(const QColor& color) {
  auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const qreal l = 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
  return (l + 0.05) * (l + 0.05) <= 0.15;
}

QColor blend(const QColor& a, const QColor& b, qreal t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

QVBoxLayout* flatColumn(QWidget* host, int spacing) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QHBoxLayout* flatRow(QWidget* host, int spacing) {
  auto* layout = new QHBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

namespace {

void drawPanelDirect(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border, qreal pen) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen > 0 ? QPen(border, pen) : QPen(Qt::NoPen));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
  painter.restore();
}

}  // namespace

namespace {

struct PanelKey {
  qreal radius;
  qreal pen;
  QRgb fill;
  QRgb border;
  qreal dpr;
  QSize size;  // of the whole panel, for the small ones kept whole; empty for the corner picture
  bool operator==(const PanelKey&) const = default;
};

size_t qHash(const PanelKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.radius, k.pen, k.fill, k.border, k.dpr, k.size.width(), k.size.height());
}

// Small panels (chips, tiles) are kept whole: drawing nine slices costs more than their pixels.
constexpr int kWholePanelArea = 12000;

// An edge slice of the corner picture stretched to `size` device pixels, kept: a stretched draw
// scales every pixel it blends, a kept strip is blended straight (the same sums, the same pixels).
// Cards of a column share their width, so their top and bottom edges are made once.
const QImage& keptEdge(const QImage& picture, const QRect& source, QSize size) {
  struct Key {
    qint64 picture;
    QRect source;
    QSize size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return qHashMulti(0, k.picture, k.source.x(), k.source.y(), k.source.width(), k.source.height(), k.size.width(), k.size.height());
    }
  };
  thread_local std::unordered_map<Key, QImage, KeyHash> edges;
  thread_local qsizetype held = 0;
  const Key key{picture.cacheKey(), source, size};
  if (const auto found = edges.find(key); found != edges.end()) return found->second;
  QImage edge(size, QImage::Format_ARGB32_Premultiplied);
  edge.fill(Qt::transparent);
  {
    QPainter p(&edge);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, source);
  }
  edge.setDevicePixelRatio(picture.devicePixelRatio());
  if (held + edge.sizeInBytes() > 4 * 1024 * 1024) {
    edges.clear();
    held = 0;
  }
  held += edge.sizeInBytes();
  return edges.emplace(key, std::move(edge)).first->second;
}

// The nine slices of the corner picture that make a panel of `w` by `h` at `x0`, `y0`.
void drawPanelSlices(QPainter& painter, const QImage& picture, int c, int d, qreal x0, qreal y0, qreal w, qreal h, bool fill) {
  const qreal midW = w - 2 * c, midH = h - 2 * c;
  // Source slices in the picture's pixels: the corners, one pixel of each edge and of the middle.
  const QRect srcCorner[4] = {{0, 0, c * d, c * d}, {(c + 1) * d, 0, c * d, c * d}, {0, (c + 1) * d, c * d, c * d}, {(c + 1) * d, (c + 1) * d, c * d, c * d}};
  painter.drawImage(QRectF(x0, y0, c, c), picture, srcCorner[0]);
  painter.drawImage(QRectF(x0 + w - c, y0, c, c), picture, srcCorner[1]);
  painter.drawImage(QRectF(x0, y0 + h - c, c, c), picture, srcCorner[2]);
  painter.drawImage(QRectF(x0 + w - c, y0 + h - c, c, c), picture, srcCorner[3]);
  const auto edge = [&](const QRectF& target, const QRect& source) {
    // Whole pixels of a plain painter only: the kept strip is drawn 1:1.
    if (painter.transform().type() <= QTransform::TxTranslate && painter.opacity() == 1)
      painter.drawImage(target.topLeft(), keptEdge(picture, source, (target.size() * d).toSize()));
    else
      painter.drawImage(target, picture, source);
  };
  edge(QRectF(x0 + c, y0, midW, c), QRect(c * d, 0, d, c * d));
  edge(QRectF(x0 + c, y0 + h - c, midW, c), QRect(c * d, (c + 1) * d, d, c * d));
  edge(QRectF(x0, y0 + c, c, midH), QRect(0, c * d, c * d, d));
  edge(QRectF(x0 + w - c, y0 + c, c, midH), QRect((c + 1) * d, c * d, c * d, d));
  // The middle is the fill alone (a row of the middle column would stretch just the same). An
  // opaque one is laid down as a plain fill: the same pixels, without blending each one.
  if (!fill) return;
  const QRect middle(c * d, c * d, d, d);
  const QRgb pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(middle.y()))[middle.x()];
  if (qAlpha(pixel) == 255 && painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver)
    painter.fillRect(QRectF(x0 + c, y0 + c, midW, midH), QColor::fromRgba(pixel));
  else
    painter.drawImage(QRectF(x0 + c, y0 + c, midW, midH), picture, middle);
}

}  // namespace

void paintRoundedPanel(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border, qreal pen) {
  // The picture's grid is whole pixels around the box's outer edge (the box plus half the pen).
  const qreal half = pen > 0 ? pen / 2 : 0;
  const QRectF outer = box.adjusted(-half, -half, half, half);
  const int corner = int(std::ceil(radius + pen)) + 1;
  const QTransform& t = painter.transform();
  const QPaintDevice* device = painter.device();
  const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
  const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (t.type() > QTransform::TxTranslate || !whole(t.dx()) || !whole(t.dy()) || !whole(outer.x()) || !whole(outer.y()) ||
      !whole(outer.width()) || !whole(outer.height()) || !whole(dpr) || outer.width() < 2 * corner + 1 || outer.height() < 2 * corner + 1)
    return drawPanelDirect(painter, box, radius, fill, border, pen);

  static QHash<PanelKey, QImage> pictures;
  PanelKey key{radius, pen, fill.rgba(), border.rgba(), dpr, QSize()};
  auto found = pictures.constFind(key);
  if (found == pictures.constEnd()) {
    if (pictures.size() > 256) pictures.clear();
    const int side = 2 * corner + 1;
    QImage picture(QSize(side, side) * int(dpr), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
      QPainter p(&picture);
      drawPanelDirect(p, QRectF(half, half, side - 2 * half, side - 2 * half), radius, fill, border, pen);
    }
    found = pictures.insert(key, picture);
  }
  const QImage& picture = *found;
  const int d = int(dpr);
  const int c = corner;
  const qreal x0 = outer.x(), y0 = outer.y(), w = outer.width(), h = outer.height();
  if (w * h > kWholePanelArea) return drawPanelSlices(painter, picture, c, d, x0, y0, w, h, fill.alpha() > 0);
  // The slices copied onto a clear picture are the slices' own pixels, so the whole panel blends
  // onto the page exactly as they would.
  static QHash<PanelKey, QImage> panels;
  key.size = QSize(int(w), int(h));
  auto panel = panels.constFind(key);
  if (panel == panels.constEnd()) {
    if (panels.size() > 128) panels.clear();
    QImage image(key.size * d, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      drawPanelSlices(p, picture, c, d, 0, 0, w, h, fill.alpha() > 0);
    }
    panel = panels.insert(key, image);
  }
  painter.drawImage(QPointF(x0, y0), *panel);
}

QColor atOpacity(QColor color, qreal opacity) {
  color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return color;
}

bool ThemeFlipGuard::flipped() {
  const int now = ThemeController::isLight() ? 1 : 0;
  const bool changed = lastLight_ >= 0 && now != lastLight_;
  lastLight_ = now;
  return changed;
}

namespace {

// Applies its looks again when the brightness differs from the last time: on the process
// controller's signal, and at the next paint after a flip made by any other controller.
class ThemeFollower : public QObject {
 public:
  ThemeFollower(QWidget* owner, std::function<void()> apply) : QObject(owner), owner_(owner), apply_(std::move(apply)) {
    apply_();
    owner->installEventFilter(this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ThemeFollower::follow);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Not in the middle of the paint: the new looks come with the next one.
    if (watched == owner_ && event->type() == QEvent::Paint && light_ != ThemeController::isLight())
      QMetaObject::invokeMethod(this, &ThemeFollower::follow, Qt::QueuedConnection);
    return false;
  }

 private:
  void follow() {
    if (light_ == ThemeController::isLight()) return;
    light_ = ThemeController::isLight();
    apply_();
    owner_->update();
  }

  QWidget* owner_;
  std::function<void()> apply_;
  bool light_ = ThemeController::isLight();
};

}  // namespace

void followTheme(QWidget* owner, std::function<void()> apply) { new ThemeFollower(owner, std::move(apply)); }

}  // namespace brivel
