/*
 * Maps a consultation channel to its icon and accent, paints the icon tile and the channel pill,
 * and wraps three small actions: wording a failure, dialling and asking before completion. The
 * pill fixes its text when it is built and looks up icon and accent at each paint. Its size hint
 * and its painting repeat the same 14 px icon and spacings, so a change to one needs the same
 * change in the other.
 */
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

#include <QPainter>
#include <QPainterPath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// The switch has no default, so a compiler that checks enum switches can report a new channel; the
// return after it serves a value outside the enumerators.
AppIcon consultationChannelIcon(ConsultationChannel channel) {
  switch (channel) {
    case ConsultationChannel::chat: return AppIcon::message;
    case ConsultationChannel::inAppCall: return AppIcon::phone;
    case ConsultationChannel::videoCall: return AppIcon::video;
    case ConsultationChannel::phone: return AppIcon::smartphone;
  }
  return AppIcon::message;
}

AdaptiveColor consultationChannelAccent(ConsultationChannel channel) {
  switch (channel) {
    case ConsultationChannel::chat: return AppColors::info;
    // The same green as the online state.
    case ConsultationChannel::inAppCall: return AppColors::success;
    case ConsultationChannel::videoCall: return AppColors::violet;
    case ConsultationChannel::phone: return AppColors::orange;
  }
  return AppColors::info;
}

ConsultationIconTile::ConsultationIconTile(AppIcon icon, AdaptiveColor tint, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), tint_(tint), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ConsultationIconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor tint = tint_;
  // Half a pixel inward puts the 1 px border on whole pixels; on the bare rect its outer half
  // would be cut off.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = AppRadius::md;
  p.setPen(QPen(atOpacity(tint, 0.28), 1));
  p.setBrush(atOpacity(tint, 0.14));
  p.drawRoundedRect(box, radius, radius);
  // The stroke grows with the icon: a 40 px tile gets a 20 px icon at offset 10 with the plain
  // stroke, a 60 px tile a 30 px icon with 1.5 times the stroke.
  const qreal side = size_ / 2.0;
  paintAppIcon(p, icon_, QRectF((size_ - side) / 2, (size_ - side) / 2, side, side), tint, kAppIconStroke * side / 20.0);
}

ConsultationChannelPill::ConsultationChannelPill(ConsultationChannel channel, std::optional<int> count, QWidget* parent)
    : QWidget(parent), channel_(channel), text_(consultationChannelLabel(channel)) {
  // Tests that a count was given, not its value, so a count of 0 is shown too.
  if (count) text_ += QLatin1Char(' ') + toPersianDigits(QString::number(*count));
  setObjectName(QStringLiteral("consultationChannelPill"));
}

QSize ConsultationChannelPill::sizeHint() const {
  const QFontMetrics metrics(AppTextStyles::size11.font());
  // From left to right: padding, text, gap, icon, padding. A font height of 18 gives 26; one of 15
  // would give 23 and is raised to 24.
  return {AppSpacing::sm + 14 + AppSpacing::xs + metrics.horizontalAdvance(text_) + AppSpacing::sm, std::max(24, metrics.height() + 8)};
}

void ConsultationChannelPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = consultationChannelAccent(channel_).resolved();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(atOpacity(accent, 0.35), 1));
  p.setBrush(atOpacity(accent, 0.12));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  // Right to left: the icon at the start (right), then the text.
  const QRect iconRect(width() - AppSpacing::sm - 14, (height() - 14) / 2, 14, 14);
  paintAppIcon(p, consultationChannelIcon(channel_), iconRect, accent, kAppIconStroke);
  p.setFont(AppTextStyles::size11.font());
  p.setPen(accent);
  // At the hinted width this rectangle is exactly as wide as the text; a narrower pill takes the
  // loss here, not from the icon.
  p.drawText(QRect(AppSpacing::sm, 0, iconRect.left() - AppSpacing::xs - AppSpacing::sm, height()), Qt::AlignVCenter | Qt::AlignRight, text_);
}

QString consultationFailureText(std::exception_ptr error) {
  try {
    // Throwing again is how the type behind the pointer is found out, so error must not be null.
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.message();
  } catch (...) {
  }
  return errorText(error);
}

void dialConsultationCustomer(QWidget* context, const QString& mobile) {
  // Checked first, so that a false from the dial below means a refused call and not a number with
  // nothing to dial.
  if (!reserveDialUrl(mobile)) return;
  if (!dialReservePhone(mobile)) showAppToast(context, kConsultationNoDialer, ToastType::error);
}

QCoro::Task<bool> confirmCompleteConsultation(QWidget* context, QString name) {
  // Lives in the coroutine's frame, so it stays valid until the dialog is answered.
  const ConfirmArgs ask{.title = QStringLiteral("تکمیل مشاوره"),
                        .message = QStringLiteral("مشاوره\u200cی ") + name +
                                   QStringLiteral(" تکمیل شود؟ زمان باقی\u200cمانده حذف می\u200cشود، تماس/گفتگو برای مشتری بسته می\u200cشود و دیگر "
                                                  "نمی\u200cتوانید وارد این جلسه شوید."),
                        .confirmLabel = QStringLiteral("بله، تکمیل شود"),
                        .destructive = false};
  co_return co_await confirmAppAction(context, ask);
}

}  // namespace brivel
