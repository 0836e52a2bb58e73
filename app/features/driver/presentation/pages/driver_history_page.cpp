/*
 * Lists the driver's past trips with a search field and three status filters. Typing or tapping a
 * chip changes only the view model, whose changed signal brings render() to redraw the list, so
 * the widgets do not filter anything themselves. render() keeps a copy of the trips together with
 * the positions that pass the filter, and the list asks for a card by row number. A tap on a card
 * opens the detail sheet for that trip.
 */
#include "app/features/driver/presentation/pages/driver_history_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/view_models/driver_history_view_model.h"
#include "app/features/driver/presentation/widgets/driver_trip_detail_sheet.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

using tour::Coach;
using tour::CoachTip;

namespace {

// The switch has no default, so a compiler can warn when a tone is added without a colour; the
// last return covers values outside the enumeration.
AdaptiveColor pillColour(DriverTripBadgeTone tone) {
  switch (tone) {
    case DriverTripBadgeTone::canceled: return AppColors::danger;
    case DriverTripBadgeTone::finished: return AppColors::success;
    case DriverTripBadgeTone::open: return AppColors::warning;
  }
  return AppColors::warning;
}

// Builds one trip's card without a parent, leaving ownership to the caller. Parts whose data is
// missing are left out, so cards differ in height. The icon and the border follow the trip's
// canceled status, while the badge takes its label and tone from driverHistoryPill().
QWidget* historyCard(const DriverTrip& trip, std::function<void()> onTap) {
  const bool cancelled = trip.statusKind == TripStatusKind::canceled;
  const DriverTripBadge pill = driverHistoryPill(trip);
  auto* face = new QWidget;
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::sm);
  header->addWidget(new AppIconView(cancelled ? AppIcon::minusCircle : AppIcon::user, 20, cancelled ? AppColors::danger : AppColors::info, face));
  auto* title = new AppText(QStringLiteral("سفر #") + toPersianDigits(QString::number(trip.id)), AppTextStyles::size14.c(AppColors::textPrimary), 1, face);
  title->setObjectName(QStringLiteral("driverHistoryTitle"));
  header->addWidget(title);
  auto* badge = new StatusBadge(pill.label, pillColour(pill.tone), {}, face);
  badge->setObjectName(QStringLiteral("driverHistoryPill"));
  header->addWidget(badge);
  header->addStretch(1);
  header->addWidget(new AppText(toPersianDigits(formatGroupedNumber(trip.price)) + QStringLiteral(" تومان"), AppTextStyles::size13.c(AppColors::success), 1, face));
  column->addLayout(header);
  for (const QString& line : {QStringLiteral("مبدأ: ") + trip.originAddress, QStringLiteral("مقصد: ") + trip.destinationAddress}) {
    auto* text = new AppText(line, AppTextStyles::size12.c(AppColors::textSecondary), 2, face);
    // With the width hint ignored, a long address wraps within the card and does not force it
    // wider. The other long texts below do the same.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(text);
  }
  // The reason is the condition: a detail without a reason is not shown. With reason A and detail
  // B the line ends in "A (B)", with an empty detail just in "A".
  if (cancelled && trip.cancelReason) {
    QString reason = QStringLiteral("علت لغو: ") + *trip.cancelReason;
    if (trip.cancelDetail && !trip.cancelDetail->isEmpty()) reason += QStringLiteral(" (") + *trip.cancelDetail + QStringLiteral(")");
    auto* box = new AppText(reason, AppTextStyles::size12.c(AppColors::danger), 1, face);
    box->setObjectName(QStringLiteral("driverHistoryCancelReason"));
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(box);
  }
  auto* chips = new AppFlow(6, face);
  chips->setObjectName(QStringLiteral("driverHistoryChips"));
  const auto chip = [chips](AppIcon icon, const QString& text, AdaptiveColor colour) { chips->add(new AppInfoChip(icon, text, colour)); };
  // The mobile number is joined to the name only when there is one, so no separator is left
  // hanging.
  chip(AppIcon::user, trip.passengerMobile.isEmpty() ? trip.passengerName : trip.passengerName + QStringLiteral(" · ") + toPersianDigits(trip.passengerMobile),
       AppColors::textSecondary);
  chip(AppIcon::paw, driverHistoryPetsText(trip.pets), AppColors::textSecondary);
  chip(AppIcon::wallet, trip.paymentTitle, trip.isPaid ? AppColors::success : AppColors::warning);
  // The trip's general date appears only when neither a departure date nor a departure time is
  // known. With just a departure time, for example, the card shows the clock chip and no date at
  // all.
  if (!trip.scheduledDateLabel && !trip.scheduledTimeLabel) chip(AppIcon::calendar, toPersianDigits(trip.dateLabel), AppColors::textSecondary);
  if (trip.scheduledDateLabel) chip(AppIcon::calendar, QStringLiteral("تاریخ حرکت: ") + toPersianDigits(*trip.scheduledDateLabel), AppColors::textSecondary);
  if (trip.scheduledTimeLabel) chip(AppIcon::clock, QStringLiteral("ساعت حرکت: ") + toPersianDigits(*trip.scheduledTimeLabel), AppColors::textSecondary);
  chip(AppIcon::refresh, trip.roundTrip ? QStringLiteral("رفت و برگشت") : QStringLiteral("یک‌طرفه"), AppColors::textSecondary);
  // A distance for which the helper gives no text gets no chip.
  if (const std::optional<QString> distance = driverHistoryDistanceText(trip.distanceKm)) chip(AppIcon::ruler, *distance, AppColors::textSecondary);
  chip(AppIcon::users, trip.ownerRidesAlong ? QStringLiteral("صاحب پت همراه است") : QStringLiteral("فقط حمل پت"), AppColors::textSecondary);
  if (const std::optional<QString> source = trip.sourceLabel()) chip(AppIcon::tag, *source, AppColors::info);
  column->addWidget(chips);
  // Services and stops share one text widget, a line for each kind present. With neither, no
  // widget is added and no gap appears.
  QStringList extras;
  if (!trip.optionNames.isEmpty()) extras << QStringLiteral("خدمات جانبی: ") + trip.optionNames.join(QStringLiteral("، "));
  if (!trip.stops.isEmpty()) extras << QStringLiteral("توقف‌ها: ") + trip.stops.join(QStringLiteral(" ← "));
  if (!extras.isEmpty()) {
    auto* text = new AppText(extras.join(QLatin1Char('\n')), AppTextStyles::size12.c(AppColors::textSecondary), 4, face);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(text);
  }
  // Checked after trimming, so a note made of blanks adds no empty row.
  if (!trip.note.trimmed().isEmpty()) {
    auto* note = new AppText(QStringLiteral("توضیحات سفر: ") + trip.note.trimmed(), AppTextStyles::size12.c(AppColors::textPrimary), 4, face);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(note);
  }
  AppCardArgs args;
  args.tappable = true;
  // The colour is worked out when the card is built, at 40 percent opacity. Everything not
  // canceled gets the green one, trips still open included.
  args.borderColor = AdaptiveColor::fixed(atOpacity(cancelled ? QColor(AppColors::danger) : QColor(AppColors::success), 0.4).rgba());
  auto* card = new AppCard(face, args);
  card->setObjectName(QStringLiteral("driverHistoryCard"));
  card->setProperty("tripId", trip.id);
  // The card is also the connection's context, so the tap handler goes away with it.
  QObject::connect(card, &AppCard::tapped, card, std::move(onTap));
  return card;
}

}  // namespace

// Builds the widgets once, with a repository of its own when none is given; from then on render()
// changes only the chips' selection and the list's content.
DriverHistoryPage::DriverHistoryPage(std::shared_ptr<DriverRepository> repository, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driverHistoryPage"));
  setLayoutDirection(Qt::RightToLeft);
  viewModel_ = new DriverHistoryViewModel(repository ? std::move(repository) : DriverRepository::create(), this);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, 0);
  column->setSpacing(AppSpacing::sm);
  search_ = new AppSearchField(QStringLiteral("جست‌وجوی مسافر، مبدأ، مقصد یا شماره سفر"));
  search_->setObjectName(QStringLiteral("driverHistorySearch"));
  column->addWidget(new Coach(0, CoachTip{QStringLiteral("جست‌وجو در تاریخچه"), QStringLiteral("با نام مسافر، مبدأ، مقصد یا شماره‌ی سفر پیدا کنید.")}, search_, inner));
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) { viewModel_->setSearchQuery(text); });

  auto* chipRow = new QWidget(inner);
  chipRow->setObjectName(QStringLiteral("driverHistoryFilters"));
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(AppSpacing::sm);
  // A filter's position is the number passed to setStatusFilter(): 0 for all trips, 1 for
  // completed, 2 for canceled. Reordering the rows would change what each chip selects.
  const struct {
    QString label;
    AdaptiveColor colour;
  } filters[] = {{QStringLiteral("همه سفرها"), AppColors::info}, {QStringLiteral("تکمیل‌شده"), AppColors::success}, {QStringLiteral("لغوشده"), AppColors::danger}};
  for (int i = 0; i < 3; ++i) {
    auto* chip = new AppChoiceChip(filters[i].label, i == 0, filters[i].colour, {}, chipRow);
    chip->setObjectName(QStringLiteral("driverHistoryFilter%1").arg(i));
    connect(chip, &AppChoiceChip::tapped, this, [this, i] { viewModel_->setStatusFilter(i); });
    chipLayout->addWidget(chip);
    // render() marks the chip whose position equals the current filter, so chips_ must keep the
    // same order as the filters.
    chips_ << chip;
  }
  chipLayout->addStretch(1);
  column->addWidget(new Coach(0, CoachTip{QStringLiteral("فیلتر سفرها"), QStringLiteral("سفرهای تکمیل‌شده، لغوشده و بقیه را جدا ببینید.")}, chipRow, inner));

  list_ = new DriverTripList(QStringLiteral("driverHistory"), inner);
  column->addWidget(list_, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new tour::CoachHost(QStringLiteral("driver.history"), inner, this));
  // Connected before load() so that no change it reports is missed; the render() in between gives
  // the list some content first.
  connect(viewModel_, &DriverHistoryViewModel::changed, this, &DriverHistoryPage::render);
  render();
  viewModel_->load();
}

// Chooses one of four faces: spinner, rows, error or nothing found. The chips are updated first,
// so they are right even when the spinner ends the method early.
void DriverHistoryPage::render() {
  const DriverHistoryViewModel& vm = *viewModel_;
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(vm.statusFilter() == i);
  // The spinner is for a load with nothing to show yet; a reload keeps the present rows.
  if (vm.isLoading() && vm.trips().isEmpty()) {
    list_->showSpinner();
    return;
  }
  // Both are replaced together because shown_ holds positions in trips_. With shown_ = {0, 3}, row
  // 1 is trips_[3]; a new trip list with old positions could point at the wrong trip or past the
  // end.
  trips_ = vm.trips();
  shown_ = vm.filteredIndexes();
  if (!shown_.isEmpty()) {
    QPointer<DriverHistoryPage> self(this);
    std::shared_ptr<DriverRepository> repository = vm.repository();
    list_->showRows(int(shown_.size()), [this, self, repository](int index) -> QWidget* {
      const DriverTrip& trip = trips_[shown_[index]];
      // The handler copies the trip, so a tap opens the one drawn on the card even after trips_
      // has been replaced. The page is held weakly, the repository by shared ownership.
      return historyCard(trip, [self, repository, trip] {
        if (self) showDriverTripDetailSheet(self, repository, trip);
      });
    });
    return;
  }
  QVBoxLayout* list = list_->beginContent();
  QWidget* content = list_->content();
  // The error face needs an empty trip list. When trips are there but the filter or search matches
  // none, the other face is shown, even if a later load has failed.
  if (vm.errorText() && vm.trips().isEmpty()) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("driverHistoryRetry"));
    QPointer<DriverHistoryViewModel> model(viewModel_);
    connect(retry, &AppButton::pressed, this, [model] { if (model) model->load(); });
    auto* state = new AppEmptyState(AppIcon::alertCircle, QStringLiteral("دریافت تاریخچه ناموفق بود"), *vm.errorText(), retry, content);
    state->setObjectName(QStringLiteral("driverHistoryError"));
    list->addWidget(state, 1);
  } else {
    auto* state = new AppEmptyState(AppIcon::clock, QStringLiteral("سفری پیدا نشد"), QStringLiteral("سفری متناسب با فیلترهای انتخابی یافت نشد."), nullptr, content);
    state->setObjectName(QStringLiteral("driverHistoryEmpty"));
    list->addWidget(state, 1);
  }
  // Closes what beginContent() opened; both the error and the empty face pass through here, while
  // the spinner and the rows have returned earlier.
  list_->finish();
}

}  // namespace brivel
