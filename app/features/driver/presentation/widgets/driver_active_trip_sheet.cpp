/*
 * Draws the sheet for the driver's running trip, with its four-step progress row, and runs the
 * cash and cancel dialogs that open from it. ActiveTripSheet keeps the trip and a busy flag, and
 * setTrip() rebuilds the whole content from them. Presses go out through the callbacks in
 * ActiveTripActions, so the sheet itself does not change the trip. Cancelling leads either to a
 * dialog that offers a call to support or to DriverCancelReasonForm, which loads the reasons,
 * submits the chosen one and closes itself on success. Dialogs are awaited, so widgets are held in
 * a QPointer where they are used afterwards.
 */
#include "app/features/driver/presentation/widgets/driver_active_trip_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/network/api_failure.h"
#include "app/core/platform/url_opener.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

namespace {

// The switch has no default, which lets a compiler warn about a tone without a case; the return
// after it covers values outside the enum.
AdaptiveColor toneColour(DriverMainButtonTone tone) {
  switch (tone) {
    case DriverMainButtonTone::finish: return AppColors::success;
    case DriverMainButtonTone::origin: return AppColors::info;
    case DriverMainButtonTone::pickup: return AppColors::warning;
    case DriverMainButtonTone::destination: return AppColors::success;
  }
  return AppColors::brand;
}

AppIcon toneIcon(DriverMainButtonTone tone) {
  switch (tone) {
    case DriverMainButtonTone::finish: return AppIcon::check;
    case DriverMainButtonTone::origin: return AppIcon::mapPin;
    case DriverMainButtonTone::pickup: return AppIcon::paw;
    case DriverMainButtonTone::destination: return AppIcon::userCheck;
  }
  return AppIcon::check;
}

// Names both the amount and the trip number, so the driver confirms one particular fare.
QString cashQuestion(const DriverTrip& trip) {
  return QStringLiteral("آیا دریافت نقدی مبلغ ") + formatPersianNumber(trip.price, 0) + QStringLiteral(" تومان از مسافر سفر #") +
         toPersianDigits(QString::number(trip.id)) + QStringLiteral(" را تایید می‌کنید؟");
}

// One selectable reason: a round marker and the name, the chosen one ringed in the accent colour.
class ReasonRow : public DriverTapArea {
 public:
  // A row never changes its own chosen state: a tap runs onTap, and the form answers by building
  // new rows. All rows share one object name, and the reasonId and chosen properties tell them
  // apart.
  ReasonRow(const CodeItem& reason, bool chosen, std::function<void()> onTap, QWidget* parent)
      : DriverTapArea(std::move(onTap), parent), name_(reason.name), chosen_(chosen) {
    setObjectName(QStringLiteral("driverCancelReason"));
    setProperty("reasonId", reason.id);
    setProperty("chosen", chosen);
    setMinimumHeight(42);
    setAccessibleName(name_);
  }
  QSize sizeHint() const override { return {300, 42}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppColors::brand;
    // Keyboard focus also brings the accent colour, but with the 1 px line and no fill, so a
    // focused row still differs from the chosen one.
    p.setPen(QPen(chosen_ || hasFocus() ? accent : QColor(AppColors::border), chosen_ ? 1.2 : 1));
    p.setBrush(chosen_ ? atOpacity(accent, 0.08) : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppRadius::md, AppRadius::md);
    // The marker stands at the right edge, where a right-to-left line begins. In a row of 300 by
    // 42 it starts at x 270 and y 12.
    const QRectF marker(width() - 12 - 18, (height() - 18) / 2.0, 18, 18);
    p.setPen(QPen(chosen_ ? accent : QColor(AppColors::textMuted), chosen_ ? 5 : 1.2));
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen width, so the stroke stays inside the 18 px box. Chosen: an 18 px
    // box inset by 2.5 gives a 13 px path, and the 5 px pen around it makes a ring 18 px outside
    // and 8 px inside.
    p.drawEllipse(marker.adjusted(chosen_ ? 2.5 : 0.6, chosen_ ? 2.5 : 0.6, chosen_ ? -2.5 : -0.6, chosen_ ? -2.5 : -0.6));
    p.setPen(QColor(AppColors::textPrimary));
    p.setFont(AppTextStyles::size13.font());
    // The text stops 12 px short of the marker: at width 300 it runs from 12 to 258 and the marker
    // begins at 270.
    p.drawText(QRectF(12, 0, width() - 12 - 18 - 24, height()), Qt::AlignVCenter | Qt::AlignRight, name_);
  }

 private:
  QString name_;
  bool chosen_;
};

}  // namespace

// --- The stepper ---------------------------------------------------------------------------

TripStageStepper::TripStageStepper(qint64 stageId, bool isReturnLeg, QWidget* parent)
    : QWidget(parent), stage_(stageId), returnLeg_(isReturnLeg) {
  setObjectName(QStringLiteral("tripStageStepper"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The height fits the fixed positions used in paintEvent(): circles from 2 to 26 and labels from
  // 30 to 48.
  setFixedHeight(50);
  QStringList labels;
  for (int n = 1; n <= 4; ++n) labels << driverStepLabel(n, returnLeg_);
  // The steps are painted and are not child widgets, so their labels reach assistive tools only
  // through this name.
  setAccessibleName(labels.join(QStringLiteral("، ")));
}

void TripStageStepper::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double slot = width() / 4.0;
  const QFont small = AppTextStyles::size11.font();
  for (int n = 1; n <= 4; ++n) {
    // Steps sit in the middle of four equal slots, counted from the right in a right-to-left
    // layout. At width 400 a slot is 100, so step 1 is centred at 350, or at 50 when
    // left-to-right.
    const double centre = rtl ? width() - slot * (n - 0.5) : slot * (n - 0.5);
    const DriverStepState state = driverStepState(n, stage_);
    const QRectF circle(centre - 12, 2, 24, 24);
    if (n < 4) {
      // The connector towards the next step.
      const double next = rtl ? centre - slot : centre + slot;
      // The bar is centred between two circles: with centres at 350 and 250 the middle is 300 and
      // the 14 px bar covers 293 to 307. The fourth step has no bar.
      const double mid = (centre + next) / 2;
      p.setPen(Qt::NoPen);
      // A connector turns green once the step before it is passed: at stage 3 those after steps 1
      // and 2 are green and the one after step 3 is grey.
      p.setBrush(n < stage_ ? QColor(AppColors::success) : QColor(AppColors::border));
      p.drawRoundedRect(QRectF(mid - 7, 13, 14, 2), 1, 1);
    }
    switch (state) {
      case DriverStepState::current:
        p.setPen(QPen(QColor(AppColors::textPrimary), 1.8));
        p.setBrush(QColor(AppColors::brand));
        break;
      case DriverStepState::reached:
        p.setPen(QPen(QColor(AppColors::success), 1.0));
        p.setBrush(QColor(AppColors::success));
        break;
      case DriverStepState::ahead:
        p.setPen(QPen(QColor(AppColors::border), 1.0));
        p.setBrush(QColor(AppColors::surfaceAlt));
        break;
    }
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    // A reached step shows a tick in place of its number, so it can be told from the current one
    // without relying on colour.
    if (state == DriverStepState::reached) {
      paintAppIcon(p, AppIcon::check, circle.adjusted(5, 5, -5, -5), QColor(Qt::white));
    } else {
      p.setPen(state == DriverStepState::current ? QColor(Qt::white) : QColor(AppColors::textMuted));
      p.setFont(small);
      p.drawText(circle, Qt::AlignCenter, toPersianDigits(QString::number(n)));
    }
    p.setPen(state == DriverStepState::ahead ? QColor(AppColors::textMuted) : QColor(AppColors::textPrimary));
    p.setFont(small);
    // Each label keeps 2 px free on both sides of its slot, so neighbours do not touch; at a slot
    // of 100 it has 96 px and longer text is elided.
    const QRectF label(centre - slot / 2 + 2, 30, slot - 4, 18);
    p.drawText(label, Qt::AlignCenter, QFontMetrics(small).elidedText(driverStepLabel(n, returnLeg_), Qt::ElideRight, int(label.width())));
  }
}

// --- The sheet -------------------------------------------------------------------------------

ActiveTripSheet::ActiveTripSheet(DriverTrip trip, bool busy, ActiveTripActions actions, UrlOpener* opener, QWidget* parent)
    : QWidget(parent), trip_(std::move(trip)), busy_(busy), actions_(std::move(actions)), opener_(opener) {
  setObjectName(QStringLiteral("activeTripSheet"));
  setLayoutDirection(Qt::RightToLeft);
  // This layout lasts as long as the sheet; rebuild() exchanges the one content widget inside it.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// Builds everything anew even when nothing differs, so pointers to inner widgets must not be kept
// across a call.
void ActiveTripSheet::setTrip(DriverTrip trip, bool busy) {
  trip_ = std::move(trip);
  busy_ = busy;
  rebuild();
}

void ActiveTripSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(QColor(AppColors::surface));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::lg, AppRadius::lg);
}

void ActiveTripSheet::rebuild() {
  // The old content may hold the button that was pressed: it goes after this turn.
  if (content_) {
    // deleteLater() leaves the old content alive until the event loop runs again. Hiding it and
    // taking it out of the layout keeps it from showing or claiming room beside the new content.
    content_->hide();
    layout()->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::md);
  column_->setSpacing(AppSpacing::sm);
  // The reference serves only while this method runs. The handlers below capture plain copies or
  // go through this, so a later setTrip() cannot leave them with a dangling reference.
  const DriverTrip& trip = trip_;

  auto* grabber = new QWidget(content_);
  grabber->setFixedSize(38, 4);
  // A plain QWidget paints no background of its own unless this is set; the palette below then
  // gives the grabber its colour.
  grabber->setAutoFillBackground(true);
  QPalette palette = grabber->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::border));
  grabber->setPalette(palette);
  column_->addWidget(grabber, 0, Qt::AlignHCenter);
  column_->addWidget(new TripStageStepper(trip.progressStageId, trip.isReturnLeg, content_));

  if (const std::optional<QString> source = trip.sourceLabel()) {
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new AppIconView(AppIcon::tag, 14, AppColors::info, content_));
    auto* text = new AppText(*source, AppTextStyles::size12.c(AppColors::info), 1, content_);
    text->setObjectName(QStringLiteral("activeTripSource"));
    line->addWidget(text, 1);
    column_->addLayout(line);
  }

  // The passenger card.
  auto* passenger = new QHBoxLayout;
  passenger->setSpacing(AppSpacing::sm);
  passenger->addWidget(new AppIconView(AppIcon::user, 28, AppColors::textSecondary, content_), 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  auto* name = new AppText(trip.passengerName, AppTextStyles::size14.c(AppColors::textPrimary), 1, content_);
  name->setObjectName(QStringLiteral("activeTripPassenger"));
  // Ignored takes the name's own width out of the layout's reckoning, so a long name gets the
  // space left beside the fare and cannot widen the sheet.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  nameRow->addWidget(name, 1);
  auto* fare = new StatusBadge(formatPersianNumber(trip.price, 0) + QStringLiteral(" ت"), AppColors::success, {}, content_);
  fare->setObjectName(QStringLiteral("activeTripFare"));
  nameRow->addWidget(fare);
  // A settled trip shows a badge where an unsettled one has the cash button, so the payment cannot
  // be confirmed again from here.
  if (trip.isPaid) {
    auto* paid = new StatusBadge(QStringLiteral("تسویه شده"), AppColors::info, {}, content_);
    paid->setObjectName(QStringLiteral("activeTripPaid"));
    nameRow->addWidget(paid);
  } else {
    auto* cash = new AppButton(QStringLiteral("ثبت نقدی"), AppButtonVariant::secondary, AppButtonSize::small, content_);
    cash->setObjectName(QStringLiteral("activeTripCash"));
    cash->setIcon(AppIcon::banknote);
    cash->setEnabled(!busy_);
    nameRow->addWidget(cash);
    connect(cash, &AppButton::pressed, this, [this] { confirmCash(); });
  }
  who->addLayout(nameRow);
  if (!trip.passengerMobile.isEmpty()) {
    auto* mobile = new AppText(toPersianDigits(trip.passengerMobile), AppTextStyles::size12.c(AppColors::textSecondary), 1, content_);
    mobile->setObjectName(QStringLiteral("activeTripMobile"));
    who->addWidget(mobile);
  }
  QStringList pets;
  // An unknown breed leaves no empty brackets.
  for (const DriverPetItem& pet : trip.pets) pets << (pet.breed.trimmed().isEmpty() ? pet.name : pet.name + QStringLiteral(" (") + pet.breed + QStringLiteral(")"));
  auto* petsLine = new AppText(QStringLiteral("پت‌ها: ") + pets.join(QStringLiteral("، ")), AppTextStyles::size12.c(AppColors::textSecondary), 1, content_);
  petsLine->setObjectName(QStringLiteral("activeTripPets"));
  petsLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  who->addWidget(petsLine);
  passenger->addLayout(who, 1);
  // Without a number there is neither the line above nor the call and copy buttons, which would
  // have nothing to act on.
  if (!trip.passengerMobile.isEmpty()) {
    auto* call = new AppIconButton(AppIcon::phone, QStringLiteral("تماس با مسافر"), {}, content_);
    call->setObjectName(QStringLiteral("activeTripCall"));
    auto* copy = new AppIconButton(AppIcon::clipboard, QStringLiteral("کپی شماره"), {}, content_);
    copy->setObjectName(QStringLiteral("activeTripCopy"));
    passenger->addWidget(call, 0, Qt::AlignTop);
    passenger->addWidget(copy, 0, Qt::AlignTop);
    // The buttons use the number as it was received, not the Persian digits displayed. The copy in
    // each handler also stays the same if trip_ is replaced.
    const QString number = trip.passengerMobile;
    connect(call, &AppIconButton::pressed, this, [this, number] {
      callTripPassenger(this, number, opener_ ? *opener_ : UrlOpener::instance(), QStringLiteral("امکان برقراری تماس وجود ندارد."));
    });
    connect(copy, &AppIconButton::pressed, this, [this, number] {
      QGuiApplication::clipboard()->setText(number);
      showAppToast(this, QStringLiteral("شماره تماس ") + number + QStringLiteral(" کپی شد."));
    });
  }
  column_->addLayout(passenger);

  // Zero or negative minutes mean no requested stop, and the line is left out.
  if (trip.stopMinutes > 0) {
    auto* stop = new QHBoxLayout;
    stop->setSpacing(6);
    stop->addWidget(new AppIconView(AppIcon::clock, 14, AppColors::warning, content_));
    auto* text = new AppText(QStringLiteral("زمان توقف درخواستی مسافر: ") + trip.stopMinutesLabel(), AppTextStyles::size12.c(AppColors::warning), 1, content_);
    text->setObjectName(QStringLiteral("activeTripStop"));
    stop->addWidget(text, 1);
    column_->addLayout(stop);
  }

  // The place to drive to.
  const bool toDestination = driverHeadsToDestination(trip);
  auto* place = new QHBoxLayout;
  place->setSpacing(6);
  place->addWidget(new AppIconView(toDestination ? AppIcon::mapPin : AppIcon::circle, 16, toDestination ? AppColors::orange : AppColors::info, content_),
                   0, Qt::AlignTop);
  auto* placeText = new AppText(toDestination ? QStringLiteral("مقصد: ") + trip.destinationAddress : QStringLiteral("مبدأ: ") + trip.originAddress,
                                AppTextStyles::size13.c(AppColors::textPrimary), 2, content_);
  placeText->setObjectName(QStringLiteral("activeTripPlace"));
  placeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  place->addWidget(placeText, 1);
  auto* navigate = new AppButton(QStringLiteral("مسیریابی"), AppButtonVariant::tertiary, AppButtonSize::small, content_);
  navigate->setObjectName(QStringLiteral("activeTripNavigate"));
  navigate->setIcon(AppIcon::send);
  // The flag that chose the icon and the address chooses the coordinates too, so navigation leads
  // to the place written beside the button.
  const double lat = toDestination ? trip.destinationLat : trip.originLat;
  const double lng = toDestination ? trip.destinationLng : trip.originLng;
  // A missing coordinate is NaN, and one of the two is enough to disable the button. isnan() is
  // needed because NaN compares unequal even to itself.
  navigate->setEnabled(!std::isnan(lat) && !std::isnan(lng));
  connect(navigate, &AppButton::pressed, this, [this, lat, lng] { openNavigation(this, lat, lng); });
  place->addWidget(navigate, 0, Qt::AlignTop);
  column_->addLayout(place);

  // The actions.
  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  if (trip.canDriverCancel()) {
    auto* cancel = new AppButton(trip.cancelNeedsSupport() ? QStringLiteral("درخواست لغو") : QStringLiteral("لغو سفر"), AppButtonVariant::destructiveSecondary,
                                 AppButtonSize::medium, content_);
    cancel->setObjectName(QStringLiteral("activeTripCancel"));
    cancel->setEnabled(!busy_);
    // Tested again at the press, in addition to the disabled state. The coroutine is started and
    // not awaited, so the handler returns while the dialog is open.
    connect(cancel, &AppButton::pressed, this, [this] { if (!busy_) openCancel(); });
    actions->addWidget(cancel);
  }
  const DriverMainButton main = driverMainButton(trip);
  // Size and shape come from the primary style and only the fill follows the trip's stage.
  AppButtonStyle look = AppButtonStyle::of(AppButtonVariant::primary, AppButtonSize::medium);
  look.fill = toneColour(main.tone);
  auto* button = new AppButton(busy_ ? QStringLiteral("در حال ثبت مرحله...") : main.label, look, content_);
  button->setObjectName(QStringLiteral("activeTripMain"));
  // While a stage is being sent, the spinner replaces the icon and the label says so; the next
  // setTrip() with busy false brings the normal button back.
  if (busy_) {
    button->setLeading(new AppSpinner(14, 2, AdaptiveColor::fixed(0xFFFFFFFF)));
    button->setEnabled(false);
  } else {
    button->setIcon(toneIcon(main.tone));
  }
  connect(button, &AppButton::pressed, this, [this] { pressMain(); });
  actions->addWidget(button, 1);
  column_->addLayout(actions);
  // A child made while the sheet is up stays hidden (and takes no room) until shown.
  content_->show();
  updateGeometry();
}

// Asks driverMainButton() again for the current trip_, the same function that gave the button its
// label, so label and action agree. Everything but dismiss goes on to the next stage, and an empty
// callback makes the press do nothing.
void ActiveTripSheet::pressMain() {
  if (busy_) return;
  if (driverMainButton(trip_).action == DriverMainButtonAction::dismiss) {
    if (actions_.onDismiss) actions_.onDismiss();
    return;
  }
  if (actions_.onNextStage) actions_.onNextStage();
}

QCoro::Task<void> ActiveTripSheet::openCancel() {
  QPointer<ActiveTripSheet> self(this);
  // A copy is handed over, so the callback in actions_ stays in place for another attempt.
  DriverCancelSubmit submit = actions_.onCancel;
  co_await showDriverCancelSheet(this, actions_.loadCancelReasons, std::move(submit), trip_, opener_);
}

QCoro::Task<void> ActiveTripSheet::confirmCash() {
  QPointer<ActiveTripSheet> self(this);
  OverlayHost* host = OverlayHost::of(this);
  // Without an overlay host above this widget there is nowhere to show the dialog, and nothing is
  // confirmed.
  if (!host) co_return;
  // setTrip() may replace trip_ while the dialog is open. The copy makes sure that the id
  // confirmed at the end is the one named in the question.
  const DriverTrip trip = trip_;
  auto* frame = new AppDialogFrame(QStringLiteral("تایید دریافت نقدی کرایه"));
  frame->setObjectName(QStringLiteral("driverCashDialog"));
  auto* body = new AppText(cashQuestion(trip), AppTextStyles::size13.c(AppColors::textPrimary), 4);
  body->setObjectName(QStringLiteral("driverCashQuestion"));
  frame->setBody(body);
  AppButton* no = appTextButton(QStringLiteral("انصراف"));
  no->setObjectName(QStringLiteral("driverCashCancel"));
  AppButtonStyle look = AppButtonStyle::of(AppButtonVariant::primary, AppButtonSize::small);
  look.fill = AppColors::success;
  auto* yes = new AppButton(QStringLiteral("تایید دریافت نقدی"), look);
  yes->setObjectName(QStringLiteral("driverCashConfirm"));
  yes->setIcon(AppIcon::banknote);
  frame->addAction(no);
  frame->addAction(yes);
  // The value given to close() is what the awaited showDialog() below returns: false from this
  // button, true from the other.
  QObject::connect(no, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
  QObject::connect(yes, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
  const OverlayResult result = co_await host->showDialog(frame);
  // An empty result, with no choice made, counts as a refusal, and a sheet destroyed in the
  // meantime has no callback left to read.
  if (!self || !result || !result->toBool()) co_return;
  // The callback is copied to a local before it is awaited, so it stays alive in this frame if the
  // sheet is destroyed while the payment is being stored.
  auto confirm = self->actions_.onConfirmManualPayment;
  if (confirm) co_await confirm(trip.id);
}

// --- The cancel paths ------------------------------------------------------------------------

QString driverCancelRequestTitle(const DriverTrip& trip) { return QStringLiteral("درخواست لغو ") + driverTripKindNoun(trip.kind()); }

// The trip number is part of the text because the driver has to quote it to support on the phone.
QString driverCancelRequestText(const DriverTrip& trip) {
  const QString noun = driverTripKindNoun(trip.kind());
  return noun + QStringLiteral(" را راننده نمی‌تواند خودش لغو کند. با پشتیبانی بریول تماس بگیرید و بگویید نمی‌توانید این ") + noun +
         QStringLiteral(" را انجام دهید (شماره‌ی سفر: ") + toPersianDigits(QString::number(trip.id)) + QStringLiteral(") تا برایتان لغو کنند.");
}

namespace {

QCoro::Task<void> showCancelRequestDialog(QWidget* context, DriverTrip trip, UrlOpener* opener) {
  // The dialog may outlast the widget that opened it, and the call needs that widget as its
  // context, so it is tested again after the wait.
  QPointer<QWidget> origin(context);
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  auto* frame = new AppDialogFrame(driverCancelRequestTitle(trip));
  frame->setObjectName(QStringLiteral("driverCancelRequestDialog"));
  auto* body = new AppText(driverCancelRequestText(trip), AppTextStyles::size13.c(AppColors::textPrimary), 6);
  body->setObjectName(QStringLiteral("driverCancelRequestText"));
  frame->setBody(body);
  AppButton* no = appTextButton(QStringLiteral("انصراف"));
  no->setObjectName(QStringLiteral("driverCancelRequestClose"));
  auto* call = new AppButton(QStringLiteral("تماس با بریول"), AppButtonVariant::primary, AppButtonSize::small);
  call->setObjectName(QStringLiteral("driverCancelRequestCall"));
  call->setIcon(AppIcon::phone);
  frame->addAction(no);
  frame->addAction(call);
  QObject::connect(no, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
  QObject::connect(call, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
  const OverlayResult result = co_await host->showDialog(frame);
  if (!origin || !result || !result->toBool()) co_return;
  // A null opener selects the overload that takes none, since there is nothing to dereference.
  if (opener)
    callBrivelSupport(origin, *opener);
  else
    callBrivelSupport(origin);
}

}  // namespace

QCoro::Task<void> showDriverCancelSheet(QWidget* context, DriverLoadReasons loadReasons, DriverCancelSubmit onSubmit, DriverTrip trip,
                                        UrlOpener* opener) {
  // These trips leave before the form is made: no reasons are loaded and onSubmit is never called,
  // as the driver cannot cancel them alone.
  if (trip.cancelNeedsSupport()) {
    co_await showCancelRequestDialog(context, std::move(trip), opener);
    co_return;
  }
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  // The form takes over both callbacks, so it can load and submit without the widget that opened
  // it.
  auto* form = new DriverCancelReasonForm(QStringLiteral("لغو سفر توسط راننده"), std::move(onSubmit), std::move(loadReasons));
  SheetArgs args;
  args.maxWidth = 560;
  co_await host->showSheet(form, args);
}

// --- The reason form -------------------------------------------------------------------------

DriverCancelReasonForm::DriverCancelReasonForm(QString title, DriverCancelSubmit onSubmit, DriverLoadReasons loadReasons, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), onSubmit_(std::move(onSubmit)), loadReasons_(std::move(loadReasons)) {
  setObjectName(QStringLiteral("driverCancelReasonForm"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::sm);
  header->addWidget(new AppIconView(AppIcon::minusCircle, 20, AppColors::danger, this));
  header->addWidget(new AppText(title_, AppTextStyles::size16.c(AppColors::textPrimary), 1, this), 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, this);
  close->setObjectName(QStringLiteral("driverCancelClose"));
  // Dismissing gives no true result, unlike the close() after a stored cancel, so the two endings
  // stay distinct.
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  header->addWidget(close);
  column->addLayout(header);
  auto* rule = new AppText(QStringLiteral("لطفاً دلیل لغو سفر را مشخص فرمایید (ثبت دلیل طبق قوانین پتولان الزامی است):"),
                           AppTextStyles::size13.c(AppColors::textSecondary), 3, this);
  column->addWidget(rule);
  // The reasons have a container of their own, so render() can replace them while the detail field
  // below keeps its text and cursor.
  auto* list = new QWidget(this);
  list_ = new QVBoxLayout(list);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(6);
  column->addWidget(list);
  AppTextFieldArgs fieldArgs;
  fieldArgs.hint = QStringLiteral("توضیحات تکمیلی (اختیاری)...");
  fieldArgs.maxLines = 3;
  detail_ = new AppTextField(fieldArgs, this);
  detail_->setObjectName(QStringLiteral("driverCancelDetail"));
  column->addWidget(detail_);
  AppButtonStyle look = AppButtonStyle::of(AppButtonVariant::destructive, AppButtonSize::medium);
  look.height = 46;
  submit_ = new AppButton(QStringLiteral("تایید و لغو قطعی سفر"), look, this);
  submit_->setObjectName(QStringLiteral("driverCancelSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(submit_);
  // render() uses list_ and submit_, so it can run only after both exist. It comes before load()
  // so that the form has content while the reasons are on their way.
  render();
  load();
}

// Called from inside a row's tap handler, and the render() below replaces that very row.
void DriverCancelReasonForm::select(qint64 id) {
  selectedId_ = id;
  render();
}

// Rebuilds the list in one of three forms: a spinner while loading, a message with a retry button
// when there are no reasons, or one row for each reason. It then brings the submit button in line
// with the same state, so it has to follow every change of loading_, reasons_, selectedId_ or
// submitting_.
void DriverCancelReasonForm::render() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (item->widget()) {
      item->widget()->hide();
      // The row or retry button being removed may be the one whose handler is running, so it is
      // deleted later and only hidden now.
      item->widget()->deleteLater();
    }
    // takeAt() hands the layout item over to the caller. Deleting it does not delete the widget it
    // refers to.
    delete item;
  }
  QWidget* host = list_->parentWidget();
  if (loading_) {
    auto* spinner = new AppSpinner(24, 3, AppColors::brand, host);
    spinner->setObjectName(QStringLiteral("driverCancelLoading"));
    list_->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (reasons_.isEmpty()) {
    // An empty answer is shown as a failed load, because a cancel cannot be submitted without a
    // reason.
    auto* failed = new AppText(QStringLiteral("دریافت لیست دلایل لغو با خطا مواجه شد. لطفاً اتصال اینترنت را بررسی و دوباره تلاش کنید."),
                               AppTextStyles::size13.c(AppColors::danger), 3, host);
    failed->setObjectName(QStringLiteral("driverCancelReasonsFailed"));
    list_->addWidget(failed);
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::small, host);
    retry->setObjectName(QStringLiteral("driverCancelRetry"));
    connect(retry, &AppButton::pressed, this, [this] {
      // Set before render(), so the retry button disappears with this press and a second load
      // cannot be started from it.
      loading_ = true;
      render();
      load();
    });
    list_->addWidget(retry, 0, Qt::AlignRight);
  } else {
    for (const CodeItem& reason : std::as_const(reasons_)) {
      const qint64 id = reason.id;
      // Each handler captures its own id by value, because the loop variable is gone when the tap
      // comes.
      list_->addWidget(new ReasonRow(reason, selectedId_ == id, [this, id] { select(id); }, host));
    }
  }
  // render() also runs when the form is already on screen, and widgets added then stay hidden
  // until they are shown.
  for (int i = 0; i < list_->count(); ++i)
    if (QWidget* made = list_->itemAt(i)->widget()) made->show();
  submit_->setLoading(submitting_);
  // Both conditions repeat the test at the top of submit(): a reason has to be chosen and no send
  // may be running.
  submit_->setEnabled(!submitting_ && selectedId_.has_value());
  updateGeometry();
}

QCoro::Task<void> DriverCancelReasonForm::load() {
  QPointer<DriverCancelReasonForm> self(this);
  // The loader is copied into the frame, so the call can finish even if the form is closed before
  // the reasons arrive.
  DriverLoadReasons loader = loadReasons_;
  QList<CodeItem> answer;
  // Without a loader the answer stays empty and the form shows the failure message with its retry
  // button.
  if (loader) answer = co_await loader();
  if (!self) co_return;
  self->reasons_ = answer;
  // The first reason is chosen in advance: from ids 11 and 12 it takes 11, and submit is enabled
  // at once. An empty answer leaves the earlier choice as it was.
  if (!answer.isEmpty()) self->selectedId_ = answer.first().id;
  self->loading_ = false;
  self->render();
}

QCoro::Task<void> DriverCancelReasonForm::submit() {
  if (submitting_ || !selectedId_) co_return;
  QPointer<DriverCancelReasonForm> self(this);
  // Raised before the wait, so a second press during the send ends at the test above and the
  // cancel goes out once.
  submitting_ = true;
  render();
  DriverCancelSubmit send = onSubmit_;
  // Reason and detail are read before the wait, so what is sent is what stood in the form at the
  // press, whatever is tapped or typed meanwhile.
  const qint64 reasonId = *selectedId_;
  const QString detail = detail_->text();
  std::exception_ptr failure;
  try {
    if (send) co_await send(reasonId, detail);
  } catch (...) {
    // Kept for after the block, where the form must first be found alive and restored before the
    // message is shown.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Lowered on both outcomes; after a failure the render() below relies on it to enable the button
  // for another attempt.
  self->submitting_ = false;
  if (!failure) {
    // The true result marks a cancel that went through, and the form must not be used after this
    // line.
    OverlayHost::close(self, true);
    co_return;
  }
  // The form stays with the chosen reason and the typed detail.
  self->render();
  showAppToast(self, errorText(failure, QStringLiteral("لغو انجام نشد. دوباره امتحان کنید.")), ToastType::error);
}

}  // namespace brivel
