/*
 * Draws a selectable chip by hand and reports activation. The chip holds a Pressable around a
 * ChipFace, whose paint event calls back into paintFace. The colours for the current state come
 * from targetLook; while change_ runs, shownLook blends towards them from the look kept in from_,
 * and each step repaints the face. Mouse taps and keys end in the tapped signal and leave the
 * selection alone, so the owner answers by calling setSelected.
 */
#include "app/core/widgets/app_choice_chip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/pressable.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

class ChipFace : public QWidget {
 public:
  ChipFace(AppChoiceChip* chip, QWidget* parent) : QWidget(parent), chip_(chip) {
    // Mouse events pass through the face, so a press on the drawing reaches the Pressable around
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    chip_->paintFace(painter, rect());
  }

 private:
  AppChoiceChip* chip_;
};

AppChoiceChip::AppChoiceChip(QString label, bool selected, std::optional<AdaptiveColor> color, AppChoiceChipStyle style,
                             QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      selected_(selected),
      color_(color),
      style_(style),
      change_(new MotionAnimation(kChangeMs, this)) {
  setObjectName(QStringLiteral("appChoiceChip"));
  setAccessibleName(label_);
  setFocusPolicy(Qt::StrongFocus);
  setFixedHeight(style_.height);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  face_ = new ChipFace(this, nullptr);
  pressable_ = new Pressable(face_, nullptr, PressableStyle{style_.radius, false, false}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pressable_);
  // Gives the blend a valid starting look before any change has been played.
  from_ = targetLook();
  connect(change_, &QVariantAnimation::valueChanged, face_, qOverload<>(&QWidget::update));
  FocusRing::attach(this, style_.radius);
  // Comes last because it uses both pressable_ and face_.
  refresh();
}

AdaptiveColor AppChoiceChip::color() const { return color_.value_or(AppColors::tintFor(label_)); }

AppChoiceChip::Look AppChoiceChip::targetLook() const {
  const QColor c = color().resolved();
  if (selected_) return {c, c, (isEstimatedDark(c) ? style_.onDark : style_.onLight).resolved()};
  return {atOpacity(c, style_.unselectedFill), atOpacity(c, style_.unselectedBorder), c};
}

// With no animation running this is the target look itself, so the resting colours don't depend on
// from_. At an eased progress of 0.25 each colour is a quarter of the way from from_ to the
// target.
AppChoiceChip::Look AppChoiceChip::shownLook() const {
  const Look to = targetLook();
  if (change_->state() == QAbstractAnimation::Stopped) return to;
  const qreal e = MotionCurves::standard().valueForProgress(change_->t());
  return {blend(from_.fill, to.fill, e), blend(from_.border, to.border, e), blend(from_.text, to.text, e)};
}

// Reads the target, not the blend, so during a change it already gives the final colour.
QColor AppChoiceChip::textColor() const { return targetLook().text; }

void AppChoiceChip::setSelected(bool selected) {
  if (selected == selected_) return;
  // Must be taken before selected_ flips, since shownLook blends towards the current state's
  // target. Taken during a running change, it captures the half-blended colours, so a quick
  // reversal starts from what is on screen instead of jumping.
  from_ = shownLook();
  selected_ = selected;
  change_->play();
  face_->update();
}

void AppChoiceChip::setCount(std::optional<int> count) {
  count_ = count;
  // The count is part of sizeHint and the size policy is fixed, so the layout has to ask for the
  // width again.
  updateGeometry();
  face_->update();
}

QString AppChoiceChip::countText() const { return count_ ? formatPersianNumber(*count_) : QString(); }

QSize AppChoiceChip::sizeHint() const {
  int w = 2 * style_.sidePadding + QFontMetrics(style_.label.font()).horizontalAdvance(label_);
  if (count_) w += style_.countGap + QFontMetrics(style_.count.font()).horizontalAdvance(countText());
  return {w + 1, style_.height};
}

void AppChoiceChip::paintFace(QPainter& painter, const QRect& rect) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(style_.disabledOpacity);
  const Look look = shownLook();
  painter.setPen(QPen(look.border, 1));
  painter.setBrush(look.fill);
  // Half a pixel inwards, the 1 px pen falls on whole pixels inside the widget: 100 px wide, the
  // outline runs from 0.5 to 99.5 and covers columns 0 and 99.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);

  // Label then count, from the start side.
  const QRect inner = rect.adjusted(style_.sidePadding, 0, -style_.sidePadding, 0);
  const QFont labelFont = style_.label.font();
  const QFont countFont = style_.count.font();
  const int countWidth = count_ ? QFontMetrics(countFont).horizontalAdvance(countText()) : 0;
  // The count keeps its full width and the label gets the rest, elided if too long. With 76 px
  // inside, a 10 px count and an 8 px gap, the label has 58.
  const int labelRoom = std::max(0, inner.width() - (count_ ? countWidth + style_.countGap : 0));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // QRect::right() is the last pixel inside, hence the + 1: an inner rect over 12 to 87 with 58 px
  // of label room starts the label at 30.
  const QRect labelRect = rtl ? QRect(inner.right() - labelRoom + 1, inner.top(), labelRoom, inner.height())
                              : QRect(inner.left(), inner.top(), labelRoom, inner.height());
  painter.setFont(labelFont);
  painter.setPen(look.text);
  painter.drawText(labelRect, Qt::AlignCenter, QFontMetrics(labelFont).elidedText(displayDigits(label_), Qt::ElideRight, labelRoom));
  if (count_) {
    const QRect countRect = rtl ? QRect(inner.left(), inner.top(), countWidth, inner.height())
                                : QRect(inner.right() - countWidth + 1, inner.top(), countWidth, inner.height());
    painter.setFont(countFont);
    painter.setPen(atOpacity(look.text, style_.countOpacity));
    painter.drawText(countRect, Qt::AlignCenter, displayDigits(countText()));
  }
}

void AppChoiceChip::refresh() {
  // A disabled chip gets an empty handler, so this has to run again whenever the enabled state
  // changes.
  pressable_->setOnTap(isEnabled() ? std::function<void()>([this] { Q_EMIT tapped(); }) : std::function<void()>());
  face_->update();
}

void AppChoiceChip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) refresh();
}

void AppChoiceChip::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      isEnabled()) {
    // A held key taps once; its repeats are still accepted, so they don't travel on to the parent.
    if (!event->isAutoRepeat()) Q_EMIT tapped();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
