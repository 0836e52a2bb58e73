/*
 * Supplies the building blocks of the driver's trip views. DriverTripList shows one page of a
 * stack at a time: a spinner, a scroll area whose content is replaced as a whole through
 * beginContent() and then finish(), or a list that asks for its cards by index. The banner takes
 * its colour, icon and wording from the trip's kind. DriverTripDetailsBody reads the trip only
 * while it is constructed, turning it into titled cards and dropping blank values, so a changed
 * trip needs a new body. Its call button goes through callTripPassenger(), which reports a failed
 * opening as a toast.
 */
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/url_opener.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/domain/driver_display.h"

namespace brivel {

// The name is the prefix of the pages' object names. The spinner is added first, and a stacked
// layout makes its first widget current, so a new list starts out loading. The page for showRows()
// is created on its first use.
DriverTripList::DriverTripList(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  stack_ = new QStackedLayout(this);
  spinner_ = new QWidget(this);
  auto* spinnerColumn = new QVBoxLayout(spinner_);
  spinnerColumn->addWidget(new AppSpinner(28, 3, AppColors::brand, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(name + QStringLiteral("Scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack_->addWidget(scroll_);
}

void DriverTripList::showSpinner() { stack_->setCurrentWidget(spinner_); }

// Returns the layout of a fresh, still detached content widget for the caller to fill. Follow it
// with finish(): until then content_ has no parent to delete it and the scroll area is empty.
QVBoxLayout* DriverTripList::beginContent() {
  stack_->setCurrentWidget(scroll_);
  // Saved before the content is swapped, because QScrollArea::setWidget() puts the scroll bars
  // back to 0.
  scrolled_ = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  // takeWidget() hands ownership back, so the old content has to be deleted here. Deferring it
  // lets an event handler still running inside that content return first.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  content_ = new QWidget;
  content_->setObjectName(name_ + QStringLiteral("Content"));
  auto* list = new QVBoxLayout(content_);
  list->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::lg);
  list->setSpacing(AppSpacing::md);
  return list;
}

void DriverTripList::finish(bool keepScroll) {
  scroll_->setWidget(content_);
  // Has to follow setWidget(), which resets the bar. The bar clamps the value to its range: a
  // saved 400 against a new maximum of 250 ends at 250.
  if (keepScroll && scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrolled_);
}

// The list is built once; later calls replace card_ and the count. The callback is kept after the
// call, so whatever it captures must stay valid until the next showRows() or the end of this
// widget.
void DriverTripList::showRows(int count, std::function<QWidget*(int index)> card) {
  // Stored before setItemCount(), since the builder looks up card_ each time it is asked for a row
  // and must not use the previous data's callback.
  card_ = std::move(card);
  if (!rows_) {
    AppAdaptiveListArgs args;
    // A new card each time: the one scrolled away is deleted by the list.
    args.itemBuilder = [this](QWidget*, int index) { return card_ ? card_(index) : new QWidget; };
    args.padding = QMargins(0, AppSpacing::sm, 0, AppSpacing::lg);
    args.spacing = AppSpacing::md;
    args.columnsAt = [](int) { return 1; };
    rows_ = new AppAdaptiveList(std::move(args), this);
    rows_->setObjectName(name_ + QStringLiteral("Rows"));
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(rows_);
  }
  stack_->setCurrentWidget(rows_);
  rows_->setItemCount(count);
  // A new set of rows starts at the top, unlike finish(), which can keep the position.
  rows_->scrollToTop();
}

AdaptiveColor driverKindColour(DriverTripKind kind) {
  switch (kind) {
    case DriverTripKind::instant: return AppColors::success;
    case DriverTripKind::reserve: return AppColors::info;
    case DriverTripKind::service: return AppColors::violet;
  }
  // Only for a value outside the enumerators; it matches the colour of an instant trip.
  return AppColors::success;
}

AppIcon driverKindIcon(DriverTripKind kind) {
  switch (kind) {
    case DriverTripKind::instant: return AppIcon::cloudLightning;
    case DriverTripKind::reserve: return AppIcon::calendar;
    case DriverTripKind::service: return AppIcon::refresh;
  }
  // Only for a value outside the enumerators; no listed kind uses the car.
  return AppIcon::car;
}

// --- Banner ----------------------------------------------------------------------------------

TripKindBanner::TripKindBanner(const DriverTrip& trip, QWidget* parent)
    : QWidget(parent), colour_(driverKindColour(trip.kind())), detail_(driverKindBannerDetail(trip)) {
  setObjectName(QStringLiteral("tripKindBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, AppSpacing::xs, AppSpacing::md, AppSpacing::xs);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppIconView(driverKindIcon(trip.kind()), 16, colour_, this));
  auto* title = new AppText(driverTripKindNoun(trip.kind()), AppTextStyles::size12.c(colour_), 1, this);
  title->setObjectName(QStringLiteral("tripKindTitle"));
  row->addWidget(title);
  // The detail text takes the spare width when there is one; otherwise a stretch does, which keeps
  // the icon and title together at the start of the row.
  if (!detail_.isEmpty()) {
    auto* detail = new AppText(detail_, AppTextStyles::size12.c(AppColors::textSecondary), 1, this);
    detail->setObjectName(QStringLiteral("tripKindDetail"));
    row->addWidget(detail, 1);
  } else {
    row->addStretch(1);
  }
}

void TripKindBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(atOpacity(colour_, 0.45), 1));
  p.setBrush(atOpacity(colour_, 0.14));
  // A 1 px pen is centred on its path, so the half-pixel inset keeps the border whole: at width
  // 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
}

// --- Body ------------------------------------------------------------------------------------

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// A label in a fixed 96 px column and the value at the end; nothing for a blank value.
QWidget* detailRow(const QString& label, const QString& value, bool emphasis = false, std::optional<AdaptiveColor> colour = std::nullopt) {
  // The null result is meant for DetailSection::add(), which ignores it, so callers can pass
  // optional fields without checking them first.
  if (isBlank(value)) return nullptr;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("driverDetailRow"));
  row->setProperty("label", label);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(AppSpacing::sm);
  if (!label.isEmpty()) {
    auto* name = new AppText(label, AppTextStyles::size12.c(AppColors::textMuted), 1, row);
    name->setFixedWidth(96);
    line->addWidget(name);
  }
  // Emphasis wins over a given colour: an emphasised row is larger and in the success colour
  // whatever the last argument says.
  const AppTextStyle style = emphasis ? AppTextStyles::size14.c(AppColors::success) : AppTextStyles::size13.c(colour.value_or(AppColors::textPrimary));
  // Digits are converted here, so callers may pass Latin ones: "42" is shown as "۴۲".
  auto* text = new AppText(toPersianDigits(value.trimmed()), style, 0, row);
  text->setObjectName(QStringLiteral("driverDetailValue"));
  // Beside a label the value sits at the far end of the row; without one it starts where reading
  // starts.
  text->setAlignment(label.isEmpty() ? Qt::AlignLeading : Qt::AlignTrailing);
  line->addWidget(text, 1);
  return row;
}

// A short-lived builder and not a widget itself: body_ has no parent until card() hands it to an
// AppCard. Call card() once, after the rows are added; the card stays when this object goes out of
// scope.
class DetailSection {
 public:
  DetailSection(QString title, AppIcon icon, AdaptiveColor colour = AppColors::brand) : body_(new QWidget) {
    body_->setObjectName(QStringLiteral("driverDetailSection"));
    body_->setProperty("title", title);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    column_->setSpacing(AppSpacing::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(AppSpacing::sm);
    head->addWidget(new AppIconView(icon, 16, colour, body_));
    // The title is moved from here, so the property above has to be set first.
    head->addWidget(new AppText(std::move(title), AppTextStyles::size13.c(AppColors::textPrimary), 1, body_), 1);
    column_->addLayout(head);
    auto* rule = new QWidget(body_);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, QColor(AppColors::border));
    rule->setPalette(palette);
    column_->addWidget(rule);
  }
  void add(QWidget* row) {
    if (row) column_->addWidget(row);
  }
  QVBoxLayout* layout() const { return column_; }
  // Creates a new card around the same body on each call, so a second call would compete for
  // body_.
  QWidget* card() { return new AppCard(body_); }

 private:
  QWidget* body_;
  QVBoxLayout* column_;
};

QWidget* optionRow(const QString& title, const QString& detail) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("driverOptionRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(AppSpacing::sm);
  line->addWidget(new AppIconView(AppIcon::check, 16, AppColors::success, row));
  line->addWidget(new AppText(toPersianDigits(title), AppTextStyles::size13.c(AppColors::textPrimary), 1, row), 1);
  if (!detail.isEmpty()) line->addWidget(new AppText(toPersianDigits(detail), AppTextStyles::size11.c(AppColors::textSecondary), 1, row));
  return row;
}

// An empty address counts as a missing one, so both lead to the fallback icon: a heart for a pet,
// a user for a person.
QWidget* avatar(const std::optional<QString>& url, bool pet) {
  ReserveImageFallback fallback;
  fallback.icon = pet ? AppIcon::heart : AppIcon::user;
  fallback.iconShare = 0.45;
  return new ReserveNetworkImage(url && !url->isEmpty() ? url : std::nullopt, 44, fallback, !pet);
}

// Adding picture and trailing to the layout makes them children of the row, so callers may create
// both without a parent. Digits are converted in the second line but the name is left as written.
QWidget* identityLine(QWidget* picture, const QString& name, const QString& sub, QWidget* trailing = nullptr) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(AppSpacing::sm);
  line->addWidget(picture);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(name, AppTextStyles::size13.c(AppColors::textPrimary), 1, row));
  if (!sub.isEmpty()) texts->addWidget(new AppText(toPersianDigits(sub), AppTextStyles::size12.c(AppColors::textSecondary), 1, row));
  line->addLayout(texts, 1);
  if (trailing) line->addWidget(trailing);
  return row;
}

// Drops blank parts before joining, so no separator is left hanging: "a", " " and "c" joined with
// " • " give "a • c".
QString joinPresent(const QStringList& parts, const QString& separator) {
  QStringList present;
  for (const QString& part : parts)
    if (!isBlank(part)) present << part.trimmed();
  return present.join(separator);
}

}  // namespace

// Sections appear in the order of the blocks below; the fare, route and passenger blocks are
// unconditional and the others depend on the trip's data. Nothing keeps a reference to the trip,
// but a non-null opener is kept by the call button and must live as long as this widget.
DriverTripDetailsBody::DriverTripDetailsBody(const DriverTrip& trip, UrlOpener* opener, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driverTripDetailsBody"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // Puts the card on screen and records its title together, so sections_ lists the titles in
  // display order. Each block calls it last, once its rows are in.
  const auto add = [&](DetailSection& section, const QString& title) {
    sections_ << title;
    column->addWidget(section.card());
  };

  // Either sign is enough to show the block, so the schedule id can still be absent inside it and
  // is tested again before it is dereferenced.
  if (trip.petVolanServiceScheduleId || trip.isServiceOccurrence) {
    const QString title = QStringLiteral("اطلاعات سرویس");
    DetailSection service(title, AppIcon::refresh, AppColors::violet);
    service.add(detailRow(QStringLiteral("نوع"), QStringLiteral("سرویس هفتگی پتولان")));
    service.add(detailRow(QStringLiteral("روز هفته"), trip.startWeekdayLabel()));
    service.add(detailRow(QStringLiteral("تاریخ حرکت"), trip.scheduledDateLabel.value_or(QString())));
    service.add(detailRow(QStringLiteral("ساعت حرکت"), trip.scheduledTimeLabel.value_or(QString())));
    // The round trip is tested first, so a trip with both flags set is described here as one round
    // trip and not as a return leg.
    service.add(detailRow(QStringLiteral("نوبت"), trip.roundTrip     ? QStringLiteral("رفت و برگشت (یک سفر)")
                                                  : trip.isReturnLeg ? QStringLiteral("برگشت (سفر جدا از رفت)")
                                                                     : QStringLiteral("رفت")));
    if (trip.petVolanServiceScheduleId) service.add(detailRow(QStringLiteral("شناسه نوبت برنامه"), QStringLiteral("#") + QString::number(*trip.petVolanServiceScheduleId)));
    // The wallet is mentioned only for a paid trip; an unpaid one says that the user pays after
    // the driver accepts, whatever fromWallet holds.
    const QString paid = trip.isPaid ? (trip.fromWallet ? QStringLiteral("پرداخت شده (از کیف پول)") : QStringLiteral("پرداخت شده"))
                                     : QStringLiteral("پرداخت‌نشده؛ کاربر بعد از پذیرش شما پرداخت می‌کند");
    service.add(detailRow(QStringLiteral("پرداخت"), paid, false, trip.isPaid ? AppColors::success : AppColors::warning));
    if (!trip.serviceSchedules.isEmpty()) {
      service.add(new AppText(QStringLiteral("برنامه‌ی هفتگی کاربر"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
      for (const DriverTripInfo& row : trip.serviceSchedules) service.add(detailRow(row.label, row.value));
    }
    service.add(new AppText(QStringLiteral("این نوبت بخشی از برنامه‌ی هفتگی کاربر است؛ پس از انجام یا لغو، نوبت هفته‌ی بعد به‌طور خودکار ساخته می‌شود."),
                            AppTextStyles::size11.c(AppColors::textMuted), 0));
    add(service, title);
  }

  {
    const QString title = QStringLiteral("مبلغ سفر");
    DetailSection money(title, AppIcon::banknote);
    money.add(detailRow(QStringLiteral("کرایه"), driverMoneyText(trip.price), true));
    money.add(detailRow(QStringLiteral("روش پرداخت"), trip.paymentTitle, false, trip.isPaid ? AppColors::success : AppColors::warning));
    for (const DriverTripInfo& row : trip.moneyRows) money.add(detailRow(row.label, row.value));
    add(money, title);
  }

  {
    const QString title = QStringLiteral("مسیر");
    DetailSection route(title, AppIcon::mapPin);
    route.add(detailRow(QStringLiteral("مبدأ"), trip.originAddress));
    // Numbers follow the position in the list, starting at 1. A blank stop loses its row but keeps
    // its number: "A", "" and "C" appear as stops 1 and 3.
    for (qsizetype i = 0; i < trip.stops.size(); ++i) route.add(detailRow(QStringLiteral("توقف ") + toPersianDigits(QString::number(i + 1)), trip.stops[i]));
    route.add(detailRow(QStringLiteral("مقصد"), trip.destinationAddress));
    if (trip.stopMinutes > 0) route.add(detailRow(QStringLiteral("زمان توقف"), trip.stopMinutesLabel(), false, AppColors::warning));
    // A distance that is absent, zero or negative gets no row. The test matters because the unit
    // is appended here, and with it the value would no longer count as blank.
    if (trip.distanceKm && *trip.distanceKm > 0) route.add(detailRow(QStringLiteral("مسافت"), formatPersianNumber(*trip.distanceKm, 1) + QStringLiteral(" کیلومتر")));
    // The two flags give four wordings, so a return leg is named both within a round trip and as a
    // separate one-way trip.
    const QString shape = trip.roundTrip ? (trip.isReturnLeg ? QStringLiteral("رفت و برگشت (مسیر برگشت)") : QStringLiteral("رفت و برگشت"))
                                         : (trip.isReturnLeg ? QStringLiteral("یک‌طرفه (نوبت برگشت)") : QStringLiteral("یک‌طرفه"));
    route.add(detailRow(QStringLiteral("نوع سفر"), shape));
    route.add(detailRow(QStringLiteral("نوع خودرو"), trip.vehicleTypeName));
    route.add(detailRow(QStringLiteral("همراهی صاحب پت"), trip.ownerRidesAlong ? QStringLiteral("صاحب پت همراه است") : QStringLiteral("فقط حمل پت")));
    add(route, title);
  }

  {
    const QString title = QStringLiteral("مسافر");
    DetailSection passenger(title, AppIcon::user);
    QWidget* call = nullptr;
    if (!trip.passengerMobile.isEmpty()) {
      auto* button = new AppIconButton(AppIcon::phone, QStringLiteral("تماس با مسافر"), {36, 18, AppColors::brand});
      button->setObjectName(QStringLiteral("driverCallPassenger"));
      // Copied because the handler runs long after construction, when the trip behind the
      // reference may be gone.
      const QString mobile = trip.passengerMobile;
      QPointer<QWidget> self(this);
      connect(button, &AppIconButton::pressed, this, [self, mobile, opener] {
        // The opener is chosen at the press and not at construction: the given one, or else the
        // shared instance.
        if (self) callTripPassenger(self, mobile, opener ? *opener : UrlOpener::instance());
      });
      call = button;
    }
    // The line is shown without a number too; call is then null and identityLine() leaves the
    // button out.
    passenger.add(identityLine(avatar(trip.passengerPictureUrl, false), trip.passengerName, trip.passengerMobile, call));
    add(passenger, title);
  }

  if (!trip.pets.isEmpty()) {
    const QString title = QStringLiteral("پت‌ها (") + toPersianDigits(QString::number(trip.pets.size())) + QStringLiteral(")");
    DetailSection pets(title, AppIcon::paw);
    for (const DriverPetItem& pet : trip.pets) {
      pets.add(identityLine(avatar(pet.pictureUrl, true), pet.name, joinPresent({pet.kind, pet.breed, pet.sexLabel}, QStringLiteral(" • "))));
      pets.add(detailRow(QStringLiteral("سن"), pet.ageLabel));
      // Tested before the unit is added: with the suffix a blank weight would pass detailRow()'s
      // own check and show a bare unit.
      if (!isBlank(pet.weight)) pets.add(detailRow(QStringLiteral("وزن"), pet.weight.trimmed() + QStringLiteral(" کیلوگرم")));
      // Microchip, illness and medicine say "not recorded" when blank, so the driver sees that the
      // information is missing. A blank age or weight just loses its row.
      pets.add(detailRow(QStringLiteral("کد میکروچیپ"), isBlank(pet.microchip) ? QStringLiteral("ثبت نشده") : pet.microchip));
      pets.add(detailRow(QStringLiteral("عقیم‌سازی"), pet.isSterile ? QStringLiteral("عقیم شده") : QStringLiteral("عقیم نشده")));
      pets.add(detailRow(QStringLiteral("بیماری خاص"), isBlank(pet.disease) ? QStringLiteral("ثبت نشده") : pet.disease));
      pets.add(detailRow(QStringLiteral("داروی مصرفی"), isBlank(pet.medicine) ? QStringLiteral("ثبت نشده") : pet.medicine));
    }
    add(pets, title);
  }

  if (!trip.optionItems.isEmpty() || !trip.optionDetails.isEmpty()) {
    const QString title = QStringLiteral("خدمات جانبی سفر");
    DetailSection options(title, AppIcon::box);
    // The itemised options take precedence; the plain texts are used only when there are no items,
    // so the two lists are not mixed.
    if (!trip.optionItems.isEmpty())
      for (const DriverTripInfo& item : trip.optionItems) options.add(optionRow(item.label, item.value));
    else
      for (const QString& detail : trip.optionDetails) options.add(optionRow(detail, {}));
    add(options, title);
  }

  if (!trip.timelineRows.isEmpty() || (trip.scheduledDepartureAt && !isBlank(*trip.scheduledDepartureAt))) {
    const QString title = QStringLiteral("زمان‌ها");
    DetailSection times(title, AppIcon::clock);
    for (const DriverTripInfo& row : trip.timelineRows) times.add(detailRow(row.label, row.value));
    add(times, title);
  }

  // A rate of 0 counts as no rating. A rating without a comment still opens the section, and
  // detailRow() then drops the blank comment.
  if (trip.userRate > 0 || !isBlank(trip.userComment)) {
    const QString title = QStringLiteral("نظر کاربر");
    DetailSection review(title, AppIcon::star);
    if (trip.userRate > 0) review.add(detailRow(QStringLiteral("امتیاز"), formatPersianNumber(trip.userRate, 1) + QStringLiteral(" از ۵")));
    review.add(detailRow(QStringLiteral("نظر"), trip.userComment));
    add(review, title);
  }

  if (trip.statusKind == TripStatusKind::canceled) {
    const QString title = QStringLiteral("لغو سفر");
    DetailSection cancel(title, AppIcon::close, AppColors::danger);
    // 1 is shown as the driver and 2 as the user; any other value is shown as unknown.
    const QString who = trip.cancelInitiatorId == 1 ? QStringLiteral("راننده") : trip.cancelInitiatorId == 2 ? QStringLiteral("کاربر") : QStringLiteral("نامشخص");
    cancel.add(detailRow(QStringLiteral("لغو کننده"), who));
    if (trip.cancelReason) cancel.add(detailRow(QStringLiteral("علت"), *trip.cancelReason));
    if (trip.cancelDetail) cancel.add(detailRow(QStringLiteral("توضیح"), *trip.cancelDetail));
    add(cancel, title);
  }

  if (!isBlank(trip.note)) {
    const QString title = QStringLiteral("توضیحات سفر");
    DetailSection note(title, AppIcon::notePad);
    note.add(new AppText(toPersianDigits(trip.note.trimmed()), AppTextStyles::size13.c(AppColors::textPrimary), 0));
    add(note, title);
  }
}

DriverTapArea::DriverTapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  // Strong focus lets the area be reached by Tab as well as by a click; without focus
  // keyPressEvent() would not be called.
  setFocusPolicy(Qt::StrongFocus);
}

void DriverTapArea::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // the bounds check lets the driver cancel by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void DriverTapArea::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    // The activation keys stop here even with an empty callback; all other keys go to the base
    // class, which lets the parent handle them.
    return;
  }
  QWidget::keyPressEvent(event);
}

// Walks from the widget itself up through its parents, so the nearest enclosing RouterView
// decides. A null widget, or one outside any view, falls back to AppRouter::existing().
AppRouter* driverRouterOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (const auto* view = qobject_cast<const RouterView*>(w)) return &view->router();
  return AppRouter::existing();
}

void callTripPassenger(QWidget* context, const QString& mobile, UrlOpener& opener, const QString& failureText) {
  const std::optional<QUrl> url = reserveDialUrl(mobile);
  // A number that yields no dial address ends here without a toast; the error toast is for an
  // opener that reports failure, and needs a context to appear in.
  if (!url) return;
  const bool opened = url && opener.openExternal(*url);
  if (!opened && context) showAppToast(context, failureText, ToastType::error);
}

}  // namespace brivel
