/*
 * Shows a panel that edits one clock time and hands it back to a waiting coroutine. The plus and
 * minus buttons and the up and down keys end in stepHour or stepMinute, which change time_, set
 * minuteFocus_ to the part that changed and have refresh rewrite both numbers. Confirming emits
 * the time and closes the overlay with it, while the cancel button dismisses the overlay without
 * one. showAppTimePicker finds the overlay host, waits there and turns the overlay's result into
 * an optional time.
 */
#include "app/core/presentation/widgets/app_time_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// Pads before converting, so the filling zero turns Persian as well: 5 becomes "05", then "۰۵".
QString twoPersianDigits(int value) { return toPersianDigits(QString::number(value).rightJustified(2, QLatin1Char('0'))); }

// One column: the up arrow, the value, the down arrow, the unit's name.
AppText* timeColumn(QBoxLayout* row, const QString& unit, const QString& name, std::function<void(int)> step, QWidget* owner) {
  auto* column = new QVBoxLayout;
  column->setSpacing(AppSpacing::xs);
  auto* up = new AppIconButton(AppIcon::plus, unit + QStringLiteral(" بیشتر"));
  up->setObjectName(name + QStringLiteral("Up"));
  auto* value = new AppText(QString(), AppTextStyles::size24.c(AppColors::textPrimary), 1);
  value->setObjectName(name + QStringLiteral("Value"));
  value->setAlignment(Qt::AlignCenter);
  auto* down = new AppIconButton(AppIcon::minus, unit + QStringLiteral(" کمتر"));
  down->setObjectName(name + QStringLiteral("Down"));
  auto* label = new AppText(unit, AppTextStyles::size11.c(AppColors::textMuted), 1);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(up, 0, Qt::AlignHCenter);
  column->addWidget(value);
  column->addWidget(down, 0, Qt::AlignHCenter);
  column->addWidget(label);
  // The controls were made without a parent; joining a row whose layout already sits on a widget
  // makes them children of that widget.
  row->addLayout(column, 1);
  // With the owner as context object the connection ends when the owner is destroyed, so a step
  // that holds the owner's pointer is not called after that.
  QObject::connect(up, &AppIconButton::pressed, owner, [step] { step(1); });
  QObject::connect(down, &AppIconButton::pressed, owner, [step] { step(-1); });
  return value;
}

}  // namespace

AppTimePicker::AppTimePicker(QString title, QTime initial, QWidget* parent)
    : QWidget(parent), time_(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(0, 0)) {
  setObjectName(QStringLiteral("appTimePicker"));
  setLayoutDirection(Qt::RightToLeft);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  header->addWidget(new AppIconBox(AppIcon::clock, 40, AppColors::brand), 0, Qt::AlignTop);
  auto* heading = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 2);
  heading->setObjectName(QStringLiteral("timePickerTitle"));
  header->addWidget(heading, 1);
  column->addLayout(header);

  // Hours on the left of the minutes, as a clock reads, whatever the page's direction.
  auto* dialBox = new QWidget;
  dialBox->setLayoutDirection(Qt::LeftToRight);
  auto* dial = new QHBoxLayout(dialBox);
  dial->setContentsMargins(0, 0, 0, 0);
  dial->setSpacing(AppSpacing::lg);
  hour_ = timeColumn(dial, QStringLiteral("ساعت"), QStringLiteral("timePickerHour"), [this](int d) { stepHour(d); }, this);
  auto* colon = new AppText(QStringLiteral(":"), AppTextStyles::size24.c(AppColors::textSecondary), 1);
  dial->addWidget(colon, 0, Qt::AlignVCenter);
  minute_ = timeColumn(dial, QStringLiteral("دقیقه"), QStringLiteral("timePickerMinute"), [this](int d) { stepMinute(d); }, this);
  column->addWidget(dialBox);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  auto* cancel = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::secondary);
  cancel->setObjectName(QStringLiteral("timePickerCancel"));
  cancel->setExpand(true);
  auto* confirm = new AppButton(QStringLiteral("تأیید ساعت"), AppButtonVariant::primary);
  confirm->setObjectName(QStringLiteral("timePickerConfirm"));
  confirm->setExpand(true);
  actions->addWidget(cancel, 1);
  actions->addWidget(confirm, 2);
  column->addLayout(actions);
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  connect(confirm, &AppButton::pressed, this, &AppTimePicker::confirm);
  // Has to follow both timeColumn calls: until then hour_ and minute_ point nowhere, and their
  // labels start out empty.
  refresh();
}

void AppTimePicker::stepHour(int hours) {
  // In C++ the remainder keeps the sign, hence the added 24: one step back from 0 gives -1 % 24 =
  // -1, then 23.
  time_ = QTime(((time_.hour() + hours) % 24 + 24) % 24, time_.minute());
  minuteFocus_ = false;
  refresh();
}

void AppTimePicker::stepMinute(int minutes) {
  // The hour is passed on untouched, so 10:59 and one more minute gives 10:00, not 11:00.
  time_ = QTime(time_.hour(), ((time_.minute() + minutes) % 60 + 60) % 60);
  minuteFocus_ = true;
  refresh();
}

QString AppTimePicker::timeText() const { return twoPersianDigits(time_.hour()) + QLatin1Char(':') + twoPersianDigits(time_.minute()); }

void AppTimePicker::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      minuteFocus_ ? stepMinute(1) : stepHour(1);
      break;
    case Qt::Key_Down:
      minuteFocus_ ? stepMinute(-1) : stepHour(-1);
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
      // With two parts only, left and right both mean "the other one".
      minuteFocus_ = !minuteFocus_;
      refresh();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirm();
      break;
    default:
      // QWidget ignores the key, so it travels on to the parents; in a WindowOverlayHost this is
      // how Escape reaches the layer. The return skips the accept below, which would stop it here.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void AppTimePicker::refresh() {
  hour_->setText(twoPersianDigits(time_.hour()));
  minute_->setText(twoPersianDigits(time_.minute()));
  // The brand colour marks the part that the up and down keys will change.
  hour_->setTextStyle(AppTextStyles::size24.c(minuteFocus_ ? AppColors::textPrimary : AppColors::brand));
  minute_->setTextStyle(AppTextStyles::size24.c(minuteFocus_ ? AppColors::brand : AppColors::textPrimary));
}

void AppTimePicker::confirm() {
  Q_EMIT confirmed(time_);
  OverlayHost::close(this, time_);
}

QCoro::Task<std::optional<QTime>> showAppTimePicker(QWidget* context, QString title, QTime initial) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showAppTimePicker: no overlay host serves this widget; no time is chosen");
    co_return std::nullopt;
  }
  // An invalid start is replaced here, before the constructor would turn it into 00:00.
  // WindowOverlayHost puts the picker inside its layer and deletes it with that layer, so it is
  // not touched after the wait.
  auto* picker = new AppTimePicker(std::move(title), initial.isValid() ? initial : QTime::currentTime());
  DialogArgs dialog;
  dialog.maxWidth = 360;
  const OverlayResult chosen = co_await host->showDialog(picker, dialog);
  if (!chosen || !chosen->canConvert<QTime>()) co_return std::nullopt;
  const QTime at = chosen->toTime();
  // canConvert looks at the type alone: a string passes it and may still hold no time, so the
  // value is checked as well.
  co_return at.isValid() ? std::optional<QTime>(at) : std::nullopt;
}

}  // namespace brivel
