/*
 * Runs the editor for the weekly express hours: the week is read into days_, the switches and time
 * pickers change that map, and a save writes it back. Each edit ends in edited(), which marks the
 * page dirty and calls render(), and render() builds the content anew from the fields. A closed
 * day is simply absent from days_, and an empty week stands for "no limit" both when read and when
 * sent. A successful save ends with a fresh load(), so the page then shows what the repository
 * reads back.
 */
#include "app/features/store/presentation/pages/store_working_hours_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/store/data/store_schedule_repositories.h"
#include "app/features/store/presentation/widgets/store_closed_dates_section.h"

namespace brivel {

namespace {

// Minutes since midnight: 540 is 09:00 and 1080 is 18:00. A day gets these hours whenever it is
// switched on.
constexpr int kDayOpens = 540;
constexpr int kDayCloses = 1080;

// A bordered box with its label at one end and the time at the other; Enter or a tap picks.
AppCard* workingTimeField(const QString& label, const QString& value, const QString& name, std::function<void()> onTap) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 8, 12, 8);
  line->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary)));
  line->addStretch(1);
  auto* shown = new AppText(value, AppTextStyles::size14.c(AppColors::textPrimary));
  shown->setObjectName(name + QStringLiteral("Value"));
  line->addWidget(shown);
  AppCardArgs args;
  args.tappable = true;
  args.shadow = false;
  auto* card = new AppCard(row, args);
  card->setObjectName(name);
  // The card is also the context of the connection, so the callback goes away with the card when
  // the content is rebuilt.
  QObject::connect(card, &AppCard::tapped, card, [onTap = std::move(onTap)] { onTap(); });
  return card;
}

// Inside the page, so it scrolls with it and sits below a floating bar.
SellerPageHeader* workingHoursHeader() {
  // Makes a new header on each call, because the error page and the normal content each need one
  // of their own.
  return new SellerPageHeader(SellerPageHeaderArgs{.icon = AppIcon::clock,
                                                   .title = QStringLiteral("ساعت کاری اکسپرس"),
                                                   .subtitle = QStringLiteral("روزها و ساعت‌هایی که اکسپرس ارائه می‌شود")});
}

}  // namespace

// The repository takes its client from seams_, not from the parameter that was just moved from, so
// seams_ must stay declared before repository_. The first render() shows the spinner because
// loading_ starts out true.
StoreWorkingHoursPage::StoreWorkingHoursPage(StoreWorkingHoursSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      repository_(std::make_shared<StoreWorkingHoursRepository>(seams_.client ? *seams_.client : DioClient::instance().httpClient())),
      states_(new AppPageStates(AppPageStates::Loading::spinner)) {
  setObjectName(QStringLiteral("storeWorkingHoursPage"));
  // Filled in once here, so pick() can call the seam without testing it.
  if (!seams_.pickTime) seams_.pickTime = [](QWidget* context, QString title, QTime initial) { return showAppTimePicker(context, title, initial); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(states_, 1);
  states_->setParent(this);
  render();
  load();
}

StoreWorkingHoursPage::~StoreWorkingHoursPage() = default;

// Replaces the week only when the read succeeds; on failure days_, limited_ and dirty_ keep their
// values and error_ makes render() show the retry page.
QCoro::Task<void> StoreWorkingHoursPage::load() {
  QPointer<StoreWorkingHoursPage> self(this);
  loading_ = true;
  error_.reset();
  render();
  // The coroutine holds its own reference, so the repository outlives the read even if the page is
  // destroyed meanwhile.
  std::shared_ptr<StoreWorkingHoursRepository> repository = repository_;
  std::optional<QList<StoreWorkingDay>> week;
  std::exception_ptr failure;
  try {
    week = co_await repository->load();
  } catch (...) {
    failure = std::current_exception();
  }
  // The page may have been deleted during the wait; no member may be touched before this check,
  // which is why the exception is stored first and handled after it.
  if (!self) co_return;
  loading_ = false;
  if (week) {
    days_.clear();
    // A day the server listed twice: the later one wins.
    for (const StoreWorkingDay& day : *week) days_.insert(day.dayOfWeek, day);
    // The limit has no flag of its own in what is read: a week without days means unlimited, one
    // with at least one day means limited.
    limited_ = !week->isEmpty();
    dirty_ = false;
  } else {
    error_ = storeWorkingHoursError(failure);
  }
  render();
}

// Marks the page dirty without comparing with the week as read, so switching a day off and on
// again still counts as a change. A successful load() clears the mark.
void StoreWorkingHoursPage::edited() {
  dirty_ = true;
  render();
}

// Switching the limit off leaves days_ alone and only makes payload() empty, so switching it on
// again before saving brings the same hours back.
void StoreWorkingHoursPage::toggleLimit(bool on) {
  if (saving_) return;
  limited_ = on;
  // Only an empty week is seeded: the days of kStoreWeekOrder get 09:00 to 18:00, except day 5,
  // which starts closed.
  if (on && days_.isEmpty())
    for (const int day : kStoreWeekOrder)
      if (day != 5) days_.insert(day, StoreWorkingDay{day, kDayOpens, kDayCloses});
  edited();
}

void StoreWorkingHoursPage::toggleDay(int day, bool on) {
  // Edits made while saving would be replaced by the reload after it.
  if (saving_ || day < 0 || day > 6) return;
  // Opening a day starts from the default hours, since closing it removed its entry; a day that
  // had 10:00 to 14:00 comes back as 09:00 to 18:00.
  if (on) days_.insert(day, StoreWorkingDay{day, kDayOpens, kDayCloses});
  else days_.remove(day);
  edited();
}

// Changes one end of an open day's range. The start and end are not compared here; validation()
// judges the week afterwards, so a range may be wrong for a moment while both ends are being
// changed.
QCoro::Task<void> StoreWorkingHoursPage::pick(int day, bool opening) {
  if (saving_ || !days_.contains(day)) co_return;
  QPointer<StoreWorkingHoursPage> self(this);
  const StoreWorkingDay current = days_.value(day);
  const int minutes = opening ? current.openMinutes : current.closeMinutes;
  const QString title = opening ? QStringLiteral("ساعت شروع") : QStringLiteral("ساعت پایان");
  // QTime accepts hours 0 to 23, hence the modulo: 1110 minutes gives 18:30, and 1440 gives 00:00
  // instead of an invalid time.
  const QTime initial(minutes / 60 % 24, minutes % 60);
  const std::optional<QTime> chosen = co_await seams_.pickTime(this, title, initial);
  // Everything is checked again after the picker closes, because a save may have begun or the day
  // may have been closed while it was open.
  if (!self || !chosen || saving_ || !days_.contains(day)) co_return;
  const int picked = chosen->hour() * 60 + chosen->minute();
  // Read again rather than taken from current, so a change made to the other end during the wait
  // is kept.
  const StoreWorkingDay now = days_.value(day);
  days_.insert(day, opening ? now.copyWith(picked, std::nullopt) : now.copyWith(std::nullopt, picked));
  edited();
}

// Walks kStoreWeekOrder instead of the map, whose own order is by day number.
QList<StoreWorkingDay> StoreWorkingHoursPage::payload() const {
  if (!limited_) return {};
  QList<StoreWorkingDay> week;
  for (const int day : kStoreWeekOrder)
    if (days_.contains(day)) week.append(days_.value(day));
  return week;
}

std::optional<QString> StoreWorkingHoursPage::validation() const {
  if (!limited_) return std::nullopt;
  return validateStoreWeek(payload());
}

// Does not look at dirty_, so a stored week that fails validation shows its message before
// anything is edited.
std::optional<QString> StoreWorkingHoursPage::message() const {
  if (limited_ && days_.isEmpty())
    return QStringLiteral("برای محدودیت دست‌کم یک روز را باز بگذارید. اگر می‌خواهید اکسپرس کامل بسته شود، «ارسال اکسپرس» را در صفحهٔ «روش‌های ارسال» خاموش کنید.");
  return validation();
}

// The test for a limit without open days matters because its payload would be empty, exactly what
// is sent for no limit: saving it would open every day instead of closing them.
bool StoreWorkingHoursPage::canSave() const {
  if (!dirty_ || saving_ || (limited_ && days_.isEmpty())) return false;
  return !validation().has_value();
}

// A failed write keeps the edits and dirty_, and reports through a toast rather than error_, so
// the week stays on screen and can be saved again.
QCoro::Task<void> StoreWorkingHoursPage::save() {
  if (!canSave()) co_return;
  QPointer<StoreWorkingHoursPage> self(this);
  saving_ = true;
  render();
  // Copied before the wait, so the toast describes the week that was sent.
  const bool limited = limited_;
  std::shared_ptr<StoreWorkingHoursRepository> repository = repository_;
  std::exception_ptr failure;
  try {
    co_await repository->save(payload());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    saving_ = false;
    showAppToast(this, storeWorkingHoursError(failure), ToastType::error);
    render();
    co_return;
  }
  showAppToast(this, limited ? QStringLiteral("ساعت کاری ذخیره شد.") : QStringLiteral("محدودیت ساعت کاری برداشته شد."), ToastType::success);
  // Must come before the reload: its final render() sets the controls by saving_, and they would
  // come back disabled if it were still true.
  saving_ = false;
  co_await load();
}

// Loading wins over an error, and an error over the week. changed() goes out last, when the new
// content is already in place.
void StoreWorkingHoursPage::render() {
  if (loading_) {
    states_->showLoading(AppPageStates::Loading::spinner);
  } else if (error_) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
    retry->setObjectName(QStringLiteral("storeWorkingHoursRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alert, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("storeWorkingHoursError"));
    states_->showContent(new AppPage({workingHoursHeader(), failed}, AppPageArgs{.maxWidth = 760}));
  } else {
    states_->showContent(buildContent());
  }
  Q_EMIT changed();
}

// Builds the content from the current fields. The day cards appear only under a limit, and the two
// time fields only on open days, so pick() is offered just where days_ has an entry.
QWidget* StoreWorkingHoursPage::buildContent() {
  QList<QWidget*> blocks;
  blocks.append(workingHoursHeader());
  blocks.append(new AppHint(QStringLiteral("ساعت کاری فقط روی «ارسال اکسپرس» اثر دارد؛ ارسال عادی و نمایش فروشگاه به آن وابسته نیست. ساعت سراسری اکسپرس (پیش‌فرض ۰۹:۰۰ تا ۲۰:۰۰) هم رعایت می‌شود و ساعت‌های بیرون از آن اثری ندارند."),
                            AppHintTone::info));
  auto* limit = new AppSwitchTile(QStringLiteral("محدودیت ساعت کاری"), limited_, QStringLiteral("فقط در روزها و ساعت‌های زیر اکسپرس ارائه می‌شود"),
                                  QStringLiteral("بدون محدودیت؛ هر روز در ساعت‌های مجاز سراسری"));
  limit->setObjectName(QStringLiteral("storeWorkingHoursLimit"));
  limit->setEnabled(!saving_);
  connect(limit, &AppSwitchTile::changed, this, [this](bool on) { toggleLimit(on); });
  AppCardArgs plain;
  plain.shadow = false;
  auto* limitCard = new AppCard(limit, plain);
  blocks.append(limitCard);
  if (limited_) {
    for (const int day : kStoreWeekOrder) {
      const bool open = days_.contains(day);
      auto* body = new QWidget;
      auto* column = new QVBoxLayout(body);
      column->setContentsMargins(12, 10, 12, 10);
      column->setSpacing(8);
      auto* first = new QHBoxLayout;
      first->addWidget(new AppText(storeDayName(day), AppTextStyles::size14.c(AppColors::textPrimary)));
      first->addWidget(new AppText(open ? QStringLiteral("باز") : QStringLiteral("تعطیل"),
                                   AppTextStyles::size12.c(open ? AppColors::success : AppColors::textMuted)));
      first->addStretch(1);
      auto* toggle = new AppSwitch(open);
      toggle->setObjectName(QStringLiteral("storeWorkingDaySwitch%1").arg(day));
      toggle->setAccessibleName(storeDayName(day));
      connect(toggle, &AppSwitch::changed, this, [this, day](bool on) { toggleDay(day, on); });
      first->addWidget(toggle);
      column->addLayout(first);
      if (open) {
        const StoreWorkingDay range = days_.value(day);
        auto* times = new QHBoxLayout;
        times->setSpacing(8);
        times->addWidget(workingTimeField(QStringLiteral("از ساعت"), faClock(range.openMinutes), QStringLiteral("storeWorkingOpen%1").arg(day),
                                          [this, day] { pick(day, true); }), 1);
        times->addWidget(workingTimeField(QStringLiteral("تا ساعت"), faClock(range.closeMinutes), QStringLiteral("storeWorkingClose%1").arg(day),
                                          [this, day] { pick(day, false); }), 1);
        column->addLayout(times);
      }
      AppCardArgs args;
      args.shadow = false;
      if (open) args.borderColor = AppColors::success.withOpacity(0.4);
      auto* card = new AppCard(body, args);
      card->setObjectName(QStringLiteral("storeWorkingDay%1").arg(day));
      // Inert while saving: the reload after the save replaces the week.
      card->setEnabled(!saving_);
      blocks.append(card);
    }
  }
  if (const std::optional<QString> shown = message()) {
    auto* hint = new AppHint(*shown, AppHintTone::error);
    hint->setObjectName(QStringLiteral("storeWorkingHoursMessage"));
    blocks.append(hint);
  }
  auto* save = new AppButton(QStringLiteral("ذخیرهٔ ساعت کاری"), AppButtonVariant::primary, AppButtonSize::large);
  save->setObjectName(QStringLiteral("storeWorkingHoursSave"));
  save->setExpand(true);
  save->setEnabled(canSave());
  save->setLoading(saving_);
  // Needs this-> because the local button named save hides the method.
  connect(save, &AppButton::pressed, this, [this] { this->save(); });
  blocks.append(save);
  // Gets the same client and clock seams as the page, so a replacement client or clock reaches the
  // closed dates too.
  blocks.append(new StoreClosedDatesButton(StoreClosedDatesSeams{.client = seams_.client, .clock = seams_.clock}));
  AppPageArgs args;
  args.maxWidth = 760;
  args.onRefresh = [this] { return load(); };
  return new AppPage(blocks, args);
}

}  // namespace brivel
