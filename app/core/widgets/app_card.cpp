#include "app/core/widgets/app_card.h"

#include <QEvent>
#include <QHash>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/core/motion/border_beam.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr qsizetype kCardShadowCacheBytes = 12 * 1024 * 1024;

// Three of these passes come close to a Gaussian blur of the alpha channel.
void boxBlurAlpha(QImage& image, int radius) {
  const int w = image.width();
  const int h = image.height();
  std::vector<int> row(size_t(std::max(w, h)));
  const auto blurLine = [&](auto get, auto set, int length) {
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += get(std::clamp(i, 0, length - 1));
    for (int i = 0; i < length; ++i) {
      row[size_t(i)] = sum / (2 * radius + 1);
      sum += get(std::min(i + radius + 1, length - 1)) - get(std::max(i - radius, 0));
    }
    for (int i = 0; i < length; ++i) set(i, row[size_t(i)]);
  };
  // Straight over the bits: scanLine() checks for a detach on every call.
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const auto pixel = [bits, stride](int x, int y) { return reinterpret_cast<QRgb*>(bits + y * stride) + x; };
  for (int y = 0; y < h; ++y)
    blurLine([&](int x) { return qAlpha(*pixel(x, y)); }, [&](int x, int a) { *pixel(x, y) = qRgba(0, 0, 0, a); }, w);
  for (int x = 0; x < w; ++x)
    blurLine([&](int y) { return qAlpha(*pixel(x, y)); }, [&](int y, int a) { *pixel(x, y) = qRgba(0, 0, 0, a); }, h);
}

// The alpha that survived a blur, in `color` at its strength.
void tintAlpha(QImage& image, const QColor& color) {
  const QRgb tint = color.rgba();
  const int strength = qAlpha(tint);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), qAlpha(line[x]) * strength / 255));
  }
}

// The card's drop shadow as a graphics effect, blurred once per size: the widget paints straight
// through, under it the shadow of its shape as first painted at that size (a bar's shape does not
// change with what it shows). Qt's drop shadow renders the widget offscreen and blurs it on every
// paint, which made each repaint of a narrow shell's bars cost milliseconds.
class CachedShadowEffect : public QGraphicsEffect {
 public:
  CachedShadowEffect(const AppCardStyle& style, QObject* parent) : QGraphicsEffect(parent), style_(style) {}

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override {
    const qreal d = style_.shadowBlur;
    return rect.united(rect.translated(0, style_.shadowOffsetY).adjusted(-d, -d, d, d));
  }

  void draw(QPainter* painter) override {
    const QSizeF size = sourceBoundingRect().size();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (shadow_.isNull() || size != shadowFor_ || dpr != shadowDpr_) {
      QPoint at;
      const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
      if (source.isNull()) return drawSource(painter);
      shadow_ = render(source);
      shadowAt_ = at;
      shadowFor_ = size;
      shadowDpr_ = dpr;
    }
    painter->drawImage(shadowAt_, shadow_);
    drawSource(painter);
  }

  void sourceChanged(ChangeFlags flags) override {
    if (flags & SourceDetached) shadow_ = QImage();
  }

 private:
  QImage render(const QPixmap& source) const {
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(source.devicePixelRatio());
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.drawPixmap(QPointF(0, style_.shadowOffsetY), source);
    }
    const int radius = std::max(1, int(style_.shadowBlur * source.devicePixelRatio() / 6));
    for (int pass = 0; pass < 3; ++pass) boxBlurAlpha(image, radius);
    tintAlpha(image, style_.lightShadow);
    return image;
  }

  AppCardStyle style_;
  QImage shadow_;
  QPoint shadowAt_;
  QSizeF shadowFor_;
  qreal shadowDpr_ = 0;
};

// How far the card's shadow reaches past each side of the card.
int cardShadowReach(const AppCardStyle& style) { return style.shadowBlur / 2 + std::abs(style.shadowOffsetY); }

// The card's rounded shape in the shadow colour, moved down by the offset and blurred with three
// box passes (close to a Gaussian of the effect's radius).
QImage blurredCardShape(const AppCardStyle& style, QSize size, qreal dpr) {
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 255));
    const int d = cardShadowReach(style);
    p.drawRoundedRect(QRectF(d, d + style.shadowOffsetY, size.width() - 2 * d, size.height() - 2 * d), style.radius, style.radius);
  }
  const int radius = std::max(1, int(style.shadowBlur * dpr / 6));
  for (int pass = 0; pass < 3; ++pass) boxBlurAlpha(image, radius);
  tintAlpha(image, style.lightShadow);
  return image;
}

}  // namespace

QImage renderCardShadow(const AppCardStyle& style, QSize size, qreal dpr, bool whole) {
  // A pixel after three passes depends on the shape within three blur radii of it; past the
  // corners and that far from them, every column (row) of a straight side is the same. A square
  // just wide enough to hold the corners, that reach and a straight middle serves any larger box:
  // its middle column and row stand for the ones repeated. Whole device pixels only (at a
  // fractional ratio the box's edges fall between pixels differently at each size).
  const int blur = std::max(1, int(style.shadowBlur * dpr / 6));
  const int units = int(std::ceil((cardShadowReach(style) + std::abs(style.shadowOffsetY) + style.radius) * dpr)) + 3 * blur + 2;
  const int side = int(std::ceil((2 * units + 1) / dpr));
  const QSize device = size * dpr;
  if (whole || dpr != std::floor(dpr) || size.width() <= side || size.height() <= side) return blurredCardShape(style, size, dpr);
  // The square depends on the style and the ratio only: blurred once, it serves every height a
  // list's cards take (a card's height follows its texts, so a long list brings many).
  thread_local QHash<QString, QImage> squares;
  const QString key = QStringLiteral("%1@%2 r%3 b%4 o%5 c%6")
                          .arg(side)
                          .arg(dpr)
                          .arg(style.radius)
                          .arg(style.shadowBlur)
                          .arg(style.shadowOffsetY)
                          .arg(style.lightShadow.rgba());
  auto found = squares.constFind(key);
  if (found == squares.constEnd()) {
    if (squares.size() >= 16) squares.clear();
    found = squares.insert(key, blurredCardShape(style, QSize(side, side), dpr));
  }
  const QImage& small = *found;
  const int s = small.width();
  const int c = s / 2;
  // Device pixel `i` of a line of `length` taken from the small square's line.
  const auto from = [s, c](int i, int length) { return i <= c ? i : i >= length - (s - c) ? i - (length - s) : c; };
  std::vector<int> columns(size_t(device.width()));
  for (int x = 0; x < device.width(); ++x) columns[size_t(x)] = from(x, device.width());
  QImage image(device, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  for (int y = 0; y < device.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(small.constScanLine(from(y, device.height())));
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < device.width(); ++x) line[x] = source[columns[size_t(x)]];
  }
  return image;
}

QGraphicsEffect* attachCardShadow(QWidget* widget, const AppCardStyle& style) {
  auto* shadow = new CachedShadowEffect(style, widget);
  widget->setGraphicsEffect(shadow);
  return shadow;
}

// Device rows of the shadow blended in one call: at two clip spans a row, below the 96 spans from
// which Qt's raster engine spreads a blend over threads.
constexpr int kUnthreadedBlendRows = 47;

// The card's soft shadow, painted by a sibling just under the card instead of a graphics effect
// on it: a web view (a map) inside a card shows nothing through an effect, and a cached picture
// is cheaper to draw than an effect's blur on every paint. It follows the card's geometry,
// visibility and parent, and shows only in the light appearance.
class CardShadow : public QWidget {
 public:
  CardShadow(AppCard* card, const AppCardStyle& style) : QWidget(card->parentWidget()), card_(card), style_(style) {
    setObjectName(QStringLiteral("cardShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    card->installEventFilter(this);
    connect(card, &QObject::destroyed, this, &QObject::deleteLater);
  }

  void setShown(bool shown) {
    shown_ = shown;
    follow();
  }
  bool isShown() const { return shown_; }

 protected:
  bool event(QEvent* event) override { return skipStyleSheetPolish(this, event) || QWidget::event(event); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != card_) return false;
    switch (event->type()) {
      case QEvent::ParentChange:
        setParent(card_->parentWidget());
        follow();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        follow();
        break;
      default:
        break;
    }
    return false;
  }

  void paintEvent(QPaintEvent* event) override {
    if (picture_.size() != size() * devicePixelRatioF()) {
      const Kept kept = cachedRender();
      picture_ = kept.picture;
      seen_ = kept.seen;
    }
    QPainter painter(this);
    // Qt's raster engine hands a blend over more than 95 spans of a clip region (the mask: two
    // spans a row beside the card) to the global thread pool and waits for it, so on a busy
    // machine the interface thread sat waiting for pool threads to get a processor, several times
    // a scroll frame. Bands short enough are blended on this thread, to the same pixels.
    const qreal dpr = picture_.devicePixelRatio();
    if (dpr != std::floor(dpr)) {
      painter.drawImage(QPoint(0, 0), picture_);
      return;
    }
    // Past `seen_` the faint shadow's pixels are clear: blending them changes nothing.
    const QRect exposed = event->rect() & rect() & seen_;
    if (exposed.isEmpty()) return;
    // Each band is a view of the picture's own rows (no copy), drawn as the whole picture was.
    const int scale = int(dpr);
    const int band = std::max(1, kUnthreadedBlendRows / scale);
    for (int y = exposed.top(); y <= exposed.bottom(); y += band) {
      const QRect rows(exposed.left(), y, exposed.width(), std::min(band, exposed.bottom() + 1 - y));
      QImage view(picture_.constScanLine(rows.top() * scale) + rows.left() * scale * (picture_.depth() / 8), rows.width() * scale, rows.height() * scale,
                  picture_.bytesPerLine(), picture_.format());
      view.setDevicePixelRatio(dpr);
      painter.drawImage(QPointF(rows.topLeft()), view);
    }
  }

 private:
  int reach() const { return cardShadowReach(style_); }

  void follow() {
    const bool visible = shown_ && card_ && parentWidget() && card_->isVisibleTo(parentWidget()) && !card_->isHidden();
    if (!visible) {
      hide();
      return;
    }
    const int d = reach();
    setGeometry(card_->geometry().adjusted(-d, -d, d, d));
    // A list moves its cards on every scroll step: the mask, in the shadow's own coordinates,
    // changes only with the card's size.
    const bool opaque = style_.fill.resolved().alpha() == 255;
    if (card_->size() != maskedFor_ || opaque != maskedOpaque_) {
      maskedFor_ = card_->size();
      maskedOpaque_ = opaque;
      setMask(maskAround(QRect(QPoint(d, d), maskedFor_), opaque));
    }
    show();
    stackUnder(card_);
  }

  // Nothing of the shadow lies under the card but its corners: a web view in the card is
  // composed with what overlaps it, and would show through a see-through sibling.
  QRegion maskAround(const QRect& card, bool opaque) const {
    const int r = style_.radius;
    QRegion mask = QRegion(rect()) - QRegion(card.adjusted(r, r, -r, -r));
    // An opaque face hides all of the shadow under it but its corners and its outline's pixel
    // row (a pixel more of each kept): a repaint of the card, each new item bound, then blends
    // the shadow only there.
    if (!opaque || card.width() <= 2 * r + 4 || card.height() <= 2 * r + 4) return mask;
    const int c = r + 1;
    QRegion edges = QRegion(rect()) - QRegion(card.adjusted(2, 2, -2, -2));
    for (const QPoint corner : {card.topLeft(), QPoint(card.right() - c + 1, card.top()), QPoint(card.left(), card.bottom() - c + 1),
                                QPoint(card.right() - c + 1, card.bottom() - c + 1)})
      edges += QRect(corner, QSize(c, c));
    return mask & edges;
  }

  struct Kept {
    QImage picture;
    // The logical pixels holding any of the shadow (the rest is clear).
    QRect seen;
  };

  // The logical pixels of `picture` (at a whole ratio) that hold any alpha: its clear margins,
  // read from its edges inward.
  static QRect seenPart(const QImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    const uchar* bits = picture.constBits();
    const qsizetype stride = picture.bytesPerLine();
    const auto line = [&](int y) { return reinterpret_cast<const QRgb*>(bits + y * stride); };
    const auto clearRow = [&](int y) { return std::all_of(line(y), line(y) + w, [](QRgb px) { return qAlpha(px) == 0; }); };
    int top = 0;
    while (top < h && clearRow(top)) ++top;
    if (top == h) return {};
    int bottom = h - 1;
    while (bottom > top && clearRow(bottom)) --bottom;
    const auto clearColumn = [&](int x) {
      for (int y = top; y <= bottom; ++y)
        if (qAlpha(line(y)[x]) != 0) return false;
      return true;
    };
    int left = 0;
    while (left < w && clearColumn(left)) ++left;
    int right = w - 1;
    while (right > left && clearColumn(right)) --right;
    // Device pixels to the logical ones that hold them.
    const int scale = std::max(1, int(picture.devicePixelRatio()));
    return QRect(QPoint(left / scale, top / scale), QPoint(right / scale, bottom / scale));
  }

  // Cards of a grid or list share their size, so one blurred picture serves them all: a card
  // scrolled into view then costs no blur. Kept up to a memory budget.
  Kept cachedRender() const {
    static QHash<QString, Kept> shadows;
    static qsizetype held = 0;
    const qreal dpr = devicePixelRatioF();
    const QString key = QStringLiteral("%1x%2@%3 r%4 b%5 o%6 c%7")
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(style_.radius)
                            .arg(style_.shadowBlur)
                            .arg(style_.shadowOffsetY)
                            .arg(style_.lightShadow.rgba());
    if (const auto found = shadows.constFind(key); found != shadows.constEnd()) return *found;
    QImage picture = render();
    if (held + picture.sizeInBytes() > kCardShadowCacheBytes) {
      shadows.clear();
      held = 0;
    }
    held += picture.sizeInBytes();
    const Kept kept{picture, dpr == std::floor(dpr) ? seenPart(picture) : QRect(QPoint(0, 0), size())};
    shadows.insert(key, kept);
    return kept;
  }

  QImage render() const { return renderCardShadow(style_, size(), devicePixelRatioF()); }

  // A plain widget pointer: the card may be half destroyed when the shadow last hears of it.
  QPointer<QWidget> card_;
  AppCardStyle style_;
  bool shown_ = false;
  QImage picture_;
  QRect seen_;
  // What the mask was made for.
  QSize maskedFor_;
  bool maskedOpaque_ = false;
};

namespace {

void paintCardFace(QPainter& painter, const QRect& rect, const AppCardArgs& a) {
  const qreal r = a.style.radius;
  paintRoundedPanel(painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, a.style.fill.resolved(), a.borderColor.value_or(a.style.border).resolved(), 1);
}

}  // namespace

class CardFace : public QWidget {
 public:
  CardFace(AppCard* card) : card_(card) {}

 protected:
  bool event(QEvent* event) override { return skipStyleSheetPolish(this, event) || QWidget::event(event); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintCardFace(painter, rect(), card_->args_);
  }

 private:
  AppCard* card_;
};

AppCard::AppCard(QWidget* child, AppCardArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("appCard"));
  if (args_.painted && !args_.highlighted) {
    // The face and the press response are this widget's own: what the press widget and the face
    // painted, in that order, under the content.
    press_ = std::make_unique<PressResponse>(this, args_.style.radius);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(args_.style.padding);
    content->setSpacing(0);
    if (child != nullptr) content->addWidget(child);
  } else {
    face_ = new CardFace(this);
    face_->setObjectName(QStringLiteral("cardFace"));
    auto* content = new QVBoxLayout(face_);
    content->setContentsMargins(args_.style.padding);
    content->setSpacing(0);
    if (child != nullptr) content->addWidget(child);

    pressable_ = new Pressable(face_, nullptr, PressableStyle{args_.style.radius, false, false});
    QWidget* outermost = pressable_;
    if (args_.highlighted) {
      beam_ = new BorderBeam(pressable_, args_.beamColor, args_.beamRadius);
      outermost = beam_;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outermost);
  }
  if (args_.shadow) shadow_ = new CardShadow(this, args_.style);
  ring_ = FocusRing::attach(this, args_.style.radius);
  syncShadow();
  refresh();
}

AppCard::~AppCard() = default;

QWidget* AppCard::face() const { return face_ ? static_cast<QWidget*>(face_) : const_cast<AppCard*>(this); }

bool AppCard::isShadowShown() const { return shadow_ != nullptr && shadow_->isShown(); }

void AppCard::syncShadow() {
  if (shadow_ == nullptr) return;
  const bool on = ThemeController::isLight();
  if (shadow_->isShown() != on) shadow_->setShown(on);
}

void AppCard::setTappable(bool tappable) {
  args_.tappable = tappable;
  refresh();
}

void AppCard::setBorderColor(std::optional<AdaptiveColor> color) {
  args_.borderColor = color;
  face()->update();
}

void AppCard::refresh() {
  const bool active = args_.tappable && isEnabled();
  if (press_)
    press_->setActive(active);
  else
    pressable_->setOnTap(active ? std::function<void()>([this] { Q_EMIT tapped(); }) : std::function<void()>());
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

void AppCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) refresh();
  if (event->type() == QEvent::PaletteChange) syncShadow();
}

void AppCard::paintEvent(QPaintEvent* event) {
  // A theme flip reaches painted widgets as a repaint; the shadow follows it here.
  syncShadow();
  if (!press_) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  press_->paintHover(painter);
  paintCardFace(painter, rect(), args_);
}

void AppCard::mousePressEvent(QMouseEvent* event) {
  if (!press_ || !press_->press(event)) QWidget::mousePressEvent(event);
}

void AppCard::mouseReleaseEvent(QMouseEvent* event) {
  bool tap = false;
  if (!press_ || !press_->release(event, tap)) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (tap) Q_EMIT tapped();
}

void AppCard::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (press_) press_->enter();
}

void AppCard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (press_) press_->leave();
}

void AppCard::keyPressEvent(QKeyEvent* event) {
  if (args_.tappable && isEnabled() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (!event->isAutoRepeat()) Q_EMIT tapped();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppSection::AppSection(AppIcon icon, QString title, QWidget* child, AppSectionStyle style, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appSection"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(style.bodyGap);
  auto* header = new QHBoxLayout;
  header->setSpacing(style.headerGap);
  header->addWidget(new AppIconBox(icon, style.iconBoxSize, std::nullopt, {}, body));
  auto* titleText = new AppText(std::move(title), style.title, 1, body);
  titleText->setObjectName(QStringLiteral("sectionTitle"));
  header->addWidget(titleText, 1);
  column->addLayout(header);
  if (child != nullptr) column->addWidget(child);
  AppCardArgs args;
  args.style = style.card;
  args.shadow = false;
  card_ = new AppCard(body, args, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
}

}  // namespace brivel
