/*
 * Turns a centre reservation into what the list and the detail sheet show: texts, colours, amounts
 * and locations. The status label is reduced to one display state, which the filters test; the
 * list then keeps the matching reservations and sorts them by visit. Card and detail data share
 * the same helpers for status, clock times and paid amounts, so both views agree on them. The
 * functions keep no state between calls and read the reservation without changing it.
 */
#include "app/features/companion/presentation/companion_reservation_display.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"

namespace brivel {
namespace {

// A visit date as the server wrote it; invalid when it is no date-time.
QDateTime displayVisitDate(const QString& text) { return parseTehranWallClock(text); }

// The title comes from the shared status table when the code is present and known there. An absent
// or unknown code gives the fallback, so a state the table doesn't list still shows the name
// passed in.
QString displayCodeTitle(const std::optional<QString>& code, const QString& fallback) {
  if (code)
    if (const std::optional<CodeStatus> status = codeStatus(*code)) return status->title;
  return fallback;
}

// Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing, even for a Persian
// name. It also keeps a "&" or "#" in the name from ending the query value early.
QString displayEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

QString companionReservationKindLabel(CompanionReservationKind kind) {
  switch (kind) {
    case CompanionReservationKind::all:
      return QStringLiteral("همه");
    case CompanionReservationKind::service:
      return QStringLiteral("خدمت");
    case CompanionReservationKind::consultation:
      break;
  }
  return QStringLiteral("مشاوره");
}

// An absent optional never equals the text, so a location without "kind" gives all. "service"
// gives all too.
CompanionReservationKind companionReservationKindOf(const std::optional<QString>& kindText) {
  return kindText == QStringLiteral("consultation") ? CompanionReservationKind::consultation : CompanionReservationKind::all;
}

// Labels are compared exactly and case-sensitively, with the codes' own spelling. Whatever matches
// none of the four, an unknown or empty label included, counts as pending and so appears under
// that filter.
CompanionReservationDisplayState companionReservationDisplayState(const CompanionReservation& reservation) {
  const QString label = reservation.statusLabel();
  if (label == QLatin1String("OperatorState_Cancelled")) return CompanionReservationDisplayState::canceled;
  if (label == QLatin1String("CompanianReserveState_Complete")) return CompanionReservationDisplayState::completed;
  if (label == QLatin1String("CompanianReserveState_Paid")) return CompanionReservationDisplayState::paid;
  if (label == QLatin1String("CompanianReserveState_PrePaid")) return CompanionReservationDisplayState::prepaid;
  return CompanionReservationDisplayState::pending;
}

// State labels come from the status table, so a chip reads like the status it selects. The
// fallback is empty: a code missing from the table would leave its chip without text.
QString companionReservationFilterLabel(CompanionReservationFilter filter) {
  switch (filter) {
    case CompanionReservationFilter::all:
      return QStringLiteral("همه");
    case CompanionReservationFilter::pending:
      return displayCodeTitle(QStringLiteral("CompanianReserveState_Registered"), {});
    case CompanionReservationFilter::paid:
      return displayCodeTitle(QStringLiteral("CompanianReserveState_Paid"), {});
    case CompanionReservationFilter::prepaid:
      return displayCodeTitle(QStringLiteral("CompanianReserveState_PrePaid"), {});
    case CompanionReservationFilter::completed:
      return displayCodeTitle(QStringLiteral("CompanianReserveState_Complete"), {});
    case CompanionReservationFilter::canceled:
      break;
  }
  return displayCodeTitle(QStringLiteral("OperatorState_Cancelled"), {});
}

// Works on the display state rather than the raw label, so a reservation matches "all" and exactly
// one other filter.
bool companionReservationMatches(const CompanionReservation& reservation, CompanionReservationFilter filter) {
  const CompanionReservationDisplayState state = companionReservationDisplayState(reservation);
  switch (filter) {
    case CompanionReservationFilter::all:
      return true;
    case CompanionReservationFilter::pending:
      return state == CompanionReservationDisplayState::pending;
    case CompanionReservationFilter::paid:
      return state == CompanionReservationDisplayState::paid;
    case CompanionReservationFilter::prepaid:
      return state == CompanionReservationDisplayState::prepaid;
    case CompanionReservationFilter::completed:
      return state == CompanionReservationDisplayState::completed;
    case CompanionReservationFilter::canceled:
      break;
  }
  return state == CompanionReservationDisplayState::canceled;
}

CompanionDisplayStatus companionReservationDisplayStatus(const CompanionReservation& reservation) {
  const CodeStatus status = reservation.status();
  return {status.title, companionStatusColor(status.kind)};
}

QString companionHhmm(const QString& text) {
  const QString trimmed = text.trimmed();
  // Anchored at the start and static, so it is compiled once. Seconds after the minutes are
  // dropped, while a one-digit minute such as "9:5" doesn't match and is returned as it came,
  // trimmed.
  static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})"));
  const QRegularExpressionMatch match = clock.match(trimmed);
  if (!match.hasMatch()) return trimmed;
  return match.captured(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + match.captured(2);
}

// The slot's start time wins over the time inside the visit date. With a start of "9:05" and no
// end the result is "date | 09:05"; an end without a start is ignored.
QString companionReservationDateTime(const CompanionReservation& reservation) {
  const QDateTime visit = displayVisitDate(reservation.doDate);
  QString date;
  // A date that can't be parsed is shown as the server wrote it, so the text isn't lost; only a
  // blank one becomes the "not recorded" text.
  if (visit.isValid())
    date = formatJalali(reservation.doDate.trimmed());
  else
    date = reservation.doDate.trimmed().isEmpty() ? QStringLiteral("ثبت نشده") : reservation.doDate;
  const QString start = companionHhmm(reservation.startTime);
  const QString end = companionHhmm(reservation.endTime);
  if (!start.isEmpty()) return date + QStringLiteral(" | ") + start + (end.isEmpty() ? QString() : QStringLiteral(" تا ") + end);
  if (!visit.isValid()) return date;
  // Midnight is taken as a date without a time, so "00:00" isn't shown as a visit time. A visit at
  // 14:30 without a slot gives "date | 14:30".
  if (visit.time().hour() == 0 && visit.time().minute() == 0) return date;
  return date + QStringLiteral(" | ") + visit.toString(QStringLiteral("HH:mm"));
}

QString companionReservationModeText(CompanionReservationMode mode) {
  // The kit's visit texts, with the page's own word for an unknown mode.
  return mode == CompanionReservationMode::unknown ? QStringLiteral("نوع نامشخص") : reserveVisitTypeText(mode);
}

QList<CompanionReservation> companionVisibleReservations(const QList<CompanionReservation>& items, CompanionReservationKind kind,
                                                        CompanionReservationFilter filter) {
  // The items are not consulted for this kind: its list is empty whatever the filter. The other
  // two kinds show the same reservations.
  if (kind == CompanionReservationKind::consultation) return {};
  // The visit instants sorted with the places of their reserves: a reserve is a large value,
  // moved many times by the sort, and copied once here.
  struct Entry {
    bool valid;
    qint64 at;
    qsizetype index;
  };
  std::vector<Entry> entries;
  entries.reserve(size_t(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (!companionReservationMatches(items[i], filter)) continue;
    const QDateTime at = displayVisitDate(items[i].doDate);
    // The index refers to the input list, which must stay unchanged until the copy below. The 0
    // stored for an invalid date is a filler that the comparison never reads.
    entries.push_back({at.isValid(), at.isValid() ? at.toMSecsSinceEpoch() : 0, i});
  }
  // Dated entries come before undated ones, then later instants before earlier ones. Two undated
  // entries compare as equal, which keeps the ordering strict, and the stable sort leaves them,
  // and visits at the same instant, in the order of the input.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.valid != b.valid) return a.valid;
    return a.valid && a.at > b.at;
  });
  QList<CompanionReservation> out;
  out.reserve(qsizetype(entries.size()));
  for (const Entry& entry : entries) out.append(items[entry.index]);
  return out;
}

ReservationCardArgs companionReservationCardArgs(const CompanionReservation& r) {
  ReservationCardArgs args;
  args.title = r.bookerName;
  args.avatarUrl = r.bookerPictureUrl;
  args.subtitle = QStringLiteral("رزرو #") + r.reserveCode;
  const CompanionDisplayStatus status = companionReservationDisplayStatus(r);
  args.statusLabel = status.text;
  args.statusColor = status.color;
  args.serviceTitle = r.serviceName;
  args.serviceDetail = r.packageNames.join(QStringLiteral("، "));
  args.dateText = companionReservationDateTime(r);
  args.placeText = companionReservationModeText(r.mode);
  args.phoneText = r.bookerMobile;
  QStringList pets;
  for (const CompanionReservationPet& pet : r.pets) pets.append(pet.name);
  args.petText = pets.join(QStringLiteral("، "));
  args.assignee = r.assigneeName;
  // The operator's final price replaces the package price once it is above zero. The package price
  // is shown here before discounts, unlike in companionReservationFinalAmount.
  args.amount = r.operatorFinalPrice > 0 ? r.operatorFinalPrice : r.packagePrice;
  args.paid = r.paidAmount();
  args.remaining = r.remainingAmount();
  return args;
}

double companionReservationFinalAmount(const CompanionReservation& r) {
  // The discounts are subtracted only from the package price; an operator's price is taken as it
  // is. A package of 500 with a discount of 50 and a rebate of 30 gives 420, and a discount of 600
  // would give a negative amount, which becomes 0.
  const double amount = r.operatorFinalPrice > 0 ? r.operatorFinalPrice : r.packagePrice - r.discount - r.rebatePrice;
  return std::max(0.0, amount);
}

QString companionReservationMoney(double amount) { return reserveMoneyText(amount); }

// The callbacks are taken by value and moved into the data only when their action is available.
// Otherwise the data's callback stays empty.
ReserveDetailData companionReservationDetailData(const CompanionReservation& r, std::function<void()> onCall, std::function<void()> onChat) {
  ReserveDetailData d;
  d.code = r.reserveCode;
  d.mode = r.mode;
  const CompanionDisplayStatus status = companionReservationDisplayStatus(r);
  d.statusLabel = status.text;
  d.statusColor = status.color;
  d.serviceName = r.serviceName;
  // The cover picture stands in only when the service has no picture of its own.
  d.serviceImageUrl = r.servicePictureUrl ? r.servicePictureUrl : r.coverPictureUrl;
  d.packages = r.packages;
  d.dateText = r.doDate.trimmed().isEmpty() ? QString() : formatJalali(r.doDate.trimmed());
  const QString start = companionHhmm(r.startTime);
  const QString end = companionHhmm(r.endTime);
  // Same slot form as in companionReservationDateTime, but kept apart from the date and left empty
  // without a start time.
  d.timeText = start.isEmpty() ? QString() : start + (end.isEmpty() ? QString() : QStringLiteral(" تا ") + end);
  d.paidAmount = r.paidAmount();
  const double finalAmount = companionReservationFinalAmount(r);
  d.finalAmount = finalAmount;
  // Payment state and operator progress are separate codes, each with the server's own name as its
  // fallback.
  d.financeStatus = displayCodeTitle(r.stateCode, r.stateName);
  d.progressStatus = displayCodeTitle(r.operatorStateCode, r.operatorStateName);
  d.userResponse = r.userResponse;
  d.ownerName = r.bookerName;
  d.ownerPhone = r.bookerMobile;
  d.ownerEmail = r.bookerEmail;
  d.ownerPictureUrl = r.bookerPictureUrl;
  for (const auto& [label, value] : r.bookerInfo) d.ownerRows.append(ReserveInfoRow{label, value, false});
  d.address = r.address;
  d.pets = r.pets;
  d.medical = isMedicalService(r.assistanceGroupId, r.serviceName, r.assistanceGroupName);
  // The operator's text has one place: the clinical report for a medical service, otherwise a note
  // row added further down. Changing one condition without the other would show it twice or lose
  // it.
  d.clinicalReport = d.medical ? r.operatorDetail : QString();

  const auto money = [](double amount) { return companionReservationMoney(amount); };
  // The discount row joins both reductions, matching what the final amount subtracts. The final
  // row reuses the value already put in finalAmount, so the sheet can't show two different totals.
  d.invoiceRows = {
      {QStringLiteral("مبلغ پکیج"), money(r.packagePrice)},
      {QStringLiteral("پیش\u200cپرداخت"), money(r.prePaymentPrice)},
      {QStringLiteral("پرداخت مستقیم"), money(r.paymentPrice)},
      {QStringLiteral("پرداخت کیف پول"), money(r.walletPrice)},
      {QStringLiteral("تخفیف"), money(r.discount + r.rebatePrice)},
      {QStringLiteral("هزینه مصرفی"), money(r.operatorStuffPrice)},
      {QStringLiteral("اجرت کارشناس"), money(r.operatorWagesPrice)},
      {QStringLiteral("مبلغ نهایی"), money(finalAmount), true},
      {QStringLiteral("جمع پرداختی"), money(r.paidAmount())},
      {QStringLiteral("مانده"), money(r.remainingAmount()), true},
  };
  // Trip rows follow the reservation's own rows, and the combined total is added only when it is
  // above zero, so a missing total doesn't appear as a zero sum.
  if (r.petTrip) {
    d.invoiceRows.append({QStringLiteral("هزینه سفر پتولان"), money(r.petTrip->price)});
    if (r.totalPrice > 0) d.invoiceRows.append({QStringLiteral("جمع رزرو و سفر"), money(r.totalPrice), true});
  }
  d.noteRows = {{QStringLiteral("توضیح کاربر"), r.bookerDetail}, {QStringLiteral("توضیح خدمت"), r.assistanceDetail}};
  if (!d.medical) d.noteRows.append({QStringLiteral("نتیجه کارشناس"), r.operatorDetail});
  d.noteRows.append({QStringLiteral("علت لغو"), r.cancelDetail});
  if (r.petTrip) d.noteRows.append({QStringLiteral("سفر پتولان"), r.petTrip->summary()});
  // The call status is set for in-app calls only; other reservations keep the default.
  if (r.isInAppCall()) d.callStatus = reserveCallStatus(r.isCanceled(), r.callEndDate, r.callStartDate);
  // The label is chosen together with the callback, so a reservation whose call can't be joined
  // has neither.
  if (r.canJoinCall()) {
    d.onCall = std::move(onCall);
    d.callLabel = r.isInAppVideo() ? QStringLiteral("پیوستن به تماس تصویری") : QStringLiteral("پیوستن به تماس صوتی");
  }
  // Chat is offered for online visits only and is withdrawn once the reservation is cancelled.
  if (r.mode == CompanionReservationMode::online && !r.isCanceled()) d.onChat = std::move(onChat);
  return d;
}

QString companionReservationChatLocation(const CompanionReservation& r) {
  return QStringLiteral("/reserve-chat/") + QString::number(r.id) + QStringLiteral("?name=") + displayEncoded(r.bookerName);
}

// The video flag is written as "1" or "0" because the call route reads it as a flag that is set by
// "1". Path and query names must stay in step with companionReserveCallRoute.
QString companionReservationCallLocation(const CompanionReservation& r) {
  return QStringLiteral("/reserve-call/") + QString::number(r.id) + QStringLiteral("?video=") + (r.isInAppVideo() ? QStringLiteral("1") : QStringLiteral("0")) +
         QStringLiteral("&name=") + displayEncoded(r.bookerName);
}

}  // namespace brivel
