/*
 * Shows the driver's coming trips as cards and runs the accept, reject, stage and cancel steps
 * started from them. The view model holds the trips and the chosen tab; its changed signal makes
 * render() rebuild the tabs and cards whole, so no card is updated in place. The maps are the
 * exception: they belong to the page's cache and move from an old card to its successor. Button
 * presses start coroutines that wait on a sheet, a dialog or the view model. The page can be
 * destroyed during such a wait, so code that uses it afterwards tests a QPointer first.
 */
#include "app/features/driver/presentation/pages/driver_upcoming_trips_page.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/widgets/driver_active_trip_sheet.h"
#include "app/features/driver/presentation/widgets/driver_map_widget.h"
#include "app/features/driver/presentation/widgets/driver_trip_detail_sheet.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

using tour::Coach;
using tour::CoachTip;

namespace {

AppRouter* routerOf(const QWidget* widget) { return driverRouterOf(widget); }

using Tappable = DriverTapArea;

// One tab, drawn by hand: the count above the label and a rule along the bottom edge. It keeps no
// link to the view model; a new count or selection arrives as a new tab from render().
class KindTab : public Tappable {
 public:
  KindTab(QString label, int count, bool selected, std::function<void()> onTap, QWidget* parent)
      : Tappable(std::move(onTap), parent), label_(std::move(label)), count_(count), selected_(selected) {
    setFixedHeight(56);
    // The label is painted and not a child widget, so assistive tools can read it only from this
    // name.
    setAccessibleName(label_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppColors::brand;
    p.setPen(selected_ ? accent : QColor(AppColors::textSecondary));
    p.setFont(AppTextStyles::size16.font());
    // The rows are laid out for the fixed height of 56: the count fills 4 to 28, the label 28 to
    // 48, and the rule has the last pixels.
    p.drawText(QRect(0, 4, width(), 24), Qt::AlignCenter, toPersianDigits(QString::number(count_)));
    p.setFont(AppTextStyles::size13.font());
    p.drawText(QRect(0, 28, width(), 20), Qt::AlignCenter, label_);
    // At height 56 a selected tab's rule covers 53 to 56 and an unselected one's only the last
    // pixel, both resting on the same bottom edge.
    const int rule = selected_ ? 3 : 1;
    p.fillRect(QRect(0, height() - rule, width(), rule), selected_ ? accent : QColor(AppColors::border));
    if (hasFocus()) {
      p.setPen(QPen(accent, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
  }

 private:
  QString label_;
  int count_;
  bool selected_;
};

// The card's face: a rounded border in the timing or kind colour at half opacity.
class CardFrame : public Tappable {
 public:
  CardFrame(AdaptiveColor border, std::function<void()> onTap, QWidget* parent) : Tappable(std::move(onTap), parent), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus shows as a full-strength, thicker border, so the card needs no separate focus
    // ring.
    p.setPen(QPen(atOpacity(border_, hasFocus() ? 1.0 : 0.5), hasFocus() ? 2 : 1.4));
    p.setBrush(QColor(AppColors::surface));
    // A stroke is centred on its path. Moving the path in by 1 px leaves room for the outer half
    // of the widest pen, 2 px, which the widget's edge would otherwise cut.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppRadius::lg, AppRadius::lg);
  }

 private:
  AdaptiveColor border_;
};

// Where a card's map goes: asked for when the slot is first painted, that is, on screen.
class MapSlot : public QWidget {
 public:
  MapSlot(std::function<QWidget*()> make, QWidget* parent) : QWidget(parent), make_(std::move(make)) {
    setObjectName(QStringLiteral("driverUpcomingMapSlot"));
    // The same height as the map made in mapFor(), so the card does not change size when the map
    // arrives. Change the two together.
    setFixedHeight(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Paint events repeat on every scroll or update; the flag lets only the first one ask, even
    // when the answer was no map.
    if (asked_) return;
    asked_ = true;
    QPointer<MapSlot> self(this);
    // Adding a child changes the layout, which does not belong inside a paint event, so the map is
    // made on the next turn of the event loop. With this as the timer's context, a slot deleted
    // before then makes no map.
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->make_) return;
      if (QWidget* map = self->make_()) {
        self->layout()->addWidget(map);
        // render() hides a kept map before moving it, and an explicitly hidden widget stays hidden
        // in its new parent until it is shown.
        map->show();
      }
    });
  }

 private:
  std::function<QWidget*()> make_;
  bool asked_ = false;
};

// A task that is already finished, for the sheet's callbacks when the page is gone: they must
// return a task either way.
QCoro::Task<void> doneTask() { co_return; }

// The cancel sent from the reason form: its failure goes back to the form, which tells it.
QCoro::Task<void> cancelAndTell(QPointer<QWidget> page, QPointer<DriverUpcomingViewModel> vm, DriverTrip trip, QString noun, qint64 reasonId,
                                QString detail) {
  if (!vm) co_return;
  co_await vm->cancel(std::move(trip), std::move(detail), reasonId);
  // Reached only when cancel() did not throw, so a failed cancel never shows the success toast.
  // The page may have closed during the wait.
  if (page) showAppToast(page, noun + QStringLiteral(" لغو شد."), ToastType::success);
}

}  // namespace

DriverUpcomingTripsPage::DriverUpcomingTripsPage(bool flag, DriverUpcomingTripsPageDeps deps, QWidget* parent)
    : QWidget(parent), opener_(deps.opener), withMaps_(deps.maps) {
  Q_UNUSED(flag);
  setObjectName(QStringLiteral("driverUpcomingTripsPage"));
  setLayoutDirection(Qt::RightToLeft);
  viewModel_ = new DriverUpcomingViewModel(deps.viewModel, this);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, 0);
  column->setSpacing(AppSpacing::sm);
  // render() empties and refills this row but never replaces the widget itself, because the coach
  // tip below is built around it.
  tabs_ = new QWidget(inner);
  tabs_->setObjectName(QStringLiteral("driverUpcomingTabs"));
  auto* tabRow = new QHBoxLayout(tabs_);
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->setSpacing(0);
  column->addWidget(new Coach(0, CoachTip{QStringLiteral("رزرو یا سرویس"), QStringLiteral("بین رزروهای معمول و سرویس‌های تکرارشونده جابه‌جا شوید.")}, tabs_, inner));

  list_ = new DriverTripList(QStringLiteral("driverUpcoming"), inner);
  column->addWidget(list_, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new tour::CoachHost(QStringLiteral("driver.upcoming"), inner, this));

  // Connected before start(), so no change made while starting is missed. The render() in between
  // draws the first state without waiting for a signal.
  connect(viewModel_, &DriverUpcomingViewModel::changed, this, &DriverUpcomingTripsPage::render);
  render();
  viewModel_->start();
}

DriverUpcomingTripsPage::~DriverUpcomingTripsPage() = default;

// Returns null when maps are switched off, and the slot then stays empty. The key joins the trip
// and whether the driver's position is known: trip 42 gives "map-42-false" at first and
// "map-42-true" once a position exists. A map made without a position is therefore not reused
// after one arrives.
QWidget* DriverUpcomingTripsPage::mapFor(const DriverTrip& trip) {
  if (!withMaps_) return nullptr;
  const bool located = viewModel_->position().has_value();
  const QString key = QStringLiteral("map-") + QString::number(trip.id) + (located ? QStringLiteral("-true") : QStringLiteral("-false"));
  // The cache holds QPointers, so an entry whose map was destroyed reads as null here and a new
  // map takes its place.
  if (QWidget* kept = maps_.value(key)) return kept;
  DriverMapParams params;
  params.interactive = false;
  params.showDriver = located;
  // Without a position the trip's origin fills the field, and showDriver is false, so the driver
  // is not marked there.
  params.driver = located ? BrivelMapPoint(viewModel_->position()->latitude, viewModel_->position()->longitude) : trip.origin();
  params.trip = trip;
  params.height = 200;
  params.fitBottomPadding = 56;
  params.distanceCardTop = 10;
  // The page is the first parent; the slot's layout then takes the map over as its child.
  auto* map = new DriverMapWidget(std::move(params), &viewModel_->clock(), this);
  maps_.insert(key, map);
  return map;
}

// Rebuilds everything from the view model in a fixed order: tabs, spinner if loading, maps moved
// to safety, then new content. The maps must leave before beginContent(), since Qt deletes
// children together with their parent.
void DriverUpcomingTripsPage::render() {
  const DriverUpcomingViewModel& vm = *viewModel_;
  // The tabs.
  while (QLayoutItem* item = tabs_->layout()->takeAt(0)) {
    if (item->widget()) {
      // This can run from within a tab's own tap, so the old tab must outlive the call: it is
      // hidden now and deleted later. Without the hide it would show beside the new tabs until
      // then.
      item->widget()->hide();
      item->widget()->deleteLater();
    }
    delete item;
  }
  const struct {
    DriverTripKind kind;
    QString label;
  } kinds[] = {{DriverTripKind::reserve, QStringLiteral("رزروها")}, {DriverTripKind::service, QStringLiteral("سرویسی‌ها")}};
  // The tab callbacks hold the model weakly, because an old tab lives on until its deferred
  // deletion.
  QPointer<DriverUpcomingViewModel> model(viewModel_);
  for (const auto& tab : kinds) {
    const DriverTripKind kind = tab.kind;
    auto* button = new KindTab(tab.label, vm.count(kind), vm.selectedKind() == kind, [model, kind] { if (model) model->selectKind(kind); }, tabs_);
    button->setObjectName(kind == DriverTripKind::reserve ? QStringLiteral("driverUpcomingTabReserve") : QStringLiteral("driverUpcomingTabService"));
    tabs_->layout()->addWidget(button);
    // A child created under an already visible parent starts hidden.
    button->show();
  }
  // The tabs were already rebuilt above, so they can be seen and used while the list shows the
  // spinner.
  if (vm.isLoading()) {
    list_->showSpinner();
    return;
  }
  // Rescue the maps before their cards go.
  for (const QPointer<QWidget>& map : std::as_const(maps_))
    if (map) {
      // Until a new card's slot asks for it, the map is a direct child of the page and would be
      // drawn over the list if it were not hidden.
      map->hide();
      map->setParent(this);
    }
  QVBoxLayout* list = list_->beginContent();
  // Set before any heading or card is built, since title() and buildCard() use content_ as the
  // parent of what they make.
  content_ = list_->content();
  const QList<DriverTrip> pending = vm.pendingInTab();
  const QList<DriverTrip> accepted = vm.acceptedInTab();
  // Both lists cover the chosen tab only, so this can appear while the other tab still has trips.
  if (pending.isEmpty() && accepted.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar,
                                    vm.selectedKind() == DriverTripKind::service ? QStringLiteral("سرویسی در پیش ندارید") : QStringLiteral("رزروی در پیش ندارید"),
                                    QStringLiteral("رزرو و سرویس‌های جدید اینجا می‌آیند؛ جزئیاتشان را ببینید و تأیید کنید. تا یک ساعت مانده به هرکدام از پذیرفته‌شده‌ها، سفر فوری هم می‌توانید بگیرید."),
                                    nullptr, content_);
    empty->setObjectName(QStringLiteral("driverUpcomingEmpty"));
    list->addWidget(empty, 1);
  }
  const auto title = [this](const QString& text, int count) {
    auto* label = new AppText(text + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"), AppTextStyles::size14.c(AppColors::textPrimary), 1, content_);
    return label;
  };
  if (!pending.isEmpty()) {
    AppText* heading = title(QStringLiteral("در انتظار تأیید شما"), int(pending.size()));
    heading->setObjectName(QStringLiteral("driverUpcomingPendingTitle"));
    list->addWidget(new Coach(0, CoachTip{QStringLiteral("در انتظار تأیید شما"), QStringLiteral("رزرو یا سرویس تازه‌ای که باید بپذیرید یا رد کنید. روی کارت بزنید تا مبدأ، مقصد، زمان و مبلغ را ببینید.")},
                              heading, content_));
    for (const DriverTrip& trip : pending) list->addWidget(buildCard(trip, true));
  }
  if (!accepted.isEmpty()) {
    AppText* heading = title(QStringLiteral("پذیرفته‌شده"), int(accepted.size()));
    heading->setObjectName(QStringLiteral("driverUpcomingAcceptedTitle"));
    list->addWidget(new Coach(0, CoachTip{QStringLiteral("پذیرفته‌شده"), QStringLiteral("سفرهایی که پذیرفته‌اید. تا قبل از شروع، اگر امکانش باشد دکمه‌ی لغو روی کارت دیده می‌شود.")},
                              heading, content_));
    for (const DriverTrip& trip : accepted) list->addWidget(buildCard(trip, false));
  }
  // Takes up the spare height below, so a few cards stay at the top and are not spread out.
  list->addStretch(1);
  list_->finish(true);
}

// Builds one card; render() has set content_ by then. A pending trip gets a single button leading
// to the details, where it is accepted or rejected. An accepted one gets the stage stepper and
// button, and, where they apply, the map and cancel buttons. The callbacks copy the trip, so they
// do not depend on the view model's lists after a reload.
QWidget* DriverUpcomingTripsPage::buildCard(const DriverTrip& trip, bool pending) {
  const DriverUpcomingViewModel& vm = *viewModel_;
  const bool imminent = vm.isImminent(trip);
  const DriverTripKind kind = trip.kind();
  QPointer<DriverUpcomingTripsPage> self(this);
  auto* card = new CardFrame(imminent ? AppColors::warning : driverKindColour(kind), [self, trip, pending] { if (self) self->open(trip, pending); }, content_);
  card->setObjectName(QStringLiteral("driverUpcomingCard"));
  card->setProperty("tripId", trip.id);
  card->setProperty("imminent", imminent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  // The slot only stores this call. A card that is never scrolled into view never makes its map.
  column->addWidget(new MapSlot([self, trip]() -> QWidget* { return self ? self->mapFor(trip) : nullptr; }, card));

  auto* bannerRow = new QHBoxLayout;
  bannerRow->addWidget(new TripKindBanner(trip, card), 1);
  // A pending trip that is imminent shows it by the border colour alone; the badge is for accepted
  // trips.
  if (!pending && imminent) {
    auto* near = new StatusBadge(QStringLiteral("نزدیک"), AppColors::warning, {}, card);
    near->setObjectName(QStringLiteral("driverUpcomingNear"));
    bannerRow->addWidget(near, 0, Qt::AlignTop);
  }
  column->addLayout(bannerRow);

  // The same row twice, origin first. The coordinates are copied into the tap handler, which runs
  // long after this loop's variables are gone.
  for (const bool origin : {true, false}) {
    const double lat = origin ? trip.originLat : trip.destinationLat;
    const double lng = origin ? trip.originLng : trip.destinationLng;
    auto* row = new Tappable([self, lat, lng] { if (self) openNavigation(self, lat, lng); }, card);
    row->setObjectName(origin ? QStringLiteral("driverUpcomingOrigin") : QStringLiteral("driverUpcomingDestination"));
    const AdaptiveColor colour = origin ? AppColors::info : AppColors::orange;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new AppIconView(AppIcon::mapPin, 16, colour, row), 0, Qt::AlignTop);
    auto* text = new AppText((origin ? QStringLiteral("مبدأ") : QStringLiteral("مقصد")) + QStringLiteral(": ") + (origin ? trip.originAddress : trip.destinationAddress),
                             AppTextStyles::size13.c(AppColors::textPrimary), 2, row);
    // Ignoring the text's own width lets a long address take just the space left over, so it
    // cannot push the card wider.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(text, 1);
    line->addWidget(new AppText(QStringLiteral("مسیریابی"), AppTextStyles::size12.c(colour), 1, row), 0, Qt::AlignTop);
    line->addWidget(new AppIconView(AppIcon::send, 14, colour, row), 0, Qt::AlignTop);
    column->addWidget(row);
  }

  auto* who = new QHBoxLayout;
  who->setSpacing(6);
  who->addWidget(new AppIconView(AppIcon::user, 16, AppColors::textSecondary, card));
  auto* name = new AppText(trip.passengerName, AppTextStyles::size13.c(AppColors::textPrimary), 1, card);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  who->addWidget(name, 1);
  who->addWidget(new AppText(toPersianDigits(formatGroupedNumber(trip.price)) + QStringLiteral(" تومان"), AppTextStyles::size13.c(AppColors::success), 1, card));
  column->addLayout(who);

  const QString noun = driverTripKindNoun(kind);
  if (pending) {
    auto* details = new AppButton(QStringLiteral("جزئیات و تأیید ") + noun, AppButtonVariant::primary, AppButtonSize::medium, card);
    details->setObjectName(QStringLiteral("driverUpcomingDetails"));
    details->setExpand(true);
    // Off while a decision on this trip is being sent, so it cannot be decided twice from here.
    details->setEnabled(!vm.isDeciding(trip.id));
    connect(details, &AppButton::pressed, this, [self, trip] { if (self) self->open(trip, true); });
    column->addWidget(details);
  } else {
    column->addWidget(new TripStageStepper(trip.progressStageId, trip.isReturnLeg, card));
    const bool advancing = vm.advancingId() == trip.id;
    // One advance at a time for the whole page: while trip 7 is advancing, the stage button of
    // trip 9 is disabled too, but only trip 7's shows loading.
    const bool locked = vm.advancingId().has_value();
    // Before the trip is imminent the button stays visible but disabled, and its text tells the
    // driver when the stages open.
    auto* stage = new AppButton(imminent ? driverNextStageLabel(trip) : QStringLiteral("مراحل از یک ساعت قبل از شروع فعال می‌شود"), AppButtonVariant::primary,
                                AppButtonSize::medium, card);
    stage->setObjectName(QStringLiteral("driverUpcomingStage"));
    stage->setExpand(true);
    stage->setEnabled(imminent && !locked);
    stage->setLoading(advancing);
    connect(stage, &AppButton::pressed, this, [self, trip] { if (self) self->advance(trip); });
    column->addWidget(stage);
    if (imminent) {
      auto* toMap = new AppButton(QStringLiteral("نمایش روی نقشه‌ی اصلی"), AppButtonVariant::secondary, AppButtonSize::medium, card);
      toMap->setObjectName(QStringLiteral("driverUpcomingToMap"));
      toMap->setExpand(true);
      connect(toMap, &AppButton::pressed, this, [self] {
        if (AppRouter* router = self ? routerOf(self) : nullptr) router->go(QStringLiteral("/driver"));
      });
      column->addWidget(toMap);
    }
    if (trip.canDriverCancel()) {
      // Some trips can be cancelled only through support; their button asks for a cancellation and
      // does not promise one.
      auto* cancel = new AppButton((trip.cancelNeedsSupport() ? QStringLiteral("درخواست لغو ") : QStringLiteral("لغو ")) + noun,
                                   AppButtonVariant::destructiveSecondary, AppButtonSize::medium, card);
      cancel->setObjectName(QStringLiteral("driverUpcomingCancel"));
      cancel->setExpand(true);
      connect(cancel, &AppButton::pressed, this, [self, trip] { if (self) self->cancel(trip); });
      column->addWidget(cancel);
    }
  }
  return card;
}

// Parameters are taken by value here and in the other coroutines, because a reference could dangle
// once the caller has returned and the coroutine is still waiting. Without decide both actions
// stay empty, so an accepted trip opens with nothing to accept or reject.
QCoro::Task<void> DriverUpcomingTripsPage::open(DriverTrip trip, bool decide) {
  QPointer<DriverUpcomingTripsPage> self(this);
  DriverTripAction onAccept;
  DriverTripAction onReject;
  if (decide) {
    onAccept = [self, trip] { return self ? self->decide(trip, true) : doneTask(); };
    onReject = [self, trip] { return self ? self->decide(trip, false) : doneTask(); };
  }
  try {
    co_await showDriverTripDetailSheet(this, viewModel_->repository(), trip, std::move(onAccept), std::move(onReject));
  } catch (...) {
  }
}

QCoro::Task<bool> DriverUpcomingTripsPage::confirmAccept(DriverTrip trip) {
  OverlayHost* host = OverlayHost::of(this);
  // With no place to show the question the answer is no, so a trip is never accepted unconfirmed.
  if (!host) co_return false;
  const QString noun = driverTripKindNoun(trip.kind());
  QStringList paragraphs;
  QStringList when;
  // Date and time are each optional: with only one of them the line holds that one, with neither
  // it is left out.
  if (trip.scheduledDateLabel) when << toPersianDigits(*trip.scheduledDateLabel);
  if (trip.scheduledTimeLabel) when << QStringLiteral("ساعت ") + toPersianDigits(*trip.scheduledTimeLabel);
  if (!when.isEmpty()) paragraphs << QStringLiteral("زمان ") + noun + QStringLiteral(": ") + when.join(QLatin1Char(' '));
  if (viewModel_->isImminent(trip))
    paragraphs << QStringLiteral("کمتر از یک ساعت به این ") + noun + QStringLiteral(" مانده؛ با قبول، همین حالا روی نقشه می‌آید و باید به سمت مبدأ حرکت کنید.");
  else
    paragraphs << QStringLiteral("یک ساعت قبل از شروع، این ") + noun +
                      QStringLiteral(" روی نقشه نمایش داده می‌شود تا مسیر و فاصله تا مبدأ را ببینید و به سمت مبدأ حرکت کنید. از همان یک ساعت مانده، سفر دیگری نمی‌توانید بپذیرید و نیم ساعت مانده هم یادآوری می‌گیرید.");
  auto* frame = new AppDialogFrame(QStringLiteral("قبول ") + noun);
  frame->setObjectName(QStringLiteral("driverAcceptDialog"));
  auto* body = new AppText(paragraphs.join(QStringLiteral("\n\n")), AppTextStyles::size13.c(AppColors::textPrimary), 10);
  body->setObjectName(QStringLiteral("driverAcceptText"));
  frame->setBody(body);
  AppButton* no = appTextButton(QStringLiteral("انصراف"));
  no->setObjectName(QStringLiteral("driverAcceptCancel"));
  auto* yes = new AppButton(driverTripKindAcceptLabel(trip.kind()), AppButtonVariant::primary, AppButtonSize::small);
  yes->setObjectName(QStringLiteral("driverAcceptConfirm"));
  frame->addAction(no);
  frame->addAction(yes);
  QObject::connect(no, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
  QObject::connect(yes, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
  const OverlayResult result = co_await host->showDialog(frame);
  // Only the confirm button closes with true. A dialog closed without a result counts as a
  // refusal, like the cancel button.
  co_return result && result->toBool();
}

// Accepting asks for confirmation first; rejecting goes straight through. Failures end here as a
// toast and are not thrown on, so the caller's task finishes normally either way.
QCoro::Task<void> DriverUpcomingTripsPage::decide(DriverTrip trip, bool accept) {
  QPointer<DriverUpcomingTripsPage> self(this);
  if (accept) {
    const bool confirmed = co_await confirmAccept(trip);
    if (!self || !confirmed) co_return;
  }
  QPointer<DriverUpcomingViewModel> vm(viewModel_);
  // Read before the request, so the jump to the map below depends on how near the trip was when
  // the driver decided, not on how long the reply took.
  const bool imminent = viewModel_->isImminent(trip);
  std::exception_ptr failure;
  try {
    co_await vm->decide(trip, accept);
  } catch (...) {
    // Kept for after the try block, so that success and failure both pass the check that the page
    // still exists before a toast is shown.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(self, errorText(failure), ToastType::error);
    co_return;
  }
  showAppToast(self, driverTripKindNoun(trip.kind()) + (accept ? QStringLiteral(" پذیرفته شد.") : QStringLiteral(" رد شد.")), ToastType::success);
  // An imminent trip, once accepted, is driven from the main map, so the driver is taken there. A
  // rejected or later trip leaves them on this list.
  if (accept && imminent)
    if (AppRouter* router = routerOf(self)) router->go(QStringLiteral("/driver"));
}

QCoro::Task<void> DriverUpcomingTripsPage::advance(DriverTrip trip) {
  QPointer<DriverUpcomingTripsPage> self(this);
  QPointer<DriverUpcomingViewModel> vm(viewModel_);
  // Checked again at the press, because the button shows the state at the last render() and
  // another advance may have begun since.
  if (vm->advancingId() || !vm->isImminent(trip)) co_return;
  std::exception_ptr failure;
  try {
    co_await vm->advance(trip);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure)
    showAppToast(self, errorText(failure), ToastType::error);
  else
    showAppToast(self, QStringLiteral("ثبت شد."), ToastType::success);
}

QCoro::Task<void> DriverUpcomingTripsPage::cancel(DriverTrip trip) {
  QPointer<DriverUpcomingTripsPage> self(this);
  QPointer<DriverUpcomingViewModel> vm(viewModel_);
  // The reasons are loaded through a shared pointer held by the callback, so the repository
  // outlives the page if the form is still loading when the page closes.
  std::shared_ptr<DriverRepository> repository = viewModel_->repository();
  DriverLoadReasons reasons = [repository] { return repository->loadDriverCancelReasons(); };
  const QString noun = driverTripKindNoun(trip.kind());
  QPointer<QWidget> page(this);
  // The form calls this with the chosen reason and text. The page and view model are held weakly,
  // and the returned task carries any failure back to the form.
  DriverCancelSubmit submit = [page, vm, trip, noun](qint64 reasonId, QString detail) {
    return cancelAndTell(page, vm, trip, noun, reasonId, std::move(detail));
  };
  co_await showDriverCancelSheet(this, std::move(reasons), std::move(submit), trip, opener_);
}

}  // namespace brivel
