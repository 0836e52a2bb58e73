// What the reservations page and its detail sheet show of a centre reservation, as plain
// functions: the display state and its filters, the status colour, the visit's date and time,
// the card's slots, the detail body's data and the locations of the reserve's chat and call.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/status/companion_status_kind.h"
#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/companion_reservation_data.h"

namespace brivel {

enum class CompanionReservationKind { all, service, consultation };
enum class CompanionReservationFilter { all, pending, paid, prepaid, completed, canceled };
enum class CompanionReservationDisplayState { pending, paid, prepaid, completed, canceled };

inline constexpr CompanionReservationKind kCompanionReservationKinds[] = {CompanionReservationKind::all, CompanionReservationKind::service,
                                                                         CompanionReservationKind::consultation};
inline constexpr CompanionReservationFilter kCompanionReservationFilters[] = {
    CompanionReservationFilter::all,      CompanionReservationFilter::pending,   CompanionReservationFilter::paid,
    CompanionReservationFilter::prepaid,  CompanionReservationFilter::completed, CompanionReservationFilter::canceled};

QString companionReservationKindLabel(CompanionReservationKind kind);
// "kind" of the location: "consultation" opens that kind, anything else all.
CompanionReservationKind companionReservationKindOf(const std::optional<QString>& kindText);

CompanionReservationDisplayState companionReservationDisplayState(const CompanionReservation& reservation);
QString companionReservationFilterLabel(CompanionReservationFilter filter);
bool companionReservationMatches(const CompanionReservation& reservation, CompanionReservationFilter filter);

struct CompanionDisplayStatus {
  QString text;
  AdaptiveColor color;
};
CompanionDisplayStatus companionReservationDisplayStatus(const CompanionReservation& reservation);

// "9:05:00" → "09:05"; anything that does not begin with a clock time comes back trimmed.
QString companionHhmm(const QString& text);
// The visit's Jalali date with its slot ("… | 09:05 تا 10:30"), or its time of day, or
// "ثبت نشده" without a date.
QString companionReservationDateTime(const CompanionReservation& reservation);
QString companionReservationModeText(CompanionReservationMode mode);

// The reservations the list shows for a kind and a filter: newest visit first, undated last.
QList<CompanionReservation> companionVisibleReservations(const QList<CompanionReservation>& items, CompanionReservationKind kind,
                                                        CompanionReservationFilter filter);

// The shared card's slots (without trailing control and tap).
ReservationCardArgs companionReservationCardArgs(const CompanionReservation& reservation);

// The final amount of the detail: the result's when there is one, else the package price less
// its discounts; never below zero.
double companionReservationFinalAmount(const CompanionReservation& reservation);
// The money form of the detail: grouped digits and " تومان".
QString companionReservationMoney(double amount);
ReserveDetailData companionReservationDetailData(const CompanionReservation& reservation, std::function<void()> onCall,
                                                 std::function<void()> onChat);

// "/reserve-chat/<id>?name=…" and "/reserve-call/<id>?video=1|0&name=…", the name percent-encoded.
QString companionReservationChatLocation(const CompanionReservation& reservation);
QString companionReservationCallLocation(const CompanionReservation& reservation);

}  // namespace brivel
