/*
 * Shows short messages as cards in the overlay host's toast slot. The kind of a message, given by
 * the caller or inferred from a colour or from its words, picks the sign at its start.
 * AppToastCard carries the shared behaviour (lifetime, entrance, swipe), while AppToast and
 * AppSnackBar fill its row and set its lifetime before presentIn starts the timer. A card ends
 * through retire, when another takes its slot, or through dismiss; both check done_, so the first
 * one wins and dismissed is emitted once.
 */
#include "app/core/widgets/app_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/motion/success_check.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_tone_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kRiseFrom = 12;       // px below its place when a toast starts to enter
constexpr int kSwipeStart = 8;      // px of horizontal travel before a press becomes a swipe
constexpr qreal kSwipeAway = 0.3;   // of the card's width: a swipe released beyond it dismisses
constexpr std::chrono::milliseconds kSnackBarDuration{4000};

bool containsAny(const QString& message, const QStringList& words) {
  for (const QString& word : words) {
    if (message.contains(word)) return true;
  }
  return false;
}

// The red, green and orange pairs stand for a kind; any other colour for none.
std::optional<ToastType> typeFromColor(const std::optional<AdaptiveColor>& color) {
  if (!color) return std::nullopt;
  if (*color == AppColors::danger) return ToastType::error;
  if (*color == AppColors::success) return ToastType::success;
  if (*color == AppColors::warning) return ToastType::warning;
  return std::nullopt;
}

AppTextStyle commonText() { return AppTextStyles::size13.c(AppColors::textPrimary); }

// A kind added to ToastType needs a case here: the card's constructor uses the returned sign
// without checking for null.
QWidget* signOf(ToastType type) {
  switch (type) {
    case ToastType::success: return new SuccessCheck(24);
    case ToastType::error: return new ToneIcon(ToneGlyph::circleExclamation, 20, AppColors::danger);
    case ToastType::warning: return new ToneIcon(ToneGlyph::triangleExclamation, 20, AppColors::warning);
    case ToastType::info: return new ToneIcon(ToneGlyph::circleInfo, 20, AppColors::textSecondary);
  }
  return nullptr;
}

}  // namespace

// Looks for the words anywhere in the message, also inside longer words, and falls back to info
// when none is found.
ToastType inferToastType(const QString& message) {
  static const QStringList errorWords = {
      QStringLiteral("خطا"),
      QStringLiteral("ناموفق"),
      QStringLiteral("نشد"),
      QStringLiteral("نامعتبر"),
      QStringLiteral("اشتباه"),
      QStringLiteral("نادرست"),
      QStringLiteral("ناتمام"),
      QStringLiteral("امکانپذیر نیست"),
      QStringLiteral("یافت نشد"),
      QStringLiteral("رد شد"),
      QStringLiteral("مسدود"),
      QStringLiteral("منقضی"),
  };
  static const QStringList successWords = {
      QStringLiteral("موفق"),
      QStringLiteral("ثبت شد"),
      QStringLiteral("ثبت گردید"),
      QStringLiteral("ذخیره شد"),
      QStringLiteral("حذف شد"),
      QStringLiteral("ارسال شد"),
      QStringLiteral("کپی شد"),
      QStringLiteral("انجام شد"),
      QStringLiteral("تایید شد"),
      QStringLiteral("تأیید شد"),
      QStringLiteral("فعال شد"),
      QStringLiteral("بهروز"),
  };
  static const QStringList warningWords = {
      QStringLiteral("لطفاً"),
      QStringLiteral("لطفا"),
      QStringLiteral("ابتدا"),
      QStringLiteral("هشدار"),
      QStringLiteral("توجه"),
      QStringLiteral("باید"),
      QStringLiteral("الزامی"),
      QStringLiteral("ضروری"),
      QStringLiteral("کامل کنید"),
      QStringLiteral("انتخاب کنید"),
      QStringLiteral("وارد کنید"),
  };
  // Errors must be tested first, because "ناموفق" contains the success word "موفق". Success comes
  // before warning, so a message with words of both kinds counts as a success.
  if (containsAny(message, errorWords)) return ToastType::error;
  if (containsAny(message, successWords)) return ToastType::success;
  if (containsAny(message, warningWords)) return ToastType::warning;
  return ToastType::info;
}

AppToastCard::AppToastCard(ToastType type, TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      type_(type),
      row_(new QHBoxLayout(this)),
      lifetimeTimer_(timers.createTimer(this)),
      effect_(new MotionEffect(this)),
      enter_(new MotionAnimation(AppToast::kEnterMs, this)) {
  // paintEvent fills only the rounded box, so the corners outside it must not get a background.
  setAttribute(Qt::WA_NoSystemBackground);
  setGraphicsEffect(effect_);
  row_->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  row_->setSpacing(0);
  QWidget* sign = signOf(type);
  sign->setObjectName(QStringLiteral("toastSign"));
  row_->addWidget(sign, 0, Qt::AlignVCenter);
  row_->addSpacing(AppSpacing::md);
  connect(lifetimeTimer_, &Timer::timeout, this, &AppToastCard::dismiss);
  connect(enter_, &QVariantAnimation::valueChanged, this, &AppToastCard::applyMotion);
  // The last valueChanged may arrive while the animation still counts as running. The call on
  // finished sees it stopped and puts the card at its exact end state.
  connect(enter_, &QAbstractAnimation::finished, this, &AppToastCard::applyMotion);
}

void AppToastCard::presentIn(OverlayHost& host) {
  host_ = &host;
  // The card this one replaces leaves the slot now; the host deletes it later.
  if (auto* old = qobject_cast<AppToastCard*>(host.toastWidget()); old && old != this) old->retire();
  host.showToastWidget(this);
  // Without a lifetime no timer runs, and the card stays until it is dismissed or replaced.
  if (lifetime_) lifetimeTimer_->startOnce(*lifetime_);
  if (enters_) enter_->play();
  // Sets the opacity and shift for the first paint, so an entering card doesn't flash at its final
  // place; one that doesn't enter is put there directly.
  applyMotion();
}

// Ends the card without asking the host to remove it, since the host is about to put another in
// the slot. A later dismiss, say from a button still being handled, then does nothing.
void AppToastCard::retire() {
  if (done_) return;
  done_ = true;
  lifetimeTimer_->stop();
  Q_EMIT dismissed();
}

// A card that was not presented has no host to remove it, so it hides and deletes itself. done_ is
// set before the host is called, so a leave event during the removal can't restart the timer. The
// signal comes after the removal, so removeToastWidget must not delete the card on the spot.
void AppToastCard::dismiss() {
  if (done_) return;
  done_ = true;
  lifetimeTimer_->stop();
  if (host_) {
    host_->removeToastWidget(this);
  } else {
    hide();
    deleteLater();
  }
  Q_EMIT dismissed();
}

void AppToastCard::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // The card doesn't time out while the pointer is over it.
  if (!done_) lifetimeTimer_->stop();
}

void AppToastCard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // The whole lifetime starts again, not what was left of it: a 4000 ms bar entered after 3000 ms
  // gets another 4000 ms on leaving.
  if (!done_ && host_ && lifetime_) lifetimeTimer_->startOnce(*lifetime_);
}

// Combines entrance and swipe in one opacity and one shift. In a card 300 px wide, settled and
// dragged by 150, swipe is 0.5 and the opacity 1 - 0.6 * 0.5 = 0.7. When v is 0.25 during the
// entrance, the card sits (1 - 0.25) * 12 = 9 px low. The max avoids a division by zero before the
// card has a width.
void AppToastCard::applyMotion() {
  const bool entering = enter_->state() != QAbstractAnimation::Stopped;
  const qreal v = entering ? MotionCurves::standard().valueForProgress(enter_->t()) : 1.0;
  const qreal swipe = std::min(1.0, std::abs(dragX_) / std::max(1, width()));
  effect_->setOpacity(v * (1 - 0.6 * swipe));
  effect_->setShift(QPointF(dragX_, (1 - v) * kRiseFrom));
}

void AppToastCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 px outline on whole pixels, so it is neither blurred nor
  // cut at the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, AppRadius::md, AppRadius::md);
  painter.fillPath(path, AppColors::surfaceRaised.resolved());
  painter.setPen(QPen(AppColors::outline.resolved(), 1));
  painter.drawPath(path);
}

void AppToastCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressX_ = event->globalPosition().x();
  dragX_ = 0;
  event->accept();
}

void AppToastCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return QWidget::mouseMoveEvent(event);
  const qreal dx = event->globalPosition().x() - *pressX_;
  // At 7 px the card stays put; from 8 px it follows the whole distance, in either direction.
  dragX_ = std::abs(dx) < kSwipeStart ? 0 : dx;
  applyMotion();
  event->accept();
}

void AppToastCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const qreal dx = event->globalPosition().x() - *pressX_;
  pressX_.reset();
  event->accept();
  // For a card 300 px wide the limit is 90 px to either side. dragX_ is left as it is on
  // dismissal, so the card doesn't jump back before it goes; a shorter swipe returns it to its
  // place.
  if (std::abs(dx) >= kSwipeAway * width()) {
    dismiss();
    return;
  }
  dragX_ = 0;
  applyMotion();
}

AppToast::AppToast(QString message, ToastType type, TimerSource& timers, QWidget* parent)
    : AppToastCard(type, timers, parent), message_(std::move(message)) {
  setObjectName(QStringLiteral("app-toast"));
  // Made without a parent: adding it to row(), the card's own layout, makes the card its parent.
  auto* text = new AppText(message_, commonText(), 0);
  text->setObjectName(QStringLiteral("toastMessage"));
  row()->addWidget(text, 1);
  row()->addSpacing(AppSpacing::sm);
  AppIconButtonStyle compact;
  compact.iconSize = 16;
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), compact);
  close->setObjectName(QStringLiteral("toastClose"));
  // The toast never takes the keyboard from the page or a dialog under it; it goes by itself.
  close->setFocusPolicy(Qt::NoFocus);
  row()->addWidget(close, 0, Qt::AlignVCenter);
  connect(close, &AppIconButton::pressed, this, &AppToastCard::dismiss);
  setLifetime(kLifetime);
  setEnters(true);
}

void showAppToast(QWidget* context, const QString& message, std::optional<ToastType> type, TimerSource& timers) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showAppToast: no overlay host serves this widget; the message is not shown");
    return;
  }
  // A type given by the caller wins over the words of the message.
  auto* toast = new AppToast(message, type.value_or(inferToastType(message)), timers);
  toast->presentIn(*host);
}

namespace {

// A text view's text in the common style, under the font and colour it set itself.
QWidget* rebuiltContent(QWidget* content, std::optional<QString>* text) {
  // Takes over the content. A QLabel is replaced and deleted, so the caller's pointer to it is
  // dead afterwards; an AppText is kept and only its text is read. For other widgets text stays
  // empty, and the kind can't be inferred from words.
  auto* label = qobject_cast<QLabel*>(content);
  if (label == nullptr) {
    if (auto* message = qobject_cast<AppText*>(content)) text->emplace(message->text());
    return content;
  }
  text->emplace(label->text());
  AppTextStyle style = commonText();
  // Qt sets this attribute when a font was set on the label itself, so an inherited font doesn't
  // override the common style.
  if (label->testAttribute(Qt::WA_SetFont)) {
    const QFont own = label->font();
    // A font sized in points has a pixel size of -1; the common size is kept then.
    if (own.pixelSize() > 0) style.pixelSize = own.pixelSize();
    style.weight = QFont::Weight(own.weight());
  }
  if (label->testAttribute(Qt::WA_SetPalette)) {
    const QColor own = label->palette().color(QPalette::WindowText);
    style.color = AdaptiveColor::fixed(own.rgba());
  }
  auto* rebuilt = new AppText(label->text(), style, 0);
  rebuilt->setObjectName(label->objectName().isEmpty() ? QStringLiteral("snackBarText") : label->objectName());
  delete label;
  return rebuilt;
}

// Goes from the most explicit source to the least: a danger background makes the bar an error even
// if its text says "ثبت شد".
ToastType snackBarType(const AppSnackBarArgs& args, const std::optional<QString>& text) {
  if (args.type) return *args.type;
  if (const auto byColor = typeFromColor(args.backgroundColor)) return *byColor;
  if (text) return inferToastType(*text);
  return ToastType::info;
}

}  // namespace

AppSnackBar::AppSnackBar(QWidget* content, AppSnackBarArgs args, QWidget* parent)
    : AppToastCard(args.type.value_or(ToastType::info), args.timers ? *args.timers : TimerSource::system(), parent),
      content_(content),
      persist_(args.persist.value_or(args.action.has_value())) {
  // An explicit duration wins even over persist. Without one, a bar with an action persists by
  // default, which leaves time to reach the button.
  duration_ = args.duration.value_or(persist_ ? kLastingDuration : kSnackBarDuration);
  setObjectName(QStringLiteral("appSnackBar"));
  row()->addWidget(content_, 1);
  if (args.action) {
    row()->addSpacing(AppSpacing::sm);
    auto* action = appTextButton(args.action->label);
    action->setObjectName(QStringLiteral("snackBarAction"));
    row()->addWidget(action, 0, Qt::AlignVCenter);
    connect(action, &AppButton::pressed, this, [this, handler = args.action->onPressed] {
      // The handler may show another toast, which replaces this bar.
      const QPointer<AppSnackBar> self(this);
      if (handler) handler();
      // self is null if the handler got the bar deleted. If the bar was only replaced, retire has
      // set done_ and dismiss returns at once.
      if (self) dismiss();
    });
  }
  setLifetime(duration_);
}

AppSnackBar* appSnackBar(QWidget* content, AppSnackBarArgs args) {
  std::optional<QString> text;
  QWidget* shown = rebuiltContent(content, &text);
  // The kind must be settled before the bar is built, because the base constructor picks the sign
  // from it.
  args.type = snackBarType(args, text);
  return new AppSnackBar(shown, std::move(args));
}

AppSnackBar* appSnackBar(const QString& text, AppSnackBarArgs args) {
  return appSnackBar(new AppText(text, commonText(), 0), std::move(args));
}

// Takes over the bar: without a host it is deleted here, so the caller must not use the pointer
// afterwards.
void showAppSnackBar(QWidget* context, AppSnackBar* bar) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showAppSnackBar: no overlay host serves this widget; the bar is not shown");
    delete bar;
    return;
  }
  bar->presentIn(*host);
}

}  // namespace brivel
