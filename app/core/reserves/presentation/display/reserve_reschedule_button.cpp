/*
 * Runs a reschedule from press to result as a single coroutine: ask for a date, ask for a time
 * where it counts, send the change, then let the owner reload or show the failure. The constructor
 * builds the button, a fixed warning hint and a hidden error hint, and wires the press signal to
 * press(). busy_ is set once the questions are answered and cleared at the end; setBusy and
 * setError keep the widgets in step with the stored state. The button may be destroyed during a
 * wait, so press() works from local copies and checks a guarded pointer after each one.
 */
#include "app/core/reserves/presentation/display/reserve_reschedule_button.h"

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"

namespace brivel {

ReserveReschedulePickers ReserveReschedulePickers::app(const Clock* clock) {
  ReserveReschedulePickers pickers;
  // The lambda keeps the bare clock pointer, so the clock must outlive the pickers and their
  // copies.
  pickers.date = [clock](QWidget* context, QString title, QDate firstDate) {
    JalaliDatePickerArgs args;
    args.firstDate = firstDate;
    args.clock = clock;
    return showAppJalaliDatePicker(context, std::move(title), args);
  };
  pickers.time = [](QWidget* context, QString title, QTime initial) { return showAppTimePicker(context, std::move(title), initial); };
  return pickers;
}

// pickers_ is initialised from args_, which works because args_ is declared first in the class.
ReserveRescheduleButton::ReserveRescheduleButton(ReserveRescheduleArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), pickers_(args_.pickers.value_or(ReserveReschedulePickers::app(args_.clock))) {
  setObjectName(QStringLiteral("reserveRescheduleButton"));
  const bool school = args_.kind == ReserveKind::school;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(8);
  button_ = new AppButton(school ? QStringLiteral("تغییر قرار فردی ثبت\u200cنام") : QStringLiteral("تغییر تاریخ اقامت یا مهد"),
                          AppButtonVariant::secondary, AppButtonSize::medium);
  button_->setObjectName(QStringLiteral("rescheduleAction"));
  button_->setIcon(AppIcon::calendar);
  button_->setExpand(true);
  column->addWidget(button_);
  column->addWidget(new AppHint(school ? QStringLiteral("این تاریخ فقط قرار همین ثبت\u200cنام است؛ برنامهٔ جلسات عمومی دوره تغییر نمی\u200cکند.")
                                       : QStringLiteral("تعداد شب یا مدت مهد و مبلغ اصلی حفظ می\u200cشود. رزرو دارای سفر فعال پتولان به هماهنگی پشتیبانی نیاز دارد."),
                                AppHintTone::warning));
  errorHint_ = new AppHint(QString(), AppHintTone::error);
  errorHint_->setObjectName(QStringLiteral("rescheduleError"));
  errorHint_->hide();
  column->addWidget(errorHint_);
  connect(button_, &AppButton::pressed, this, [this] {
    if (!busy_) QCoro::connect(press(), this, [] {});
  });
}

QCoro::Task<void> ReserveRescheduleButton::press() {
  if (busy_) co_return;  // one change at a time
  QPointer<ReserveRescheduleButton> self(this);
  // Copies in the coroutine frame: onChanged may destroy the button while it runs, and the
  // callable must live until it returns.
  const ReserveRescheduleArgs args = args_;
  const ReserveReschedulePickers pickers = pickers_;
  const bool school = args.kind == ReserveKind::school;
  const QDateTime now = (args.clock ? *args.clock : Clock::system()).now();
  const QString dateTitle = school ? QString::fromUtf8("تاریخ قرار فردی این ثبت\u200cنام") : QString::fromUtf8("تاریخ جدید اقامت یا مهد");
  const std::optional<QDate> day = co_await pickers.date(this, dateTitle, now.date());
  // Cancelling leaves busy_ and an earlier error as they were, and settled is not emitted.
  if (!self || !day) co_return;
  std::optional<QTime> time;
  if (school || args.daycare) {
    time = co_await pickers.time(this, QString::fromUtf8("ساعت"), now.time());
    if (!self || !time) co_return;
  }
  // A boarding stay asks for no time, so it is sent at 00:00 of the chosen day.
  const QDateTime when(*day, time.value_or(QTime(0, 0)));
  std::optional<QString> newStartTime;
  // Only day care sends a separate start time, such as "09:30"; a school appointment carries its
  // time in `when`.
  if (args.daycare && time) newStartTime = time->toString(QString::fromLatin1("HH:mm"));
  self->setBusy(true);
  self->setError(std::nullopt);
  if (!repository_) {
    HttpClient& client = args.client ? *args.client : DioClient::instance().httpClient();
    repository_ = std::make_shared<ReserveCompletionRepository>(client, args.clock);
  }
  // This second owner keeps the repository alive through the request if the button goes meanwhile.
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;
  std::exception_ptr failure;
  try {
    co_await repository->reschedule(args.kind, args.reserveId, when, newStartTime);
  } catch (...) {
    // Kept for later, so that the check on self comes before the error is shown.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    self->setError(errorText(failure));
  } else if (args.onChanged) {
    args.onChanged();
  }
  if (!self) co_return;  // the owner may have closed the sheet while reloading
  self->setBusy(false);
  Q_EMIT self->settled();
}

void ReserveRescheduleButton::setBusy(bool busy) {
  busy_ = busy;
  button_->setLoading(busy);
  button_->setEnabled(!busy);
}

void ReserveRescheduleButton::setError(std::optional<QString> error) {
  error_ = std::move(error);
  errorHint_->setText(error_.value_or(QString()));
  errorHint_->setVisible(error_.has_value());
}

}  // namespace brivel
