/*
 * Implements an on/off switch and a tile that pairs one with a title and a state line. A click or
 * key press ends in AppSwitch::tap(), which emits the wanted value without storing it; the owner
 * confirms through setValue(), which starts the slide and notifies accessibility. The tile
 * forwards its own clicks to the switch's tap() and passes the switch's signal on, so both ways in
 * give one report. Its state text is read back from the switch, which holds the only copy of the
 * value.
 */
#include "app/core/widgets/app_switch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Screen readers hear a toggle with its value.
class AppSwitchAccessible : public QAccessibleWidget {
 public:
  explicit AppSwitchAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    // Read from the switch on each query, so there is no second copy to keep in step. The cast
    // relies on the factory making this object only for an AppSwitch.
    s.checked = static_cast<AppSwitch*>(widget())->value();
    return s;
  }
};

QAccessibleInterface* switchAccessibleFactory(const QString& className, QObject* object) {
  // The name has to match the meta-object's class name, namespace included. Returning null for
  // other classes lets Qt go on to its other factories.
  if (className == QLatin1String("brivel::AppSwitch") && object != nullptr && object->isWidgetType())
    return new AppSwitchAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

AppSwitch::AppSwitch(bool value, AppSwitchStyle style, QWidget* parent)
    : QWidget(parent), value_(value), style_(style), from_(value ? 1 : 0), change_(new MotionAnimation(kChangeMs, this)) {
  // A function-local static runs its initialiser once per process, when the first switch is built.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(switchAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("appSwitch"));
  setFixedSize(style_.track);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  connect(change_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  FocusRing::attach(this, style_.track.height() / 2);
}

qreal AppSwitch::position() const {
  const qreal to = value_ ? 1 : 0;
  // At rest only `value_` counts; `from_` is left over from the last slide.
  if (change_->state() == QAbstractAnimation::Stopped) return to;
  return from_ + (to - from_) * MotionCurves::standard().valueForProgress(change_->t());
}

void AppSwitch::setValueAtOnce(bool value) {
  change_->stop();
  setValue(value);
  // setValue() has just started a slide; stopping it makes position() return the new end at once.
  // If the value was equal, setValue() returned early, and the stops still end a slide in
  // progress.
  change_->stop();
}

void AppSwitch::setValue(bool value) {
  if (value == value_) return;
  // Read before `value_` changes, because position() takes its target from it. Switching off when
  // the knob is at 0.6 then slides from 0.6 to 0 without a jump.
  from_ = position();
  value_ = value;
  change_->play();
  update();
  QAccessible::State changedState;
  // Here the flag names which state changed, not its new value, so it is true for switching off as
  // well. A reader fetches the value through state(), which is why `value_` is set before this.
  changedState.checked = true;
  QAccessibleStateChangeEvent event(this, changedState);
  QAccessible::updateAccessibility(&event);
}

void AppSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(style_.disabledOpacity);
  // One position drives the knob and all the colours, so they stay in step during the slide.
  const qreal t = position();
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal r = track.height() / 2;
  painter.setPen(QPen(blend(style_.offBorder.resolved(), style_.onTrack.resolved(), t), 1));
  painter.setBrush(blend(style_.offTrack.resolved(), style_.onTrack.resolved(), t));
  painter.drawRoundedRect(track, r, r);

  // Off: knob at the start side; on: at the end side.
  const qreal travel = width() - 2 * style_.padding - style_.knob;
  // With width 44, padding 2 and knob 20 the travel is 20. Off puts the left edge at 2, or at 22
  // from right to left; on swaps the two.
  const qreal fromStart = style_.padding + travel * t;
  const qreal left = layoutDirection() == Qt::RightToLeft ? width() - fromStart - style_.knob : fromStart;
  const QRectF knob(left, (height() - style_.knob) / 2.0, style_.knob, style_.knob);
  painter.setPen(Qt::NoPen);
  painter.setBrush(blend(style_.offKnob.resolved(), style_.onKnob.resolved(), t));
  painter.drawEllipse(knob);
}

void AppSwitch::tap() {
  if (!isEnabled()) return;
  // Phones give a selection click here.
  Q_EMIT changed(!value_);
}

void AppSwitch::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void AppSwitch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  // Letting go outside the switch cancels the tap.
  if (rect().contains(event->position().toPoint())) tap();
  event->accept();
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Holding the key down toggles once. The repeats are still accepted, so they do not reach the
    // parent.
    if (!event->isAutoRepeat()) tap();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppSwitchTile::AppSwitchTile(QString title, bool value, QString onLabel, QString offLabel, AppSwitchTileStyle style,
                             QWidget* parent)
    : QWidget(parent), onLabel_(std::move(onLabel)), offLabel_(std::move(offLabel)), style_(style) {
  setObjectName(QStringLiteral("appSwitchTile"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(style_.gap);
  auto* column = new QVBoxLayout;
  column->setSpacing(style_.lineGap);
  auto* titleText = new AppText(std::move(title), style_.title, 1, this);
  titleText->setObjectName(QStringLiteral("switchTileTitle"));
  state_ = new AppText(QString(), style_.offState, 1, this);
  state_->setObjectName(QStringLiteral("switchTileState"));
  column->addWidget(titleText);
  column->addWidget(state_);
  row->addLayout(column, 1);
  switch_ = new AppSwitch(value, style_.control, this);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // Signal to signal: a click on the tile and one on the switch itself both leave the tile through
  // this connection.
  connect(switch_, &AppSwitch::changed, this, &AppSwitchTile::changed);
  // Fills in the state text left empty above, and needs `switch_` to exist.
  refresh();
}

void AppSwitchTile::setValue(bool value) {
  switch_->setValue(value);
  // Must follow the switch's setValue(), as refresh() reads the value from there.
  refresh();
}

bool AppSwitchTile::value() const { return switch_->value(); }

// A left press on the switch itself is accepted there and does not arrive here, so one click is
// not reported twice.
void AppSwitchTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void AppSwitchTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  if (rect().contains(event->position().toPoint()) && isEnabled()) switch_->tap();
  event->accept();
}

QString AppSwitchTile::stateText() const { return state_->text(); }

void AppSwitchTile::refresh() {
  const bool on = switch_->value();
  state_->setTextStyle(on ? style_.onState : style_.offState);
  state_->setText(on ? onLabel_ : offLabel_);
}

}  // namespace brivel
