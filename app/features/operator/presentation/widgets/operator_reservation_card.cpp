/*
 * Turns one reserve into the texts, amounts and menu of a reservation card. The constructor passes
 * the item through withActions(), which takes the plain card arguments and adds the menu and the
 * tap before the base card is built. The handlers hold their own copies of the item, so a card
 * keeps showing and reporting the reserve it was built from.
 */
#include "app/features/operator/presentation/widgets/operator_reservation_card.h"

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_overflow_menu.h"

namespace brivel {

namespace {

const QString kReport = QStringLiteral("ثبت نتیجه و تعرفه");
const QString kEditReport = QStringLiteral("ویرایش گزارش");
const QString kRecords = QStringLiteral("پرونده پزشکی پت");
const QString kNavigate = QStringLiteral("مسیریابی به موقعیت کاربر");

QWidget* menuFor(const OperatorReserveItem& item, const OperatorCardActions& actions) {
  QList<AppMenuAction> entries;
  const auto entry = [&item](const std::function<void(const OperatorReserveItem&)>& action) {
    // Both the action and the item are captured by value, because the menu calls this long after
    // the references passed to menuFor() are gone.
    return [action, item] { action(item); };
  };
  if (!item.isCancel && actions.report) entries.append({item.isCompleted ? kEditReport : kReport, entry(actions.report), std::nullopt});
  if (actions.records) entries.append({kRecords, entry(actions.records), std::nullopt});
  if (item.hasCoordinates() && actions.navigate) entries.append({kNavigate, entry(actions.navigate), std::nullopt});
  // A null trailing widget means the card gets no menu at all, rather than one that opens empty.
  if (entries.isEmpty()) return nullptr;
  auto* menu = new AppOverflowMenu(entries);
  menu->setObjectName(QStringLiteral("operatorReserveMenu"));
  return menu;
}

ReservationCardArgs withActions(const OperatorReserveItem& item, const OperatorCardActions& actions) {
  ReservationCardArgs args = operatorReservationCardArgs(item);
  args.trailing = menuFor(item, actions);
  if (actions.open) args.onTap = [open = actions.open, item] { open(item); };
  return args;
}

}  // namespace

QString operatorDateTimeLabel(const OperatorReserveItem& item) {
  // A missing or invalid time falls back to the raw label, so formatJalali() is not given an empty
  // date.
  if (!item.reserveDate || !item.reserveDate->isValid()) return item.dateLabel;
  const QString date = formatJalali(item.reserveDate->toString(Qt::ISODate));
  return date + QStringLiteral(" | ") + (item.timeLabel.isEmpty() ? formatTehranTime(*item.reserveDate) : item.timeLabel);
}

ReservationCardArgs operatorReservationCardArgs(const OperatorReserveItem& item) {
  ReservationCardArgs args;
  args.title = item.bookerName;
  args.avatarUrl = item.bookerPictureUrl;
  args.subtitle = QStringLiteral("رزرو #") + toPersianDigits(QString::number(item.id));
  args.statusLabel = item.statusTitle;
  args.statusColor = companionStatusColor(item.statusKind);
  args.serviceTitle = item.serviceName;
  args.serviceDetail = item.packageName;
  // One digit set on screen: the labels are read with Latin digits.
  args.dateText = toPersianDigits(operatorDateTimeLabel(item));
  args.placeText = item.modeLabel;
  args.phoneText = toPersianDigits(item.bookerMobile);
  args.petText = item.petName;
  args.venueText = item.companionName;
  // A positive operator price wins, otherwise the package price is used: 0 and 500000 give 500000,
  // 650000 and 500000 give 650000.
  args.amount = item.operatorFinalPrice > 0 ? item.operatorFinalPrice : item.price;
  args.paid = item.paidAmount();
  args.remaining = item.remainingAmount();
  return args;
}

// Repeats the conditions and order of menuFor() without looking at the actions, so a change to one
// has to be made in the other.
QStringList operatorReserveMenuLabels(const OperatorReserveItem& item) {
  QStringList labels;
  if (!item.isCancel) labels << (item.isCompleted ? kEditReport : kReport);
  labels << kRecords;
  if (item.hasCoordinates()) labels << kNavigate;
  return labels;
}

OperatorReservationCard::OperatorReservationCard(const OperatorReserveItem& item, const OperatorCardActions& actions, QWidget* parent)
    : ReservationCard(withActions(item, actions), parent), id_(item.id) {
  setObjectName(QStringLiteral("operatorReserve_%1").arg(item.id));
}

}  // namespace brivel
