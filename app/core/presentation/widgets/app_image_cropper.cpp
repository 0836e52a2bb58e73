/*
 * Lets the user pan and zoom a picture under a fixed frame and returns the framed part as PNG
 * bytes with a file name. The page decodes the bytes on a pool thread, hands the picture to
 * ImageCropFrame, and on confirmation captures the frame, encodes it on the pool and closes its
 * overlay layer with the result. Input handlers change the frame's geometry_, which both painting
 * and capture read. The entry points at the end pick files, read them and await one page per
 * picture; since the widgets can go away during any wait, a QPointer is checked after it.
 */
#include "app/core/presentation/widgets/app_image_cropper.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/platform/on_pool.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// The most pictures one call of pickAndCropImages() asks the chooser for.
constexpr int kMaxPictures = 50;
// Length of each arm of a corner mark, in logical pixels.
constexpr int kCornerMark = 22;
// The frame is at most 680 wide and zooms 5×: more pixels than this never reach the output.
constexpr int kDecodeMaxSide = 4096;
constexpr int kDecodeLimitMb = 512;

// Builds its own buffer and reader and touches no widget, so it can run on a pool thread. Bytes
// that cannot be decoded give a null image.
QImage decodePicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // phone photos carry their rotation in EXIF
  // Qt refuses pictures above 128 MB decoded; a 48-megapixel phone photo is larger. Allow more,
  // and let decoders that can (JPEG) decode straight to the size the frame can ever use.
  reader.setAllocationLimit(kDecodeLimitMb);
  // The size is asked for before the pixels are decoded, and a format that does not tell it is
  // read at full size. Scaling keeps the proportions: 8000×6000 becomes 4096×3072, while 3000×2000
  // stays as it is.
  const QSize full = reader.size();
  if (full.isValid() && std::max(full.width(), full.height()) > kDecodeMaxSide)
    reader.setScaledSize(full.scaled(kDecodeMaxSide, kDecodeMaxSide, Qt::KeepAspectRatio));
  return reader.read();
}

QByteArray encodePng(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The buffer has no file name to take a format from, so it is named here. A failure gives an
  // empty array, which save() reads as "nothing encoded".
  if (!image.save(&buffer, "PNG")) return {};
  return png;
}

// The last piece of a path, split at either kind of separator.
QString fileNameOf(const QString& path) {
  // A missing separator counts as -1, so the later of the two wins and -1 means there is none. For
  // "a/b.png" the cut is 1 and the name starts at 2.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? path : path.mid(cut + 1);
}

// Nothing means the file could not be opened; an empty file gives an empty array instead.
std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The guide over the frame: thirds, the accent outline and the corner marks. Never captured and
// never catching input; the drawing is kept until the size, the shape or the theme changes.
class CropGuide : public QWidget {
 public:
  CropGuide(AppImageCropPreset preset, QWidget* parent) : QWidget(parent), preset_(preset) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("imageCropGuide"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    const bool light = ThemeController::isLight();
    // The pixel ratio counts as well as the size, so moving the window to a screen with another
    // scale redraws the guide sharply.
    if (cache_.isNull() || cacheSize_ != size() || cacheLight_ != light || cache_.devicePixelRatio() != dpr) {
      // The pixmap is sized in device pixels: a 300×200 guide at ratio 1.5 needs 450×300. Setting
      // the ratio afterwards lets draw() work in logical coordinates.
      cache_ = QPixmap(size() * dpr);
      cache_.setDevicePixelRatio(dpr);
      cache_.fill(Qt::transparent);
      QPainter p(&cache_);
      draw(p);
      cacheSize_ = size();
      cacheLight_ = light;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache_);
  }

 private:
  void draw(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    // Inset by half of the 3-wide outline pen, so the stroke ends at the widget's edge and is not
    // cut off.
    const QRectF shape = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    const bool circle = preset_ == AppImageCropPreset::circle;
    const qreal radius = imageCropPresetLook(preset_).radius;
    QPainterPath outline;
    if (circle) {
      outline.addEllipse(shape);
    } else {
      outline.addRoundedRect(shape, radius, radius);
    }
    const QColor text = AppColors::textPrimary.resolved();
    p.save();
    // Keeps the thirds inside the circle or the rounded corners; the restore below lifts the clip
    // before the outline is stroked, which would otherwise lose its outer half.
    p.setClipPath(outline);
    p.setPen(QPen(atOpacity(text, 0.32), 1));
    // In a frame 300 wide the vertical lines fall at 100 and 200.
    for (int k = 1; k <= 2; ++k) {
      const qreal x = frame.width() * k / 3;
      const qreal y = frame.height() * k / 3;
      p.drawLine(QPointF(x, 0), QPointF(x, frame.height()));
      p.drawLine(QPointF(0, y), QPointF(frame.width(), y));
    }
    p.restore();
    p.setPen(QPen(AppColors::brand.resolved(), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    p.setPen(QPen(text, 3.5, Qt::SolidLine, Qt::RoundCap));
    if (circle) {
      // Arcs of 0.32 rad centred on the right, bottom, left and top points (Qt counts angles
      // counter-clockwise in 1/16 degree; bottom is -90°).
      const qreal span = 0.32 * 180 / M_PI;
      // The span is about 18.33°, or 293 sixteenths. Each arc starts half a span before its
      // centre: the bottom one at -99.17°, which is -1587 sixteenths.
      for (const qreal centre : {0.0, -90.0, 180.0, 90.0})
        p.drawArc(shape, int(std::lround((centre - span / 2) * 16)), int(std::lround(span * 16)));
      return;
    }
    const qreal a = 1.5;
    const qreal b = kCornerMark;
    const qreal w = frame.width();
    const qreal h = frame.height();
    // Each entry pairs the direction into the frame with the corner itself. At the top right of a
    // frame 300 wide, the mark runs from (278, 1.5) to (298.5, 1.5) and down to (298.5, 22).
    const QList<std::pair<QPointF, QPointF>> corners{{{1, 1}, {0, 0}}, {{-1, 1}, {w, 0}}, {{1, -1}, {0, h}}, {{-1, -1}, {w, h}}};
    for (const auto& [dir, corner] : corners) {
      QPainterPath mark;
      mark.moveTo(corner + QPointF(dir.x() * b, dir.y() * a));
      mark.lineTo(corner + QPointF(dir.x() * a, dir.y() * a));
      mark.lineTo(corner + QPointF(dir.x() * a, dir.y() * b));
      p.drawPath(mark);
    }
  }

  AppImageCropPreset preset_;
  QPixmap cache_;
  QSize cacheSize_;
  // The starting value does not matter, since a null cache_ forces the first drawing.
  bool cacheLight_ = false;
};

// The space between the hint and the buttons; the frame sits in its middle at the preset's size.
class CropStage : public QWidget {
 public:
  CropStage(ImageCropFrame* frame, AppImageCropPreset preset, QWidget* parent)
      : QWidget(parent), frame_(frame), preset_(preset) {
    // The frame is created without a parent; from here on the stage owns it and places it.
    frame_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return {int(kImageCropMaxFrameWidth), int(kImageCropMaxFrameWidth)}; }
  QSize minimumSizeHint() const override { return {64, 64}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSizeF f = imageCropFrameSize(QSizeF(size()), preset_);
    // Rounded down so the frame never exceeds the computed size: 679.6 becomes 679.
    const QSize whole(int(std::floor(f.width())), int(std::floor(f.height())));
    frame_->setGeometry((width() - whole.width()) / 2, (height() - whole.height()) / 2, whole.width(), whole.height());
  }

 private:
  ImageCropFrame* frame_;
  AppImageCropPreset preset_;
};

QCoro::Task<std::optional<AppCroppedImage>> showCropPage(OverlayHost* host, AppImageCropPage* page) {
  DialogArgs args;
  // A full-window page: the back button and Esc leave it, a stray click beside it does not.
  args.dismissible = false;
  // Lifts the limits of 480 by 680 that DialogArgs sets by default.
  args.maxWidth = QWIDGETSIZE_MAX;
  args.maxHeight = QWIDGETSIZE_MAX;
  QCoro::Task<OverlayResult> shown = host->showDialog(page, args);
  const OverlayResult chosen = co_await std::move(shown);
  // A dismissed page gives no value, and a value of another type is treated the same way, as a
  // cancelled crop.
  if (!chosen || !chosen->canConvert<AppCroppedImage>()) co_return std::nullopt;
  co_return chosen->value<AppCroppedImage>();
}

}  // namespace

// --- the frame -------------------------------------------------------------------------------

ImageCropFrame::ImageCropFrame(AppImageCropPreset preset, QWidget* parent)
    : QWidget(parent),
      preset_(preset),
      spinner_(new AppSpinner(32, 3, AppColors::brand, this)),
      guide_(new CropGuide(preset, this)) {
  setObjectName(QStringLiteral("imageCropFrame"));
  setCursor(Qt::OpenHandCursor);
  // Lets the frame take the keyboard by click or Tab, which the arrow and zoom keys need.
  setFocusPolicy(Qt::StrongFocus);
  // Without this the pinch branch of event() would not receive Qt's recognised gestures.
  grabGesture(Qt::PinchGesture);
}

// The order matters: prepare() gives the geometry its frame and content sizes, then reset() starts
// the new picture from the initial view.
void ImageCropFrame::setPicture(const QImage& picture) {
  source_ = picture;
  spinner_->setVisible(source_.isNull());
  prepare();
  geometry_.reset();
  Q_EMIT viewChanged();
  update();
}

// Fits the source picture to the current frame size. It runs for a new picture and again after
// each resize, starting from source_ so that repeated resizes do not build on an already scaled
// copy.
void ImageCropFrame::prepare() {
  const QSizeF frame = QSizeF(size());
  if (source_.isNull()) {
    // Both are cleared together, so no old geometry is left beside an empty picture.
    prepared_ = {};
    geometry_ = {};
    return;
  }
  prepared_ = prepareImageCropPicture(source_, frame, preset_);
  geometry_.resize(frame, prepared_.contentSize(preset_));
}

void ImageCropFrame::panBy(QPointF delta) {
  geometry_.panBy(delta);
  Q_EMIT viewChanged();
  update();
}

void ImageCropFrame::zoomAt(QPointF focus, qreal factor) {
  geometry_.zoomAt(focus, factor);
  Q_EMIT viewChanged();
  update();
}

void ImageCropFrame::resetView() {
  geometry_.reset();
  Q_EMIT viewChanged();
  update();
}

// Uses the same prepared picture, preset and geometry as paintEvent(), which is what keeps the
// saved part in line with the one shown.
QImage ImageCropFrame::capture() const { return captureImageCrop(prepared_, preset_, geometry_); }

void ImageCropFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  // The surface colour shows wherever the picture does not, as while it is still being decoded.
  painter.fillPath(imageCropClip(preset_, box), AppColors::surface.resolved());
  paintImageCropContent(painter, prepared_, preset_, geometry_, box);
}

void ImageCropFrame::resizeEvent(QResizeEvent*) {
  guide_->setGeometry(rect());
  const int s = spinner_->sizeHint().width();
  spinner_->setGeometry((width() - s) / 2, (height() - s) / 2, s, s);
  // Last step of a resize: refits the picture but does not call reset(), unlike setPicture().
  prepare();
}

void ImageCropFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A set position marks a drag in progress; mouseMoveEvent() pans only while it is there.
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void ImageCropFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return QWidget::mouseMoveEvent(event);
  const QPointF now = event->position();
  panBy(now - *dragFrom_);
  // Moves the anchor on, so each event adds just its own distance. A press at x = 100 followed by
  // moves to 110 and 125 pans by 10 and 15; without this the second would pan by 25.
  dragFrom_ = now;
  event->accept();
}

void ImageCropFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
  event->accept();
}

// The exponent makes partial steps add up: four steps of 30 zoom as much as one of 120. A notch
// the other way divides by 1.2. A purely horizontal wheel is left to the base class.
void ImageCropFrame::wheelEvent(QWheelEvent* event) {
  const QPoint steps = event->angleDelta();
  if (steps.y() == 0) return QWidget::wheelEvent(event);
  // One notch (120) zooms by a fifth.
  zoomAt(event->position(), std::pow(1.2, steps.y() / 120.0));
  event->accept();
}

void ImageCropFrame::keyPressEvent(QKeyEvent* event) {
  constexpr qreal step = 12;
  const QPointF centre(width() / 2.0, height() / 2.0);
  switch (event->key()) {
    case Qt::Key_Left:
      // The arrows move the view, not the picture: Left shifts the picture to the right and
      // uncovers what lies on its left.
      panBy({step, 0});
      break;
    case Qt::Key_Right:
      panBy({-step, 0});
      break;
    case Qt::Key_Up:
      panBy({0, step});
      break;
    case Qt::Key_Down:
      panBy({0, -step});
      break;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so the key works without Shift too.
    case Qt::Key_Equal:
      zoomAt(centre, 1.2);
      break;
    case Qt::Key_Minus:
      // The exact inverse of the step for plus, so that one press of each multiplies the zoom by
      // 1.
      zoomAt(centre, 1 / 1.2);
      break;
    default:
      // The base class ignores the key, which then travels up to the page; this is how Esc reaches
      // AppImageCropPage while the frame has the focus.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

bool ImageCropFrame::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      // A pinch also reports moves and turns, which must not zoom. The centre comes in screen
      // coordinates, while zoomAt() needs a point within the frame.
      if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        zoomAt(mapFromGlobal(pinch->centerPoint()), pinch->scaleFactor());
      gestures->accept(pinch);
      return true;
    }
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The system reports the change rather than a factor: 0.05 means a zoom by 1.05.
      zoomAt(gesture->position(), 1 + gesture->value());
      return true;
    }
  }
  return QWidget::event(event);
}

// --- the page --------------------------------------------------------------------------------

AppImageCropPage::AppImageCropPage(QByteArray bytes, QString name, AppImageCropPreset preset, QString title,
                                   QWidget* parent)
    : QWidget(parent), name_(std::move(name)), preset_(preset), frame_(new ImageCropFrame(preset)) {
  setObjectName(QStringLiteral("appImageCropPage"));
  const ImageCropPresetLook& look = imageCropPresetLook(preset);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(AppSpacing::sm);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  back->setObjectName(QStringLiteral("imageCropBack"));
  connect(back, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  bar->addWidget(back);
  auto* heading = new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  heading->setObjectName(QStringLiteral("imageCropTitle"));
  bar->addWidget(heading, 1);
  column->addLayout(bar);

  auto* hint = new AppText(look.hint, AppTextStyles::size12.c(AppColors::textSecondary), 0);
  hint->setObjectName(QStringLiteral("imageCropHint"));
  hint->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  column->addWidget(hint);

  column->addWidget(new CropStage(frame_, preset, this), 1);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  reset_ = new AppButton(QStringLiteral("بازنشانی"), AppButtonVariant::secondary);
  reset_->setObjectName(QStringLiteral("imageCropReset"));
  reset_->setExpand(true);
  confirm_ = new AppButton(look.confirmLabel, AppButtonVariant::primary);
  confirm_->setObjectName(QStringLiteral("imageCropConfirm"));
  confirm_->setIcon(AppIcon::check);
  confirm_->setExpand(true);
  actions->addWidget(reset_, 1);
  actions->addWidget(confirm_, 2);
  column->addLayout(actions);

  connect(reset_, &AppButton::pressed, this, [this] { frame_->resetView(); });
  connect(confirm_, &AppButton::pressed, this, [this] { save(); });
  // Nothing is decoded yet, so the confirm button starts disabled.
  refreshButtons();
  // Comes last because the coroutine ends by updating the frame and the buttons, which must exist
  // by then. The task is not awaited; decodeFinished tells when it is done.
  decode(std::move(bytes));
}

AppImageCropPage::~AppImageCropPage() = default;

bool AppImageCropPage::isDecoded() const { return frame_->hasPicture(); }

QSize AppImageCropPage::sizeHint() const {
  // As large as the window allows: the overlay host caps it.
  return {QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2};
}

// Must follow each change of saving_ or of the picture, because the buttons do not watch either.
// Reset works before the picture arrives; confirm does not.
void AppImageCropPage::refreshButtons() {
  reset_->setEnabled(!saving_);
  confirm_->setEnabled(isDecoded() && !saving_);
  confirm_->setLoading(saving_);
}

QCoro::Task<void> AppImageCropPage::decode(QByteArray bytes) {
  QPointer<AppImageCropPage> self(this);
  const Activity::Scope busy;  // tools wait for the picture before they look
  // Tasks and futures are built before the co_await: g++ 12 mishandles temporaries inside it.
  QFuture<QImage> decoded = onPool([bytes = std::move(bytes)] { return decodePicture(bytes); });
  const QImage picture = co_await decoded;
  if (!self) co_return;  // the page closed first: the picture goes with this frame
  decoding_ = false;
  // After a failed decode the frame stays without a picture, so isDecoded() is false, confirm
  // stays disabled and the signal carries false.
  if (!picture.isNull()) frame_->setPicture(picture);
  refreshButtons();
  Q_EMIT decodeFinished(!picture.isNull());
}

QCoro::Task<void> AppImageCropPage::save() {
  // Covers a second press while the first is still encoding, and a call before there is a picture.
  if (saving_ || !isDecoded()) co_return;
  saving_ = true;
  refreshButtons();
  QPointer<AppImageCropPage> self(this);
  // The capture renders the current pan and zoom from the model, not from the screen, so it
  // is exact whatever has been painted so far.
  const QImage captured = frame_->capture();
  QByteArray png;
  if (!captured.isNull()) {
    // The lambda holds its own copy of the image, so the encoding does not depend on the page
    // staying open.
    QFuture<QByteArray> encoded = onPool([captured] { return encodePng(captured); });
    png = co_await encoded;
  }
  if (!self) co_return;
  // Empty for a null capture as well as for a failed encoding. The page stays open with its
  // buttons enabled, so the user can try again.
  if (png.isEmpty()) {
    saving_ = false;
    refreshButtons();
    co_return;
  }
  // saving_ stays true, so no second save can start while the layer is ending.
  OverlayHost::close(this, QVariant::fromValue(AppCroppedImage{png, croppedImageName(name_)}));
}

void AppImageCropPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepted before the dismissal, which can resume the awaiting coroutine straight away. The
    // page handles Esc itself because its layer is shown as not dismissible.
    event->accept();
    OverlayHost::dismiss(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- entry points ----------------------------------------------------------------------------

QCoro::Task<std::optional<AppCroppedImage>> cropImage(QWidget* context, QByteArray bytes, QString name,
                                                      AppImageCropPreset preset, QString title) {
  // The host is looked up before the page is created, so the early return leaves no widget behind.
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("cropImage: no overlay host serves this widget; nothing is cropped");
    co_return std::nullopt;
  }
  // Has no parent here; the host takes it over when showCropPage() shows it.
  auto* page = new AppImageCropPage(std::move(bytes), std::move(name), preset, std::move(title));
  QCoro::Task<std::optional<AppCroppedImage>> shown = showCropPage(host, page);
  const std::optional<AppCroppedImage> result = co_await std::move(shown);
  co_return result;
}

QCoro::Task<std::optional<AppCroppedImage>> pickAndCropImage(QWidget* context, AppImageCropPreset preset,
                                                             QString title) {
  // The widget can be destroyed while the user is choosing or cropping, so it is followed by a
  // guarded pointer.
  QPointer<QWidget> page(context);
  QCoro::Task<QStringList> picking = pickImages(context, false, 1, QStringLiteral("تصویر را چطور اضافه می\u200cکنید؟"));
  const QStringList chosen = co_await std::move(picking);
  if (chosen.isEmpty() || !page) co_return std::nullopt;
  const std::optional<QByteArray> bytes = readFile(chosen.first());
  if (!bytes || !page) co_return std::nullopt;
  QCoro::Task<std::optional<AppCroppedImage>> cropping =
      cropImage(page.data(), *bytes, fileNameOf(chosen.first()), preset, title);
  const std::optional<AppCroppedImage> result = co_await std::move(cropping);
  co_return result;
}

// Crops the chosen files one after another, each on its own page. A cancelled picture is left out
// and the next one follows; if the context widget goes away, the loop ends and the pictures
// accepted so far are returned.
QCoro::Task<QList<AppCroppedImage>> pickAndCropImages(QWidget* context, AppImageCropPreset preset, QString title) {
  QPointer<QWidget> page(context);
  QCoro::Task<QStringList> picking =
      pickImages(context, false, kMaxPictures, QStringLiteral("تصاویر را چطور اضافه می\u200cکنید؟"));
  const QStringList chosen = co_await std::move(picking);
  QList<AppCroppedImage> accepted;
  if (!page || chosen.isEmpty()) co_return accepted;
  const QString total = toPersianDigits(QString::number(chosen.size()));
  for (const QString& path : chosen) {
    if (!page) break;
    const std::optional<QByteArray> bytes = readFile(path);
    if (!page) break;
    if (!bytes) continue;  // an unreadable file is passed over like a cancelled one
    // The number counts accepted pictures, while the total is the number chosen. With three files,
    // cancelling the first makes the second show 1/3 as well.
    const QString numbered = title + QStringLiteral(" (") + toPersianDigits(QString::number(accepted.size() + 1)) +
                             QLatin1Char('/') + total + QLatin1Char(')');
    QCoro::Task<std::optional<AppCroppedImage>> cropping = cropImage(page.data(), *bytes, fileNameOf(path), preset, numbered);
    const std::optional<AppCroppedImage> one = co_await std::move(cropping);
    if (one) accepted.append(*one);
  }
  co_return QList<AppCroppedImage>(accepted);
}

}  // namespace brivel
