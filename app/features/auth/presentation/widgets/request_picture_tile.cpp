/*
 * Paints a picture slot and turns clicks and keys into a single tapped signal. setState() and
 * setLocked() store the new state and then call refresh(), which brings the spinner, caption,
 * cursor and both painted areas in line with it. The preview square is a child that keeps no copy
 * of the state: it reads the tile's fields through pointers each time it paints. isTappable() is
 * the one gate for the signal, the hand cursor and the highlighted border.
 */
#include "app/features/auth/presentation/widgets/request_picture_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kPadding = AppSpacing::md;

// The preview square; the tile paints it so the picture, the sign and the spinner share one frame.
class PreviewBox : public QWidget {
 public:
  // The pointers lead to fields of the parent tile and must stay valid while the box can paint.
  // The box cannot notice a change in them, so the tile has to call update() on it.
  PreviewBox(const bool* stored, const QImage* preview, const bool* uploading, QWidget* parent)
      : QWidget(parent), stored_(stored), preview_(preview), uploading_(uploading) {
    setFixedSize(RequestPictureTile::kPreviewSize, RequestPictureTile::kPreviewSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
    p.fillPath(frame, AppColors::surfaceRaised.resolved());
    if (*uploading_) return;  // the spinner shows
    if (!preview_->isNull()) {
      p.setClipPath(frame);
      // Scales in device pixels to stay sharp, then places the result in logical ones. At a ratio
      // of 2, a 400x200 picture becomes 224x112 pixels, or 112x56 logical, and is drawn at x = (56
      // - 112) / 2 = -28; the clip path cuts off both sides.
      const QImage scaled = preview_->scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      const QRectF target(QPointF(0, 0), QSizeF(scaled.size()) / devicePixelRatioF());
      p.drawImage(target.translated((width() - target.width()) / 2, (height() - target.height()) / 2), scaled);
      return;
    }
    const AdaptiveColor tone = *stored_ ? AppColors::success : AppColors::brand;
    const qreal icon = 26;
    paintAppIcon(p, AppIcon::image, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), tone.resolved());
  }

 private:
  const bool* stored_;
  const QImage* preview_;
  const bool* uploading_;
};

}  // namespace

RequestPictureTile::RequestPictureTile(QString label, QWidget* parent)
    : QWidget(parent), label_(std::move(label)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(AppSpacing::md);
  // Only addresses are handed over here; the values are read when the box paints.
  previewBox_ = new PreviewBox(&stored_, &preview_, &uploading_, this);
  auto* stack = new QVBoxLayout(previewBox_);
  stack->setContentsMargins(0, 0, 0, 0);
  spinner_ = new AppSpinner(22, 2.2, AppColors::brand);
  stack->addWidget(spinner_, 0, Qt::AlignCenter);
  row->addWidget(previewBox_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  auto* title = new AppText(label_, AppTextStyles::size13.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("pictureLabel"));
  texts->addStretch(1);
  texts->addWidget(title);
  caption_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1);
  caption_->setObjectName(QStringLiteral("pictureCaption"));
  texts->addWidget(caption_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  refresh();
}

QString RequestPictureTile::caption() const {
  return stored_ ? QStringLiteral("ثبت شد · لمس برای تغییر") : QStringLiteral("برای افزودن بزنید");
}

void RequestPictureTile::setState(bool stored, const QByteArray& preview, bool uploading) {
  stored_ = stored;
  uploading_ = uploading;
  // Empty bytes and bytes that cannot be decoded both give a null image, so the box falls back to
  // the picture sign.
  preview_ = preview.isEmpty() ? QImage() : QImage::fromData(preview);
  refresh();
}

void RequestPictureTile::setLocked(bool locked) {
  locked_ = locked;
  refresh();
}

// Every change of state has to end here, since the caption, cursor and spinner are not worked out
// again anywhere else.
void RequestPictureTile::refresh() {
  spinner_->setVisible(uploading_);
  caption_->setText(caption());
  setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  previewBox_->update();
  update();
}

void RequestPictureTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Half a pixel of inset keeps the 1 px border inside the widget. WA_Hover, set in the
  // constructor, brings the repaint when the pointer enters or leaves.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
  p.fillPath(box, AppColors::fieldFill.resolved());
  const bool focused = hasFocus() && isTappable();
  p.setPen(QPen((focused || (underMouse() && isTappable()) ? AppColors::brand : AppColors::outline).resolved(), 1));
  p.drawPath(box);
}

void RequestPictureTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the button outside the tile emits nothing, so a press can be cancelled by dragging
  // away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isTappable()) Q_EMIT tapped();
  QWidget::mouseReleaseEvent(event);
}

void RequestPictureTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isTappable()) {
    Q_EMIT tapped();
    return;
  }
  // While the tile is not tappable, Space and Enter also end up here and are handled like any
  // other key.
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
