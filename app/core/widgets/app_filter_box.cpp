/*
 * Shows a filter as a tile whose colours follow from the icon's tint and the selected flag. The
 * face widget paints whatever shownFill and shownBorder return, and the animation only repaints
 * it. setSelected stores the colours on screen, flips the flag and starts the blend, while the
 * text and icon colours switch at once. A tap just runs the callback, so the caller must answer it
 * with setSelected.
 */
#include "app/core/widgets/app_filter_box.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/pressable.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

class FilterBoxFace : public QWidget {
 public:
  explicit FilterBoxFace(AppFilterBox* box) : box_(box) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(box_->shownBorder(), 1));
    painter.setBrush(box_->shownFill());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

 private:
  AppFilterBox* box_;
};

namespace {

// Unselected, the tile is an 8% wash of its colour with a 50% border; selected, both are the full
// colour.
QColor targetFill(const QColor& c, bool selected) { return selected ? c : atOpacity(c, 0.08); }
QColor targetBorder(const QColor& c, bool selected) { return selected ? c : atOpacity(c, 0.5); }

}  // namespace

// Dark and light are judged separately, because one palette colour may need white text in one
// appearance and brown in the other. The dark value comes first in the result.
AdaptiveColor AppFilterBox::contrastOn(AdaptiveColor color) {
  constexpr QRgb white = 0xFFFFFFFF;
  constexpr QRgb brown = 0xFF2B1204;
  return {isEstimatedDark(color.dark()) ? white : brown, isEstimatedDark(color.light()) ? white : brown};
}

AppFilterBox::AppFilterBox(QString label, AppIcon icon, int count, bool selected, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent),
      color_(AppIconBox::tintFor(icon)),
      selected_(selected),
      change_(new MotionAnimation(kChangeMs, this)) {
  setObjectName(QStringLiteral("appFilterBox"));
  setAccessibleName(label);
  setFixedWidth(kWidth);
  face_ = new FilterBoxFace(this);
  auto* column = new QVBoxLayout(face_);
  column->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  column->setSpacing(0);
  icon_ = new AppIconView(icon, 16, color_);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  column->addSpacing(AppSpacing::sm);
  AppTextStyle labelStyle = AppTextStyles::size11;
  labelStyle.lineHeight = 1.2;
  label_ = new AppText(std::move(label), labelStyle, 2);
  label_->setObjectName(QStringLiteral("filterBoxLabel"));
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(label_);
  column->addSpacing(AppSpacing::xxs);
  count_ = new AppText(formatPersianNumber(count), AppTextStyles::size11, 1);
  count_->setObjectName(QStringLiteral("filterBoxCount"));
  count_->setAlignment(Qt::AlignHCenter);
  column->addWidget(count_);
  column->addStretch(1);
  auto* press = new Pressable(face_, std::move(onTap), PressableStyle{10, false});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
  // Each animation step repaints the face, which works out its blend afresh; no intermediate
  // colour is stored.
  connect(change_, &QVariantAnimation::valueChanged, face_, qOverload<>(&QWidget::update));
  // Sets the first text and icon colours, so it must follow the creation of the icon, both texts
  // and the face.
  restyle();
}

AdaptiveColor AppFilterBox::foreground() const { return selected_ ? contrastOn(color_) : color_; }

// At rest the target is returned directly, so the start colours are not read before the first
// setSelected has filled them. Resolving the target on each call lets the fill follow the current
// appearance.
QColor AppFilterBox::shownFill() const {
  const QColor to = targetFill(color_.resolved(), selected_);
  if (change_->state() == QAbstractAnimation::Stopped) return to;
  return blend(fromFill_, to, MotionCurves::standard().valueForProgress(change_->t()));
}

QColor AppFilterBox::shownBorder() const {
  const QColor to = targetBorder(color_.resolved(), selected_);
  if (change_->state() == QAbstractAnimation::Stopped) return to;
  return blend(fromBorder_, to, MotionCurves::standard().valueForProgress(change_->t()));
}

void AppFilterBox::setSelected(bool selected) {
  // Repeating the current state must not restart the animation.
  if (selected == selected_) return;
  // Both start colours are read before the flag flips and the animation restarts, because they
  // depend on both. A change made halfway through a blend therefore continues from the mixed
  // colour on screen; read afterwards, it would jump.
  fromFill_ = shownFill();
  fromBorder_ = shownBorder();
  selected_ = selected;
  change_->play();
  restyle();
}

void AppFilterBox::setCount(int count) { count_->setText(formatPersianNumber(count)); }

void AppFilterBox::restyle() {
  const AdaptiveColor f = foreground();
  icon_->setColor(f);
  AppTextStyle labelStyle = label_->textStyle();
  labelStyle.color = f;
  label_->setTextStyle(labelStyle);
  // The count uses the label's colour at 80% opacity, which ranks it below the label in both
  // states.
  count_->setTextStyle(AppTextStyles::size11.c(f.withOpacity(0.8)));
  face_->update();
}

}  // namespace brivel
