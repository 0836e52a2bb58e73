/*
 * Shows today's bookings as a tappable card that opens route_, and keeps it fresh while the
 * application is active. The constructor, the poll timer and a return to the foreground all call
 * load(), which stores the schedule and has rebuild() replace the whole card. TodayPlan::of makes
 * every choice of wording, colour and chips from the schedule alone, so rebuild() only lays out
 * its result. The widget stays hidden until a first load succeeds, and a failed one leaves the
 * last card standing.
 */
#include "app/features/companion/presentation/widgets/today_schedule_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"

namespace brivel {
namespace {

constexpr qreal kTodayBorder = 0.6;
constexpr qreal kTodayPillFill = 0.14;
constexpr qreal kTodayPillBorder = 0.4;
constexpr qreal kTodayChipFill = 0.12;
constexpr int kTodayIcon = 40;
constexpr int kTodayNextLines = 2;

QString todayNumber(int value) { return formatPersianNumber(value, 0); }

// The layout is always a QHBoxLayout; callers static_cast to it for stretches and nested layouts,
// so another kind here would break them.
QWidget* todayRow(QWidget* parent, int spacing = AppSpacing::sm) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return row;
}

// A text on its colour's tint: the count pill and the status chips.
QWidget* todayTinted(const QString& text, AdaptiveColor color, qreal fill, qreal border, const QString& name, QWidget* parent) {
  // One colour serves for fill, border and text; the status chips pass a border of 0.
  auto* frame = new TintedFrame(TintedFrameStyle{color, fill, color, border, AppRadius::fit(28)}, parent);
  frame->setObjectName(name);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(AppSpacing::md, AppSpacing::xxs, AppSpacing::md, AppSpacing::xxs);
  layout->addWidget(new AppText(text, AppTextStyles::size12.c(color), 1, frame));
  return frame;
}

}  // namespace

// Draws on two sources: the items give the current and next booking and the count, the summary
// gives the numbers in the messages and chips. The first matching branch sets message and colour,
// so a booking going on now outranks missed ones.
TodayPlan TodayPlan::of(const DaySchedule& schedule) {
  QList<DayScheduleItem> sorted = schedule.items;
  // Sorts a copy, and stably, so bookings with the same start keep the order they came in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const DayScheduleItem& a, const DayScheduleItem& b) { return a.startTime < b.startTime; });
  TodayPlan plan;
  std::optional<DayScheduleItem> upcoming;
  for (const DayScheduleItem& item : sorted) {
    // The first match is kept, so of two bookings marked as now the earlier start wins.
    if (!plan.current && item.status == DayScheduleStatus::now) plan.current = item;
    if (!upcoming && item.status == DayScheduleStatus::upcoming) upcoming = item;
  }
  const int n = schedule.summary.value(DayScheduleStatus::now, 0);
  const int u = schedule.summary.value(DayScheduleStatus::upcoming, 0);
  const int m = schedule.summary.value(DayScheduleStatus::missed, 0);
  if (sorted.isEmpty()) {
    plan.message = QStringLiteral("امروز رزروی در برنامهتان نیست.");
    plan.color = AppColors::textSecondary;
  } else if (plan.current) {
    plan.message = QStringLiteral("الان نوبت «") + plan.current->title + QStringLiteral("» است.");
    plan.color = AppColors::success;
  } else if (n + u >= 1) {
    // With now 0, upcoming 3 and missed 1 the text says 3 are left, in the warning colour because
    // of the missed one; with missed 0 it would be the brand colour.
    plan.message = todayNumber(n + u) + QStringLiteral(" رزرو امروز مانده است.");
    plan.color = m == 0 ? AppColors::brand : AppColors::warning;
  } else if (m == 0) {
    // Reached only when there are items, none is left and none was missed; an empty day was
    // answered by the first branch.
    plan.message = QStringLiteral("همه\u200cی رزروهای امروز انجام شد. خسته نباشید!");
    plan.color = AppColors::success;
  } else {
    plan.message = todayNumber(m) + QStringLiteral(" رزرو امروز از دست رفته؛ بررسیشان کنید.");
    plan.color = AppColors::warning;
  }
  // The order is fixed here and zero counts get no chip: done 1 and upcoming 2 give two chips,
  // upcoming first.
  for (DayScheduleStatus status : {DayScheduleStatus::upcoming, DayScheduleStatus::now, DayScheduleStatus::done, DayScheduleStatus::missed}) {
    const int count = schedule.summary.value(status, 0);
    if (count > 0) plan.chips.append({status, dayScheduleStatusLabel(status), count, dayScheduleStatusColor(status)});
  }
  plan.count = int(sorted.size());
  // Stays empty when nothing is current or upcoming, and the card then has no next row.
  plan.next = plan.current ? plan.current : upcoming;
  return plan;
}

QString TodayPlan::nextLine() const {
  if (!next) return {};
  // An item without a time or a customer leaves its part out rather than an empty one between dots.
  QStringList parts{nextIsCurrent() ? QStringLiteral("الان") : QStringLiteral("بعدی"), next->timeRange(), next->title, next->customerName};
  // An empty QString equals a null one, so this drops both kinds.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" · "));
}

TodayScheduleCard::TodayScheduleCard(QString route, TodayScheduleCardDeps deps, QWidget* parent)
    : QWidget(parent), route_(std::move(route)), deps_(std::move(deps)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("todayScheduleCard"));
  layout_->setContentsMargins(0, 0, 0, 0);
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  repository_ = std::make_shared<CompanionDayScheduleRepository>(deps_.client ? *deps_.client : DioClient::instance().httpClient(), deps_.clock);
  poll_ = (deps_.timers ? *deps_.timers : TimerSource::system()).createTimer(this);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle, and a failed request is caught inside load().
  connect(poll_, &Timer::timeout, this, [this] { load(); });
  AppLifecycle& lifecycle = AppLifecycle::instance();
  connect(&lifecycle, &AppLifecycle::stateChanged, this, &TodayScheduleCard::onApplicationStateChanged);
  // Nothing until the first plan arrives.
  hide();
  // Must follow hide(): rebuild() ends with show(), which a later hide() would undo if the load
  // finished without suspending. It also needs repository_ to be set.
  load();
  // When built in the background, polling waits for the change to the active state.
  if (lifecycle.isActive()) startPolling();
}

TodayScheduleCard::~TodayScheduleCard() {
  if (poll_) poll_->stop();
}

bool TodayScheduleCard::isPolling() const { return poll_ && poll_->isActive(); }

void TodayScheduleCard::startPolling() { poll_->startRepeating(std::chrono::seconds(kPollSeconds)); }

void TodayScheduleCard::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) {
    if (isPolling()) return;  // already in front
    // Fetches at once, as the card may have gone stale while polling was stopped.
    load();
    startPolling();
    return;
  }
  // Every state but active ends here, a mere loss of focus included. A load already on its way is
  // not cancelled and may still redraw the card.
  poll_->stop();
}

QCoro::Task<void> TodayScheduleCard::load() {
  // The widget may be destroyed during the await, so this pointer tells afterwards whether it
  // still exists, and the local repository copy keeps that object alive until the request ends.
  QPointer<TodayScheduleCard> self(this);
  const std::shared_ptr<CompanionDayScheduleRepository> repository = repository_;
  // Counts attempts, failed ones included.
  ++loadsSent_;
  std::optional<DaySchedule> loaded;
  try {
    loaded = co_await repository->load();
  } catch (...) {
    // Silent: the last plan stays.
  }
  // Test self before touching any member.
  if (!self || !loaded) co_return;
  schedule_ = std::move(loaded);
  rebuild();
}

void TodayScheduleCard::rebuild() {
  // Needs schedule_ to hold a value; load() sets it just before calling.
  const TodayPlan plan = TodayPlan::of(*schedule_);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);

  QWidget* head = todayRow(content, AppSpacing::md);
  head->layout()->addWidget(new AppIconBox(AppIcon::calendar, kTodayIcon, plan.color, {}, head));
  auto* names = new QVBoxLayout();
  names->setSpacing(AppSpacing::xxs);
  names->addWidget(new AppText(QStringLiteral("برنامه امروز"), AppTextStyles::size14.c(AppColors::textPrimary), 1, head));
  auto* date = new AppText(formatJalali(schedule_->date.toString(Qt::ISODate)), AppTextStyles::size11.c(AppColors::textMuted), 1, head);
  date->setObjectName(QStringLiteral("todayCardDate"));
  names->addWidget(date);
  static_cast<QHBoxLayout*>(head->layout())->addLayout(names, 1);
  head->layout()->addWidget(todayTinted(todayNumber(plan.count) + QStringLiteral(" نوبت"), plan.color, kTodayPillFill, kTodayPillBorder,
                                        QStringLiteral("todayCardCount"), head));
  column->addWidget(head);

  auto* message = new AppText(plan.message, AppTextStyles::size13.c(plan.color), 0, content);
  message->setObjectName(QStringLiteral("todayCardMessage"));
  column->addWidget(message);

  if (plan.next) {
    QWidget* next = todayRow(content);
    next->setObjectName(QStringLiteral("todayCardNext"));
    next->layout()->addWidget(new AppIconView(AppIcon::clock, 16, plan.nextIsCurrent() ? AppColors::success : AppColors::textSecondary, next));
    auto* line = new AppText(plan.nextLine(), AppTextStyles::size12.c(AppColors::textPrimary), kTodayNextLines, next);
    line->setObjectName(QStringLiteral("todayCardNextLine"));
    next->layout()->addWidget(line);
    // Index 1 is the text, after the icon at 0; a widget put in front would move the stretch to
    // the wrong one.
    static_cast<QHBoxLayout*>(next->layout())->setStretch(1, 1);
    column->addWidget(next);
  }

  if (!plan.chips.isEmpty()) {
    QWidget* chips = todayRow(content);
    chips->setObjectName(QStringLiteral("todayCardChips"));
    for (const TodayPlanChip& chip : plan.chips)
      chips->layout()->addWidget(todayTinted(chip.label + QLatin1Char(' ') + todayNumber(chip.count), chip.color, kTodayChipFill, 0,
                                             QStringLiteral("todayCardChip_") + dayScheduleStatusName(chip.status), chips));
    static_cast<QHBoxLayout*>(chips->layout())->addStretch(1);
    column->addWidget(chips);
  }

  // Only looks like a link: it has no handler of its own, the tap belongs to the whole card.
  QWidget* link = todayRow(content, AppSpacing::xs);
  link->layout()->addWidget(new AppText(QStringLiteral("مشاهده برنامه من"), AppTextStyles::size12.c(AppColors::brand), 1, link));
  link->layout()->addWidget(new AppIconView(AppIcon::chevronLeft, 14, AppColors::brand, link));
  static_cast<QHBoxLayout*>(link->layout())->addStretch(1);
  column->addWidget(link);

  AppCardArgs args;
  args.tappable = true;
  args.borderColor = plan.color.withOpacity(kTodayBorder);
  auto* card = new AppCard(content, args, this);
  card->setObjectName(QStringLiteral("todayCard"));
  // Reads route_ and navigate at the moment of the tap.
  connect(card, &AppCard::tapped, this, [this] { deps_.navigate(route_); });
  if (card_) {
    delete layout_->replaceWidget(card_, card);  // the old item is ours to delete
    // replaceWidget only takes the old card out of the layout, so the widget must be deleted
    // separately; deleteLater leaves that to the event loop.
    card_->deleteLater();
  } else {
    layout_->addWidget(card);
  }
  card_ = card;
  show();
}

}  // namespace brivel
