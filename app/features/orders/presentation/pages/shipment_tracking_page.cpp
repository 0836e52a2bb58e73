/*
 * Shows the live progress of one courier shipment: headline, steps, expected arrival, courier and
 * map. A controller fetches the tracking through a loader and signals each change; rebuild then
 * creates the whole body again from the controller's error, loading flag, failure count and last
 * tracking. Two widgets outlast a rebuild: the page header, replaced only when the express mark
 * changes, and the map, which is moved from the old body to the new one.
 */
#include "app/features/orders/presentation/pages/shipment_tracking_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/view_models/shipment_tracking_controller.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"
#include "app/features/orders/presentation/widgets/shipment_tracking_map.h"

namespace brivel {
namespace {

constexpr int kMaxWidth = 720;

// Status 5 is shown as success, 6 and 7 as danger; any other number, also one not known here,
// falls back to the neutral info tone.
AdaptiveColor headlineTone(int status) {
  if (status == 5) return AppColors::success;
  if (status == 6 || status == 7) return AppColors::danger;
  return AppColors::info;
}

// Decided by the step's key alone, so it holds whether or not the step is marked done or current.
bool failedStep(const TrackingStep& step) {
  return step.key == QLatin1String("cancelled") || step.key == QLatin1String("failed") || step.key == QLatin1String("returning");
}

// The order of the checks matters: a cancelled step that is also done must come out red, not
// green. StepMark tests in the same order, so mark and title agree.
AdaptiveColor stepColor(const TrackingStep& step) {
  if (failedStep(step)) return AppColors::danger;
  if (step.done) return AppColors::success;
  if (step.current) return AppColors::info;
  return AppColors::textMuted;
}

// The step's mark and the line down to the next row.
class StepMark : public QWidget {
 public:
  // The width is the 20 pixel mark with 2 pixels free on each side. The height is left to the row,
  // as the connecting line runs to its bottom.
  StepMark(const TrackingStep& step, bool last) : step_(step), last_(last) { setFixedWidth(24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = stepColor(step_);
    const QRectF mark(2, 2, 20, 20);
    // The mark ends at y 22, so the line starts at (12, 24) and runs to the widget's lower edge.
    // The last step has no row to lead to and gets no line.
    if (!last_) {
      p.setPen(QPen(atOpacity(AppColors::border, 1.0), 2));
      p.drawLine(QPointF(mark.center().x(), mark.bottom() + 2), QPointF(mark.center().x(), height()));
    }
    if (failedStep(step_)) {
      paintAppIcon(p, AppIcon::alertCircle, mark, color);
    } else if (step_.done) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(mark);
      // Insetting by 4 leaves a 12 by 12 tick inside the 20 pixel disc.
      paintAppIcon(p, AppIcon::check, mark.adjusted(4, 4, -4, -4), AppColors::onBrand);
    } else {
      p.setPen(QPen(color, 2));
      p.setBrush(Qt::NoBrush);
      // The pen is 2 wide and centred on the outline, so the inset of 1 makes the ring's outer
      // edge match the filled disc's 20 pixels. A current step adds an 8 pixel dot, from the inset
      // of 6 on each side; a coming step stays an empty ring.
      p.drawEllipse(mark.adjusted(1, 1, -1, -1));
      if (step_.current) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(mark.adjusted(6, 6, -6, -6));
      }
    }
  }

 private:
  TrackingStep step_;
  bool last_;
};

// Returns a text without a parent, so the caller has to put it into a section or layout that takes
// ownership. Longer texts are limited to `lines` lines.
AppText* line(const QString& text, AdaptiveColor color, const char* name = nullptr, int lines = 3) {
  auto* t = new AppText(text, AppTextStyles::size14.c(color), lines);
  if (name) t->setObjectName(QLatin1String(name));
  return t;
}

}  // namespace

ShipmentTrackingPage::ShipmentTrackingPage(qint64 shareId, std::optional<QString> code, ShipmentTrackingSeams seams, QWidget* parent)
    : QWidget(parent), shareId_(shareId), code_(std::move(code)), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("shipmentTrackingPage"));
  HttpClient& http = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  repository_ = std::make_shared<ProductOrderRepository>(http);
  // The loader holds the repository itself: a reply that comes after the page is gone still has it.
  ShipmentTrackingController::Loader loader = [repository = repository_](qint64 id) -> QCoro::Task<ShipmentTracking> {
    ShipmentTracking tracking = co_await repository->getShipmentTracking(id);
    co_return tracking;
  };
  // The controller is a child of the page and gets the seams' timers and lifecycle.
  controller_ = new ShipmentTrackingController(shareId_, std::move(loader), seams_.timers, seams_.lifecycle, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Connected, and the first body built, before start, so the first change the controller reports
  // finds a complete page to replace.
  connect(controller_, &ShipmentTrackingController::changed, this, [this] { rebuild(); });
  rebuild();
  controller_->start();
}

// As a child object the controller is deleted only in the base destructor, when the page's own
// members are already gone. Disposing of it here ends its work while they still exist.
ShipmentTrackingPage::~ShipmentTrackingPage() { controller_->dispose(); }

ShipmentTrackingMap* ShipmentTrackingPage::map() const { return map_; }

// Takes the time from the clock seam when one is set, so the ages and the urgency on the page can
// be driven by a chosen time.
QDateTime ShipmentTrackingPage::nowUtc() const { return (seams_.clock ? *seams_.clock : Clock::system()).now().toUTC(); }

// The first two failures, or a missing last update, give the plain "trying again" sentence. From
// the third on the text tells how old the shown state is.
QString ShipmentTrackingPage::connectionNotice(int failures, const QDateTime& lastUpdateUtc, const QDateTime& nowUtc) {
  if (failures < 3 || !lastUpdateUtc.isValid())
    return QStringLiteral("اتصال برقرار نیست؛ در حال تلاش دوباره برای دریافت وضعیت.");
  // Whole minutes, rounded down: 150 seconds give 2. The lower bound of 0 covers a server time
  // slightly ahead of the local clock, which would otherwise print a negative age.
  const qint64 minutes = std::max<qint64>(0, lastUpdateUtc.secsTo(nowUtc) / 60);
  return QStringLiteral("اتصال برقرار نیست؛ آخرین وضعیت: ") + toPersianDigits(QString::number(minutes)) + QStringLiteral(" دقیقه پیش");
}

// Joins up to two parts, the distance with one decimal and the age of the position. It returns an
// empty string when neither is known, and the caller then leaves the row out.
QString ShipmentTrackingPage::courierInfo(const TrackingCourier& courier) {
  QStringList parts;
  // A distance that is NaN or infinite is dropped, as it would be printed as text instead of a
  // number.
  if (courier.distanceKm && std::isfinite(*courier.distanceKm))
    parts << toPersianDigits(QString::number(*courier.distanceKm, 'f', 1)) + QStringLiteral(" کیلومتر تا فروشگاه (فاصله هوایی)");
  if (courier.locationAgeSeconds) {
    // Below 60 the age is told in seconds, from there in whole minutes: 45 stays 45 seconds, 125
    // becomes 2 minutes. A stale position gets the "last known" prefix on this part only.
    const qint64 seconds = *courier.locationAgeSeconds;
    QString age = seconds < 60 ? toPersianDigits(QString::number(seconds)) + QStringLiteral(" ثانیه پیش")
                               : toPersianDigits(QString::number(seconds / 60)) + QStringLiteral(" دقیقه پیش");
    if (courier.locationStale) age = QStringLiteral("آخرین موقعیت معلوم: ") + age;
    parts << age;
  }
  return parts.join(QStringLiteral(" · "));
}

// Takes a UTC time; formatTehranTime turns it into the local hour shown.
QString ShipmentTrackingPage::arrivalText(const QDateTime& plannedPickupUtc) {
  return QStringLiteral("پیک حدود ساعت ") + toPersianDigits(formatTehranTime(plannedPickupUtc)) + QStringLiteral(" می\u200cرسد.");
}

// Leaves by popping when there is a page to return to, otherwise by going to a fixed location. The
// seams come before the router at each step.
void ShipmentTrackingPage::goBack() {
  AppRouter* router = nullptr;
  // Walks up the parents to the nearest RouterView, so the page uses the router it is shown in;
  // the application's existing router serves only when no such view is found, and it may be null.
  for (QWidget* w = this; w && !router; w = w->parentWidget())
    if (auto* view = qobject_cast<RouterView*>(w)) router = &view->router();
  if (!router) router = AppRouter::existing();
  const bool canPop = seams_.canPop ? seams_.canPop() : router && router->canPop();
  if (canPop) {
    if (seams_.pop) {
      seams_.pop();
    } else if (router) {
      router->pop();
    }
    return;
  }
  const std::optional<QString>& error = controller_->error();
  // With no page behind, an error that speaks of access ("دسترسی") leads to the profiles, where
  // another one can be chosen; other errors and no error lead to the orders. The choice depends on
  // the wording of the message, so a changed text changes the target.
  const QString target = error && error->contains(QStringLiteral("دسترسی")) ? QStringLiteral("/profiles") : QStringLiteral("/orders");
  if (seams_.go) {
    seams_.go(target);
  } else if (router) {
    router->go(target);
  }
}

// Reads the tracking again at the press, since it may have changed after the button was built. A
// missing courier or a withdrawn permission ends it silently.
void ShipmentTrackingPage::callCourier() {
  const std::optional<ShipmentTracking>& tracking = controller_->tracking();
  if (!tracking || !tracking->courier || !tracking->courier->canCall) return;
  // Only digits and "+" reach the dialler, whatever the server wrote.
  const QString phone = tracking->courier->phone.value_or(QString());
  // A number that gives no dial link is dropped without a message; the toast is kept for a valid
  // number that no dialler accepted.
  if (!reserveDialUrl(phone)) return;
  if (!dialReservePhone(phone, seams_.opener)) showAppToast(this, kNoDialer, ToastType::error);
}

// Runs once from the constructor and then on every controller change. The order is fixed: header,
// rescue of the map, new body, removal of an unused map, swap of the bodies.
void ShipmentTrackingPage::rebuild() {
  const std::optional<ShipmentTracking>& tracking = controller_->tracking();
  const bool express = tracking && tracking->isExpress;
  // The header is built at the first call and again only when the express mark appears or goes;
  // the order code never changes during the page's life.
  if (!header_ || express != expressShown_) {
    expressShown_ = express;
    SellerPageHeaderArgs args;
    args.icon = AppIcon::car;
    args.title = kTitle;
    if (code_ && !code_->isEmpty()) args.subtitle = QStringLiteral("سفارش #") + *code_;
    if (express) args.info = QStringLiteral("⚡ اکسپرس");
    auto* header = new SellerPageHeader(args, this);
    if (header_) {
      // replaceWidget hands back the old layout item, which the caller owns, and leaves the old
      // widget alive; both have to be deleted.
      delete layout()->replaceWidget(header_, header);
      delete header_;
    } else {
      layout()->addWidget(header);
    }
    header_ = header;
  }

  // The map lives on from one reply to the next (its web view and its slide).
  if (map_) {
    // Moves the map out of the old body to the page itself, as deleting that body below would
    // delete the map too.
    map_->hide();
    map_->setParent(this);
  }
  // Only courierCard sets this to true. If it is still false after the new body is built, the map
  // is deleted.
  mapPlaced_ = false;
  QWidget* body = nullptr;
  // An error comes before everything else and hides even a tracking received earlier, leaving only
  // the message and the way back.
  if (controller_->error()) {
    auto* back = new AppButton(QStringLiteral("بازگشت"), AppButtonVariant::primary, AppButtonSize::large);
    back->setObjectName(QStringLiteral("trackingBack"));
    connect(back, &AppButton::pressed, this, [this] { goBack(); });
    auto* section = new AppDetailSection({.icon = AppIcon::alertCircle,
                                          .title = kRefusedTitle,
                                          .rows = {line(*controller_->error(), AppColors::textPrimary, "trackingError"), back},
                                          .color = AppColors::danger});
    section->setObjectName(QStringLiteral("trackingRefused"));
    body = new AppPage({section}, {.maxWidth = kMaxWidth});
  } else if (controller_->initialLoading() && !tracking) {
    // The spinner is for the first wait only; once a tracking exists, later fetches leave the last
    // state on screen.
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* spinner = new AppSpinner(32, 3, AppColors::brand);
    spinner->setObjectName(QStringLiteral("trackingWaiting"));
    column->addWidget(spinner, 0, Qt::AlignCenter);
  } else {
    QList<QWidget*> blocks;
    // Failed fetches add a notice above the last known state instead of replacing it. Without any
    // tracking an invalid time is passed, which selects the plain sentence.
    if (controller_->failures() > 0) {
      auto* notice = new AppNotice(AppIcon::wifiOff, AppColors::warning, std::nullopt,
                                   {connectionNotice(controller_->failures(), tracking ? tracking->lastUpdateUtc : QDateTime(), nowUtc())});
      notice->setObjectName(QStringLiteral("trackingConnection"));
      blocks << notice;
    }
    if (tracking) {
      blocks << headlineCard(*tracking);
      if (!tracking->isFinal) {
        const std::optional<double> distance = tracking->courier ? tracking->courier->distanceKm : std::nullopt;
        // Urgency is worked out from the courier's distance, the planned pickup, the status and
        // the current time, so it can change between two rebuilds with the same tracking. The
        // banner function may return null, and then no block is added.
        const bool urgent = miareHandoverUrgent(distance, tracking->plannedPickupUtc, tracking->status, nowUtc());
        if (QWidget* banner = miareHandoverBanner(tracking->status, tracking->headline, urgent)) blocks << banner;
      }
      blocks << stepsCard(*tracking);
      // The expected arrival is shown only in status 2 or 3, with a valid pickup time and while
      // the shipment is not final; in status 4 the block is gone even if the time is still sent.
      if ((tracking->status == 2 || tracking->status == 3) && tracking->plannedPickupUtc.isValid() && !tracking->isFinal) {
        auto* arrival = new AppDetailSection({.icon = AppIcon::clock,
                                              .title = QStringLiteral("زمان تقریبی رسیدن پیک"),
                                              .rows = {line(arrivalText(tracking->plannedPickupUtc), AppColors::textPrimary, "trackingArrival")}});
        arrival->setObjectName(QStringLiteral("trackingArrivalSection"));
        blocks << arrival;
      }
      if (tracking->courier) blocks << courierCard(*tracking);
      if (tracking->status == 7) blocks << line(kCallSupport, AppColors::danger, "trackingCallSupport");
      if (tracking->isFinal) {
        auto* ended = new AppText(kEnded, AppTextStyles::size12.c(AppColors::textMuted), 1);
        ended->setObjectName(QStringLiteral("trackingEnded"));
        ended->setAlignment(Qt::AlignHCenter);
        blocks << ended;
      }
    }
    body = new AppPage(blocks, {.maxWidth = kMaxWidth});
  }
  // A map the new reply has no place for goes.
  if (map_ && !mapPlaced_) delete map_;
  body->setObjectName(QStringLiteral("trackingBody"));
  // Later bodies take the place of the old one under the header. The first is added with stretch
  // 1, so it gets the height the header leaves.
  if (body_) {
    delete layout()->replaceWidget(body_, body);
    delete body_;
  } else {
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
  }
  body_ = body;
}

// An empty headline is replaced by a "receiving the status" sentence, so the card is never blank.
// Text and section share one tone.
QWidget* ShipmentTrackingPage::headlineCard(const ShipmentTracking& tracking) const {
  const AdaptiveColor tone = headlineTone(tracking.status);
  const QString text = tracking.headline.isEmpty() ? QStringLiteral("در حال دریافت وضعیت مرسوله") : tracking.headline;
  auto* section = new AppDetailSection({.icon = AppIcon::box, .title = QStringLiteral("وضعیت مرسوله"), .rows = {line(text, tone, "trackingHeadline")}, .color = tone});
  section->setObjectName(QStringLiteral("trackingHeadlineCard"));
  return section;
}

// Makes one row per step in the order received. An empty list still gives the section, with no
// rows.
QWidget* ShipmentTrackingPage::stepsCard(const ShipmentTracking& tracking) const {
  QList<QWidget*> rows;
  for (qsizetype i = 0; i < tracking.steps.size(); ++i) {
    const TrackingStep& step = tracking.steps[i];
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("trackingStep_%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AppSpacing::sm);
    // Added without an alignment, so the mark fills the row's height and its line can reach the
    // bottom. Of 4 steps, index 3 is the last and draws none.
    h->addWidget(new StepMark(step, i + 1 == tracking.steps.size()));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 2, 0, AppSpacing::md);
    texts->setSpacing(2);
    texts->addWidget(line(step.title, stepColor(step), "trackingStepTitle", 2));
    // A time on a step that is neither done nor current is left out, so a coming step does not
    // look as if it had happened.
    if (step.atUtc.isValid() && (step.done || step.current)) {
      auto* at = new AppText(toPersianDigits(formatTehranTime(step.atUtc)), AppTextStyles::size12.c(AppColors::textMuted), 1);
      at->setObjectName(QStringLiteral("trackingStepTime"));
      texts->addWidget(at);
    }
    h->addLayout(texts, 1);
    rows << row;
  }
  auto* section = new AppDetailSection({.icon = AppIcon::clipboard, .title = QStringLiteral("مراحل ارسال"), .rows = rows});
  section->setObjectName(QStringLiteral("trackingSteps"));
  return section;
}

// The caller must have checked that a courier is set, as it is dereferenced at once. Not const
// like the other cards, because it creates or updates the map and marks it as placed.
QWidget* ShipmentTrackingPage::courierCard(const ShipmentTracking& tracking) {
  const TrackingCourier& courier = *tracking.courier;
  QList<QWidget*> rows;
  rows << line(courier.name.value_or(QStringLiteral("پیک تعیین شده است")), AppColors::textPrimary, "trackingCourierName", 1);
  if (courier.phone) {
    auto* phone = line(*courier.phone, AppColors::textSecondary, "trackingCourierPhone", 1);
    // Read left to right, on the start side with the other lines.
    phone->setLayoutDirection(Qt::LeftToRight);
    phone->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    rows << phone;
  }
  // Separate from the phone row: a number can be shown without a call button when calling is not
  // allowed.
  if (courier.canCall) {
    auto* call = new AppButton(QStringLiteral("تماس با پیک"), AppButtonVariant::primary, AppButtonSize::large);
    call->setObjectName(QStringLiteral("trackingCall"));
    call->setIcon(AppIcon::phone);
    connect(call, &AppButton::pressed, this, [this] { callCourier(); });
    rows << call;
  }
  if (const QString info = courierInfo(courier); !info.isEmpty())
    rows << line(info, courier.locationStale ? AppColors::warning : AppColors::textMuted, "trackingCourierInfo", 2);
  // The map needs the seam switched on, a live shipment and both ends, the store and the courier's
  // position. If one is missing, mapPlaced_ stays false and rebuild removes an existing map.
  const bool mapped = seams_.map && tracking.isLive && tracking.store && courier.location;
  if (mapped) {
    if (!map_) {
      map_ = new ShipmentTrackingMap(*tracking.store, *courier.location, courier.locationStale);
    } else {
      // An existing map gets the new positions instead of being made again, which keeps its web
      // view loaded.
      map_->setStore(*tracking.store);
      map_->setCourier(*courier.location, courier.locationStale);
    }
    // Undoes the hide from rebuild; an explicitly hidden widget would stay hidden in its new
    // parent.
    map_->show();
    mapPlaced_ = true;
    rows << map_;
  }
  auto* section = new AppDetailSection({.icon = AppIcon::car, .title = QStringLiteral("پیک میاره"), .rows = rows});
  section->setObjectName(QStringLiteral("trackingCourier"));
  return section;
}

}  // namespace brivel
