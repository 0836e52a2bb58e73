/*
 * Builds a push button from child parts inside a painted face and blends its looks when the style
 * changes. The face and parts keep no colours of their own: they ask the button for the current
 * ones, which mix from_ into style_ by the progress of change_. Setters for content and state end
 * in refreshState, which decides what is visible, whether the face is dimmed and whether a tap
 * does anything. Taps arrive through the pressable and keys through keyPressEvent; both end in
 * activate, which emits pressed.
 */
#include "app/core/widgets/app_button.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/pressable.h"
#include "app/core/motion/shine_overlay.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// A colour that may be absent blends with the other side's colour made transparent, so a
// border that appears fades in instead of passing through grey.
QColor optionalColor(const std::optional<AdaptiveColor>& color, const std::optional<AdaptiveColor>& other) {
  if (color) return color->resolved();
  if (other) return atOpacity(other->resolved(), 0);
  // Absent on both sides: fully transparent, and for a border the face then uses no pen.
  return QColor(0, 0, 0, 0);
}

}  // namespace

// The painted surface: fill, border and the row of parts.
class ButtonFace : public QWidget {
 public:
  ButtonFace(AppButton* button, QWidget* parent) : QWidget(parent), button_(button) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppButtonStyle& s = button_->style_;
    // The radius moves with the colours: from 8 to 16 at progress 0.5 it is 12.
    const qreal r = button_->from_.radius + (s.radius - button_->from_.radius) * button_->progress();
    const QColor fill = button_->currentFill();
    const QColor border = button_->currentBorder();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, r, r);
  }

 private:
  AppButton* button_;
};

// One piece of the content row, painted in the content colour of the moment.
class ButtonPart : public QWidget {
 public:
  enum class Kind { Icon, Label, Trailing };

  ButtonPart(AppButton* button, Kind kind, QWidget* parent) : QWidget(parent), button_(button), kind_(kind) {
    // Lets the mouse through to the surface underneath, so a press on the icon or label counts as
    // a press on the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (kind_ == Kind::Label) {
      setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    } else {
      setFixedSize(button_->style_.iconSize, button_->style_.iconSize);
    }
  }

  void restyle() {
    if (kind_ == Kind::Label) {
      setFont(button_->style_.text.font());
      updateGeometry();
    } else {
      setFixedSize(button_->style_.iconSize, button_->style_.iconSize);
    }
    update();
  }

  QSize sizeHint() const override {
    if (kind_ != Kind::Label) return {button_->style_.iconSize, button_->style_.iconSize};
    const QFontMetrics metrics(font());
    // The extra pixel leaves room for rounding, so a label given exactly this width is not elided.
    return {metrics.horizontalAdvance(button_->label_) + 1, metrics.height()};
  }

  // A label may shrink to a lone ellipsis, which lets the layout narrow the button while
  // paintEvent elides the text; icons keep their full size.
  QSize minimumSizeHint() const override {
    if (kind_ != Kind::Label) return sizeHint();
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    const QColor content = button_->currentContent();
    if (kind_ == Kind::Label) {
      painter.setFont(font());
      painter.setPen(content);
      const QString shown = QFontMetrics(font()).elidedText(displayDigits(button_->label_), Qt::ElideRight, width());
      painter.drawText(rect(), Qt::AlignCenter, shown);
      return;
    }
    const auto& icon = kind_ == Kind::Icon ? button_->icon_ : button_->trailingIcon_;
    if (icon) paintAppIcon(painter, *icon, QRectF(rect()), content);
  }

 private:
  AppButton* button_;
  Kind kind_;
};

AppButton::AppButton(QString label, AppButtonVariant variant, AppButtonSize size, QWidget* parent)
    : QWidget(parent), variant_(variant), size_(size), style_(AppButtonStyle::of(variant, size)), from_(style_) {
  build(label);
}

// A custom style is filed under primary and medium, so asking for either of those later changes
// nothing, while another variant or size replaces the custom style with a standard one.
AppButton::AppButton(QString label, AppButtonStyle style, QWidget* parent)
    : QWidget(parent), variant_(AppButtonVariant::primary), size_(AppButtonSize::medium), style_(style), from_(style) {
  build(label);
}

void AppButton::build(const QString& label) {
  label_ = label;
  setObjectName(QStringLiteral("appButton"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(label);
  change_ = new MotionAnimation(kChangeMs, this);
  connect(change_, &QVariantAnimation::valueChanged, this, [this] {
    // The real height is animated, so the surrounding layout follows: from 40 to 48 at progress
    // 0.5 it is 44.
    setFixedHeight(qRound(from_.height + (style_.height - from_.height) * progress()));
    face_->update();
    for (QWidget* part : {static_cast<QWidget*>(iconPart_), static_cast<QWidget*>(labelPart_),
                          static_cast<QWidget*>(trailingPart_)})
      part->update();
  });

  // This slot stays in place for the button's whole life, so refreshState can put the shine around
  // the face, or take it off, without touching the pressable.
  shineSlot_ = new QWidget;
  auto* slotLayout = new QVBoxLayout(shineSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  face_ = new ButtonFace(this, shineSlot_);
  slotLayout->addWidget(face_);
  dim_ = new QGraphicsOpacityEffect(shineSlot_);
  dim_->setOpacity(style_.disabledOpacity);
  shineSlot_->setGraphicsEffect(dim_);

  auto* row = new QHBoxLayout(face_);
  row->setSpacing(style_.gap);
  row->setContentsMargins(style_.sidePadding, 0, style_.sidePadding, 0);
  // The stretches at both ends centre whatever is left when the label is hidden, such as the
  // spinner or a lone icon.
  row->addStretch();
  iconPart_ = new ButtonPart(this, ButtonPart::Kind::Icon, face_);
  labelPart_ = new ButtonPart(this, ButtonPart::Kind::Label, face_);
  trailingPart_ = new ButtonPart(this, ButtonPart::Kind::Trailing, face_);
  spinner_ = new AppSpinner(16, 1.5, style_.content, face_);
  row->addWidget(iconPart_);
  row->addWidget(labelPart_, 1);
  row->addWidget(trailingPart_);
  row->addWidget(spinner_);
  row->addStretch();
  // Gives the label its font; until then it would be measured in the default one.
  labelPart_->restyle();

  pressable_ = new Pressable(shineSlot_, nullptr, PressableStyle{style_.radius, true, false}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pressable_);
  setFixedHeight(style_.height);
  ring_ = FocusRing::attach(this, style_.radius);
  // These two come last because they reach into the pressable, the slot, the face and the parts
  // made above.
  setExpand(false);
  refreshState();
}

// 1 at rest, so the current colours are those of style_ and whatever from_ still holds has no
// effect.
qreal AppButton::progress() const {
  if (change_->state() == QAbstractAnimation::Stopped) return 1;
  return MotionCurves::standard().valueForProgress(change_->t());
}

// Each side is the other's fallback: going from blue to no fill, the target is the same blue at
// alpha 0, so the colour fades without changing hue.
QColor AppButton::currentFill() const {
  return blend(optionalColor(from_.fill, style_.fill), optionalColor(style_.fill, from_.fill), progress());
}

QColor AppButton::currentBorder() const {
  return blend(optionalColor(from_.border, style_.border), optionalColor(style_.border, from_.border), progress());
}

QColor AppButton::currentContent() const {
  return blend(from_.content.resolved(), style_.content.resolved(), progress());
}

void AppButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(label);
  // The part reads label_ itself but cannot tell that it changed, so the layout has to be told to
  // measure it again. The refresh below covers a label that became empty or stopped being so.
  labelPart_->updateGeometry();
  labelPart_->update();
  refreshState();
}

void AppButton::restyle(const AppButtonStyle& next) {
  // The blend starts from what is on screen now.
  AppButtonStyle shown = style_;
  shown.height = height();
  // An invisible border is recorded as absent, so that optionalColor fades the next border in from
  // its own colour.
  shown.border = currentBorder().alpha() > 0 ? std::optional<AdaptiveColor>(AdaptiveColor::fixed(currentBorder().rgba()))
                                             : std::nullopt;
  shown.fill = AdaptiveColor::fixed(currentFill().rgba());
  shown.content = AdaptiveColor::fixed(currentContent().rgba());
  // Assigned after the current colours are read, since those methods mix from_ with style_;
  // replacing either one sooner would make the blend start from a colour that was not on screen.
  from_ = shown;
  style_ = next;
  auto* row = static_cast<QHBoxLayout*>(face_->layout());
  row->setSpacing(style_.gap);
  fitContent();
  labelPart_->restyle();
  iconPart_->restyle();
  trailingPart_->restyle();
  spinner_->setColor(style_.content);
  ring_->setRadius(style_.radius);
  change_->play();
  // If the clock is already stopped after play, no further ticks will bring the height to its new
  // value, so it is set here.
  if (change_->state() == QAbstractAnimation::Stopped) {
    from_ = style_;
    setFixedHeight(style_.height);
  }
  face_->update();
  refreshState();
}

void AppButton::setVariant(AppButtonVariant variant) {
  if (variant == variant_) return;
  variant_ = variant;
  restyle(AppButtonStyle::of(variant_, size_));
}

void AppButton::setButtonSize(AppButtonSize size) {
  if (size == size_) return;
  size_ = size;
  restyle(AppButtonStyle::of(variant_, size_));
}

void AppButton::setIcon(std::optional<AppIcon> icon) {
  icon_ = icon;
  iconPart_->update();
  refreshState();
}

// The button takes ownership: the old widget is deleted and the new one goes into the row before
// the icon, which it replaces. Null removes it and lets the icon return. The check for the same
// pointer matters, as the widget would otherwise be deleted and then inserted.
void AppButton::setLeading(QWidget* leading) {
  if (leading_ == leading) return;
  delete leading_;
  leading_ = leading;
  if (leading_ != nullptr) {
    auto* row = static_cast<QHBoxLayout*>(face_->layout());
    row->insertWidget(row->indexOf(iconPart_), leading_);
  }
  refreshState();
}

void AppButton::setTrailing(std::optional<AppIcon> icon) {
  trailingIcon_ = icon;
  trailingPart_->update();
  refreshState();
}

void AppButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitContent();
}

void AppButton::fitContent() {
  // An icon-only button made narrower than its padding allows (a 40 px square) keeps its icon
  // whole and centred instead of clipping its face.
  int side = style_.sidePadding;
  // With an icon of 20 and padding of 16, a width of 40 gives margins of 10; at 60 the result of
  // 20 is held to 16, and below 20 the margin is 0.
  if (label_.isEmpty() && leading_ == nullptr && !trailingIcon_) side = std::clamp((width() - style_.iconSize) / 2, 0, style_.sidePadding);
  auto* row = static_cast<QHBoxLayout*>(face_->layout());
  const QMargins margins(side, 0, side, 0);
  if (row->contentsMargins() != margins) row->setContentsMargins(margins);
}

void AppButton::setLoading(bool loading) {
  if (loading == loading_) return;
  loading_ = loading;
  refreshState();
}

void AppButton::setExpand(bool expand) {
  expand_ = expand;
  // Maximum keeps the button from growing past its content's width; Expanding lets it fill the
  // space it is given.
  const auto horizontal = expand ? QSizePolicy::Expanding : QSizePolicy::Maximum;
  setSizePolicy(horizontal, QSizePolicy::Fixed);
  // The parts inside fill the button's fixed height.
  const QSizePolicy inner(horizontal, QSizePolicy::Preferred);
  for (QWidget* w : {static_cast<QWidget*>(pressable_), shineSlot_, static_cast<QWidget*>(face_)}) w->setSizePolicy(inner);
  if (shine_ != nullptr) shine_->setSizePolicy(inner);
  updateGeometry();
}

void AppButton::refreshState() {
  fitContent();
  const bool active = isActive();
  // While loading, the spinner alone is shown; otherwise a leading widget takes precedence over
  // the icon.
  iconPart_->setVisible(!loading_ && !leading_ && icon_.has_value());
  if (leading_) leading_->setVisible(!loading_);
  // An icon alone stands in the middle: no empty label beside it.
  labelPart_->setVisible(!loading_ && !label_.isEmpty());
  trailingPart_->setVisible(!loading_ && trailingIcon_.has_value());
  spinner_->setVisible(loading_);
  // A disabled button that is loading is not dimmed, so its spinner keeps its full strength.
  dim_->setEnabled(!isEnabled() && !loading_);
  // An empty function takes the tap away while the button is inactive.
  pressable_->setOnTap(active ? std::function<void()>([this] { activate(); }) : std::function<void()>());
  // The shine is decided before the first show: it plays once, on large primary buttons that
  // can be pressed.
  if (shown_) return;
  const bool shine = variant_ == AppButtonVariant::primary && size_ == AppButtonSize::large && active;
  auto* slotLayout = static_cast<QVBoxLayout*>(shineSlot_->layout());
  if (shine && shine_ == nullptr) {
    // The face leaves the slot's layout before the overlay is built around it, and the overlay
    // then takes its place there.
    slotLayout->removeWidget(face_);
    shine_ = new ShineOverlay(face_, style_.radius, shineSlot_);
    shine_->setSizePolicy(face_->sizePolicy());
    slotLayout->addWidget(shine_);
  } else if (!shine && shine_ != nullptr) {
    // Moved back before the delete, because a widget deletes its children and the face would go
    // with the overlay.
    face_->setParent(shineSlot_);
    delete shine_;
    shine_ = nullptr;
    slotLayout->addWidget(face_);
  }
}

void AppButton::activate() {
  // Keys come here directly, without the pressable's tap being removed first, so the state is
  // tested again.
  if (!isActive()) return;
  Q_EMIT pressed();
}

void AppButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Also reached when a parent is enabled or disabled, so the dimming and the tap follow that too.
  if (event->type() == QEvent::EnabledChange) refreshState();
}

void AppButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Holding the key presses once; repeats are still accepted, so they do not travel on to the
      // parent.
      if (!event->isAutoRepeat()) activate();
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void AppButton::showEvent(QShowEvent* event) {
  // The last chance to add or drop the shine: once shown_ is set, refreshState returns before that
  // step, so this order matters.
  refreshState();
  shown_ = true;
  QWidget::showEvent(event);
}

}  // namespace brivel
