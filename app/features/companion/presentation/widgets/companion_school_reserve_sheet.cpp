/*
 * Shows one school enrolment in a bottom sheet and reports what the user decided about it.
 * SchoolReserveSheet first renders the reserve it was given, then asks the optional reload
 * callback for a fresh one and renders again. The sheet does not start or complete a course
 * itself: its buttons close the overlay with the word "start" or "complete", and
 * showSchoolReserveSheet() turns that word into the matching callback once the sheet has closed.
 * The status colour is shared with the arguments built here for the reservation card, and the
 * start question can be asked from outside the sheet too.
 */
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_packages_section.h"
#include "app/core/reserves/presentation/display/reserve_reschedule_button.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

QString money(double amount) { return reserveTomanText(amount); }

QString paidText(bool paid) { return paid ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده"); }

// An unknown type gives an empty text instead of a label; the badge in render() is left out for
// the same case.
QString typeLabel(SchoolCourseType type) { return type == SchoolCourseType::unknown ? QString() : schoolCourseTypeLabel(type); }

// Builds a column with one line per entry, in list order and without filtering, so a caller that
// wants no line for a missing value must not append it. The box has no parent yet and is handed to
// a section.
QWidget* rows(const QList<ReserveInfoRow>& list) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::xs);
  for (const ReserveInfoRow& row : list) column->addWidget(new ReserveDetailRow(row.label, row.value, row.highlight));
  return box;
}

}  // namespace

// Colours follow the kind of a status, not the status itself, so a new status needs only a kind.
// The switch has no default, which lets the compiler warn about an unhandled kind; neutral falls
// through to the muted colour.
AdaptiveColor statusColor(SchoolReserveStatus status) {
  switch (schoolReserveStatusKind(status)) {
    case CompanionStatusKind::success: return AppColors::success;
    case CompanionStatusKind::pending: return AppColors::warning;
    case CompanionStatusKind::danger: return AppColors::danger;
    case CompanionStatusKind::progress: return AppColors::info;
    case CompanionStatusKind::neutral: break;
  }
  return AppColors::textMuted;
}

// Translates a reserve into the card's arguments. The icon and the start button are created
// without a parent, so the card that receives the arguments has to take them over.
ReservationCardArgs schoolReserveCardArgs(const CompanionSchoolReserve& reserve, std::function<void()> onTap, std::function<void()> onStart) {
  ReservationCardArgs args;
  args.title = reserve.bookerName;
  args.subtitle = QStringLiteral("ثبت\u200cنام #") + reserve.reserveCode;
  args.statusLabel = schoolReserveStatusLabel(reserve.status);
  args.statusColor = statusColor(reserve.status);
  args.serviceTitle = reserve.courseName;
  args.leading = new AppIconBox(AppIcon::school, 40);
  args.serviceDetail = reserve.schoolName.isEmpty() ? QString() : QStringLiteral("مدرسه: ") + reserve.schoolName;
  args.phoneText = reserve.bookerMobile;
  args.petText = reserve.petName;
  args.amount = reserve.price;
  // Paid is the direct payment plus the wallet part: 300,000 and 200,000 give 500,000. The invoice
  // in the sheet adds up the same two fields.
  args.paid = reserve.paymentPrice + reserve.walletPrice;
  // The button depends only on onStart being set; canStart() is not asked here, so the caller
  // passes an empty function for a reserve that cannot be started.
  if (onStart) {
    auto* start = new AppButton(QStringLiteral("دوره شروع شد"), AppButtonVariant::secondary, AppButtonSize::small);
    start->setObjectName(QStringLiteral("schoolReserveStart"));
    // The button is the connection's context and the lambda holds its own copy of onStart, so both
    // live as long as the button.
    QObject::connect(start, &AppButton::pressed, start, [onStart] { onStart(); });
    args.footer = start;
  }
  args.onTap = std::move(onTap);
  return args;
}

// Warns that the customer can no longer cancel once the start is recorded, and answers true only
// for a confirmed question. Nothing is written here; that is left to the caller.
QCoro::Task<bool> confirmSchoolStart(QWidget* context) {
  const ConfirmArgs ask{.title = QStringLiteral("دوره شروع شد"),
                        .message = QStringLiteral("بعد از ثبت شروع، مشتری نمی\u200cتواند ثبت\u200cنام را لغو کند. ادامه می\u200cدهید؟"),
                        .confirmLabel = QStringLiteral("ثبت شروع"),
                        .destructive = false};
  co_return co_await confirmAppAction(context, ask);
}

// reserve_ is read from args_, not from the parameter, which has already been moved from; args_
// must therefore stay declared before reserve_.
SchoolReserveSheet::SchoolReserveSheet(SchoolReserveSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), reserve_(args_.reserve), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("schoolReserveSheet"));
  setLayoutDirection(Qt::RightToLeft);
  column_->setContentsMargins(0, 0, 0, 0);
  render();
  // Comes after render(), so the reserve in hand is visible while the fresh one is on its way.
  refresh();
}

// Replaces the shown reserve with a reloaded one. Without a reload callback, or when it answers
// nothing, the current content stays.
QCoro::Task<void> SchoolReserveSheet::refresh() {
  if (!args_.reload) co_return;
  QPointer<SchoolReserveSheet> self(this);
  // Copied into the coroutine so the callable survives if the sheet is closed during the wait.
  SchoolReserveReload reload = args_.reload;
  const std::optional<CompanionSchoolReserve> fresh = co_await reload();
  if (!self || !fresh) co_return;
  reserve_ = *fresh;
  render();
}

void SchoolReserveSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSections();
}

// Puts the owner and invoice sections in a row or a column by the sheet's width. Both render() and
// resizeEvent() call it, and it does nothing until the sections exist.
void SchoolReserveSheet::placeSections() {
  if (!pair_ || !owner_ || !invoice_) return;
  const bool wide = width() >= kSideBySideWidth;
  // Rebuilds only when the width crosses the limit: going from 700 to 680 keeps the row, going
  // from 680 to 600 stacks the sections. A pair without a layout is filled in either case.
  if (wide == sideBySide_ && pair_->layout()) return;
  sideBySide_ = wide;
  // A widget can hold only one layout, so the old one goes first. Deleting a layout does not
  // delete the widgets in it, so both sections survive.
  delete pair_->layout();
  // The two layout classes are siblings, so one branch is cast to their common base to give the
  // conditional a type.
  QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(pair_)) : new QVBoxLayout(pair_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  // In a row the shorter section stays at the top at its own height; in a column the default
  // alignment lets both fill the width.
  layout->addWidget(owner_, 1, wide ? Qt::AlignTop : Qt::Alignment());
  layout->addWidget(invoice_, 1, wide ? Qt::AlignTop : Qt::Alignment());
}

// Rebuilds the whole body from reserve_, so refresh() only has to replace that value. Sections
// that depend on the state of the reserve (trip, cancel reason, the buttons at the end) are
// decided anew on each run.
void SchoolReserveSheet::render() {
  const CompanionSchoolReserve& r = reserve_;
  // Deletes the old body at once with all its children, and its layout entry goes with it. On the
  // first run body_ has to be null.
  delete body_;
  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::lg);
  body->setSpacing(AppSpacing::md);

  body->addWidget(new ReservePackageHero({ReservePackageInfo{r.courseName, QString(), r.price, r.coursePictureUrl}}, r.courseName, r.coursePictureUrl));

  // The hero: the course in the status's colour.
  const AdaptiveColor tone = statusColor(r.status);
  auto* hero = new TintedFrame(TintedFrameStyle{.fill = tone, .fillOpacity = 0.08, .border = tone, .borderOpacity = 0.25});
  hero->setObjectName(QStringLiteral("schoolReserveHero"));
  auto* heroRow = new QHBoxLayout(hero);
  heroRow->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  heroRow->setSpacing(AppSpacing::md);
  heroRow->addWidget(new AppIconBox(AppIcon::school, 44, tone), 0, Qt::AlignTop);
  auto* heroTexts = new QVBoxLayout;
  heroTexts->setSpacing(AppSpacing::xs);
  heroTexts->addWidget(new AppText(r.courseName.isEmpty() ? QStringLiteral("دوره") : r.courseName, AppTextStyles::size16.c(AppColors::textPrimary), 2));
  if (!r.schoolName.isEmpty()) heroTexts->addWidget(new AppText(r.schoolName, AppTextStyles::size12.c(AppColors::textSecondary)));
  auto* badges = new QHBoxLayout;
  badges->setSpacing(AppSpacing::sm);
  auto* status = new StatusBadge(schoolReserveStatusLabel(r.status), tone);
  status->setObjectName(QStringLiteral("schoolReserveStatus"));
  badges->addWidget(status);
  // Payment state is read from isReserved here and in the invoice, not worked out from the
  // amounts.
  if (r.courseType != SchoolCourseType::unknown) badges->addWidget(new StatusBadge(schoolCourseTypeLabel(r.courseType), AppColors::info));
  badges->addWidget(new StatusBadge(paidText(r.isReserved), r.isReserved ? AppColors::success : AppColors::textMuted));
  badges->addStretch(1);
  heroTexts->addLayout(badges);
  heroRow->addLayout(heroTexts, 1);
  body->addWidget(hero);

  // A number made only of spaces counts as missing and gives no call button.
  if (!r.bookerMobile.trimmed().isEmpty()) body->addWidget(new ReserveCallButton(r.bookerMobile.trimmed(), r.bookerName));

  // The owner and the invoice: side by side from 650 wide.
  QList<ReserveInfoRow> ownerRows{{QStringLiteral("نام و نام خانوادگی"), r.bookerName},
                                  {QStringLiteral("شماره همراه"), r.bookerMobile},
                                  {QStringLiteral("ایمیل"), r.bookerEmail}};
  if (r.createDate) ownerRows.append({QStringLiteral("تاریخ ثبت\u200cنام"), formatJalaliDateTime(*r.createDate)});
  auto* owner = new ReserveDetailSection(QStringLiteral("مشخصات ثبت\u200cنام\u200cکننده (صاحب پت)"), AppIcon::user, {rows(ownerRows)});
  owner->setObjectName(QStringLiteral("schoolReserveOwner"));
  QList<ReserveInfoRow> invoiceRows{{QStringLiteral("مبلغ دوره"), money(r.price)}};
  // The amount received at the venue and the debt belong to a recorded final amount, so the three
  // lines appear together or not at all.
  if (r.finalAmount) {
    invoiceRows.append({QStringLiteral("مبلغ نهایی ثبت\u200cشده"), money(*r.finalAmount)});
    invoiceRows.append({QStringLiteral("دریافتی در محل"), money(r.receivedAtVenue)});
    invoiceRows.append({QStringLiteral("بدهی مشتری"), money(r.debtAmount)});
  }
  // Until the commission is calculated, one line says that the share is worked out after
  // completion, instead of showing amounts that are not final.
  if (r.commissionCalculated) {
    invoiceRows.append({QStringLiteral("سهم کل شما از خدمت"), money(r.finalProviderShare)});
    invoiceRows.append({QStringLiteral("سهم نهایی بریول"), money(r.finalSiteShare)});
    invoiceRows.append({QStringLiteral("ماندهٔ انتقال از بریول"), money(r.settlementBalance)});
  } else {
    invoiceRows.append({QStringLiteral("سهم نهایی خدمت"), QStringLiteral("پس از تکمیل محاسبه می\u200cشود")});
  }
  if (r.rebatePrice > 0) invoiceRows.append({QStringLiteral("تخفیف"), money(r.rebatePrice)});
  // A zero wallet part is left out, but the total below is still shown: 300,000 paid directly and
  // 0 from the wallet gives a total of 300,000.
  if (r.walletPrice > 0) invoiceRows.append({QStringLiteral("پرداخت کیف پول"), money(r.walletPrice)});
  invoiceRows.append({QStringLiteral("پرداخت مستقیم"), money(r.paymentPrice)});
  invoiceRows.append({QStringLiteral("جمع پرداختی"), money(r.paymentPrice + r.walletPrice), true});
  invoiceRows.append({QStringLiteral("وضعیت پرداخت"), paidText(r.isReserved)});
  if (r.petTrip) invoiceRows.append({QStringLiteral("جمع کل (شامل سفر پتولان)"), money(r.totalPrice), true});
  auto* invoice = new ReserveDetailSection(QStringLiteral("صورتحساب"), AppIcon::wallet, {rows(invoiceRows)});
  invoice->setObjectName(QStringLiteral("schoolReserveInvoice"));
  // All three pointers must be set before placeSections(), which returns early if one is null. In
  // the constructor the width is not final yet; resizeEvent() corrects the placement later.
  owner_ = owner;
  invoice_ = invoice;
  pair_ = new QWidget;
  sideBySide_ = !(width() >= kSideBySideWidth);  // forces the first placement
  placeSections();
  body->addWidget(pair_);

  // A full pet record gets its own section, with the earlier records below it when the id is above
  // 0, as they are looked up by that id. With only a name, a single line is shown.
  if (r.pet) {
    body->addWidget(new ReservePetSection(*r.pet));
    if (r.pet->id > 0)
      body->addWidget(new ReserveDetailSection(QStringLiteral("سوابق و نسخه\u200cهای قبلی ") + r.pet->name, AppIcon::info,
                                               {new PetRecordsList(r.pet->id, args_.environment.client)}));
  } else if (!r.petName.isEmpty()) {
    body->addWidget(new ReserveDetailSection(QStringLiteral("پرونده ") + r.petName, AppIcon::info, {rows({{QStringLiteral("نام پت"), r.petName}})}));
  }

  QList<ReserveInfoRow> courseRows{{QStringLiteral("دوره"), r.courseName}};
  if (r.scheduledAt) courseRows.append({QStringLiteral("قرار فردی این ثبت\u200cنام"), formatJalaliDateTime(*r.scheduledAt)});
  courseRows.append({QStringLiteral("نوع دوره"), typeLabel(r.courseType)});
  // A count below 1 is treated as unknown and gives an empty value instead of "0 sessions"; the
  // duration below follows the same rule.
  courseRows.append({QStringLiteral("تعداد جلسه"), r.sessionCount >= 1 ? formatPersianNumber(double(r.sessionCount)) + QStringLiteral(" جلسه") : QString()});
  courseRows.append({QStringLiteral("مدت هر جلسه"),
                     r.sessionDurationMinutes >= 1 ? formatPersianNumber(double(r.sessionDurationMinutes)) + QStringLiteral(" دقیقه") : QString()});
  courseRows.append({QStringLiteral("مدرسه"), r.schoolName});
  courseRows.append({QStringLiteral("شهر"), r.schoolCityName});
  courseRows.append({QStringLiteral("توضیح دوره"), r.courseDescription});
  auto* course = new ReserveDetailSection(QStringLiteral("مشخصات دوره و مدرسه"), AppIcon::school, {rows(courseRows)});
  course->setObjectName(QStringLiteral("schoolReserveCourse"));
  body->addWidget(course);

  body->addWidget(new ReserveCompletionDetails(ReserveKind::school, r.id, args_.environment));

  // A completed or cancelled enrolment cannot be moved, so the button is left out.
  if (r.status != SchoolReserveStatus::complete && !r.isCancel) {
    ReserveRescheduleArgs reschedule;
    reschedule.kind = ReserveKind::school;
    reschedule.reserveId = r.id;
    reschedule.client = args_.environment.client;
    reschedule.clock = args_.clock;
    QPointer<SchoolReserveSheet> self(this);
    // The callback is stored outside the sheet, so it goes through a guarded pointer. After a move
    // the sheet reloads, and the new date comes from the reloaded reserve, not from the button.
    reschedule.onChanged = [self] {
      if (self) self->refresh();
    };
    auto* button = new ReserveRescheduleButton(std::move(reschedule));
    button->setObjectName(QStringLiteral("schoolReserveReschedule"));
    body->addWidget(button);
  }

  if (r.petTrip) {
    const SchoolReservePetTrip& trip = *r.petTrip;
    auto* section = new ReserveDetailSection(
        QStringLiteral("سفر پتولان متصل"), AppIcon::car,
        {rows({{QStringLiteral("وضعیت سفر"), trip.tripStatusLabel},
               {QStringLiteral("راننده"), trip.driverName},
               {QStringLiteral("وضعیت راننده"), trip.driverStatusLabel},
               {QStringLiteral("مبلغ سفر"), money(trip.paymentPrice > 0 ? trip.paymentPrice : trip.price)},
               {QStringLiteral("وضعیت پرداخت سفر"), paidText(trip.isPaid)}})});
    section->setObjectName(QStringLiteral("schoolReserveTrip"));
    body->addWidget(section);
  }

  // Needs both the cancelled flag and a reason; a cancellation without a reason shows only in the
  // status badge.
  if (r.isCancel && !r.cancelDetail.isEmpty()) {
    auto* cancelled = new ReserveDetailSection(QStringLiteral("لغو ثبت\u200cنام"), AppIcon::info, {rows({{QStringLiteral("علت لغو"), r.cancelDetail}})},
                                               nullptr, AppColors::danger);
    cancelled->setObjectName(QStringLiteral("schoolReserveCancel"));
    body->addWidget(cancelled);
  }

  if (r.canStart()) {
    auto* start = new AppButton(QStringLiteral("دوره شروع شد"), AppButtonVariant::secondary);
    start->setObjectName(QStringLiteral("schoolReserveSheetStart"));
    connect(start, &AppButton::pressed, this, [this] { askStart(); });
    body->addWidget(start);
  }
  // The same instant expressed in Tehran's offset, so the date and time fields given to
  // canComplete() do not depend on the device's zone. It is read once per render, so the button
  // does not appear by itself while the sheet stays open.
  const QDateTime now = (args_.clock ? *args_.clock : Clock::system()).now().toOffsetFromUtc(kTehranOffsetSeconds);
  if (r.canComplete(now)) {
    auto* complete = new AppButton(QStringLiteral("کامل شد"), AppButtonVariant::primary);
    complete->setObjectName(QStringLiteral("schoolReserveSheetComplete"));
    // Completing closes the sheet without a question, unlike starting. The word must match the one
    // compared in showSchoolReserveSheet().
    connect(complete, &AppButton::pressed, this, [this] { OverlayHost::close(this, QStringLiteral("complete")); });
    body->addWidget(complete);
  }
  column_->addWidget(body_);
}

// The sheet may be closed while the question is open, so it is checked before closing. A refusal
// leaves the sheet as it is.
QCoro::Task<void> SchoolReserveSheet::askStart() {
  QPointer<SchoolReserveSheet> self(this);
  const bool confirmed = co_await confirmSchoolStart(this);
  if (self && confirmed) OverlayHost::close(self, QStringLiteral("start"));
}

// Waits for the sheet to close and then for the chosen callback, so the returned task ends only
// after that action has finished. A sheet dismissed without a choice runs neither callback.
QCoro::Task<void> showSchoolReserveSheet(QWidget* context, SchoolReserveSheetArgs args, std::function<QCoro::Task<void>()> onComplete,
                                         std::function<QCoro::Task<void>()> onStart) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  // Read before args is moved into the sheet below. A reserve without a code is titled by its id.
  const QString code = args.reserve.reserveCode.isEmpty() ? QString::number(args.reserve.id) : args.reserve.reserveCode;
  ReserveSheetFrameArgs frame;
  frame.title = QStringLiteral("ثبت\u200cنام ") + code;
  frame.icon = AppIcon::school;
  frame.child = new SchoolReserveSheet(std::move(args));
  auto* content = new ReserveSheetFrame(std::move(frame));
  content->setObjectName(QStringLiteral("schoolReserveSheetFrame"));
  const OverlayResult result = co_await host->showSheet(content, ReserveSheetFrame::sheetArgs());
  // No result becomes an empty string, which matches neither word.
  const QString chosen = result ? result->toString() : QString();
  if (chosen == QLatin1String("complete") && onComplete) co_await onComplete();
  else if (chosen == QLatin1String("start") && onStart) co_await onStart();
}

}  // namespace brivel
