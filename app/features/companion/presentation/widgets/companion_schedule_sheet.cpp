/*
 * Edits the centre's weekly timetable and sends it back as one list. The sheet holds all the state
 * (the days, an error text, flags for a running and a failed save), and render() rebuilds the
 * whole column from it, so handlers change the state first and render afterwards. Rows keep no
 * timetable data: they report a switch or time press, and the sheet updates that day by its index.
 * Loading, saving and time picking are coroutines that check the sheet still exists after their
 * wait. A successful save closes the overlay with true, which open() returns to its caller.
 */
#include "app/features/companion/presentation/widgets/companion_schedule_sheet.h"

#include <QBoxLayout>
#include <QPointer>
#include <QResizeEvent>

#include <exception>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/widgets/companion_module_sheets.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

namespace cs = companion_services;

constexpr int kScheduleSheetWidth = 720;

// Empties the column before a rebuild. A rebuild can be started by a signal from a switch or
// button in this very column, so widgets go through deleteLater(); deleting them at once would
// destroy the sender while its signal is still being delivered.
void scheduleClear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Until the event loop deletes it, the old widget is still a child of the sheet and would be
      // painted along with the new content.
      w->hide();
      w->deleteLater();
    }
    // takeAt() passes ownership of the item to the caller; deleting the item does not delete its
    // widget.
    delete item;
  }
}

}  // namespace

// Shows the day as it was at construction; a later change reaches the screen when the sheet
// replaces the row. layout_ starts without a parent and is adopted by the card at the end, once
// the name and the times are in it.
CompanionScheduleDayRow::CompanionScheduleDayRow(const CompanionScheduleDay& day, int index, std::function<void(bool)> onActive,
                                                 std::function<void(bool)> onPick, QWidget* parent)
    : QWidget(parent), times_(new QWidget(this)), layout_(new QBoxLayout(QBoxLayout::LeftToRight)) {
  setObjectName(QStringLiteral("companionScheduleDay_%1").arg(index));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* card = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, this);
  frame->addWidget(card);
  card->contentLayout()->setContentsMargins(12, 10, 12, 10);
  layout_->setSpacing(12);
  auto* name = new QWidget(card);
  auto* nameLine = new QHBoxLayout(name);
  nameLine->setContentsMargins(0, 0, 0, 0);
  nameLine->setSpacing(8);
  auto* toggle = new AppSwitch(day.active, {}, name);
  toggle->setObjectName(QStringLiteral("companionScheduleSwitch_%1").arg(index));
  connect(toggle, &AppSwitch::changed, this, [onActive](bool on) { onActive(on); });
  nameLine->addWidget(toggle);
  nameLine->addWidget(new AppText(persianWeekdayName(day.number, day.label), AppTextStyles::size14.c(AppColors::textPrimary), 1, name), 1);
  layout_->addWidget(name, 1);
  auto* timeLine = new QHBoxLayout(times_);
  timeLine->setContentsMargins(0, 0, 0, 0);
  timeLine->setSpacing(8);
  for (const bool start : {true, false}) {
    const QString value = start ? day.startTime : day.endTime;
    auto* button = new AppButton((start ? QStringLiteral("شروع") : QStringLiteral("پایان")) + QLatin1Char(' ') + toPersianDigits(value),
                                 AppButtonVariant::secondary, AppButtonSize::small, times_);
    button->setObjectName(QStringLiteral("companionScheduleTime_%1_%2").arg(index).arg(start ? QStringLiteral("start") : QStringLiteral("end")));
    // The times of an inactive day stay visible but cannot be pressed; pickTime() makes the same
    // check on its side.
    button->setEnabled(day.active);
    connect(button, &AppButton::pressed, this, [onPick, start] { onPick(start); });
    timeLine->addWidget(button);
  }
  layout_->addWidget(times_);
  card->contentLayout()->addLayout(layout_);
}

void CompanionScheduleDayRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool one = event->size().width() >= kOneLine;
  // oneLine_ starts true to match the LeftToRight set in the constructor, so the direction changes
  // only when the width crosses kOneLine: from 520 to 505 nothing happens, from 505 to 499 the
  // times move below the name.
  if (one == oneLine_) return;
  oneLine_ = one;
  layout_->setDirection(one ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

CompanionScheduleSheet::CompanionScheduleSheet(int serviceId, std::shared_ptr<CompanionRepository> repository, CompanionTimePick pickTime, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      pickTime_(pickTime ? std::move(pickTime) : CompanionTimePick([](QWidget* c, QString t, QTime i) { return showAppTimePicker(c, std::move(t), i); })),
      column_(new QVBoxLayout(this)) {
  Q_UNUSED(serviceId);  // the timetable is the centre's, shared by every service
  setObjectName(QStringLiteral("companionScheduleSheet"));
  column_->setContentsMargins(16, 4, 16, 16);
  column_->setSpacing(12);
  render();
  // Runs up to its first wait inside the constructor. The returned task can be dropped, since a
  // QCoro coroutine goes on without its handle.
  load();
}

CompanionScheduleSheet::~CompanionScheduleSheet() = default;

// Days already held are replaced only on success. After a failure saveFailed_ is false, so
// render() shows the error and the retry button in place of the rows.
QCoro::Task<void> CompanionScheduleSheet::load() {
  QPointer<CompanionScheduleSheet> self(this);
  // Keeps the repository alive until the request ends, even if the sheet is destroyed meanwhile.
  const std::shared_ptr<CompanionRepository> repository = repository_;
  error_.reset();
  saveFailed_ = false;
  render();
  std::optional<QList<CompanionScheduleDay>> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->loadAssistanceSchedule();
  } catch (...) {
    failure = std::current_exception();
  }
  // The exception was only stored above, so no member is touched before this check.
  if (!self) co_return;
  if (loaded) days_ = std::move(loaded);
  else error_ = errorText(failure);
  render();
}

QCoro::Task<void> CompanionScheduleSheet::save() {
  // A press while a save is running is ignored, so one timetable is not sent twice at the same
  // time.
  if (!days_ || saving_) co_return;
  // The wizard's rule for the same timetable: nothing is sent that it would refuse.
  if (const std::optional<QString> problem = cs::scheduleProblem(*days_)) {
    showAppToast(this, *problem, ToastType::error);
    co_return;
  }
  QPointer<CompanionScheduleSheet> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // The request works on a copy in the coroutine frame, which outlives the sheet and does not
  // change when a row callback edits days_.
  const QList<CompanionScheduleDay> days = *days_;
  saving_ = true;
  error_.reset();
  saveFailed_ = false;
  render();
  std::exception_ptr failure;
  try {
    co_await repository->saveAssistanceSchedule(days);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  if (!failure) {
    OverlayHost::close(this, true);
    co_return;
  }
  error_ = errorText(failure);
  // Tells this error from a load error: render() then keeps the edited rows and puts the message
  // above the save button.
  saveFailed_ = true;
  render();
}

// Changes one end of one day. The order of start and end is not checked here but in save(), so the
// user can pass through an invalid pair while setting both.
QCoro::Task<void> CompanionScheduleSheet::pickTime(int index, bool start) {
  if (!days_ || index < 0 || index >= days_->size() || !days_->at(index).active) co_return;
  QPointer<CompanionScheduleSheet> self(this);
  const CompanionScheduleDay day = days_->at(index);
  const CompanionTimePick pick = pickTime_;
  const std::optional<QTime> picked =
      co_await pick(this, start ? QStringLiteral("ساعت شروع") : QStringLiteral("ساعت پایان"), cs::pickerStart(start ? day.startTime : day.endTime));
  // The list may have been replaced while the picker was open, so the index is checked again. No
  // answer leaves the day as it was.
  if (!self || !picked || !days_ || index >= days_->size()) co_return;
  const QString text = cs::timeText(*picked);
  CompanionScheduleDay& current = (*days_)[index];
  // A nullopt argument keeps that field: with start true only the start time is replaced, and the
  // end time and the switch stay.
  current = start ? current.copyWith(text, std::nullopt, std::nullopt) : current.copyWith(std::nullopt, text, std::nullopt);
  render();
}

// The times are kept when a day is switched off, so switching it on again brings them back. The
// rebuild is what enables or disables its two time buttons.
void CompanionScheduleSheet::setDayActive(int index, bool active) {
  if (!days_ || index < 0 || index >= days_->size()) return;
  (*days_)[index] = days_->at(index).copyWith(std::nullopt, std::nullopt, active);
  render();
}

void CompanionScheduleSheet::render() {
  scheduleClear(column_);
  QPointer<CompanionScheduleSheet> self(this);
  // The order of the branches matters: a load error comes before the day list, and an empty list
  // comes before the rows, so a week without days offers no save button.
  if (!error_ && !days_) {
    column_->addWidget(new AppSpinner(26, 2.5, AppColors::brand, this), 0, Qt::AlignCenter);
  } else if (error_ && !saveFailed_) {
    auto* text = new AppText(*error_, AppTextStyles::size13.c(AppColors::danger), 0, this);
    text->setObjectName(QStringLiteral("companionScheduleError"));
    text->setAlignment(Qt::AlignHCenter);
    column_->addWidget(text);
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::tertiary, AppButtonSize::medium, this);
    retry->setObjectName(QStringLiteral("companionScheduleRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    column_->addWidget(retry, 0, Qt::AlignHCenter);
  } else if (days_ && days_->isEmpty()) {
    auto* text = new AppText(QStringLiteral("روزهای هفته از سرور دریافت نشد."), AppTextStyles::size13.c(AppColors::textSecondary), 0, this);
    text->setObjectName(QStringLiteral("companionScheduleEmpty"));
    text->setAlignment(Qt::AlignHCenter);
    column_->addWidget(text);
  } else if (days_) {
    auto* note = new CompanionTintBox(AppColors::info, 0.08, 0.0, 12, this);
    note->contentLayout()->setContentsMargins(12, 10, 12, 10);
    note->contentLayout()->addWidget(new AppText(QStringLiteral("این برنامه برای همه\u200cی خدمات مرکز مشترک است و مشتری هنگام رزرو از همین ساعت\u200cها انتخاب می\u200cکند."),
                                                 AppTextStyles::size12.c(AppColors::textPrimary), 0, note));
    column_->addWidget(note);
    // Each row captures its position in days_. Changes to the list are followed by a render, which
    // makes new rows with matching positions.
    for (int i = 0; i < days_->size(); ++i)
      column_->addWidget(new CompanionScheduleDayRow(
          days_->at(i), i, [self, i](bool on) { if (self) self->setDayActive(i, on); },
          [self, i](bool start) { if (self) self->pickTime(i, start); }, this));
    if (saveFailed_ && error_) {
      // The edits stay; the retry sends them again.
      auto* failed = new QWidget(this);
      failed->setObjectName(QStringLiteral("companionScheduleSaveError"));
      auto* line = new QHBoxLayout(failed);
      line->setContentsMargins(0, 0, 0, 0);
      line->addWidget(new AppText(*error_, AppTextStyles::size12.c(AppColors::danger), 0, failed), 1);
      auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::tertiary, AppButtonSize::small, failed);
      retry->setObjectName(QStringLiteral("companionScheduleRetry"));
      connect(retry, &AppButton::pressed, this, [this] { save(); });
      line->addWidget(retry);
      column_->addWidget(failed);
    }
    auto* submit = new AppButton(QStringLiteral("ذخیره زمانبندی"), AppButtonVariant::primary, AppButtonSize::large, this);
    submit->setObjectName(QStringLiteral("companionScheduleSave"));
    submit->setIcon(AppIcon::check);
    submit->setExpand(true);
    // save() renders once after setting saving_ and, on failure, again after clearing it, which
    // turns the loading state on and off.
    submit->setLoading(saving_);
    connect(submit, &AppButton::pressed, this, [this] { save(); });
    column_->addWidget(submit);
  }
  companionRefitSheet(this);
  Q_EMIT changed();
}

QWidget* CompanionScheduleSheet::framed(CompanionScheduleSheet* sheet) {
  return new CompanionSheetBody(companionSheetHeader(QStringLiteral("زمانبندی هفتگی مرکز")), sheet, nullptr, kScheduleSheetWidth);
}

QCoro::Task<bool> CompanionScheduleSheet::open(QWidget* context, int serviceId, std::shared_ptr<CompanionRepository> repository, CompanionTimePick pickTime) {
  OverlayHost* host = OverlayHost::of(context);
  // Checked before any widget is made, so nothing is left without an owner.
  if (!host) co_return false;
  SheetArgs args;
  // 720 for the body plus 40 gives a limit of 760.
  args.maxWidth = kScheduleSheetWidth + 40;
  args.maxHeightFraction = 0.9;
  QWidget* sheet = framed(new CompanionScheduleSheet(serviceId, std::move(repository), std::move(pickTime)));
  const OverlayResult result = co_await host->showSheet(sheet, args);
  // Closing without a save gives no result, which counts as false; save() closes with true.
  co_return result && result->toBool();
}

}  // namespace brivel
