/*
 * Builds a companion's plan for one day: a date box, filter switches, working hours with counters,
 * and one card per item with a marker at the current time. Every fetch goes through load(), whose
 * answer fills schedule_, and rebuild() then replaces the whole content from the view's fields. A
 * timer, the app becoming active and finished card actions ask for a silent load, while a new day,
 * centre or filter goes through reload(). The coroutines can outlive the widget, so they check a
 * guarded pointer after an await before touching it, and generation_ drops answers that a later
 * load has overtaken.
 */
#include "app/features/companion/presentation/widgets/day_schedule_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/consultation/domain/companion_consultation_data.h"
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"

namespace brivel {
namespace {

constexpr int kScheduleArrowSize = 40;
constexpr int kScheduleBusyRing = 16;
constexpr qreal kScheduleDimmed = 0.7;
// Share of the viewport height left free above the focus card when the view scrolls to it.
constexpr qreal kScheduleFocusTop = 0.1;
constexpr qreal kScheduleMarkerLine = 1.5;

// The now marker's green line, 1.5 px thick (antialiased across two pixel rows).
class ScheduleNowLine final : public QWidget {
 public:
  ScheduleNowLine() {
    setObjectName(QStringLiteral("dayScheduleNowLine"));
    setFixedHeight(2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the 2 px widget, the line starts at (2 - 1.5) / 2 = 0.25 and ends at 1.75, so
    // each pixel row is covered by three quarters. Without antialiasing the fractional edges would
    // snap to whole pixels.
    painter.fillRect(QRectF(0, (height() - kScheduleMarkerLine) / 2, width(), kScheduleMarkerLine), QColor(AppColors::success));
  }
};

// Callers add children through layout() and cast it to QHBoxLayout when they need a stretch, so
// the layout type set here is relied on further down. With a null parent, the caller has to hand
// the row to a card or layout that adopts it.
QWidget* scheduleRow(QWidget* parent, int spacing = AppSpacing::sm) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return row;
}

QWidget* scheduleColumn(QWidget* parent, int spacing = AppSpacing::sm) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return column;
}

// One colour serves fill, border and text accents: the fill is faint by default and the border a
// little stronger, so a tag, pill or note differs by colour and fill alone.
TintedFrameStyle scheduleTint(AdaptiveColor color, qreal fill = 0.12) { return TintedFrameStyle{color, fill, color, 0.35, AppRadius::sm}; }

QWidget* scheduleTag(const QString& text, AdaptiveColor color) {
  auto* tag = new TintedFrame(scheduleTint(color));
  auto* layout = new QHBoxLayout(tag);
  layout->setContentsMargins(AppSpacing::sm, AppSpacing::xxs, AppSpacing::sm, AppSpacing::xxs);
  layout->addWidget(new AppText(text, AppTextStyles::size11.c(color), 2, tag));
  return tag;
}

// Joins name, kind and age within a pet, then the pets with a Persian comma. Consultations get a
// leading label that says whose pets these are, but not when the line is empty, so a label never
// stands alone.
QString schedulePetsLine(const DayScheduleItem& item) {
  QStringList pets;
  for (const CompanionReservationPet& pet : item.pets) pets.append(joinFilled({pet.name, pet.kindName, pet.age}, QStringLiteral(" · ")));
  const QString line = joinFilled(pets, QStringLiteral("، "));
  if (item.isConsultation && !line.isEmpty()) return QStringLiteral("پت\u200cهای مشتری: ") + line;
  return line;
}

// A reservation lists its package names. A consultation shows its channel and length, and leaves
// out a part it cannot state: an unknown channel id or a duration of 0 adds nothing, so no stray
// separator appears.
QString scheduleServiceLine(const DayScheduleItem& item) {
  if (!item.isConsultation) return item.packageNames.join(QStringLiteral("، "));
  QStringList parts;
  if (const auto channel = consultationChannelFromId(item.channelId)) parts.append(consultationChannelLabel(*channel));
  if (item.durationMinutes > 0) parts.append(toPersianDigits(QString::number(item.durationMinutes)) + QStringLiteral(" دقیقه"));
  return parts.join(QStringLiteral(" · "));
}

// A missing assignee is spelled out for a consultation, while a reservation returns an empty
// string. The signed-in companion's own items say "you" instead of the name.
QString scheduleAssignee(const DayScheduleItem& item) {
  if (item.assigneeName.isEmpty()) return item.isConsultation ? QStringLiteral("بدون نماینده") : QString();
  return item.assigneeIsMe ? QStringLiteral("شما") : item.assigneeName;
}

// The status loop is the outer one, so a running item wins over an upcoming one that stands
// earlier in the list. With an upcoming item 5 followed by a running item 7, the result is 7; with
// neither status present there is no focus.
std::optional<qint64> scheduleFocusOf(const DaySchedule& schedule) {
  for (DayScheduleStatus wanted : {DayScheduleStatus::now, DayScheduleStatus::upcoming})
    for (const DayScheduleItem& item : schedule.items)
      if (item.status == wanted) return item.id;
  return std::nullopt;
}

}  // namespace

AdaptiveColor dayScheduleStatusColor(DayScheduleStatus status) {
  switch (status) {
    case DayScheduleStatus::upcoming:
      return AppColors::info;
    case DayScheduleStatus::now:
      return AppColors::success;
    case DayScheduleStatus::done:
      return AppColors::textSecondary;
    case DayScheduleStatus::missed:
      return AppColors::warning;
    // Cancelled leaves the switch and takes the danger colour below, which also gives the function
    // a return value for an enum value outside the listed ones. With no default label, compilers
    // can warn when a new status is added without a case.
    case DayScheduleStatus::cancelled:
      break;
  }
  return AppColors::danger;
}

// No count means it is not known yet, so the brackets are left out. A known count is shown even
// when it is 0; a count of 3 gives the label followed by (۳).
QString dayScheduleToggleLabel(std::optional<int> count) {
  if (!count) return QStringLiteral("برنامه امروز");
  return QStringLiteral("برنامه امروز (") + toPersianDigits(QString::number(*count)) + QLatin1Char(')');
}

AppSegmented* dayScheduleToggle(std::optional<int> count, bool value, std::function<void(bool)> onChanged, QWidget* parent) {
  auto* toggle = new AppSegmented({{false, QStringLiteral("همه\u200cی رزروها")}, {true, dayScheduleToggleLabel(count)}}, value, {}, parent);
  toggle->setObjectName(QStringLiteral("dayScheduleToggle"));
  // The toggle is both sender and context, so the moved-in callback lives exactly as long as the
  // connection. An empty callback is allowed and makes a change do nothing here.
  QObject::connect(toggle, &AppSegmented::changed, toggle, [onChanged = std::move(onChanged)](const QVariant& chosen) {
    if (onChanged) onChanged(chosen.toBool());
  });
  return toggle;
}

// Converts to the Jalali calendar and writes day, month name and year in Persian digits: 20 March
// 2024 becomes ۱ فروردین ۱۴۰۳. A date that does not convert gives an empty string.
QString dayScheduleDateTitle(const QDate& date) {
  const JalaliDate j = toJalali(date);
  if (!j.isValid()) return {};
  return toPersianDigits(QString::number(j.day)) + QLatin1Char(' ') + jalaliMonthName(j.month) + QLatin1Char(' ') + toPersianDigits(QString::number(j.year));
}

// Client, clock and timer source can be passed in and otherwise fall back to the shared ones. The
// order matters: the repositories and the timer must exist before the first load, and rebuild()
// runs first so that content_ is there from the start.
DayScheduleView::DayScheduleView(DayScheduleViewArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), clock_(args_.clock ? *args_.clock : Clock::system()), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("dayScheduleView"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  HttpClient& client = args_.client ? *args_.client : DioClient::instance().httpClient();
  repository_ = std::make_shared<CompanionDayScheduleRepository>(client, &clock_);
  consultations_ = std::make_shared<CompanionConsultationRepository>(client);
  poll_ = (args_.timers ? *args_.timers : TimerSource::system()).createTimer(this);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
  // without an owner.
  connect(poll_, &Timer::timeout, this, [this] { load(true); });
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &DayScheduleView::onApplicationStateChanged);
  rebuild();
  load(false);
  // Started in the background, the view does not poll yet; onApplicationStateChanged() starts the
  // timer once the app becomes active.
  if (AppLifecycle::instance().isActive()) startPolling();
}

DayScheduleView::~DayScheduleView() = default;

bool DayScheduleView::isPolling() const { return poll_ && poll_->isActive(); }

// The view does not scroll by itself; it looks for the nearest scroll area among its ancestors.
// Without one the result is null and scrollToFocus() leaves the position alone.
QScrollArea* DayScheduleView::scroller() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  return nullptr;
}

QList<qint64> DayScheduleView::shownItems() const {
  QList<qint64> ids;
  if (schedule_)
    for (const DayScheduleItem& item : schedule_->items) ids.append(item.id);
  return ids;
}

std::optional<qint64> DayScheduleView::focusItem() const { return schedule_ ? scheduleFocusOf(*schedule_) : std::nullopt; }

void DayScheduleView::refresh() { load(false); }

// The task ends when the load has finished, also after a failure, because load() turns a failed
// request into error_ instead of letting the exception out. A caller can therefore await it to
// know when to stop a refresh indicator.
QCoro::Task<void> DayScheduleView::refreshed() { return load(false); }

// Any state other than active stops the timer, so nothing is polled in the background. On return
// the plan may be stale, so it is fetched at once rather than after a full interval.
void DayScheduleView::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) {
    load(true);
    startPolling();
  } else if (poll_) {
    poll_->stop();
  }
}

// Stopping first restarts the interval, so the next poll comes a full kPollSeconds after this call
// even if the timer was already running.
void DayScheduleView::startPolling() {
  if (!poll_) return;
  poll_->stop();
  poll_->startRepeating(std::chrono::seconds(kPollSeconds));
}

// Fetches the plan for the current centre, day and filters. A non-silent load marks the view as
// loading and redraws at once; a silent one leaves the screen as it is until the answer arrives.
QCoro::Task<void> DayScheduleView::load(bool silent) {
  QPointer<DayScheduleView> self(this);
  // Each load takes a new number, and the answer is used only if that number is still the latest.
  // If load 5 is overtaken by load 6 and answers last, 5 != 6 and its plan is dropped.
  const int generation = ++generation_;
  if (!silent) {
    loading_ = true;
    rebuild();
  }
  ++loadsSent_;
  ++pendingLoads_;
  // This local copy keeps the repository alive across the await even if the view and its own
  // pointer are destroyed meanwhile.
  const std::shared_ptr<CompanionDayScheduleRepository> repository = repository_;
  std::optional<DaySchedule> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->load(centre_, date_, includeCancelled_, mineOnly_);
  } catch (...) {
    // The exception is kept rather than handled here, so that success and failure both pass the
    // same lifetime and generation checks below.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Counted down before the generation check, so that overtaken loads are also taken off the
  // pending count.
  --pendingLoads_;
  // A later load (another day or centre, a filter) owns the screen now.
  if (generation != generation_) co_return;
  if (loaded) {
    schedule_ = std::move(*loaded);
    // Day and centre are taken from the answer, so a first request without them learns which ones
    // were chosen. The arrows and the next load then build on these values.
    date_ = schedule_->date.date();
    centre_ = schedule_->companionId;
    error_.reset();
    loading_ = false;
    rebuild();
    if (args_.onCount) args_.onCount(int(schedule_->items.size()));
    // Scrolls once per reload(). Polls and silent loads find scrolled_ already set, so they do not
    // pull the user away from where they are reading.
    if (!scrolled_) scrollToFocus();
  } else {
    loading_ = false;
    // A failed background load with a plan on screen stays quiet and keeps that plan. The error is
    // shown if the user asked for the load or if there is nothing else to show.
    if (!(silent && schedule_)) error_ = errorText(failure);
    rebuild();
  }
}

// An empty argument means "keep the current value", so an arrow changes only the day, a centre
// chip only the centre, and a filter neither. Each of them allows one new scroll to the focus
// card.
void DayScheduleView::reload(std::optional<qint64> centre, std::optional<QDate> date) {
  if (centre) centre_ = centre;
  if (date) date_ = date;
  scrolled_ = false;
  load(false);
}

void DayScheduleView::scrollToFocus() {
  scrolled_ = true;
  ++focusScrolls_;
  QPointer<DayScheduleView> self(this);
  // The cards were only just created, so their positions are not final. Waiting for the next turn
  // of the event loop gives the layout a chance to place them before the card's position is
  // measured. The card may be gone by then, hence the checks inside.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->focusCard_) return;
    QScrollArea* area = self->scroller();
    if (!area || !area->widget()) return;
    QScrollBar* bar = area->verticalScrollBar();
    const int cardTop = self->focusCard_->mapTo(area->widget(), QPoint(0, 0)).y();
    // With a card top at 900 and a viewport 600 high, the target is 900 - 60 = 840. Clamping to
    // the bar's range covers a card near the start or end, where that offset cannot be reached.
    const int target = std::clamp(cardTop - int(area->viewport()->height() * kScheduleFocusTop), bar->minimum(), bar->maximum());
    const int from = bar->value();
    auto* motion = new MotionAnimation(kFocusScrollMs, self, self->args_.motion ? *self->args_.motion : MotionClock::instance());
    motion->setObjectName(QStringLiteral("dayScheduleFocusScroll"));
    // The scroll bar belongs to the ancestor's scroll area, not to this view, so the animation
    // guards it separately.
    QPointer<QScrollBar> scrollBar(bar);
    QObject::connect(motion, &QVariantAnimation::valueChanged, self, [scrollBar, from, target](const QVariant& t) {
      // Interpolates from the start position: from 100 to 840, t = 0.5 gives 100 + 370 = 470. At t
      // = 1 the value is exactly the target.
      if (scrollBar) scrollBar->setValue(from + int((target - from) * t.toReal()));
    });
    QObject::connect(motion, &QAbstractAnimation::finished, motion, &QObject::deleteLater);
    motion->play();
  });
}

// Opens on the shown day, or on today while no day is known yet. A cancelled picker returns no
// date and leaves the plan as it is.
QCoro::Task<void> DayScheduleView::pickDate() {
  QPointer<DayScheduleView> self(this);
  const QDate initial = date_.value_or(clock_.now().date());
  std::optional<QDate> picked;
  if (args_.pickDate) {
    picked = co_await args_.pickDate(this, initial);
  } else {
    JalaliDatePickerArgs pickerArgs;
    pickerArgs.initialDate = initial;
    pickerArgs.clock = &clock_;
    picked = co_await showAppJalaliDatePicker(this, QStringLiteral("انتخاب روز"), pickerArgs);
  }
  if (self && picked) self->reload(std::nullopt, *picked);
}

// The item is taken by value because the coroutine is suspended while a sheet or page is open, and
// a poll may replace the list it came from in the meantime.
QCoro::Task<void> DayScheduleView::open(DayScheduleItem item) {
  if (item.isConsultation) {
    // The customer's file: no busy mark, no reload.
    ConsultationCustomerSheetArgs sheet;
    sheet.customerName = item.customerName;
    sheet.customerMobile = item.customerMobile;
    sheet.customerPictureUrl = item.customerPictureUrl;
    sheet.showMedicalFile = !CompanionCapabilities::instance().isTrainer();
    sheet.allowOutsideCall = item.channelId == consultationChannelId(ConsultationChannel::phone);
    sheet.pets = item.pets;
    sheet.http = args_.client;
    co_await showConsultationCustomerSheet(this, sheet);
    co_return;
  }
  // One busy item at a time: while an open or manage call is running, further taps on reservations
  // are ignored. Consultations have already returned above and are not held back by this.
  if (busyId_ || !args_.onOpen) co_return;
  QPointer<DayScheduleView> self(this);
  busyId_ = item.id;
  rebuild();
  bool opened = false;
  try {
    co_await args_.onOpen(this, item.id);
    opened = true;
  } catch (...) {
    // What the page could not open stops here.
  }
  if (!self) co_return;
  // The mark is cleared after success and failure alike; otherwise the card would keep its spinner
  // and block every later open or manage call.
  busyId_.reset();
  rebuild();
  if (opened) self->load(true);
}

// Follows the same steps as open() for a menu action and shares busyId_ with it, so the two cannot
// overlap. A silent reload follows only if the callback finished without an exception.
QCoro::Task<void> DayScheduleView::manage(DayScheduleItem item, ScheduleReserveAction action) {
  if (busyId_ || !args_.onManage) co_return;
  QPointer<DayScheduleView> self(this);
  busyId_ = item.id;
  rebuild();
  bool done = false;
  try {
    co_await args_.onManage(this, item.id, action);
    done = true;
  } catch (...) {
  }
  if (!self) co_return;
  busyId_.reset();
  rebuild();
  if (done) self->load(true);
}

QCoro::Task<void> DayScheduleView::enterConsultation(DayScheduleItem item) {
  QPointer<DayScheduleView> self(this);
  co_await AppRouter::router().push(QStringLiteral("/companion/consultation/room/") + QString::number(item.id));
  // Runs after the awaited push has completed, since the session's status may have changed in the
  // meantime.
  if (self) self->load(true);
}

// Asks for confirmation, starts the session through the repository and then goes to its room.
// startingId_ stays set during the request, which disables the start buttons and shows the loading
// state on this card.
QCoro::Task<void> DayScheduleView::startConsultation(DayScheduleItem item) {
  QPointer<DayScheduleView> self(this);
  ConfirmArgs confirm;
  confirm.title = QStringLiteral("شروع جلسه");
  confirm.message = QStringLiteral("با شروع جلسه، زمان ") + toPersianDigits(QString::number(item.durationMinutes)) + QStringLiteral(" دقیقه\u200cای مشاوره برای ") +
                    item.customerName + QStringLiteral(" همین لحظه شروع می\u200cشود و متوقف نمی\u200cشود. شروع شود؟");
  confirm.confirmLabel = QStringLiteral("شروع جلسه");
  confirm.destructive = false;
  const bool yes = co_await confirmAppAction(this, confirm);
  // startingId_ is checked after the dialog, not before it, because another start may have begun
  // while the question was open.
  if (!yes || !self || self->startingId_) co_return;
  self->startingId_ = item.id;
  self->rebuild();
  // As in load(), a local owner keeps the repository alive while the request runs.
  const std::shared_ptr<CompanionConsultationRepository> consultations = self->consultations_;
  std::optional<ConsultationWindow> window;
  std::exception_ptr failure;
  try {
    window = co_await consultations->start(item.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  const QString room = QStringLiteral("/companion/consultation/room/") + QString::number(item.id);
  if (window) {
    // An injected navigate callback gets only the path. The router also receives the window that
    // start() returned, so the room can be handed the session data along with the route.
    if (self->args_.navigate)
      self->args_.navigate(room);
    else
      AppRouter::router().push(room, QVariant::fromValue(*window));
  } else {
    showAppToast(self, errorText(failure), ToastType::error);
  }
  // The push above is not awaited, so the button is released and the plan refreshed right away.
  // This also runs after a failure, so the start can be tried again.
  self->startingId_.reset();
  self->rebuild();
  self->load(true);
}

// Builds a complete new content widget from the current fields and swaps it in. There is no
// partial update: any change to a field that is shown has to be followed by a call to this method.
void DayScheduleView::rebuild() {
  // A card's open menu stays: the plan follows once it closed.
  QPointer<DayScheduleView> self(this);
  if (deferWhileOverflowOpen(content_, this, [self] {
        if (self) self->rebuild();
      }))
    return;
  // Both belong to the old content and are set again by card() and body(). They are cleared only
  // past the deferral above, since until then the old cards are still on screen.
  focusCard_.clear();
  markerIndex_.reset();
  auto* next = new QWidget(this);
  auto* column = new QVBoxLayout(next);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(dateBox());
  column->addWidget(filterBox());
  if (error_) {
    auto* hint = new AppHint(*error_, AppHintTone::error);
    hint->setObjectName(QStringLiteral("dayScheduleError"));
    column->addWidget(hint);
  }
  // The spinner is for the first load only. Later loads keep the previous plan visible until the
  // new one arrives.
  if (loading_ && !schedule_) {
    auto* ring = new AppSpinner(28, 2.5, AppColors::brand);
    ring->setObjectName(QStringLiteral("dayScheduleSpinner"));
    column->addWidget(ring, 0, Qt::AlignHCenter);
  }
  if (schedule_) column->addWidget(body());
  if (content_) {
    // replaceWidget() returns the old layout item, which the caller owns and must delete; the old
    // widget itself is not deleted by it.
    delete column_->replaceWidget(content_, next);
    content_->hide();
    // A rebuild can be triggered by a button inside the old content, so deleting it at once would
    // destroy the sender while its signal is still being handled. It is hidden until the event
    // loop removes it.
    content_->deleteLater();
  } else {
    column_->addWidget(next);
  }
  content_ = next;
}

QWidget* DayScheduleView::dateBox() {
  auto* inner = scheduleColumn(nullptr);
  auto* row = scheduleRow(inner);
  const bool known = date_.has_value();
  const auto arrow = [&](AppIcon icon, const QString& tip, const QString& name, int days) {
    auto* button = new AppIconButton(icon, tip);
    button->setObjectName(name);
    button->setFixedSize(kScheduleArrowSize, kScheduleArrowSize);
    // Without a known day there is nothing to add days to, so both arrows stay disabled until the
    // first answer sets date_.
    button->setEnabled(known);
    connect(button, &AppIconButton::pressed, this, [this, days] {
      if (date_) reload(std::nullopt, date_->addDays(days));
    });
    return button;
  };
  row->layout()->addWidget(arrow(AppIcon::chevronRight, QStringLiteral("روز قبل"), QStringLiteral("daySchedulePrevious"), -1));
  auto* area = scheduleColumn(row, 0);
  auto* titleRow = scheduleRow(area);
  titleRow->layout()->addWidget(new AppIconView(AppIcon::calendar, 18, AppColors::brand, titleRow));
  auto* title = new AppText(known ? dayScheduleDateTitle(*date_) : QStringLiteral("برنامه\u200cی امروز"), AppTextStyles::size14.c(AppColors::textPrimary), 1, titleRow);
  title->setObjectName(QStringLiteral("dayScheduleTitle"));
  titleRow->layout()->addWidget(title);
  area->layout()->addWidget(titleRow);
  if (known) {
    // Noon keeps the time well away from midnight, so a clock change of an hour cannot move it to
    // a neighbouring day.
    QStringList parts{persianWeekdayOf(QDateTime(*date_, QTime(12, 0)))};
    if (schedule_ && schedule_->isToday(clock_)) parts.append(QStringLiteral("امروز"));
    if (schedule_) parts.append(schedule_->companionName);
    auto* subtitle = new AppText(joinFilled(parts, QStringLiteral(" · ")), AppTextStyles::size12.c(AppColors::textSecondary), 1, area);
    subtitle->setObjectName(QStringLiteral("dayScheduleSubtitle"));
    area->layout()->addWidget(subtitle);
  }
  auto* pick = new Pressable(area, [this] { pickDate(); }, {}, row);
  pick->setObjectName(QStringLiteral("dayScheduleDate"));
  row->layout()->addWidget(pick);
  static_cast<QHBoxLayout*>(row->layout())->setStretchFactor(pick, 1);
  row->layout()->addWidget(arrow(AppIcon::chevronLeft, QStringLiteral("روز بعد"), QStringLiteral("dayScheduleNext"), 1));
  inner->layout()->addWidget(row);
  // Offered only when the loaded plan is for another day. The target date comes from the plan's
  // own now(), the same source that places the marker in body().
  if (schedule_ && !schedule_->isToday(clock_)) {
    auto* today = new AppButton(QStringLiteral("برگشت به امروز"), AppButtonVariant::tertiary, AppButtonSize::small);
    today->setObjectName(QStringLiteral("dayScheduleToday"));
    connect(today, &AppButton::pressed, this, [this] {
      if (schedule_) reload(std::nullopt, schedule_->now(clock_).date());
    });
    inner->layout()->addWidget(today);
  }
  // With fewer than two centres there is nothing to choose, so the row is left out. The chip
  // copies the id because the clinic list is replaced with the next plan.
  if (schedule_ && schedule_->availableClinics.size() >= 2) {
    QList<QWidget*> chips;
    for (const DayScheduleClinic& clinic : schedule_->availableClinics) {
      auto* chip = new AppChoiceChip(clinic.name, clinic.id == schedule_->companionId);
      chip->setObjectName(QStringLiteral("dayScheduleCentre_%1").arg(clinic.id));
      const qint64 id = clinic.id;
      connect(chip, &AppChoiceChip::tapped, this, [this, id] { reload(id, std::nullopt); });
      chips.append(chip);
    }
    auto* chipRow = new AppChipRow(chips, 0);
    chipRow->setObjectName(QStringLiteral("dayScheduleCentres"));
    inner->layout()->addWidget(chipRow);
  }
  auto* card = new AppCard(inner);
  card->setObjectName(QStringLiteral("dayScheduleDateBox"));
  return card;
}

QWidget* DayScheduleView::filterBox() {
  auto* row = scheduleRow(nullptr, AppSpacing::md);
  // Builds one labelled switch bound to a filter field. The pointer refers to a member of this
  // view, so it stays valid for as long as the connection, whose context is the view.
  const auto cell = [&](const QString& label, const QString& name, bool value, bool* flag) {
    // The whole cell flips the flag, not only its switch.
    AppSwitchTileStyle style;
    style.onState = AppTextStyles::size11.c(AppColors::success);
    style.offState = AppTextStyles::size11.c(AppColors::textMuted);
    style.lineGap = 0;
    auto* tile = new AppSwitchTile(label, value, QStringLiteral("روشن"), QStringLiteral("خاموش"), style, row);
    tile->setObjectName(name + QStringLiteral("Cell"));
    tile->control()->setObjectName(name);
    // The field must be flipped before reload(), because load() reads it when it sends the
    // request. The rebuild that follows draws the tile from the new value.
    const auto flip = [this, flag] {
      *flag = !*flag;
      reload(std::nullopt, std::nullopt);
    };
    connect(tile, &AppSwitchTile::changed, this, flip);
    row->layout()->addWidget(tile);
  };
  // The "only mine" switch appears once a loaded plan reports the user as owner.
  if (schedule_ && schedule_->isOwner) {
    cell(QStringLiteral("فقط رزروهای من"), QStringLiteral("dayScheduleMine"), mineOnly_, &mineOnly_);
    auto* divider = new TintedFrame(TintedFrameStyle{AppColors::border, 1, AppColors::border, 0, 0}, row);
    divider->setFixedWidth(1);
    row->layout()->addWidget(divider);
  }
  cell(QStringLiteral("نمایش لغوشده\u200cها"), QStringLiteral("dayScheduleCancelled"), includeCancelled_, &includeCancelled_);
  auto* card = new AppCard(row);
  card->setObjectName(QStringLiteral("dayScheduleFilters"));
  return card;
}

// Takes the time in Latin digits, as body() uses it for comparing, and turns it into Persian
// digits for display only.
QWidget* DayScheduleView::nowMarker(const QString& label) {
  auto* row = scheduleRow(nullptr);
  row->setObjectName(QStringLiteral("dayScheduleNowMarker"));
  auto* pill = new TintedFrame(scheduleTint(AppColors::success));
  auto* pillLayout = new QHBoxLayout(pill);
  pillLayout->setContentsMargins(AppSpacing::sm, AppSpacing::xxs, AppSpacing::sm, AppSpacing::xxs);
  auto* text = new AppText(QStringLiteral("الان ") + toPersianDigits(label), AppTextStyles::size11.c(AppColors::success), 1, pill);
  text->setObjectName(QStringLiteral("dayScheduleNowLabel"));
  pillLayout->addWidget(text);
  row->layout()->addWidget(pill);
  auto* line = new ScheduleNowLine;
  row->layout()->addWidget(line);
  static_cast<QHBoxLayout*>(row->layout())->setStretchFactor(line, 1);
  return row;
}

// Must be called with schedule_ set, as rebuild() does. Besides building the widgets it records
// markerIndex_, and through card() it sets focusCard_.
QWidget* DayScheduleView::body() {
  const DaySchedule& s = *schedule_;
  auto* column = scheduleColumn(nullptr, AppSpacing::md);
  column->setObjectName(QStringLiteral("dayScheduleBody"));

  // Working hours and the counters.
  auto* hoursInner = scheduleColumn(nullptr);
  auto* hoursTitle = scheduleRow(hoursInner);
  hoursTitle->layout()->addWidget(new AppIconView(AppIcon::clock, 16, AppColors::textSecondary, hoursTitle));
  hoursTitle->layout()->addWidget(new AppText(QStringLiteral("ساعت کاری"), AppTextStyles::size13.c(AppColors::textPrimary), 1, hoursTitle));
  if (s.workingHours.isEmpty()) hoursTitle->layout()->addWidget(new AppText(QStringLiteral("تعریف نشده"), AppTextStyles::size12.c(AppColors::textMuted), 1, hoursTitle));
  static_cast<QHBoxLayout*>(hoursTitle->layout())->addStretch(1);
  hoursInner->layout()->addWidget(hoursTitle);
  if (!s.workingHours.isEmpty()) {
    auto* chipRow = scheduleRow(hoursInner);
    chipRow->setObjectName(QStringLiteral("dayScheduleWorkingHours"));
    for (const DayScheduleWorkingHour& hour : s.workingHours) {
      auto* chip = new TintedFrame(scheduleTint(AppColors::info));
      auto* chipLayout = new QVBoxLayout(chip);
      chipLayout->setContentsMargins(AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs);
      // The range reads left to right, start first: its own paragraph runs left to right (in the
      // page's right-to-left one the digit runs around the dash would be ordered right to left).
      auto* range = new AppText(toPersianDigits(hour.start + QStringLiteral(" – ") + hour.end), AppTextStyles::size12.c(AppColors::info), 1, chip);
      range->setObjectName(QStringLiteral("dayScheduleHourRange"));
      range->setLayoutDirection(Qt::LeftToRight);
      chipLayout->addWidget(range);
      if (hour.capacity > 0)
        chipLayout->addWidget(new AppText(QStringLiteral("ظرفیت ") + toPersianDigits(QString::number(hour.capacity)), AppTextStyles::size11.c(AppColors::textSecondary), 1, chip));
      chipRow->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(chipRow->layout())->addStretch(1);
    hoursInner->layout()->addWidget(chipRow);
  }
  hoursInner->layout()->addWidget(horizontalRule());
  auto* counters = scheduleRow(hoursInner);
  counters->setObjectName(QStringLiteral("dayScheduleCounters"));
  for (DayScheduleStatus status : kDayScheduleStatuses) {
    const int count = s.summary.value(status);
    // The cancelled counter appears only when there is something to count; the other statuses are
    // shown even at 0, so the row keeps its shape from day to day.
    if (status == DayScheduleStatus::cancelled && count < 1) continue;
    auto* counter = scheduleColumn(counters, 0);
    counter->setObjectName(QStringLiteral("dayScheduleCount_") + dayScheduleStatusName(status));
    const AdaptiveColor color = dayScheduleStatusColor(status);
    counter->layout()->addWidget(new AppText(toPersianDigits(QString::number(count)), AppTextStyles::size16.c(color), 1, counter));
    counter->layout()->addWidget(new AppText(dayScheduleStatusLabel(status), AppTextStyles::size11.c(AppColors::textSecondary), 1, counter));
    counters->layout()->addWidget(counter);
    static_cast<QHBoxLayout*>(counters->layout())->setStretchFactor(counter, 1);
  }
  hoursInner->layout()->addWidget(counters);
  auto* hours = new AppCard(hoursInner);
  hours->setObjectName(QStringLiteral("dayScheduleHours"));
  column->layout()->addWidget(hours);

  if (s.items.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("برای این روز رزروی ندارید"));
    empty->setObjectName(QStringLiteral("dayScheduleEmpty"));
    column->layout()->addWidget(empty);
    return column;
  }
  // Stays empty on any day but today, and an empty optional equals no index, so no marker is drawn
  // then.
  std::optional<int> marker;
  QString label;
  if (s.isToday(clock_)) {
    // Zero-padded 24-hour text sorts in time order, so start times in the same form can be
    // compared as strings: "09:30" is less than "10:00".
    label = s.now(clock_).toString(QStringLiteral("HH:mm"));
    marker = int(s.items.size());
    // Finds the first item that starts after now, which relies on the items being in start order.
    // At 12:15 with starts 09:00, 11:00 and 14:00 the marker is 2, just above 14:00. An item that
    // starts exactly now stays above the line.
    for (int i = 0; i < s.items.size(); ++i)
      if (s.items[i].startTime > label) {
        marker = i;
        break;
      }
  }
  markerIndex_ = marker;
  const std::optional<qint64> focus = scheduleFocusOf(s);
  for (int i = 0; i < s.items.size(); ++i) {
    if (marker == i) column->layout()->addWidget(nowMarker(label));
    column->layout()->addWidget(card(s.items[i], focus == s.items[i].id));
  }
  // The marker keeps the list size when no item starts later; the loop never reaches that index,
  // so the line is added after the last card.
  if (marker == int(s.items.size())) column->layout()->addWidget(nowMarker(label));
  return column;
}

// Maps one item to a shared reservation card plus an optional footer with health tags, debt,
// address, note and actions. The callbacks hold copies of the item, since the reference points
// into a plan that a later load replaces.
QWidget* DayScheduleView::card(const DayScheduleItem& item, bool focus) {
  const bool starting = startingId_ == item.id;
  const bool busy = busyId_ == item.id;
  const bool cancelled = item.status == DayScheduleStatus::cancelled;
  // The menu is limited to reservations that are still open: consultations, done and cancelled
  // items have none, and neither has a view without a manage callback.
  const bool canManage = args_.onManage && !item.isConsultation && item.status != DayScheduleStatus::done && !cancelled;

  ReservationCardArgs args;
  args.title = item.customerName;
  const QString range = item.timeRange();
  args.subtitle = (range.isEmpty() ? QStringLiteral("بدون ساعت مشخص") : QStringLiteral("ساعت ") + toPersianDigits(range)) +
                  (item.code.isEmpty() ? QString() : QStringLiteral(" · ") + item.code);
  args.statusLabel = dayScheduleStatusLabel(item.status);
  args.statusColor = dayScheduleStatusColor(item.status);
  args.serviceTitle = item.title.isEmpty() ? QStringLiteral("رزرو ") + item.code : item.title;
  args.avatarUrl = item.customerPictureUrl;
  args.serviceDetail = scheduleServiceLine(item);
  args.placeText = item.isConsultation ? QStringLiteral("مشاوره آنلاین") : joinFilled({item.serviceModeName, item.onlineMethodName}, QStringLiteral(" · "));
  args.petText = schedulePetsLine(item);
  args.assignee = scheduleAssignee(item);
  args.amount = item.paymentPrice;
  // The spinner takes the place of the menu, so no second action can be chosen on this card while
  // one is running.
  if (busy) {
    auto* ring = new AppSpinner(kScheduleBusyRing, 2, AppColors::brand);
    ring->setObjectName(QStringLiteral("dayScheduleBusy"));
    args.trailing = ring;
  } else if (canManage) {
    const DayScheduleItem copy = item;
    // Returns a separate callback per action, each with its own copy of the item, so the three
    // menu entries differ only in the action passed to manage().
    const auto act = [this, copy](ScheduleReserveAction action) { return [this, copy, action] { manage(copy, action); }; };
    auto* menu = new AppOverflowMenu({{QStringLiteral("تکمیل و تعرفه"), act(ScheduleReserveAction::complete), std::nullopt},
                                      {QStringLiteral("تغییر مسئول"), act(ScheduleReserveAction::assign), std::nullopt},
                                      {QStringLiteral("تغییر زمان"), act(ScheduleReserveAction::reschedule), std::nullopt}});
    menu->setObjectName(QStringLiteral("dayScheduleMenu"));
    args.trailing = menu;
  }
  {
    const DayScheduleItem copy = item;
    args.onTap = [this, copy] { open(copy); };
  }

  // Created without a parent and filled step by step; hasExtras records whether anything was
  // added, which decides its fate at the end.
  auto* extras = scheduleColumn(nullptr);
  bool hasExtras = false;
  QList<QWidget*> tags;
  for (const CompanionReservationPet& pet : item.pets) {
    if (!pet.specificDisease.isEmpty()) tags.append(scheduleTag(pet.name + QStringLiteral(": بیماری ") + pet.specificDisease, AppColors::danger));
    if (!pet.specificMedicine.isEmpty()) tags.append(scheduleTag(pet.name + QStringLiteral(": داروی ") + pet.specificMedicine, AppColors::warning));
  }
  if (item.operatorUnpaid)
    tags.append(scheduleTag(QStringLiteral("بدهی باز ") + formatGroupedNumber(item.operatorUnpaidAmount) + QStringLiteral(" تومان"), AppColors::warning));
  if (!tags.isEmpty()) {
    extras->layout()->addWidget(new AppChipRow(tags, 0));
    hasExtras = true;
  }
  if (!item.addressText.isEmpty()) {
    extras->layout()->addWidget(new AppText(item.addressText, AppTextStyles::size11.c(AppColors::textMuted), 2, extras));
    hasExtras = true;
  }
  if (!item.customerNote.isEmpty()) {
    auto* note = new TintedFrame(scheduleTint(AppColors::textSecondary, 0.08));
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs);
    noteLayout->addWidget(new AppText(QStringLiteral("«") + item.customerNote + QStringLiteral("»"), AppTextStyles::size12.c(AppColors::textSecondary), 3, note));
    extras->layout()->addWidget(note);
    hasExtras = true;
  }
  // Cancelled items get no call or directions button. Directions need both coordinates, and the
  // row is skipped when there is neither a number nor a complete position, so no empty row takes
  // up space.
  if (!cancelled && (!item.customerMobile.isEmpty() || (item.latitude && item.longitude))) {
    auto* actions = scheduleRow(extras);
    if (!item.customerMobile.isEmpty()) actions->layout()->addWidget(new ReserveCallButton(item.customerMobile, item.customerName, actions));
    if (item.latitude && item.longitude) {
      auto* route = new AppButton(QStringLiteral("مسیریابی"), AppButtonVariant::secondary, AppButtonSize::medium);
      route->setObjectName(QStringLiteral("dayScheduleDirections"));
      const double lat = *item.latitude;
      const double lng = *item.longitude;
      connect(route, &AppButton::pressed, this, [this, lat, lng] { openNavigation(this, lat, lng); });
      actions->layout()->addWidget(route);
    }
    extras->layout()->addWidget(actions);
    hasExtras = true;
  }
  if (item.isConsultation) {
    if (item.consultationStatus == 3) {
      auto* enter = new AppButton(QStringLiteral("ورود / بازگشت به جلسه"), AppButtonVariant::primary, AppButtonSize::medium);
      enter->setObjectName(QStringLiteral("dayScheduleEnter"));
      const DayScheduleItem copy = item;
      connect(enter, &AppButton::pressed, this, [this, copy] { enterConsultation(copy); });
      extras->layout()->addWidget(enter);
      hasExtras = true;
    } else if (item.consultationStatus == 2 && !cancelled) {
      // Any session being started disables the start button on all cards, not just its own, so two
      // starts cannot run side by side.
      const bool canStart = item.canStart && !startingId_;
      auto* start = new AppButton(QStringLiteral("شروع جلسه"), AppButtonVariant::primary, AppButtonSize::medium);
      start->setObjectName(QStringLiteral("dayScheduleStart"));
      start->setEnabled(canStart);
      start->setLoading(starting);
      const DayScheduleItem copy = item;
      connect(start, &AppButton::pressed, this, [this, copy] { startConsultation(copy); });
      extras->layout()->addWidget(start);
      // The hint explains a button that is disabled. It is left out on the card being started,
      // where the loading state already says why.
      if (!canStart && !starting) {
        auto* window = new AppText(QStringLiteral("از ۱۰ دقیقه قبل تا ۱۵ دقیقه بعد از شروع فعال است."), AppTextStyles::size11.c(AppColors::textMuted), 2, extras);
        window->setObjectName(QStringLiteral("dayScheduleStartWindow"));
        extras->layout()->addWidget(window);
      }
      hasExtras = true;
    }
  }
  // Either the card receives the column as its footer or it is deleted here; it has no parent that
  // would free it otherwise.
  if (hasExtras)
    args.footer = extras;
  else
    delete extras;

  auto* view = new ReservationCard(std::move(args));
  view->setObjectName(QStringLiteral("dayScheduleItem_%1").arg(item.id));
  if (cancelled || item.status == DayScheduleStatus::done) {
    view->setProperty("dimmed", true);
    // Done and cancelled cards are drawn at 70 percent opacity so that open items stand out. The
    // widget takes ownership of the effect.
    auto* dim = new QGraphicsOpacityEffect(view);
    dim->setOpacity(kScheduleDimmed);
    view->setGraphicsEffect(dim);
  }
  // Remembered for scrollToFocus(), which measures this card's position once the layout has
  // settled.
  if (focus) focusCard_ = view;
  return view;
}

}  // namespace brivel
