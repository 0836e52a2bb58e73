/*
 * Lets a driver go online or offline and shows how long the online period still lasts. The toggle
 * and the power button display the value given to setOnline; a tap or key only calls their
 * callback, and the holder decides whether the value changes. setDriverOnline carries such a wish
 * to the shared DriverOnlineState and shows a toast if it fails. The countdown needs no holder for
 * its text: it reads that same state every second and whenever it reports a change, and asks it to
 * refresh once the period has run out.
 */
#include "app/features/driver/presentation/widgets/driver_online_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"

namespace brivel {

// A result from request is an error message, and no result means success. The widget may be gone
// by the time the answer comes, so the toast is tied to a QPointer; the state is held by reference
// and must outlive the request.
QCoro::Task<void> setDriverOnline(QWidget* context, bool online, DriverOnlineState& state) {
  QPointer<QWidget> shown(context);
  const std::optional<QString> failure = co_await state.request(online);
  if (failure && shown) showAppToast(shown, *failure, ToastType::error);
}

// --- Toggle ------------------------------------------------------------------------------------

DriverOnlineToggle::DriverOnlineToggle(bool online, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), online_(online), onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("driverOnlineToggle"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // Room for the dot at the start side, whichever way the chip is laid out.
  row->setContentsMargins(AppSpacing::md + 14, AppSpacing::xs, AppSpacing::md + 14, AppSpacing::xs);
  row->setSpacing(AppSpacing::sm);
  label_ = new AppText({}, AppTextStyles::size12.c(AppColors::textPrimary), 1, this);
  label_->setObjectName(QStringLiteral("driverOnlineToggleLabel"));
  switch_ = new AppSwitch(online, {}, this);
  switch_->setObjectName(QStringLiteral("driverOnlineSwitch"));
  // The chip takes the focus and handles the keys, so the switch inside it is not a second tab
  // stop.
  switch_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(label_, 1);
  row->addWidget(switch_);
  // The switch's own new value is ignored: it is put back to online_, and the opposite of online_
  // is what gets requested. The switch thus moves for good only when setOnline is called.
  connect(switch_, &AppSwitch::changed, this, [this](bool) {
    switch_->setValue(online_);  // the holder decides; the switch follows it
    if (onChange_) onChange_(!online_);
  });
  setOnline(online);
}

// Brings the label, the switch and the accessible name to the same value. Call it after a request
// has been settled, as onChange_ alone leaves the chip as it was.
void DriverOnlineToggle::setOnline(bool online) {
  online_ = online;
  label_->setText(online ? QStringLiteral("آماده دریافت سفر (آنلاین)") : QStringLiteral("غیرفعال (آفلاین)"));
  switch_->setValue(online);
  setAccessibleName(label_->text());
  update();
}

void DriverOnlineToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = online_ ? QColor(AppColors::success) : QColor(AppColors::textMuted);
  const QRectF chip = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (online_) {
    QColor glow = accent;
    glow.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  }
  p.setPen(QPen(online_ ? accent : QColor(AppColors::border), online_ ? 1.4 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The dot is 8 px wide and starts md from the edge. The row's margin is md + 14, which leaves 6
  // px between the dot and the content on either layout direction.
  const qreal x = rtl ? width() - AppSpacing::md - 8 : AppSpacing::md;
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
  if (hasFocus()) {
    p.setPen(QPen(QColor(AppColors::brand), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(chip.adjusted(1, 1, -1, -1), chip.height() / 2, chip.height() / 2);
  }
}

void DriverOnlineToggle::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the chip cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChange_) onChange_(!online_);
}

void DriverOnlineToggle::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onChange_) onChange_(!online_);
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- Power button ------------------------------------------------------------------------------

DriverPowerButton::DriverPowerButton(bool online, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), online_(online), onTap_(std::move(onTap)), pulse_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("driverPowerButton"));
  setFixedSize(88, 88);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  pulse_->setStartValue(0.0);
  pulse_->setEndValue(1.0);
  pulse_->setDuration(2200);
  // Loops until setOnline(false) stops it; each step repaints the button, and paintEvent reads the
  // ring's progress from the animation.
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  setOnline(online);
}

bool DriverPowerButton::isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

void DriverPowerButton::setOnline(bool online) {
  online_ = online;
  if (online && !isPulsing()) pulse_->start();
  // stop() leaves the current time where it was, so it is set back to 0 as well.
  if (!online) {
    pulse_->stop();
    pulse_->setCurrentTime(0);
  }
  refreshAccessibility();
  update();
}

void DriverPowerButton::refreshAccessibility() {
  const QString label = online_ ? QStringLiteral("آنلاین؛ برای آفلاین‌شدن بزنید") : QStringLiteral("آفلاین؛ برای آنلاین‌شدن بزنید");
  setAccessibleName(label);
  setToolTip(label);
}

void DriverPowerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Pressed, the disc sinks by 3 px while the shadow's offset drops from 5 to 1. The shadow
  // therefore ends 4 px below the middle instead of 5, almost still, and the button seems to be
  // pushed down onto it.
  const QPointF centre(width() / 2.0, height() / 2.0 + (pressed_ ? 3 : 0));
  const QColor green(AppColors::success);
  if (online_ && isPulsing()) {
    const double t = pulse_->currentValue().toDouble();
    QColor ring = green;
    ring.setAlphaF((1 - t) * 0.55);
    // The ring grows as it fades: halfway its radius is 37.6 and its alpha 0.275, and at the end
    // it reaches 43.2 with alpha 0, just inside the 44 px half-width of the widget.
    const double radius = 32 * (1 + 0.35 * t);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
  }
  const double shadowOffset = pressed_ ? 1 : 5;
  p.setPen(Qt::NoPen);
  p.setBrush(online_ ? QColor(green.red(), green.green(), green.blue(), 90) : QColor(0, 0, 0, 70));
  p.drawEllipse(centre + QPointF(0, shadowOffset), 32, 32);
  QRadialGradient fill(centre - QPointF(8, 10), 44);
  if (online_) {
    fill.setColorAt(0, green.lighter(125));
    fill.setColorAt(1, green.darker(110));
  } else {
    fill.setColorAt(0, QColor(AppColors::surfaceRaised));
    fill.setColorAt(1, QColor(AppColors::surfaceAlt));
  }
  p.setPen(QPen(online_ ? QColor(255, 255, 255, 170) : QColor(AppColors::border), 2));
  p.setBrush(fill);
  p.drawEllipse(centre, 32, 32);
  paintAppIcon(p, AppIcon::power, QRectF(centre.x() - 14, centre.y() - 14, 28, 28), online_ ? QColor(255, 255, 255) : QColor(AppColors::textMuted), 2.4);
  if (hasFocus()) {
    p.setPen(QPen(QColor(AppColors::brand), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 36, 36);
  }
}

void DriverPowerButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void DriverPowerButton::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs a left press that began on the button and a release inside it. pressed_ is cleared
  // before onTap_ runs, so the callback finds the button already at rest.
  const bool tapped = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  if (tapped && onTap_) onTap_();
}

void DriverPowerButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- Countdown -------------------------------------------------------------------------------

DriverOnlineCountdown::DriverOnlineCountdown(DriverOnlineState& state, const Clock& clock, TimerSource& timers, QWidget* parent)
    : QWidget(parent), state_(state), clock_(clock), timer_(timers.createTimer(this)) {
  setObjectName(QStringLiteral("driverOnlineCountdown"));
  setToolTip(QStringLiteral("بعد از پایان زمان باید دوباره آنلاین شوید"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary), 1, this);
  label_->setObjectName(QStringLiteral("driverOnlineCountdownText"));
  row->addWidget(label_);
  connect(timer_, &Timer::timeout, this, &DriverOnlineCountdown::tick);
  // A change of state shows at once instead of waiting for the next second. The state is held by
  // reference and has to outlive this widget.
  connect(&state_, &DriverOnlineState::changed, this, &DriverOnlineCountdown::render);
  timer_->startRepeating(std::chrono::seconds(1));
  render();
}

QString DriverOnlineCountdown::text() const { return label_->text(); }

void DriverOnlineCountdown::tick() {
  const QDateTime expiry = state_.expiresAt();
  // Refreshes once per expiry, although the timer fires every second. If the period ends at
  // 10:00:00, that tick refreshes and remembers the time; at 10:00:01 the expiry is the same and
  // is skipped. A new expiry of 12:00:00 differs, so it gets its own refresh when it passes. An
  // invalid expiry never triggers one.
  if (expiry.isValid() && expiry <= clock_.now().toUTC() && expiry != lastRefreshedExpiry_) {
    lastRefreshedExpiry_ = expiry;
    ++refreshes_;
    state_.refresh();
  }
  render();
}

// Offline, or with no remaining text, the label is emptied and the widget hidden. The timer keeps
// running while hidden, so the countdown picks up again after the driver goes back online.
void DriverOnlineCountdown::render() {
  const QDateTime now = clock_.now().toUTC();
  const std::optional<QString> remaining = state_.isOnline() ? driverOnlineRemainingText(state_.expiresAt(), now) : std::nullopt;
  if (!remaining) {
    label_->setText({});
    hide();
    return;
  }
  warns_ = driverOnlineRemainingWarns(state_.expiresAt(), now);
  label_->setTextStyle(AppTextStyles::size12.c(warns_ ? AppColors::warning : AppColors::textSecondary));
  label_->setText(*remaining + QStringLiteral(" تا آفلاین‌شدن"));
  // The widget shows itself only when its direct parent has this object name. Under another parent
  // it still updates the text and hides itself, but showing it is left to the holder, so renaming
  // the bar would keep the countdown hidden there.
  if (parentWidget() && parentWidget()->objectName() == QStringLiteral("driverTopBar")) show();
}

}  // namespace brivel
