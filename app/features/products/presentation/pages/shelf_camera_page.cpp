/*
 * Lets the user photograph store shelves, or pick photos from files, and review the products
 * recognised in each photo before handing the result on. ShelfScanState holds the photos, their
 * analysis and the viewed photo; each of its changes runs render(), which rebuilds the summary,
 * the photo strip and the button states and then calls renderViewer() for the main area. That area
 * shows one of three pages: a notice without a camera, the live preview, or the viewer with number
 * boxes over the photo and a result panel. Because most of these widgets are replaced on a render,
 * keyboard focus is remembered as a text key beforehand and restored at the end. The page closes
 * once, through finish() or back(), guarded by closed_.
 */
#include "app/features/products/presentation/pages/shelf_camera_page.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/router/app_router.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/product_image_processor.h"

namespace brivel {
namespace {

const QColor kBlue(0x3b, 0x82, 0xf6);
const QColor kGreen(0x22, 0xc5, 0x5e);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kSlate(0x94, 0xa3, 0xb8);
const QColor kRed(0xef, 0x44, 0x44);
const QColor kViolet(0x8b, 0x5c, 0xf6);
const QColor kOrange(0xf9, 0x73, 0x16);
const QColor kSky(0x38, 0xbd, 0xf8);
const QColor kInk(0x11, 0x18, 0x27);

QString countText(qsizetype n) { return QString::number(n); }

// A scroll view on the dark screen: clear, with a thin light handle.
const QString kDarkScroll = QStringLiteral(
    "QScrollArea{background:transparent;border:none}"
    "QScrollBar:vertical{width:6px;background:transparent;margin:0}"
    "QScrollBar:horizontal{height:6px;background:transparent;margin:0}"
    "QScrollBar::handle{background:rgba(255,255,255,70);border-radius:3px;min-height:24px;min-width:24px}"
    "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}");

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(alpha);
  return c;
}

QColor white(double alpha) { return withAlpha(Qt::white, alpha); }

// Passes the colour with its alpha, which rgb() would drop.
AdaptiveColor fixedColor(const QColor& c) { return AdaptiveColor::fixed(c.rgba()); }

// Icons the kit has no artwork for, on its 24-unit grid and with its line.
enum class ShelfGlyph { camera, flash, flashOff, flashAuto, sparkle, checkCircle, scanFrame };

// Draws a glyph given in 24-unit coordinates as the largest centred square in the box. The painter
// is saved and restored, so the caller's pen, brush and transform are unchanged afterwards.
void paintShelfGlyph(QPainter& p, ShelfGlyph glyph, const QRectF& box, const QColor& color) {
  const qreal side = std::min(box.width(), box.height());
  const qreal scale = side / 24.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center() - QPointF(side / 2, side / 2));
  p.scale(scale, scale);
  // The pen is scaled together with the path, so its width is divided by the scale to come out as
  // kAppIconStroke * side / 20 on screen. At a side of 22 that is 1.1 times kAppIconStroke.
  p.setPen(QPen(color, kAppIconStroke * side / 20.0 / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  // The last point repeats the first, which closes the outline; a polygon added to a path is not
  // closed by itself.
  const QPolygonF bolt{{13, 2.5}, {5, 13.5}, {11, 13.5}, {10, 21.5}, {18.5, 10}, {12.5, 10}, {13, 2.5}};
  switch (glyph) {
    case ShelfGlyph::camera:
      path.addRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
      path.moveTo(8, 7);
      path.lineTo(9.5, 4.5);
      path.lineTo(14.5, 4.5);
      path.lineTo(16, 7);
      path.addEllipse(QPointF(12, 13.5), 3.6, 3.6);
      break;
    case ShelfGlyph::flash:
    case ShelfGlyph::flashOff:
    case ShelfGlyph::flashAuto:
      path.addPolygon(bolt);
      if (glyph == ShelfGlyph::flashOff) {
        path.moveTo(3.5, 3.5);
        path.lineTo(20.5, 20.5);
      }
      if (glyph == ShelfGlyph::flashAuto) {
        path.moveTo(17, 22);
        path.lineTo(19.5, 15.5);
        path.lineTo(22, 22);
        path.moveTo(18, 19.8);
        path.lineTo(21, 19.8);
      }
      break;
    case ShelfGlyph::sparkle:
      // A four-pointed star around (10, 10) with points 7 units out, its sides pulled in towards
      // the centre by the control points. The second star repeats the shape at half the size
      // around (18, 18).
      path.moveTo(10, 3);
      path.quadTo(10.8, 9.2, 17, 10);
      path.quadTo(10.8, 10.8, 10, 17);
      path.quadTo(9.2, 10.8, 3, 10);
      path.quadTo(9.2, 9.2, 10, 3);
      path.moveTo(18, 14.5);
      path.quadTo(18.4, 17.6, 21.5, 18);
      path.quadTo(18.4, 18.4, 18, 21.5);
      path.quadTo(17.6, 18.4, 14.5, 18);
      path.quadTo(17.6, 17.6, 18, 14.5);
      break;
    case ShelfGlyph::checkCircle:
      path.addEllipse(QPointF(12, 12), 9, 9);
      path.moveTo(8, 12.3);
      path.lineTo(10.8, 15);
      path.lineTo(16, 9.5);
      break;
    case ShelfGlyph::scanFrame:
      for (const QPointF& c : {QPointF(3, 3), QPointF(21, 3), QPointF(21, 21), QPointF(3, 21)}) {
        // Each corner gets two arms of 5 units, and the sign turns them inwards: at (21, 3) dx is
        // -5 and dy is 5, so the arms run to (16, 3) and (21, 8).
        const qreal dx = c.x() < 12 ? 5 : -5, dy = c.y() < 12 ? 5 : -5;
        path.moveTo(c.x() + dx, c.y());
        path.lineTo(c);
        path.lineTo(c.x(), c.y() + dy);
      }
      path.moveTo(7, 12);
      path.lineTo(17, 12);
      break;
  }
  p.drawPath(path);
  p.restore();
}

QIcon glyphIcon(ShelfGlyph glyph, QColor color, int size) {
  // Rendered at twice the size and marked with a device pixel ratio of 2, so it stays sharp on
  // dense screens while the drawing below still uses logical units. A size of 22 gives a pixmap of
  // 44 by 44 pixels.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintShelfGlyph(p, glyph, QRectF(0, 0, size, size), color);
  return QIcon(pixmap);
}

// A text button of the dark screen (the back action, the panel's retries).
class ShelfTextButton : public QToolButton {
 public:
  explicit ShelfTextButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("QToolButton{color:white;background:transparent;border:none;padding:4px 8px}"
                                 "QToolButton:hover{background:rgba(255,255,255,20);border-radius:8px}"
                                 "QToolButton:disabled{color:rgba(255,255,255,97)}"));
    FocusRing::attach(this, 8);
  }

 protected:
  // Return and Enter click the button too. Returning without calling the base class leaves the
  // event accepted, so it does not travel on to the page.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QToolButton::keyPressEvent(event);
  }
};

QToolButton* darkButton(const QString& text, QWidget* parent) { return new ShelfTextButton(text, parent); }

// A spinner over the middle of `host`, turning while shown.
AppSpinner* centredSpinner(QWidget* host, int size, QPoint centre) {
  // The line width follows the size: 20 gives about 2.2. The centre is in the host's coordinates,
  // and the host owns the spinner as its parent.
  auto* spinner = new AppSpinner(size, size / 9.0, fixedColor(Qt::white), host);
  spinner->move(centre - QPoint(size / 2, size / 2));
  return spinner;
}

// The viewed photo, stretched to its frame so the boxes' fractions line up with it, with the scan
// line while it is analysed.
class ShotPhoto : public QWidget {
 public:
  // The scan animation exists only in a photo built while its shot is being analysed. Nothing here
  // stops it: when the status changes, renderViewer() replaces the whole widget and the animation
  // goes with its parent.
  ShotPhoto(QPixmap picture, bool analysing, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    if (analysing) {
      scan_ = new MotionAnimation(1600, this);
      scan_->setRepeating(true);
      connect(scan_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
      scan_->play();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(clip);
    // A photo that could not be decoded has no pixmap; a dark fill stands in its place, so the
    // frame keeps its shape.
    if (picture_.isNull())
      p.fillRect(rect(), QColor(40, 40, 40));
    else
      p.drawPixmap(rect(), picture_);
    if (scan_) {
      // 3 high, with a glow of blur 14 and spread 3 at 80 %.
      const qreal y = scan_->t() * (height() - 3);
      // The glow reaches 14 + 3 = 17 beyond the line on both sides, so it is 17 + 3 + 17 = 37 high
      // and brightest in the middle of the line.
      QLinearGradient glow(0, y - 17, 0, y + 20);
      glow.setColorAt(0, withAlpha(kBlue, 0));
      glow.setColorAt(0.5, withAlpha(kBlue, 0.8));
      glow.setColorAt(1, withAlpha(kBlue, 0));
      p.fillRect(QRectF(0, y - 17, width(), 37), glow);
      p.fillRect(QRectF(0, y, width(), 3), kBlue.lighter(140));
    }
  }

 private:
  QPixmap picture_;
  MotionAnimation* scan_ = nullptr;
};

// The room above the result panel; the photo inside is placed by hand, so its size never feeds
// back into the layout.
class PhotoSlot : public QWidget {
 public:
  // The callback runs on each resize, which is how the photo and its boxes follow the space that
  // the layout leaves for them.
  PhotoSlot(std::function<void()> resized, QWidget* parent) : QWidget(parent), resized_(std::move(resized)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Asks for no space of its own, so the slot gets what the result panel leaves over, but never
  // less than 80 in height.
  QSize sizeHint() const override { return {0, 0}; }
  QSize minimumSizeHint() const override { return {0, 80}; }

 protected:
  void resizeEvent(QResizeEvent*) override { resized_(); }

 private:
  std::function<void()> resized_;
};

// Down while the result list is closed, up while it is open.
class Chevron : public QWidget {
 public:
  Chevron(bool open, QWidget* parent) : QWidget(parent), open_(open) {
    setFixedSize(18, 18);
    // Clicks pass through to the header button beneath, which does the toggling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (open_) {
      // Turns the icon by half a circle about the widget's centre: the origin is moved there,
      // rotated and moved back, so the same artwork serves both directions.
      p.translate(width() / 2.0, height() / 2.0);
      p.rotate(180);
      p.translate(-width() / 2.0, -height() / 2.0);
    }
    paintAppIcon(p, AppIcon::chevronDown, QRectF(rect()), white(0.70), 1.8);
  }

 private:
  bool open_;
};

// The live preview's frame: where a shelf section should sit, and the preview's rounded bottom
// corners. Taps pass through.
class ScanFrame : public QWidget {
 public:
  explicit ScanFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Blackens what lies outside the preview's shape, which leaves out only the two rounded bottom
    // corners. This widget lies over the preview, and the black matches the page's background, so
    // the picture itself looks rounded.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    const qreal r = 20;
    inside.moveTo(0, 0);
    inside.lineTo(width(), 0);
    inside.lineTo(width(), height() - r);
    inside.quadTo(width(), height(), width() - r, height());
    inside.lineTo(r, height());
    inside.quadTo(0, height(), 0, height() - r);
    inside.closeSubpath();
    p.fillPath(outside.subtracted(inside), Qt::black);
    // From a width of 700 the frame takes 70 % of it, below that 88 %. An 800 by 500 area gives a
    // frame of 560 by 360 at (120, 70), with corner arms of 0.12 * 360 = 43.2.
    const qreal w = width() * (width() >= 700 ? 0.70 : 0.88), h = height() * 0.72;
    const QRectF frame((width() - w) / 2, (height() - h) / 2, w, h);
    p.setPen(QPen(white(0.85), 3, Qt::SolidLine, Qt::RoundCap));
    const qreal arm = std::min(w, h) * 0.12;
    for (const QPointF& c : {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()}) {
      const qreal dx = c.x() < frame.center().x() ? arm : -arm, dy = c.y() < frame.center().y() ? arm : -arm;
      p.drawLine(QPointF(c.x() + dx, c.y()), c);
      p.drawLine(c, QPointF(c.x(), c.y() + dy));
    }
    p.setPen(QPen(white(0.24), 1));
    p.drawRoundedRect(frame, 12, 12);
  }
};

// "هر بخش قفسه را …" over the preview.
class GlassPill : public QWidget {
 public:
  GlassPill(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  // The width is the text plus the icon (16), the gap after it (8) and a margin of 12 at each end.
  // paintEvent() uses the same numbers: the text starts at 12 + 16 + 8 = 36 and loses 48 in all,
  // so both places have to change together.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 16 + 8 + 24, 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(white(0.24), 1));
    p.setBrush(withAlpha(Qt::black, 0.55));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const bool rtl = isRightToLeft();
    // In a right-to-left layout the icon moves to the right end and the text to the left margin,
    // because painting with fixed coordinates is not mirrored by Qt.
    const QRectF icon(rtl ? width() - 12 - 16 : 12, (height() - 16) / 2.0, 16, 16);
    paintShelfGlyph(p, ShelfGlyph::scanFrame, icon, kBlue);
    p.setPen(Qt::white);
    const QRectF text = rtl ? QRectF(12, 0, width() - 48, height()) : QRectF(36, 0, width() - 48, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, text_);
  }

 private:
  QString text_;
};

}  // namespace

QColor shelfStatusColor(ProductCatalogStatus status) {
  switch (status) {
    case ProductCatalogStatus::matched: return kGreen;
    case ProductCatalogStatus::ambiguous: return kBlue;
    case ProductCatalogStatus::missing: return kAmber;
    case ProductCatalogStatus::failed: return kSlate;
  }
  // For a value outside the enum, which is shown in the same grey as a failed lookup.
  return kSlate;
}

QString shelfStatusLabel(ProductCatalogStatus status) {
  switch (status) {
    case ProductCatalogStatus::matched: return QStringLiteral("در کاتالوگ");
    case ProductCatalogStatus::ambiguous: return QStringLiteral("چند پیشنهاد");
    case ProductCatalogStatus::missing: return QStringLiteral("در کاتالوگ نیست");
    case ProductCatalogStatus::failed: return QStringLiteral("نامشخص");
  }
  return {};
}

// Picks the name to show. The catalogue's name is used only for a definite match: first
// productName, then the first of the matches. With several suggestions or none, the name read from
// the photo is kept, so a mere suggestion is not presented as the product.
QString shelfDisplayName(const ProductImportCandidate& c) {
  if (c.catalogStatus() == ProductCatalogStatus::matched) {
    if (c.productName && !c.productName->isEmpty()) return *c.productName;
    if (!c.matches.isEmpty()) return c.matches.first().name;
  }
  return c.detectedName;
}

// The base of the page's own painted buttons: it gives them keyboard focus, the pointing cursor
// and a focus ring, while the subclasses replace the painting.
ShelfButton::ShelfButton(QWidget* parent, int ringRadius) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  FocusRing::attach(this, ringRadius);
}

void ShelfButton::paintEvent(QPaintEvent*) {
  // A plain row (the result panel's header): only the hover's faint fill.
  if (!underMouse()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(white(0.06));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void ShelfButton::focusInEvent(QFocusEvent* event) {
  // Remembered so that ShelfCameraPage::focusKey() can tell focus gained by a click from focus
  // gained by the keyboard, and give it back in the same way after a render.
  focusReason_ = event->reason();
  QAbstractButton::focusInEvent(event);
}

void ShelfButton::keyPressEvent(QKeyEvent* event) {
  // The owner's handler comes first and stops everything else when it returns true. The strip and
  // the result rows use it for the arrow keys, for which the base class has its own behaviour.
  if (onKey && onKey(event->key())) return;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

ShelfBoxOverlay::ShelfBoxOverlay(int number, QColor color, QWidget* parent) : ShelfButton(parent, 8), number_(number), color_(color) {
  setAccessibleName(QStringLiteral("محصول %1").arg(number));
}

// Turns the box's fractions into pixels of the photo as it is drawn. On a photo drawn at 400 by
// 300, the box (0.25, 0.5, 0.5, 0.25) lands at (100, 150) with a size of 200 by 75. It has to be
// called again whenever the drawn size changes.
void ShelfBoxOverlay::place(const ProductBoundingBox& box, QSizeF drawn) {
  const QRectF r(box.x * drawn.width(), box.y * drawn.height(), box.width * drawn.width(), box.height * drawn.height());
  setGeometry(r.toRect());
}

void ShelfBoxOverlay::setMarks(bool selected, bool dimmed) {
  selected_ = selected;
  dimmed_ = dimmed;
  update();
}

void ShelfBoxOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (dimmed_) p.setOpacity(0.35);
  // A selected box has a thicker border. The rectangle is inset by half of it further down, since
  // a pen is centred on its path and the outer half would be cut off at the widget's edge.
  const qreal border = selected_ ? 3 : 1.8;
  p.setPen(QPen(color_, border));
  p.setBrush(withAlpha(color_, selected_ ? 0.22 : 0.08));
  p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
  // The number's badge sits inside the box's top start corner: the box is its own widget, and
  // the photo's rounded clip would cut a badge hanging outside.
  const QString number = displayDigits(QString::number(number_));
  // At least 20 wide, so a single digit sits in a circle; longer numbers stretch it into a pill.
  const qreal w = std::max<qreal>(20, fontMetrics().horizontalAdvance(number) + 10);
  const QRectF badge(isRightToLeft() ? width() - w - 3 : 3, 3, w, 20);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(color_);
  p.drawRoundedRect(badge, 10, 10);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, number);
}

// The focus ring's radius is half the diameter, so it follows the round shape.
ShelfRoundButton::ShelfRoundButton(AppIcon icon, int diameter, QColor background, int iconSize, QWidget* parent)
    : ShelfButton(parent, diameter / 2), icon_(icon), background_(background), iconSize_(iconSize) {
  setFixedSize(diameter, diameter);
}

void ShelfRoundButton::setGlyph(AppIcon icon) {
  icon_ = icon;
  update();
}

void ShelfRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(underMouse() ? background_.lighter(160) : background_);
  p.drawEllipse(QRectF(rect()));
  // Centres the icon: a diameter of 20 with an icon of 11 leaves 4.5 on each side.
  const qreal inset = (width() - iconSize_) / 2.0;
  paintAppIcon(p, icon_, QRectF(rect()).adjusted(inset, inset, -inset, -inset), Qt::white, kAppIconStroke * iconSize_ / 16.0);
}

// Builds one photo of the strip for the shot's status at this moment. The body reads shot_ and not
// the parameter, which has been moved from. Later status changes are shown by a new thumbnail, as
// the page rebuilds the strip on each render.
ShelfShotThumb::ShelfShotThumb(ShelfShotPtr shot, QPixmap picture, int position, bool viewed, QWidget* parent)
    : ShelfButton(parent, 10), shot_(std::move(shot)), position_(position), viewed_(viewed), picture_(std::move(picture)) {
  setFixedSize(58, 58);
  remove_ = new ShelfRoundButton(AppIcon::close, 20, Qt::black, 11, this);
  remove_->setAccessibleName(QStringLiteral("حذف عکس %1").arg(position));
  remove_->setToolTip(QStringLiteral("حذف عکس"));
  // (29, 29) is the middle of the fixed 58 by 58 tile.
  if (shot_->status == ShelfShotStatus::analyzing) centredSpinner(this, 20, QPoint(29, 29));
  setAccessibleName(QStringLiteral("عکس %1").arg(position));
}

// The badge changes its meaning with the status: after the analysis it is the number of products
// found, before that and after a failure the photo's place in the strip. The third photo shows 3
// while it is analysed and 7 once seven products are found. The badge's colour changes as well,
// from blue to green.
QString ShelfShotThumb::badge() const {
  return shot_->status == ShelfShotStatus::done ? countText(shot_->candidates.size()) : countText(position_);
}

void ShelfShotThumb::resizeEvent(QResizeEvent*) {
  // Over the bottom end corner.
  remove_->move(isRightToLeft() ? 0 : width() - remove_->width(), height() - remove_->height());
}

void ShelfShotThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(1.2, 1.2, -1.2, -1.2);
  QPainterPath clip;
  clip.addRoundedRect(frame, 10, 10);
  p.save();
  p.setClipPath(clip);
  if (!picture_.isNull()) {
    // Scales the picture until it covers the tile and lets the clip cut the overflow. A picture of
    // 160 by 120 becomes 77 by 58 and is drawn from x = -9.
    const QSize cover = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRect(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), picture_);
  }
  if (shot_->status == ShelfShotStatus::analyzing) p.fillRect(rect(), withAlpha(Qt::black, 0.55));
  if (shot_->status == ShelfShotStatus::failed) p.fillRect(rect(), withAlpha(kRed, 0.55));
  // Ends the rounded clip, so the border and the badge drawn next are not cut by it.
  p.restore();
  const bool failed = shot_->status == ShelfShotStatus::failed;
  // Being viewed wins over having failed for the border's colour. The failure still shows in the
  // red tint and the refresh icon.
  p.setPen(QPen(viewed_ ? kBlue : failed ? kRed : white(0.24), viewed_ ? 2.4 : 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame, 10, 10);
  if (failed) paintAppIcon(p, AppIcon::refresh, QRectF(19, 19, 20, 20), Qt::white);
  const QString text = displayDigits(badge());
  const qreal w = std::max<qreal>(20, fontMetrics().horizontalAdvance(text) + 10);
  const QRectF badgeBox(isRightToLeft() ? width() - w - 2 : 2, 2, w, 20);
  p.setPen(Qt::NoPen);
  p.setBrush(shot_->status == ShelfShotStatus::done ? kGreen : kBlue);
  p.drawRoundedRect(badgeBox, 10, 10);
  p.setPen(Qt::white);
  p.drawText(badgeBox, Qt::AlignCenter, text);
}

// A labelled tile button with three animations: the fade of its colours, the pop of its badge and
// the turning of its busy arc. All three do nothing but request a repaint, and paintEvent() reads
// their progress.
ShelfSideAction::ShelfSideAction(AppIcon icon, const QString& label, QColor color, QWidget* parent)
    : ShelfButton(parent, 14),
      icon_(icon),
      color_(color),
      fade_(new MotionAnimation(kFadeMs, this)),
      pop_(new MotionAnimation(kBadgeMs, this)),
      spin_(new MotionAnimation(AppSpinner::kTurnMs, this)) {
  setText(label);
  setFixedSize(sizeHint());
  spin_->setRepeating(true);
  for (MotionAnimation* a : {fade_, pop_, spin_}) connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // Both ends of the fade start out equal, so the first paint shows the resting colours at any
  // progress.
  from_ = to_ = target();
}

// The colours belonging to the current state. Being disabled is tested first and so wins over
// being active.
ShelfSideAction::Look ShelfSideAction::target() const {
  if (!isEnabled()) return {withAlpha(color_, 0.06), white(0.55), white(0.38), white(0.38)};
  if (active_) return {color_, color_, Qt::white, color_};
  return {withAlpha(color_, 0.16), withAlpha(color_, 0.55), color_, white(0.70)};
}

// The colours to paint now. Only the fill and the border blend during a fade; the icon and the
// label take their new colours at once.
ShelfSideAction::Look ShelfSideAction::shown() const {
  const qreal t = MotionCurves::standard().valueForProgress(fade_->t());
  return {blend(from_.fill, to_.fill, t), blend(from_.border, to_.border, t), to_.icon, to_.label};
}

QColor ShelfSideAction::fillColor() const { return shown().fill; }

// Nothing is drawn without a badge. With one, the elastic curve gives the scale while the badge
// pops in.
qreal ShelfSideAction::badgeScale() const { return badge_.isEmpty() ? 0 : MotionCurves::elasticOut().valueForProgress(pop_->t()); }

// Takes the whole state in one call and decides what is animated. The page calls it on each
// render, often with unchanged values, so a repeated call must not restart any animation.
void ShelfSideAction::setState(const QString& label, bool enabled, bool active, bool busy, const QString& badge) {
  // The badge pops only when it goes from absent to present; a change from 3 to 4 just repaints.
  const bool appears = badge_.isEmpty() && !badge.isEmpty();
  // The colours as they are on screen, perhaps in the middle of a fade. A new fade starts from
  // them, so a quick change of state does not jump.
  const Look before = shown();
  setText(label);
  setAccessibleName(badge.isEmpty() ? label : label + QStringLiteral("، ") + displayDigits(badge));
  setEnabled(enabled);
  active_ = active;
  busy_ = busy;
  badge_ = badge;
  const Look next = target();
  if (next.fill != to_.fill || next.border != to_.border) {
    from_ = before;
    to_ = next;
    fade_->play();
  } else {
    // The fill and the border have not changed, but the icon or the label may have, so the target
    // is still replaced.
    to_ = next;
  }
  if (appears) pop_->play();
  // Started only from rest: calling play() on each render would throw the arc back to its start.
  if (busy_ && spin_->state() == QAbstractAnimation::Stopped) spin_->play();
  if (!busy_) spin_->stop();
  update();
}

void ShelfSideAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Look look = shown();
  // The tile starts 4 below the top edge. The badge reaches exactly that far above the tile, so it
  // fits inside the widget.
  const QRectF tile((width() - 60) / 2.0, 4, 60, 56);
  p.setPen(QPen(look.border, 1.4));
  p.setBrush(look.fill);
  p.drawRoundedRect(tile.adjusted(0.7, 0.7, -0.7, -0.7), 14, 14);
  if (busy_) {
    const QRectF arc(tile.center().x() - 11, tile.center().y() - 11, 22, 22);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // therefore starts at the top (90 * 16), moves clockwise with the animation and covers three
    // quarters of the circle.
    p.drawArc(arc, int(-spin_->t() * 360 * 16) + 90 * 16, -270 * 16);
  } else {
    paintAppIcon(p, icon_, QRectF(tile.center().x() - 13, tile.center().y() - 13, 26, 26), look.icon, 2);
  }
  QFont small = font();
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(look.label);
  p.drawText(QRectF(0, tile.bottom() + 3, width(), height() - tile.bottom() - 3), Qt::AlignHCenter | Qt::AlignTop, displayDigits(text()));
  if (!badge_.isEmpty()) {
    const QString shownBadge = displayDigits(badge_);
    const qreal w = std::max<qreal>(22, fontMetrics().horizontalAdvance(shownBadge) + 12);
    // Over the tile's top end corner.
    const QPointF corner = isRightToLeft() ? tile.topLeft() : tile.topRight();
    const QRectF box(corner.x() - w / 2, corner.y() - 4, w, 22);
    p.save();
    // Moves the origin to the badge's centre for the scaling, so the badge grows from its middle
    // and not from the widget's corner.
    p.translate(box.center());
    p.scale(badgeScale(), badgeScale());
    p.translate(-box.center());
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRoundedRect(box, 11, 11);
    p.setPen(kInk);
    p.drawText(box, Qt::AlignCenter, shownBadge);
    p.restore();
  }
}

// The round main button, which takes a photo in the live view and leads back to the camera from a
// viewed photo. The ring radius of 39 is half of the 78 circle that paintEvent() draws.
ShelfShutter::ShelfShutter(QWidget* parent)
    : ShelfButton(parent, 39), swap_(new MotionAnimation(kSwapMs, this)), spin_(new MotionAnimation(AppSpinner::kTurnMs, this)) {
  setFixedSize(sizeHint());
  spin_->setRepeating(true);
  for (MotionAnimation* a : {swap_, spin_}) connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setState(false, false, false);
}

void ShelfShutter::setState(bool viewing, bool busy, bool dimmed) {
  // The first call, made from the constructor, only sets the form. Later calls play the swap when
  // the form really changes.
  if (started_ && viewing != viewing_) swap_->play();
  started_ = true;
  viewing_ = viewing;
  busy_ = busy;
  dimmed_ = dimmed;
  setText(viewing ? QStringLiteral("عکس بعدی") : QStringLiteral("گرفتن عکس"));
  setAccessibleName(viewing ? QStringLiteral("برگشت به دوربین برای عکس بعدی") : QStringLiteral("گرفتن عکس از قفسه"));
  if (busy_ && spin_->state() == QAbstractAnimation::Stopped) spin_->play();
  if (!busy_) spin_->stop();
  update();
}

// An animation at rest counts as finished, also before it has ever played; otherwise the current
// icon would be drawn at progress 0, which is fully transparent.
qreal ShelfShutter::swapProgress() const { return swap_->state() == QAbstractAnimation::Stopped ? 1 : swap_->t(); }

void ShelfShutter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle((width() - 78) / 2.0, 0, 78, 78);
  p.setPen(QPen(dimmed_ ? white(0.24) : Qt::white, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
  p.setPen(Qt::NoPen);
  p.setBrush(dimmed_ ? white(0.24) : kBlue);
  // Inset by 8 on all sides, the disc is 62 wide and leaves a gap to the ring around it.
  p.drawEllipse(circle.adjusted(8, 8, -8, -8));
  const QRectF icon(circle.center().x() - 15, circle.center().y() - 15, 30, 30);
  if (busy_) {
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(icon.adjusted(3, 3, -3, -3), int(-spin_->t() * 360 * 16) + 90 * 16, -270 * 16);
  } else {
    // The old form turns away and fades while the new one turns in.
    const qreal t = MotionCurves::standard().valueForProgress(swapProgress());
    // Draws one of the two icons turned about its centre. The early return skips an icon that is
    // fully faded, so at rest only the current one is painted.
    const auto draw = [&](bool viewingForm, qreal angle, qreal opacity) {
      if (opacity <= 0) return;
      p.save();
      p.setOpacity(opacity);
      p.translate(icon.center());
      p.rotate(angle);
      p.translate(-icon.center());
      if (viewingForm)
        paintAppIcon(p, AppIcon::cameraSwitch, icon, Qt::white, 2.2);
      else
        paintShelfGlyph(p, ShelfGlyph::camera, icon, Qt::white);
      p.restore();
    };
    // The two forms run against each other: at t = 0.5 the old one is turned by 45 degrees and the
    // new one by -45, both at half opacity. At t = 1 the new one stands upright and the old one is
    // gone.
    draw(!viewing_, 90 * t, 1 - t);
    draw(viewing_, -90 * (1 - t), t);
  }
  QFont small = font();
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(white(0.70));
  p.drawText(QRectF(0, circle.bottom() + 4, width(), height() - circle.bottom() - 4), Qt::AlignHCenter | Qt::AlignTop, text());
}

ShelfPhotoCountChip::ShelfPhotoCountChip(QWidget* parent)
    : QWidget(parent), text_(new AnimatedNumberText(QString(), AppTextStyles::size12.c(fixedColor(Qt::white)), this)) {
  auto* row = new QHBoxLayout(this);
  // The 32 on the icon's side is the margin of 12, the icon of 14 and a gap of 6. The icon is
  // painted by paintEvent() and not laid out, so the margin has to keep its place free.
  row->setContentsMargins(32, 4, 12, 4);
  row->addWidget(text_);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setFixedHeight(30);
}

void ShelfPhotoCountChip::setCount(int count, int maximum) {
  // Compares the count alone, so a different maximum with the same count would not be shown. The
  // page passes the constant ShelfScanState::kMaxShots.
  if (count == count_) return;
  count_ = count;
  text_->setText(countText(count) + QStringLiteral(" از حداکثر ") + countText(maximum) + QStringLiteral(" عکس"));
  // Contents margins are given as left and right and are not mirrored, so the icon's side is
  // chosen by hand for the layout direction, to match paintEvent().
  layout()->setContentsMargins(isRightToLeft() ? 12 : 32, 4, isRightToLeft() ? 32 : 12, 4);
  update();
}

QString ShelfPhotoCountChip::text() const { return text_->text(); }

void ShelfPhotoCountChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(count_ > 0 ? withAlpha(kGreen, 0.40) : white(0.40), 1));
  p.setBrush(withAlpha(Qt::black, 0.55));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  const QRectF icon(isRightToLeft() ? width() - 12 - 14 : 12, (height() - 14) / 2.0, 14, 14);
  if (count_ > 0)
    paintShelfGlyph(p, ShelfGlyph::checkCircle, icon, kGreen);
  else
    paintShelfGlyph(p, ShelfGlyph::camera, icon, white(0.70));
}

// One recognised product in the open result list: a numbered disc, the name and a status pill. The
// number is the one on the product's boxes in the photo, so the two can be matched by eye.
ShelfResultRow::ShelfResultRow(int number, const ProductImportCandidate& candidate, bool selected, QWidget* parent)
    : ShelfButton(parent, 10), number_(number), color_(shelfStatusColor(candidate.catalogStatus())), status_(shelfStatusLabel(candidate.catalogStatus())) {
  setText(shelfDisplayName(candidate));
  setCheckable(true);
  setChecked(selected);
  // The three values are filled in by a single arg() call, so a percent sign and digit inside a
  // product name are not taken for a placeholder.
  setAccessibleName(QStringLiteral("%1. %2، %3").arg(displayDigits(QString::number(number)), text(), status_));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Gives the horizontal room for the name between the disc and the pill; the height is left at 0
// for the caller to set. With a row of 300 and a pill of 70, 40 is taken at the start and 88 at
// the end, so 172 remain, from x = 40 or, right to left, from x = 88.
QRectF ShelfResultRow::nameRect(int width) const {
  const int pill = fontMetrics().horizontalAdvance(status_) + 20;
  // Start side: the number's disc; end side: the status pill.
  const qreal start = 8 + 22 + 10, end = 8 + pill + 10;
  return isRightToLeft() ? QRectF(end, 6, width - start - end, 0) : QRectF(start, 6, width - start - end, 0);
}

int ShelfResultRow::heightForWidth(int width) const {
  const QRectF r = nameRect(width);
  // Measures the wrapped name in a tall rectangle and counts anything above one line as two, the
  // most that paintEvent() draws.
  const int lines = fontMetrics().boundingRect(QRect(0, 0, int(r.width()), 1000), Qt::TextWordWrap, text()).height() > fontMetrics().height() ? 2 : 1;
  // With a font height of 18 a single line needs 30 and is raised to the minimum of 34; two lines
  // need 48.
  return std::max(34, lines * fontMetrics().height() + 12);
}

QSize ShelfResultRow::sizeHint() const { return {240, heightForWidth(std::max(width(), 240))}; }

void ShelfResultRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isChecked() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color_, isChecked() ? 0.16 : 0.08));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  const bool rtl = isRightToLeft();
  const QRectF disc(rtl ? width() - 8 - 22 : 8, (height() - 22) / 2.0, 22, 22);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(disc);
  p.setPen(Qt::white);
  p.drawText(disc, Qt::AlignCenter, displayDigits(QString::number(number_)));
  // The same width that nameRect() uses for the pill; if the two differed, the name would run into
  // it.
  const int pillWidth = fontMetrics().horizontalAdvance(status_) + 20;
  const QRectF pill(rtl ? 8 : width() - 8 - pillWidth, (height() - 22) / 2.0, pillWidth, 22);
  p.setPen(QPen(withAlpha(color_, 0.5), 1));
  p.setBrush(withAlpha(color_, 0.16));
  p.drawRoundedRect(pill, 11, 11);
  p.setPen(color_);
  p.drawText(pill, Qt::AlignCenter, status_);
  QRectF name = nameRect(width());
  // nameRect() leaves the vertical extent open; the name may use the row's full height and is
  // centred in it.
  name.setTop(0);
  name.setHeight(height());
  p.setPen(Qt::white);
  // At most two lines, the second cut with an ellipsis.
  const QFontMetrics fm = fontMetrics();
  QString first = text(), second;
  // A name that is too wide is cut back one space at a time until the first part fits. For "AAA
  // BBB CCC" with room for eight characters the cut moves from 11 to 7, which gives "AAA BBB" and
  // "CCC".
  if (fm.horizontalAdvance(first) > name.width()) {
    int cut = int(first.size());
    while (cut > 0 && fm.horizontalAdvance(first.left(cut)) > name.width()) cut = int(first.lastIndexOf(QLatin1Char(' '), cut - 1));
    // Not even the first word fits, or there is no space at all: the name is split in the middle
    // instead, which also keeps the first line from being empty.
    if (cut <= 0) cut = int(first.size()) / 2;
    second = fm.elidedText(first.mid(cut).trimmed(), Qt::ElideRight, int(name.width()));
    first = first.left(cut);
  }
  const Qt::Alignment align = Qt::AlignLeading;
  if (second.isEmpty()) {
    p.drawText(name, align | Qt::AlignVCenter, displayDigits(first));
  } else {
    const qreal top = (height() - 2 * fm.height()) / 2.0;
    p.drawText(QRectF(name.x(), top, name.width(), fm.height()), align | Qt::AlignVCenter, displayDigits(first));
    p.drawText(QRectF(name.x(), top + fm.height(), name.width(), fm.height()), align | Qt::AlignVCenter, displayDigits(second));
  }
}

// Builds the fixed parts of the page from top to bottom (bar, main area, controls), then opens the
// camera and renders once. Everything that render() touches has to exist before that, so the
// camera is started last.
ShelfCameraPage::ShelfCameraPage(ShelfCameraPageSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  HttpClient& http = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  state_ = std::make_unique<ShelfScanState>(std::make_shared<ProductImportRepository>(http), std::make_shared<MissingProductRepository>(http));
  setObjectName(QStringLiteral("shelfCameraPage"));
  connect(state_.get(), &ShelfScanState::changed, this, &ShelfCameraPage::render);
  // By default closing pops the route with the outcome, or with an invalid QVariant when the user
  // went back without one.
  if (!seams_.close)
    seams_.close = [](std::optional<ShelfScanOutcome> outcome) {
      AppRouter::router().pop(outcome ? QVariant::fromValue(*outcome) : QVariant());
    };

  setAutoFillBackground(true);
  QPalette dark = palette();
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  setPalette(dark);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 8, 12, 8);
  auto* backButton = darkButton(QStringLiteral("بازگشت"), this);
  backButton->setAccessibleName(QStringLiteral("بازگشت"));
  connect(backButton, &QToolButton::clicked, this, &ShelfCameraPage::back);
  backButton_ = backButton;
  auto* title = new QLabel(kTitle, this);
  QFont titleFont = title->font();
  // A font sized in points reports a pixel size of -1, so the enlargement by a fifth is applied to
  // whichever unit is in use. 20 pixels become 24.
  if (titleFont.pixelSize() > 0)
    titleFont.setPixelSize(titleFont.pixelSize() * 6 / 5);
  else
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color:white"));
  bar->addWidget(backButton);
  bar->addWidget(title, 1);
  QToolButton* flash = darkButton(QString(), this);
  flash->setToolButtonStyle(Qt::ToolButtonIconOnly);
  flash->setIconSize(QSize(22, 22));
  flash_ = flash;
  // Hidden until render() finds a running camera and no viewed photo.
  flash_->setVisible(false);
  connect(flash_, &QAbstractButton::clicked, this, &ShelfCameraPage::cycleFlash);
  bar->addWidget(flash_);
  root->addLayout(bar);

  auto* mainHost = new QWidget(this);
  // Holds the three pages of the main area; renderViewer() decides which one is current.
  main_ = new QStackedLayout(mainHost);
  noticePage_ = new QWidget(mainHost);
  auto* noticeColumn = new QVBoxLayout(noticePage_);
  noticeColumn->setSpacing(14);
  noticeColumn->addStretch(1);
  auto* cameraOff = new AppIconBox(AppIcon::videoOff, 72, fixedColor(kAmber), AppIconBoxStyle{.iconSize = 32, .stroke = 2, .fillOpacity = 0.18, .borderOpacity = 0.35}, noticePage_);
  noticeColumn->addWidget(cameraOff, 0, Qt::AlignHCenter);
  // No live camera on this desktop: photos come from files.
  notice_ = new QLabel(kNoCamera, noticePage_);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setStyleSheet(QStringLiteral("color:white;padding:0 24px"));
  // Ignoring the label's preferred width keeps a long message from widening the window; it wraps
  // to the width there is.
  notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  noticeColumn->addWidget(notice_);
  pick_ = new AppButton(kPick, AppButtonVariant::primary, AppButtonSize::medium, noticePage_);
  pick_->setIcon(AppIcon::image);
  connect(pick_, &AppButton::pressed, this, [this] { pickPhotos(); });
  noticeColumn->addWidget(pick_, 0, Qt::AlignHCenter);
  noticeColumn->addStretch(1);
  main_->addWidget(noticePage_);
  // Stays an empty container here. renderViewer() fills it for the viewed photo and empties it
  // again.
  viewer_ = new QWidget(mainHost);
  main_->addWidget(viewer_);
  previewPage_ = new QWidget(mainHost);
  auto* previewGrid = new QGridLayout(previewPage_);
  previewGrid->setContentsMargins(0, 0, 0, 0);
  preview_ = new QLabel(previewPage_);
  preview_->setAlignment(Qt::AlignCenter);
  // With the minimum of 1 and the ignored size policy, the label's pixmap has no say in the
  // layout. Otherwise each frame, scaled to the label's size, could keep the label from shrinking
  // again.
  preview_->setMinimumSize(1, 1);
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  previewGrid->addWidget(preview_, 0, 0);
  startSpinner_ = new AppSpinner(40, 4, fixedColor(Qt::white), previewPage_);
  startSpinner_->setVisible(false);
  // The preview, this spinner and the scan frame share one grid cell and so lie on top of each
  // other, in the order in which they were created.
  previewGrid->addWidget(startSpinner_, 0, 0, Qt::AlignCenter);
  auto* frame = new ScanFrame(previewPage_);
  auto* overlay = new QVBoxLayout(frame);
  overlay->setContentsMargins(20, 12, 20, 12);
  overlay->setSpacing(8);
  photoCount_ = new ShelfPhotoCountChip(frame);
  overlay->addWidget(photoCount_, 0, Qt::AlignLeading);
  overlay->addWidget(new GlassPill(QStringLiteral("هر بخش قفسه را روبه‌رو و کامل در قاب بگیرید"), frame), 0, Qt::AlignLeading);
  overlay->addStretch(1);
  previewGrid->addWidget(frame, 0, 0);
  main_->addWidget(previewPage_);
  root->addWidget(mainHost, 1);

  auto* controls = new QWidget(this);
  controls->setAttribute(Qt::WA_StyledBackground);
  controls->setObjectName(QStringLiteral("shelfControls"));
  // The id selector limits the rule to this one widget; declarations without a selector would
  // reach its children as well.
  controls->setStyleSheet(QStringLiteral("#shelfControls{background:rgba(255,255,255,18);border-top-left-radius:16px;border-top-right-radius:16px;"
                                         "border-top:1px solid rgba(255,255,255,30)}"));
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(16, 12, 16, 10);
  column->setSpacing(8);
  // Shows the last capture or adding error above the strip. render() fills it and hides it when
  // there is none.
  addError_ = new QLabel(controls);
  addError_->setWordWrap(true);
  addError_->setStyleSheet(QStringLiteral("color:#fca5a5"));
  addError_->setVisible(false);
  column->addWidget(addError_);
  summary_ = new QWidget(controls);
  summaryLayout_ = new QHBoxLayout(summary_);
  summaryLayout_->setContentsMargins(0, 0, 0, 0);
  summaryLayout_->setSpacing(8);
  column->addWidget(summary_);
  // Twelve photos are wider than a narrow window: the strip scrolls.
  auto* stripScroll = new QScrollArea(controls);
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidgetResizable(true);
  stripScroll->setFocusPolicy(Qt::NoFocus);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripScroll->setStyleSheet(kDarkScroll);
  stripScroll->viewport()->setAutoFillBackground(false);
  stripScroll->viewport()->setStyleSheet(QStringLiteral("background:transparent"));
  strip_ = new QWidget;
  strip_->setObjectName(QStringLiteral("shelfStrip"));
  strip_->setAttribute(Qt::WA_StyledBackground);
  strip_->setStyleSheet(QStringLiteral("#shelfStrip{background:transparent}"));
  strip_->setFixedHeight(62);
  stripLayout_ = new QHBoxLayout(strip_);
  // Room for the focus ring of the first and last photo.
  stripLayout_->setContentsMargins(4, 2, 4, 2);
  stripLayout_->setSpacing(10);
  stripScroll->setWidget(strip_);
  // The strip and, when it overflows, the thin scroll bar of kDarkScroll under it.
  stripScroll->setFixedHeight(62 + 8);
  column->addWidget(stripScroll);
  stripScroll_ = stripScroll;
  auto* row = new QHBoxLayout;
  gallery_ = new ShelfSideAction(AppIcon::image, QStringLiteral("گالری"), kViolet, controls);
  connect(gallery_, &QAbstractButton::clicked, this, [this] { pickPhotos(); });
  shutter_ = new ShelfShutter(controls);
  connect(shutter_, &QAbstractButton::clicked, this, [this] { shutterPressed(); });
  finish_ = new ShelfSideAction(AppIcon::check, QStringLiteral("پایان و ادامه"), kGreen, controls);
  connect(finish_, &QAbstractButton::clicked, this, [this] { finish(); });
  row->addWidget(gallery_);
  row->addStretch(1);
  row->addWidget(shutter_);
  row->addStretch(1);
  row->addWidget(finish_);
  column->addLayout(row);
  root->addWidget(controls);

  // A null pointer means that no live camera can be opened here. The notice page with its pick
  // button is then what the main area shows.
  camera_ = openShelfCamera();
  if (camera_) {
    // The signals are connected before start(), so a failure reported straight away is not missed.
    connect(camera_.get(), &ShelfCamera::frame, this, &ShelfCameraPage::showFrame);
    connect(camera_.get(), &ShelfCamera::failed, this, [this](const QString& message) {
      cameraError_ = message;
      cameraStarting_ = false;
      render();
    });
    // The device is the machine's: given back while the program is in the background.
    connect(&AppLifecycle::instance(), &AppLifecycle::suspended, this, &ShelfCameraPage::releaseCamera);
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &ShelfCameraPage::restartCamera);
    // Set before start(), because a failure raised during that call clears it; set afterwards it
    // would stay true and hold the spinner.
    cameraStarting_ = true;
    camera_->start();
  } else {
    cameraError_ = kNoCamera;
  }
  render();
}

ShelfCameraPage::~ShelfCameraPage() {
  if (camera_) camera_->stop();
}

void ShelfCameraPage::releaseCamera() {
  if (camera_) camera_->stop();
}

// Does nothing without a camera, while it is already running, or once the page has been closed,
// when turning the device on again would serve nobody.
void ShelfCameraPage::restartCamera() {
  if (!camera_ || camera_->isActive() || closed_) return;
  // Starting again: what the last start or capture said no longer holds.
  cameraError_.reset();
  captureError_.reset();
  cameraStarting_ = true;
  camera_->start();
  render();
}

void ShelfCameraPage::showFrame(const QImage& image) {
  if (image.isNull()) return;
  // The first frame is the proof that the camera works: it ends the starting phase, and the render
  // hides the spinner. Later frames skip this and only replace the pixmap.
  if (cameraStarting_) {
    cameraStarting_ = false;
    render();
  }
  // Covers the area, keeping its proportions; what overflows is cut.
  const QSize area = preview_->size();
  // Before the layout has run, or while the preview is squeezed to nothing, there is no area to
  // fill.
  if (area.isEmpty()) return;
  const QImage cover = image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // Cuts the middle out of the enlarged frame. A frame of 1280 by 720 for an area of 400 by 400 is
  // scaled to 711 by 400, and the cut starts at x = 155.
  preview_->setPixmap(QPixmap::fromImage(cover.copy((cover.width() - area.width()) / 2, (cover.height() - area.height()) / 2, area.width(), area.height())));
}

QCoro::Task<void> ShelfCameraPage::shutterPressed() {
  // With a photo on view the button means going back to the camera, and that works even when the
  // strip is full.
  if (state_->viewingId()) {
    state_->view(std::nullopt);
    co_return;
  }
  // The checks repeat what render() uses to disable the button, so a press that arrives by another
  // way cannot start a second capture or add a photo beyond the limit.
  if (!camera_ || !camera_->isActive() || capturing_ || state_->room() == 0 || state_->finishing()) co_return;
  QPointer<ShelfCameraPage> self(this);
  // Set before the wait and rendered at once, which shows the shutter's spinner and blocks a
  // further press until the still has arrived.
  capturing_ = true;
  render();
  QByteArray still;
  std::optional<QString> error;
  try {
    still = co_await camera_->capture();
  } catch (const CameraCaptureError& e) {
    error = e.message();
  }
  // The page may have been destroyed during the capture, so no member may be touched before this
  // test.
  if (!self) co_return;
  capturing_ = false;
  // Said under the preview, which stays: the camera itself still works.
  captureError_ = error;
  // The still goes to the state only when the capture succeeded. Assigning error above also clears
  // the message of an earlier failure in that case.
  if (!error) co_await state_->addPhoto(QStringLiteral("shelf-capture.jpg"), still);
  if (self) render();
}

void ShelfCameraPage::cycleFlash() {
  if (!camera_) return;
  // A mode the camera refuses is passed over.
  CameraFlash mode = camera_->flash();
  // Tries at most three further modes and stops at the first one the camera accepts. If it accepts
  // none, nothing has changed; render() asks the camera for its mode and does not rely on the
  // local variable.
  for (int i = 0; i < 3; ++i) {
    mode = nextCameraFlash(mode);
    if (camera_->setFlash(mode)) break;
  }
  render();
}

QCoro::Task<void> ShelfCameraPage::pickPhotos() {
  // The number of photos that still fit is handed to the chooser as its limit; with none left the
  // dialog is not opened at all.
  const int room = state_->room();
  if (room == 0 || state_->finishing()) co_return;
  QPointer<ShelfCameraPage> self(this);
  const QStringList files = co_await pickImages(this, true, room);
  // An empty list, as after a cancelled dialog, leaves an earlier capture message standing.
  if (!self || files.isEmpty()) co_return;
  // A capture's failure is old news once photos come from files; the adding may say its own.
  captureError_.reset();
  co_await state_->addFiles(files);
}

// Waits for the state to finish the scan. Without an outcome the page stays open. closed_ is
// tested after the wait, because the user may have gone back in the meantime and the route must
// not be popped twice.
QCoro::Task<void> ShelfCameraPage::finish() {
  QPointer<ShelfCameraPage> self(this);
  std::optional<ShelfScanOutcome> outcome = co_await state_->finish();
  if (!self || !outcome || closed_) co_return;
  // Set before the callback runs, so anything it triggers already finds the page closed.
  closed_ = true;
  seams_.close(std::move(outcome));
}

// Leaves without an outcome. Repeated calls, or one after finish() has closed the page, do
// nothing.
void ShelfCameraPage::back() {
  if (closed_) return;
  closed_ = true;
  seams_.close(std::nullopt);
}

QStringList ShelfCameraPage::summaryTexts() const {
  QStringList out;
  for (AppInfoChip* chip : summary_->findChildren<AppInfoChip*>()) out << chip->labelText()->text();
  return out;
}

void ShelfCameraPage::select(int index) {
  // Selecting the same product again clears the selection. A box and a result row of one product
  // pass the same index, so either can undo the other.
  selected_ = selected_ == index ? std::nullopt : std::optional<int>(index);
  // Only the viewer depends on the selection, so the strip and the controls are not rebuilt.
  renderViewer();
}

void ShelfCameraPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBoxes();
}

void ShelfCameraPage::render() {
  // Taken first, since the widgets that may hold the focus are deleted below. chainFocus() uses
  // the key at the end of renderViewer().
  focusKey_ = focusKey();
  const QList<ShelfShotPtr>& shots = state_->shots();
  const QList<ProductImportCandidate> merged = state_->merged();
  qsizetype found = 0, missing = 0, unknown = 0;
  for (const ProductImportCandidate& c : merged) {
    const ProductCatalogStatus s = c.catalogStatus();
    // A product with several suggestions counts as found, like a definite match. Two matched, one
    // ambiguous and one missing product give 3 found and 1 missing. The counts come from the
    // merged list of all photos, not from the viewed one.
    if (s == ProductCatalogStatus::matched || s == ProductCatalogStatus::ambiguous) ++found;
    if (s == ProductCatalogStatus::missing) ++missing;
    if (s == ProductCatalogStatus::failed) ++unknown;
  }
  qsizetype analysing = 0;
  for (const ShelfShotPtr& shot : shots) analysing += shot->status == ShelfShotStatus::analyzing;

  // A failed capture takes precedence over the state's own message; the two share one label.
  const std::optional<QString> addError = captureError_ ? captureError_ : state_->addError();
  addError_->setText(addError.value_or(QString()));
  addError_->setVisible(addError.has_value());

  // The old chips are deleted at once rather than later, so that summaryTexts(), which collects
  // the chips by searching the children, cannot return those of the previous render.
  qDeleteAll(summary_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  while (QLayoutItem* item = summaryLayout_->takeAt(0)) delete item;
  auto* flow = new AppFlow(8, summary_);
  const auto chip = [&](AppIcon icon, const QString& text, QColor color) { flow->add(new AppInfoChip(icon, text, fixedColor(color), flow)); };
  chip(AppIcon::check, countText(found) + QStringLiteral(" در کاتالوگ"), kGreen);
  if (missing > 0) chip(AppIcon::alert, countText(missing) + QStringLiteral(" در کاتالوگ نیست"), kAmber);
  if (unknown > 0) chip(AppIcon::info, countText(unknown) + QStringLiteral(" نامشخص"), kOrange);
  if (analysing > 0) chip(AppIcon::clock, countText(analysing) + QStringLiteral(" عکس در حال تحلیل"), kSky);
  summaryLayout_->addWidget(flow, 1);
  flow->show();
  summary_->setVisible(!shots.isEmpty());

  // The thumbnails are rebuilt in full, because position, status and the viewed mark can all
  // change at once. Their decoded pictures are kept in pictures_, so this does not decode them
  // again.
  qDeleteAll(thumbs_);
  thumbs_.clear();
  // Drops the pictures of photos that are no longer in the strip, so the cache does not grow
  // beyond the current shots.
  pictures_.removeIf([&](const auto& entry) {
    return std::none_of(shots.begin(), shots.end(), [&](const ShelfShotPtr& s) { return s->id == entry.key(); });
  });
  while (QLayoutItem* item = stripLayout_->takeAt(0)) delete item;
  for (int i = 0; i < shots.size(); ++i) {
    const ShelfShotPtr& shot = shots.at(i);
    auto* thumb = new ShelfShotThumb(shot, picturesOf(*shot).thumb, i + 1, state_->viewingId() == shot->id, strip_);
    // The handlers capture the shot's id and not its position, which shifts when an earlier photo
    // is removed.
    const int id = shot->id;
    connect(thumb, &QAbstractButton::clicked, this, [this, id] { state_->view(id); });
    connect(thumb->removeButton(), &QAbstractButton::clicked, this, [this, id] { state_->remove(id); });
    thumb->onKey = [this, thumb](int key) { return arrowKey(thumb, key); };
    stripLayout_->addWidget(thumb);
    // Shown now rather than on the layout's next turn, so focus can land on it.
    thumb->show();
    thumbs_ << thumb;
  }
  // The stretch was taken out together with the other layout items above and has to be added
  // again; it keeps a few photos at the start of the strip.
  stripLayout_->addStretch(1);
  stripScroll_->setVisible(!shots.isEmpty());

  const bool full = state_->room() == 0;
  const bool viewing = state_->viewing() != nullptr;
  notice_->setText(cameraError_.value_or(QStringLiteral("دوربین آماده نیست.")));
  photoCount_->setCount(int(shots.size()), ShelfScanState::kMaxShots);
  flash_->setVisible(camera_ && camera_->isActive() && !viewing);
  if (camera_) {
    // The flash follows its mode: off in white at 70 %, the others in amber.
    const CameraFlash mode = camera_->flash();
    static const QStringList names{QStringLiteral("فلش خاموش"), QStringLiteral("فلش خودکار"), QStringLiteral("فلش هنگام عکس"), QStringLiteral("فلش روشن")};
    const ShelfGlyph glyph = mode == CameraFlash::off ? ShelfGlyph::flashOff : mode == CameraFlash::automatic ? ShelfGlyph::flashAuto : ShelfGlyph::flash;
    flash_->setIcon(glyphIcon(glyph, mode == CameraFlash::off ? white(0.70) : kAmber, 22));
    // The mode's numeric value is the index here, so the names have to stay in the order of the
    // CameraFlash values.
    flash_->setToolTip(names.at(int(mode)));
    flash_->setAccessibleName(flash_->toolTip());
  }
  // Nothing is added once the scan is finishing: the page closes with what it had.
  const bool adding = !full && !state_->finishing();
  gallery_->setState(QStringLiteral("گالری"), adding, false, false, QString());
  // The shutter is dimmed only in the live view when nothing more can be added. With a photo on
  // view it leads back to the camera and so keeps its full colour.
  shutter_->setState(viewing, capturing_, !viewing && !adding);
  // Enabled by the same distinction: going back is always possible, while taking a photo needs
  // room, no running finish and no capture under way.
  shutter_->setEnabled(viewing || (adding && !capturing_));
  // Finishing needs at least one recognised product and no photo still being analysed, so the
  // result cannot lack a photo whose analysis has yet to end.
  const bool canFinish = !merged.isEmpty() && analysing == 0 && !state_->finishing();
  const QString label = state_->finishing() ? QStringLiteral("در حال ثبت…") : analysing > 0 ? QStringLiteral("در حال شناسایی…") : QStringLiteral("پایان و ادامه");
  // The tile is active exactly when it is enabled, and it is busy during analysis and finishing.
  // The badge gives the number found in the catalogue and stays away at 0 or while finishing is
  // not possible.
  finish_->setState(label, canFinish, canFinish, analysing > 0 || state_->finishing(), canFinish && found > 0 ? QString::number(found) : QString());

  // Has to come before renderViewer(), which reads the selection and the open state that this call
  // resets for another photo.
  viewerFor(state_->viewingId());
  renderViewer();
}

// Decodes a shot's bytes once and keeps the result under its id, since render() asks for it each
// time. A picture that cannot be decoded is stored as well, with null pixmaps, so the attempt is
// not repeated. The returned reference points into the cache, which a later insertion may move;
// the callers copy the pixmap out at once.
const ShelfCameraPage::Pictures& ShelfCameraPage::picturesOf(const ShelfShot& shot) {
  auto found = pictures_.find(shot.id);
  if (found != pictures_.end()) return *found;
  // With the limits of a picture from outside: a picked file that could not be prepared is shown
  // from its own bytes.
  const QImage image = decodeUntrustedImage(shot.bytes, 1600);
  Pictures pictures;
  if (!image.isNull()) {
    pictures.photo = QPixmap::fromImage(image);
    // The strip's copy is reduced to a width of 160 once, which spares scaling the full photo at
    // each paint of a small tile.
    pictures.thumb = pictures.photo.scaledToWidth(160, Qt::SmoothTransformation);
  }
  return *pictures_.insert(shot.id, std::move(pictures));
}

void ShelfCameraPage::viewerFor(std::optional<int> id) {
  // The same photo again, for instance after its analysis has ended: the selection, the boxes'
  // visibility and the open list are kept.
  if (id == viewerId_) return;
  // Another photo: the viewer starts afresh.
  viewerId_ = id;
  selected_.reset();
  showBoxes_ = true;
  expanded_ = false;
}

// Rebuilds the main area for the viewed photo, or empties the viewer when there is none. It is
// called by render() and also directly when only the selection, the boxes or the list change. Its
// last step is chainFocus(), on the early return as well, so the tab order never refers to deleted
// widgets.
void ShelfCameraPage::renderViewer() {
  // When called directly, no key has been taken yet, and it has to be read before the widgets are
  // deleted below.
  if (focusKey_.isEmpty()) focusKey_ = focusKey();
  const ShelfShotPtr shot = state_->viewing();
  const bool live = camera_ && camera_->isActive();
  startSpinner_->setVisible(live && cameraStarting_);
  // A viewed photo comes first, then the live preview; the notice remains for when there is
  // neither.
  main_->setCurrentWidget(shot ? viewer_ : live ? previewPage_ : noticePage_);
  qDeleteAll(viewer_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // A widget accepts no second layout while it still has one, so the old one goes before the new
  // one is made.
  delete viewer_->layout();
  // These pointers refer to the widgets just deleted. placeBoxes(), focusKey() and chainFocus()
  // take null or an empty list to mean that the part is not there.
  boxes_.clear();
  rows_.clear();
  photo_ = nullptr;
  photoSlot_ = nullptr;
  boxesToggle_ = nullptr;
  panelMessage_ = nullptr;
  panelRetry_ = nullptr;
  panelHeader_ = nullptr;
  if (!shot) {
    chainFocus();
    return;
  }

  auto* column = new QVBoxLayout(viewer_);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(10);
  photoSlot_ = new PhotoSlot([this] { placeBoxes(); }, viewer_);
  photo_ = new ShotPhoto(picturesOf(*shot).photo, shot->status == ShelfShotStatus::analyzing, photoSlot_);
  column->addWidget(photoSlot_, 1);
  const QList<ProductImportCandidate>& candidates = shot->candidates;
  bool anyBox = false;
  if (shot->status == ShelfShotStatus::done) {
    for (int i = 0; i < candidates.size(); ++i) {
      // Noted before the test of showBoxes_, so the toggle stays available while the boxes are
      // hidden; otherwise there would be no way to bring them back.
      anyBox = anyBox || !candidates.at(i).boundingBoxes.isEmpty();
      if (!showBoxes_) continue;
      for (const ProductBoundingBox& box : candidates.at(i).boundingBoxes) {
        // A product seen several times in the photo gets one overlay per box, all with the same
        // number. A position in boxes_ is therefore not a product index, which is why the click
        // handler captures i.
        auto* overlay = new ShelfBoxOverlay(i + 1, shelfStatusColor(candidates.at(i).catalogStatus()), photo_);
        // The fractions are kept on the overlay, so placeBoxes() can work out its geometry again
        // at any size.
        overlay->setProperty("box", QVariant::fromValue(QRectF(box.x, box.y, box.width, box.height)));
        // The others are dimmed only while something is selected: with the second product
        // selected, the first gives (false, true) and the second (true, false).
        overlay->setMarks(selected_ == i, selected_ && selected_ != i);
        connect(overlay, &QAbstractButton::clicked, this, [this, i] { select(i); });
        boxes_ << overlay;
      }
    }
  }
  if (anyBox) {
    // Created after the overlays and so above them; a box reaching into the corner cannot cover
    // the button.
    boxesToggle_ = new ShelfRoundButton(showBoxes_ ? AppIcon::eye : AppIcon::eyeOff, 36, withAlpha(Qt::black, 0.55), 18, photo_);
    boxesToggle_->setToolTip(showBoxes_ ? QStringLiteral("مخفی‌کردن کادرها") : QStringLiteral("نمایش کادرها"));
    boxesToggle_->setAccessibleName(boxesToggle_->toolTip());
    boxesToggle_->setObjectName(QStringLiteral("shelfBoxesToggle"));
    connect(boxesToggle_, &QAbstractButton::clicked, this, [this] {
      showBoxes_ = !showBoxes_;
      renderViewer();
    });
  }

  panel_ = new QWidget(viewer_);
  panel_->setObjectName(QStringLiteral("shelfResult"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(QStringLiteral("#shelfResult{background:rgba(255,255,255,31);border-radius:14px}"));
  panelLayout_ = new QVBoxLayout(panel_);
  panelLayout_->setContentsMargins(12, 10, 12, 10);
  panelLayout_->setSpacing(4);
  const auto message = [&](AppIcon icon, const QString& text, QColor color) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new AppIconBox(icon, 32, fixedColor(color), AppIconBoxStyle{.iconSize = 18}, panel_), 0, Qt::AlignTop);
    panelMessage_ = new QLabel(text, panel_);
    // Shown as plain text, so markup characters in an error message appear as they are and are not
    // interpreted.
    panelMessage_->setTextFormat(Qt::PlainText);
    panelMessage_->setWordWrap(true);
    panelMessage_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,179)"));
    line->addWidget(panelMessage_, 1);
    panelLayout_->addLayout(line);
  };
  const auto retry = [&](const QString& text, QWidget* parent) {
    panelRetry_ = darkButton(text, parent);
    panelRetry_->setStyleSheet(QStringLiteral("QToolButton{color:#93c5fd;background:transparent;border:none;padding:4px 8px;font-weight:bold}"
                                              "QToolButton:hover{background:rgba(147,197,253,30);border-radius:8px}"));
    // The id is enough for the retry and does not keep the shot alive in the handler.
    const int id = shot->id;
    connect(panelRetry_, &QAbstractButton::clicked, this, [this, id] { state_->retry(id); });
    return panelRetry_;
  };
  // The order of the tests matters: an unfinished or failed photo may have no candidates either,
  // and must not be reported as one without products.
  if (shot->status == ShelfShotStatus::analyzing) {
    message(AppIcon::star, QStringLiteral("در حال شناسایی محصولات این عکس…"), kViolet);
  } else if (shot->status == ShelfShotStatus::failed) {
    message(AppIcon::alert, displayDigits(shot->error.value_or(ShelfScanState::kAnalyzeFailed)), kRed);
    panelLayout_->addWidget(retry(QStringLiteral("تلاش دوباره"), panel_), 0, Qt::AlignLeading);
  } else if (candidates.isEmpty()) {
    message(AppIcon::search, QStringLiteral("محصولی در این عکس شناسایی نشد. نزدیک‌تر و روبه‌روتر بگیرید."), kAmber);
  } else {
    qsizetype failed = 0;
    for (const ProductImportCandidate& c : candidates) failed += c.catalogStatus() == ProductCatalogStatus::failed;
    // The whole row toggles the list; "تحلیل دوباره" inside it is a control of its own.
    auto* header = new ShelfButton(panel_, 10);
    QString text = countText(candidates.size()) + QStringLiteral(" محصول در این عکس");
    if (failed > 0) text += QStringLiteral(" (") + countText(failed) + QStringLiteral(" نامشخص)");
    // Never painted, since ShelfButton draws only its hover fill; the visible text comes from the
    // labels inside.
    header->setText(text);
    header->setAccessibleName(displayDigits(text) + (expanded_ ? QStringLiteral("، بستن فهرست") : QStringLiteral("، باز کردن فهرست")));
    header->setMinimumHeight(36);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(4, 2, 4, 2);
    line->setSpacing(6);
    auto* count = new QLabel(displayDigits(countText(candidates.size()) + QStringLiteral(" محصول در این عکس")), header);
    count->setStyleSheet(QStringLiteral("color:white;font-weight:bold"));
    // The label lets clicks through to the header, so the row reacts over its whole width.
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(count);
    if (failed > 0) {
      auto* undetermined = new QLabel(displayDigits(QStringLiteral("(") + countText(failed) + QStringLiteral(" نامشخص)")), header);
      undetermined->setStyleSheet(QStringLiteral("color:rgba(255,255,255,138)"));
      undetermined->setAttribute(Qt::WA_TransparentForMouseEvents);
      line->addWidget(undetermined);
    }
    line->addStretch(1);
    if (failed > 0) line->addWidget(retry(QStringLiteral("تحلیل دوباره"), header));
    line->addWidget(new Chevron(expanded_, header));
    // Remembered for the focus handling: after a toggle the header is a new widget, and the focus
    // goes to it.
    panelHeader_ = header;
    connect(header, &QAbstractButton::clicked, this, [this] {
      expanded_ = !expanded_;
      renderViewer();
    });
    panelLayout_->addWidget(header);
    if (expanded_) {
      auto* list = new QScrollArea(panel_);
      list->setFrameShape(QFrame::NoFrame);
      list->setWidgetResizable(true);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setFocusPolicy(Qt::NoFocus);
      list->setStyleSheet(kDarkScroll);
      list->viewport()->setAutoFillBackground(false);
      list->viewport()->setStyleSheet(QStringLiteral("background:transparent"));
      auto* body = new QWidget;
      body->setObjectName(QStringLiteral("shelfRows"));
      body->setAttribute(Qt::WA_StyledBackground);
      body->setStyleSheet(QStringLiteral("#shelfRows{background:transparent}"));
      auto* rowsColumn = new QVBoxLayout(body);
      rowsColumn->setContentsMargins(0, 0, 0, 0);
      rowsColumn->setSpacing(4);
      for (int i = 0; i < candidates.size(); ++i) {
        auto* rowButton = new ShelfResultRow(i + 1, candidates.at(i), selected_ == i, body);
        // Rows are created one per candidate in the same order, so here the position is the
        // product index that select() expects.
        connect(rowButton, &QAbstractButton::clicked, this, [this, i] { select(i); });
        rowButton->onKey = [this, rowButton](int key) { return arrowKey(rowButton, key); };
        rowsColumn->addWidget(rowButton);
        rows_ << rowButton;
      }
      list->setWidget(body);
      // At most 190 high; the rest scrolls inside.
      list->setFixedHeight(std::min(190, body->sizeHint().height()));
      panelLayout_->addWidget(list);
    }
  }
  // The panel takes no more than its content needs, and the photo gets the rest.
  panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  column->addWidget(panel_);
  // Shown explicitly, because children added to a viewer that is already visible would wait for a
  // later turn of the event loop and could not take the focus yet.
  photoSlot_->show();
  panel_->show();
  // Runs the layout now, so that placeBoxes() finds the slot's real size and not the one from
  // before the layout.
  column->activate();
  placeBoxes();
  chainFocus();
}

// Fits the photo into its slot and lays the boxes over it. It runs after each rebuild and on each
// resize of the slot or the page, and it may be called by the slot before the photo exists, hence
// the tests.
void ShelfCameraPage::placeBoxes() {
  const ShelfShotPtr shot = state_->viewing();
  if (!shot || !photo_ || !photoSlot_) return;
  // The photo at its aspect, as large as the room above the panel allows, centred.
  const QSize room = photoSlot_->size();
  if (room.isEmpty()) return;
  // The aspect is width over height, scaled up by 1000 so that rounding to whole numbers loses
  // little. An aspect of 0.75 in a room of 600 by 400 is drawn at 300 by 400 with 150 free on
  // either side.
  const QSize drawn = QSizeF(shot->aspect * 1000, 1000).toSize().scaled(room, Qt::KeepAspectRatio);
  photo_->setGeometry(QRect(QPoint((room.width() - drawn.width()) / 2, (room.height() - drawn.height()) / 2), drawn));
  for (ShelfBoxOverlay* overlay : boxes_) {
    const QRectF f = overlay->property("box").toRectF();
    overlay->place(ProductBoundingBox{f.x(), f.y(), f.width(), f.height()}, QSizeF(drawn));
  }
  // The top end corner.
  if (boxesToggle_) boxesToggle_->move(isRightToLeft() ? 8 : drawn.width() - 44, 8);
}

// What has keyboard focus, by what it does rather than by the widget, which a render replaces.
QString ShelfCameraPage::focusKey() {
  QWidget* focus = QApplication::focusWidget();
  // Focus elsewhere, or none at all, gives an empty key, and a render then leaves the focus alone.
  if (!focus || !isAncestorOf(focus)) return {};
  auto* pressable = qobject_cast<ShelfButton*>(focus);
  // A click on a ShelfButton is restored as mouse focus, and anything else as keyboard focus.
  focusReason_ = pressable && pressable->focusReason() == Qt::MouseFocusReason ? Qt::MouseFocusReason : Qt::TabFocusReason;
  for (ShelfShotThumb* t : thumbs_) {
    // Photos are named by their id, because their positions shift when one is removed. Boxes and
    // rows are named by position, which holds as long as the same photo is shown.
    if (focus == t) return QStringLiteral("thumb:%1").arg(t->shotId());
    if (focus == t->removeButton()) return QStringLiteral("remove:%1").arg(t->shotId());
  }
  for (int i = 0; i < boxes_.size(); ++i)
    if (focus == boxes_.at(i)) return QStringLiteral("box:%1").arg(i);
  for (int i = 0; i < rows_.size(); ++i)
    if (focus == rows_.at(i)) return QStringLiteral("row:%1").arg(i);
  // The focused widget is not null here, so a part that is missing, and therefore null, cannot
  // match by accident.
  if (focus == boxesToggle_) return QStringLiteral("toggle");
  if (focus == panelHeader_) return QStringLiteral("header");
  if (focus == panelRetry_) return QStringLiteral("retry");
  // The bar and the control row are not rebuilt and keep the focus by themselves, so they need no
  // key.
  return {};
}

// Finds the new widget that stands for the old one and, if it is gone, a close substitute: a
// hidden box yields to the toggle, a vanished retry to the panel's header. An empty key moves
// nothing.
void ShelfCameraPage::restoreFocus(const QString& key) {
  if (key.isEmpty()) return;
  QWidget* target = nullptr;
  // The number after the colon: "thumb:7" gives 7. Keys without a colon give 0, which is not used
  // for them.
  const int value = key.section(QLatin1Char(':'), 1).toInt();
  if (key.startsWith(QLatin1String("thumb:")) || key.startsWith(QLatin1String("remove:"))) {
    int at = -1;
    for (int i = 0; i < thumbs_.size(); ++i)
      if (thumbs_.at(i)->shotId() == value) at = i;
    if (at >= 0)
      target = key.startsWith(QLatin1String("thumb:")) ? static_cast<QWidget*>(thumbs_.at(at)) : thumbs_.at(at)->removeButton();
    else if (!thumbs_.isEmpty())
      target = thumbs_.last();  // its photo was removed: the strip keeps the focus
    else
      target = gallery_;
  } else if (key.startsWith(QLatin1String("box:"))) {
    if (value < boxes_.size()) target = boxes_.at(value);
    else target = boxesToggle_;
  } else if (key.startsWith(QLatin1String("row:"))) {
    if (value < rows_.size()) target = rows_.at(value);
  } else if (key == QLatin1String("toggle")) {
    target = boxesToggle_;
  } else if (key == QLatin1String("header")) {
    target = panelHeader_;
  } else if (key == QLatin1String("retry")) {
    target = panelRetry_ ? static_cast<QWidget*>(panelRetry_) : panelHeader_;
  }
  // Catches what found no substitute above, such as a row of a list that has since been closed.
  // The gallery button is the last resort, as it always exists.
  if (!target && !thumbs_.isEmpty()) target = thumbs_.first();
  if (!target) target = gallery_;
  target->setFocus(focusReason_);
}

// Rebuilds the tab order, which is needed because new widgets would otherwise be appended at the
// end, and then puts the focus back.
void ShelfCameraPage::chainFocus() {
  // Reading order: the bar, what the main area shows, the strip, the control row.
  QList<QWidget*> order{backButton_};
  // Visibility decides, not existence: the flash button is always there but hidden without a
  // running camera.
  if (flash_->isVisible()) order << flash_;
  if (!state_->viewing()) {
    if (main_->currentWidget() == noticePage_) order << pick_;
  } else {
    if (boxesToggle_) order << boxesToggle_;
    for (ShelfBoxOverlay* box : boxes_) order << box;
    if (panelHeader_) order << panelHeader_;
    if (panelRetry_) order << panelRetry_;
    for (QAbstractButton* row : rows_) order << row;
  }
  for (ShelfShotThumb* thumb : thumbs_) order << thumb << thumb->removeButton();
  order << gallery_ << shutter_ << finish_;
  // Qt links two widgets per call, so the chain has to be laid from front to back, each step
  // starting from the widget placed last.
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order.at(i - 1), order.at(i));
  // The key is emptied as it is taken, so the next direct renderViewer() reads the focus afresh
  // instead of going back to this one.
  const QString key = std::exchange(focusKey_, QString());
  restoreFocus(key);
}

// Moves the focus between neighbours in the strip (left and right) or in the result list (up and
// down). It returns false when the widget is not in the list that the key belongs to, and the
// button then handles the key itself.
bool ShelfCameraPage::arrowKey(QWidget* from, int key) {
  const auto step = [&](const auto& list, int delta) {
    for (int i = 0; i < list.size(); ++i) {
      if (from != list.at(i)) continue;
      // Clamped at both ends: on the last item a further step lands on the same widget and still
      // counts as handled, so the focus does not leave the list.
      QWidget* next = list.at(std::clamp(i + delta, 0, int(list.size()) - 1));
      next->setFocus(Qt::TabFocusReason);
      // The scroll view follows the focus.
      for (QWidget* w = next->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
          scroll->ensureWidgetVisible(next, 8, 4);
          break;
        }
      return true;
    }
    return false;
  };
  switch (key) {
    // Comparing the key with the layout direction gives the step: Left is +1 right to left and -1
    // left to right, and Right is the reverse.
    case Qt::Key_Left:
    case Qt::Key_Right:
      // In a right-to-left strip the next photo is on the left.
      return step(thumbs_, (key == Qt::Key_Left) == isRightToLeft() ? 1 : -1);
    case Qt::Key_Up:
    case Qt::Key_Down: return step(rows_, key == Qt::Key_Down ? 1 : -1);
    default: return false;
  }
}

void ShelfCameraPage::keyPressEvent(QKeyEvent* event) {
  // Escape leaves a viewed photo, then the page.
  if (event->key() == Qt::Key_Escape) {
    if (state_->viewingId()) {
      state_->view(std::nullopt);
      // Going back has removed the viewer's widgets, which may have held the focus. The shutter is
      // the control that matters in the live view, so the keyboard continues there.
      shutter_->setFocus(Qt::TabFocusReason);
    } else {
      back();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
