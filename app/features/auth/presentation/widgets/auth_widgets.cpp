/*
 * Building blocks for the sign-in forms: the chip showing the mobile number, the shared show/hide
 * switch for password fields, and small factories for texts, buttons and fields. The widgets hold
 * no sign-in logic; the chip passes its button press on as changeNumber. PasswordReveal keeps one
 * hidden state for all fields added to it, and its button toggles them together. Two plain
 * functions turn a countdown and a failed account action into text for the user.
 */
#include "app/features/auth/presentation/widgets/auth_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// The 36 px circle in the accent colour at 14 % with a phone sign.
class ChipBadge final : public QWidget {
 public:
  explicit ChipBadge(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppColors::brand.resolved();
    fill.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    // Inset by 9 on each side, the icon gets 18 of the 36 pixels.
    paintAppIcon(painter, AppIcon::phone, QRectF(rect()).adjusted(9, 9, -9, -9), AppColors::brand.resolved());
  }
};

}  // namespace

AuthMobileChip::AuthMobileChip(const QString& mobile, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mobile-chip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new ChipBadge(this));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(QStringLiteral("شماره موبایل"), AppTextStyles::size11.c(AppColors::textMuted), 1, this));
  auto* number = new AppText(mobile, AppTextStyles::size14.c(AppColors::textPrimary), 1, this);
  number->setObjectName(QStringLiteral("mobile-chip-number"));
  // A phone number reads left to right inside the right-to-left row.
  number->setLayoutDirection(Qt::LeftToRight);
  // With the direction set to left-to-right, AlignRight really means right; in a right-to-left
  // widget Qt would mirror it to the left.
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont spaced = number->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  number->setFont(spaced);
  texts->addWidget(number);
  // The stretch gives the texts all spare width and so keeps the button at the far end of the row.
  row->addLayout(texts, 1);

  change_ = new AppButton(QStringLiteral("تغییر شماره"), AppButtonVariant::secondary, AppButtonSize::small, this);
  change_->setObjectName(QStringLiteral("change-number"));
  change_->setIcon(AppIcon::edit);
  change_->setToolTip(QStringLiteral("تغییر شماره موبایل"));
  change_->setMinimumHeight(40);
  row->addWidget(change_, 0, Qt::AlignVCenter);
  connect(change_, &AppButton::pressed, this, &AuthMobileChip::changeNumber);
}

void AuthMobileChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::border.resolved(), 1));
  painter.setBrush(AppColors::surfaceRaised.resolved());
  // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the widget
  // and on whole pixels.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
}

PasswordReveal::PasswordReveal(QObject* parent) : QObject(parent) {}

void PasswordReveal::attachButton(AppTextField* owner) {
  button_ = new AppIconButton(AppIcon::eye, QStringLiteral("نمایش رمز"));
  button_->setObjectName(QStringLiteral("reveal-password"));
  owner->setSuffix(button_);
  // Flips the shared state, so the button inside `owner` also switches the other added fields.
  // `owner` itself follows only if it was passed to add().
  connect(button_, &AppIconButton::pressed, this, [this] { setHidden(!hidden_); });
}

void PasswordReveal::add(AppTextField* field) {
  fields_.append(field);
  // A field added late takes the present state, so it cannot differ from those already there.
  if (field->lineEdit()) field->lineEdit()->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
}

void PasswordReveal::setHidden(bool hidden) {
  hidden_ = hidden;
  for (const QPointer<AppTextField>& field : fields_) {
    // A field may be deleted before this object; its QPointer is then null and it is skipped.
    if (field && field->lineEdit()) field->lineEdit()->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  }
  if (button_) {
    // Icon and tooltip name what the next press does: the open eye while hidden, the crossed one
    // while shown.
    button_->setIcon(hidden ? AppIcon::eye : AppIcon::eyeOff);
    button_->setToolTip(hidden ? QStringLiteral("نمایش رمز") : QStringLiteral("پنهانکردن رمز"));
  }
}

// The field starts obscured and has no reveal button of its own; PasswordReveal's attachButton()
// and add() supply the switching.
AppTextField* makePasswordField(const QString& label, const QString& hint) {
  AppTextFieldArgs args;
  args.label = label;
  args.hint = hint;
  args.obscure = true;
  args.prefixIcon = AppIcon::lock;
  // The start of the right-to-left layout: a Latin password would otherwise sit on the left by its
  // own direction, away from its right-aligned caption and hint.
  args.textAlign = Qt::AlignRight | Qt::AlignAbsolute;
  return new AppTextField(args);
}

// Constructed on `owner`, the layout becomes that widget's layout and is deleted with it.
AuthColumn::AuthColumn(QWidget* owner) : layout_(new QVBoxLayout(owner)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

QWidget* authText(const QString& text, int pixelSize, bool muted, QWidget* parent) {
  // Only the base style is picked by size; the pixel size is then overridden. A request for 15
  // gives the size13 style drawn at 15 px.
  AppTextStyle style = pixelSize == 11 ? AppTextStyles::size11 : AppTextStyles::size13;
  style.pixelSize = pixelSize;
  return new AppText(text, style.c(muted ? AppColors::textSecondary : AppColors::textPrimary), 0, parent);
}

AppButton* authLargeButton(const QString& label, AppButtonVariant variant, const char* name, QWidget* parent) {
  auto* button = new AppButton(label, variant, AppButtonSize::large, parent);
  button->setObjectName(QLatin1String(name));
  // Only these two variants fill the width; the others keep their natural size.
  button->setExpand(variant == AppButtonVariant::primary || variant == AppButtonVariant::secondary);
  return button;
}

QString countdownLabel(const QString& label, int seconds) {
  // Without time left the label stands alone. 75 seconds adds "1:15" and 5 seconds "0:05"; minutes
  // are not split into hours, so 3600 gives "60:00".
  if (seconds < 1) return label;
  return label + QStringLiteral(" تا ") + QString::number(seconds / 60) + QLatin1Char(':') +
         QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString accountActionFailureText(std::exception_ptr error, const QString& otherwise) {
  try {
    // `error` must hold an exception, as rethrowing a null pointer is undefined. A refusal by the
    // API is shown in its own words, a transport error goes through ApiFailure with a connection
    // text, and anything else gives `otherwise`.
    std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    return refusal.message();
  } catch (const HttpError& failure) {
    return ApiFailure::fromDio(failure, QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.")).message();
  } catch (...) {
    return otherwise;
  }
}

}  // namespace brivel
