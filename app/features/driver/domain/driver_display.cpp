/*
 * Turns trips, map positions and online time into the Persian texts, badges, map margins and sheet
 * sizes of the driver's screens. Nothing is kept between calls: the current time, the screen
 * height and the trips come in as arguments, so no order of calls is needed. A distance comes from
 * a trip or from two points and is then worded as a length or a duration. Much else hangs on
 * progressStageId: up to 1 the driver heads for the origin, 2 waits for the pet, 3 drives to the
 * destination and 4 is finished. Several functions test those bounds on their own, so a change to
 * the stages has to reach them together.
 */
#include "app/features/driver/domain/driver_display.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/utils/digits.h"

namespace brivel {

namespace {

constexpr double kEarthDiameterKm = 12742;
constexpr double kDrivingKmPerHour = 28;
// mergeTripDetail compares a detail's passenger name with this text character for character, and
// on a match takes the listed name instead.
const QString kPlaceholderPassenger = QStringLiteral("کاربر بریول");

// Absent, empty and whitespace-only labels count alike. A false result also guarantees a value,
// which is why callers dereference the label right after the check.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// Great-circle distance by the haversine formula, so a straight line over the ground and not a
// road length. One degree of longitude along the equator gives h of about 0.0000762 and a result
// of about 111.2 km. An invalid point at either end gives no distance rather than zero.
std::optional<double> driverDistanceKm(const BrivelMapPoint& from, const BrivelMapPoint& to) {
  if (!from.isValid() || !to.isValid()) return std::nullopt;
  constexpr double radians = std::numbers::pi / 180;
  const double lat1 = from.lat() * radians;
  const double lat2 = to.lat() * radians;
  const double h = 0.5 - std::cos(lat2 - lat1) / 2 + std::cos(lat1) * std::cos(lat2) * (1 - std::cos((to.lng() - from.lng()) * radians)) / 2;
  // Rounding can push h slightly outside 0 to 1, for instance with points on opposite sides of the
  // globe, and the root or the arcsine would then be NaN.
  return kEarthDiameterKm * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

// Assumes one average speed for every trip: 7 km gives 7 / 28 * 60 = 15 minutes. The floor of 1
// keeps 0.2 km, which rounds to 0, from reading as no time at all. The distance must be finite,
// because casting NaN or infinity to int is undefined; driverMinutesText checks that first.
int driverDurationMinutes(double km) { return std::max(1, int(std::round(km / kDrivingKmPerHour * 60))); }

// The unit is chosen before rounding: 0.35 becomes 350 metres, and 0.9996 becomes 1000 metres
// rather than 1 kilometre. An unknown distance shows a dash here, while driverMinutesText returns
// an empty string for it.
QString driverDistanceText(std::optional<double> km) {
  if (!km || !std::isfinite(*km)) return QStringLiteral("—");
  if (*km < 1) return formatPersianNumber(std::round(*km * 1000), 0) + QStringLiteral(" متر");
  return formatPersianNumber(*km, 1) + QStringLiteral(" کیلومتر");
}

QString driverMinutesText(std::optional<double> km) {
  if (!km || !std::isfinite(*km)) return {};
  return QStringLiteral("~") + formatPersianNumber(driverDurationMinutes(*km), 0) + QStringLiteral(" دقیقه");
}

// A distance carried by the trip wins; the straight line between its ends is only the fallback and
// tends to be shorter than the drive.
std::optional<double> driverTripLengthKm(const DriverTrip& trip) {
  if (trip.distanceKm) return trip.distanceKm;
  return driverDistanceKm(trip.origin(), trip.destination());
}

// Starts from the detail and puts back what only the list entry knows. For the links to a service
// or reservation a value set in the list wins, and either side can raise the two flags. The
// schedule, options and passenger go the other way: the listed value only fills a gap. A field not
// named here comes from the detail even when it is empty, so a new list-only field needs its own
// line.
DriverTrip mergeTripDetail(const DriverTrip& listed, const DriverTrip& detail) {
  DriverTrip merged = detail;
  merged.petVolanServiceScheduleId = listed.petVolanServiceScheduleId ? listed.petVolanServiceScheduleId : detail.petVolanServiceScheduleId;
  merged.companionReserveId = listed.companionReserveId ? listed.companionReserveId : detail.companionReserveId;
  merged.pansionReserveId = listed.pansionReserveId ? listed.pansionReserveId : detail.pansionReserveId;
  merged.schoolReserveId = listed.schoolReserveId ? listed.schoolReserveId : detail.schoolReserveId;
  merged.isServiceOccurrence = listed.isServiceOccurrence || detail.isServiceOccurrence;
  merged.isScheduled = listed.isScheduled || detail.isScheduled;
  if (!detail.tripStartAt.isValid()) merged.tripStartAt = listed.tripStartAt;
  if (!detail.scheduledDateLabel) merged.scheduledDateLabel = listed.scheduledDateLabel;
  if (!detail.scheduledTimeLabel) merged.scheduledTimeLabel = listed.scheduledTimeLabel;
  if (!detail.scheduledDepartureAt) merged.scheduledDepartureAt = listed.scheduledDepartureAt;
  if (detail.serviceSchedules.isEmpty()) merged.serviceSchedules = listed.serviceSchedules;
  if (detail.optionItems.isEmpty()) merged.optionItems = listed.optionItems;
  if (detail.optionDetails.isEmpty()) merged.optionDetails = listed.optionDetails;
  // A detail whose only pet has id 1 counts as bringing no pets of its own, so the listed pets
  // replace it, even if that list is empty.
  if (detail.pets.size() == 1 && detail.pets.first().id == 1) merged.pets = listed.pets;
  if (detail.passengerName == kPlaceholderPassenger) merged.passengerName = listed.passengerName;
  if (detail.passengerMobile.isEmpty()) merged.passengerMobile = listed.passengerMobile;
  return merged;
}

QString driverMoneyText(double amount) { return formatPersianNumber(amount, 0) + QStringLiteral(" تومان"); }

// An instant trip reads as "right now" whatever date labels it carries. Other kinds join the
// labels they have, and only a service adds its weekday and only a reserve its source. With no
// labels and no source the result is empty.
QString driverKindBannerDetail(const DriverTrip& trip) {
  const DriverTripKind kind = trip.kind();
  QStringList schedule;
  if (kind == DriverTripKind::service && !trip.startWeekdayLabel().isEmpty()) schedule << trip.startWeekdayLabel();
  if (!blank(trip.scheduledDateLabel)) schedule << trip.scheduledDateLabel->trimmed();
  if (!blank(trip.scheduledTimeLabel)) schedule << QStringLiteral("ساعت ") + trip.scheduledTimeLabel->trimmed();
  QStringList parts;
  if (kind == DriverTripKind::instant)
    parts << QStringLiteral("همین حالا");
  else if (!schedule.isEmpty())
    parts << schedule.join(QStringLiteral(" · "));
  if (kind == DriverTripKind::reserve)
    if (const std::optional<QString> source = trip.sourceLabel()) parts << *source;
  return toPersianDigits(parts.join(QStringLiteral(" · ")));
}

// The time label alone decides: without it the trip reads as leaving now, even when a date label
// is present.
QString driverDepartureText(const DriverTrip& trip) {
  if (blank(trip.scheduledTimeLabel)) return QStringLiteral("همین حالا");
  QStringList parts;
  if (trip.kind() == DriverTripKind::service && !trip.startWeekdayLabel().isEmpty()) parts << trip.startWeekdayLabel();
  if (!blank(trip.scheduledDateLabel)) parts << trip.scheduledDateLabel->trimmed();
  parts << trip.scheduledTimeLabel->trimmed();
  return toPersianDigits(parts.join(QLatin1Char(' ')));
}

QString driverTripShapeText(const DriverTrip& trip) {
  if (trip.roundTrip) return QStringLiteral("رفت و برگشت");
  if (trip.isReturnLeg) return QStringLiteral("یک‌طرفه (برگشت)");
  return QStringLiteral("یک‌طرفه");
}

QString driverTripShapeSubline(const DriverTrip& trip) {
  QStringList parts;
  if (!trip.stops.isEmpty()) parts << formatPersianNumber(double(trip.stops.size()), 0) + QStringLiteral(" توقف");
  if (trip.stopMinutes > 0) parts << QStringLiteral("توقف ") + toPersianDigits(trip.stopMinutesLabel());
  return parts.join(QStringLiteral(" • "));
}

namespace {

// The first match wins, so a trip tied to a periodic service is named as one even if it also
// carries a reservation id.
QString upcomingKindText(const DriverTrip& trip) {
  if (trip.petVolanServiceScheduleId || trip.isServiceOccurrence) return QStringLiteral("سرویس دوره‌ای پتولان");
  if (trip.companionReserveId) return QStringLiteral("رزرو خدمت کلینیک/همراه");
  if (trip.pansionReserveId) return QStringLiteral("رزرو پانسیون");
  if (trip.schoolReserveId) return QStringLiteral("رزرو مدرسه");
  return QStringLiteral("سفر رزروشده");
}

}  // namespace

// The first trip is announced as the nearest one, but nothing is sorted here, so the list must
// arrive with the soonest trip in front. With several trips the text gives their count and the
// first one's kind; date and time appear only for a single trip.
QString driverUpcomingBannerText(const QList<DriverTrip>& trips) {
  if (trips.isEmpty()) return {};
  const DriverTrip& first = trips.first();
  if (trips.size() > 1)
    return formatPersianNumber(double(trips.size()), 0) + QStringLiteral(" سفر رزروشده/سرویس در پیش دارید — نزدیک‌ترین: ") + upcomingKindText(first);
  QStringList time;
  if (!blank(first.scheduledDateLabel)) time << first.scheduledDateLabel->trimmed();
  if (!blank(first.scheduledTimeLabel)) time << QStringLiteral("ساعت ") + first.scheduledTimeLabel->trimmed();
  QStringList parts{upcomingKindText(first)};
  if (!time.isEmpty()) parts << time.join(QStringLiteral("  ·  "));
  return toPersianDigits(parts.join(QStringLiteral(" · ")));
}

// Cancellation is tested first, so a trip canceled at stage 4 does not read as finished. An
// initiator other than 1, including an unset one, is shown as the user. Stage 4 counts as finished
// even while the status still says otherwise.
DriverTripBadge driverTripBadge(const DriverTrip& trip) {
  if (trip.statusKind == TripStatusKind::canceled)
    return {trip.cancelInitiatorId == 1 ? QStringLiteral("لغو توسط راننده") : QStringLiteral("لغو توسط کاربر"), DriverTripBadgeTone::canceled};
  if (trip.statusKind == TripStatusKind::completed || trip.progressStageId == 4) return {QStringLiteral("تکمیل شده"), DriverTripBadgeTone::finished};
  return {tripStatusLabel(trip.statusKind), DriverTripBadgeTone::open};
}

// 3725 seconds give 1:02:05. Hours are neither padded nor wrapped into days, so 90000 seconds give
// 25:00:00. The exact moment of expiry still shows 0:00:00; after it there is no text.
std::optional<QString> driverOnlineRemainingText(const QDateTime& expiresAt, const QDateTime& nowUtc) {
  if (!expiresAt.isValid()) return std::nullopt;
  const qint64 seconds = nowUtc.secsTo(expiresAt);
  if (seconds < 0) return std::nullopt;
  const QString text = QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return toPersianDigits(text);
}

// Compares whole minutes: 899 seconds divide down to 14 and warn, 900 give 15 and do not. An
// expiry already past warns too, though driverOnlineRemainingText has nothing to show by then.
bool driverOnlineRemainingWarns(const QDateTime& expiresAt, const QDateTime& nowUtc) {
  return expiresAt.isValid() && nowUtc.secsTo(expiresAt) / 60 < 15;
}

// --- The map's camera ----------------------------------------------------------------------

std::optional<DriverMapFit> driverMapFit(const std::optional<DriverTrip>& trip, const BrivelMapPoint& driver, bool showDriver,
                                         bool interactive, double bottomPadding) {
  if (!trip) return std::nullopt;
  DriverMapFit fit;
  if (showDriver && driver.isValid()) fit.points << driver;
  for (const BrivelMapPoint& place : {trip->origin(), trip->destination()})
    if (place.isValid()) fit.points << place;
  // A single valid point is enough for a fit, so whoever applies it must cope with an area of no
  // size.
  if (fit.points.isEmpty()) return std::nullopt;
  const double side = interactive ? 50 : 40;
  fit.padding = QMarginsF(side, interactive ? 130 : 70, side, bottomPadding);
  return fit;
}

// Only the trip's presence, id and stage count; an edited address on the same trip is not reported
// as a change.
bool driverMapTripChanged(const std::optional<DriverTrip>& before, const std::optional<DriverTrip>& after) {
  if (bool(before) != bool(after)) return true;
  if (!before) return false;
  return before->id != after->id || before->progressStageId != after->progressStageId;
}

// Gaining a position counts as a move, losing one does not. The threshold of 0.0002 degrees is
// about 22 metres of latitude, and less on the ground for longitude away from the equator. Small
// steps add up only if the caller keeps `before` at the last position it acted on.
bool driverMapDriverMoved(const BrivelMapPoint& before, const BrivelMapPoint& after) {
  if (before.isValid() != after.isValid()) return after.isValid();
  if (!after.isValid()) return false;
  return std::abs(before.lat() - after.lat()) > 0.0002 || std::abs(before.lng() - after.lng()) > 0.0002;
}

// From stage 2 the driver already stands at the origin, so the target switches to the destination.
// driverNavigationLabel and driverHeadsToDestination use the same bound and must agree with it, or
// the button would name one place and lead to another. The returned place is not checked for
// validity.
BrivelMapPoint driverNavigationTarget(const std::optional<DriverTrip>& trip, const BrivelMapPoint& driver) {
  if (!trip) return driver;
  return trip->progressStageId > 1 ? trip->destination() : trip->origin();
}

QString driverNavigationLabel(const std::optional<DriverTrip>& trip) {
  if (!trip) return QStringLiteral("مسیریاب‌ها");
  return trip->progressStageId > 1 ? QStringLiteral("مسیریابی به مقصد") : QStringLiteral("مسیریابی به مبدأ");
}

double driverMapZoomStep(double zoom, double step) { return std::clamp(zoom + step, 4.0, 19.0); }

double driverDashboardFitPadding(bool offerSheetUp, double reportedSheetHeight, double screenHeight) {
  if (!offerSheetUp) return 290;
  if (reportedSheetHeight > 0) return reportedSheetHeight + 24;
  // Until the sheet reports its height it is estimated at 55% of the screen, leaving 280 free
  // where possible: 800 gives 440, 500 gives 220 and 300 gives 120. The inner max keeps the upper
  // bound from falling below the lower one, which std::clamp does not allow.
  return std::clamp(screenHeight * 0.55, 120.0, std::max(120.0, screenHeight - 280));
}

// --- The offer sheet's size ------------------------------------------------------------------

namespace offer_sheet {

// A downward drag has a positive dy and shrinks the sheet: 80 on a screen of 800 takes off 0.1. A
// height of zero or less leaves the fraction alone instead of dividing by it.
double dragged(double fraction, double dy, double screenHeight) {
  if (screenHeight <= 0) return fraction;
  return std::clamp(fraction - dy / screenHeight, kMinFraction, kMaxFraction);
}

// Picks the nearest of the rest points 0.3, 0.46 and 0.8: 0.4 goes to 0.46 and 0.65 to 0.8.
double snapped(double fraction) {
  double best = 0.3;
  for (double point : {0.46, 0.8})
    if (std::abs(point - fraction) < std::abs(best - fraction)) best = point;
  return best;
}

// Switches between the two upper rest points only; a sheet resting at 0.3 opens straight to 0.8.
double toggled(double fraction) { return fraction >= 0.6 ? 0.46 : 0.8; }

int chromeHeight(int offers) { return offers >= 2 ? 70 : 40; }

// The fraction covers only part of the sheet, and the chrome comes on top: 0.46 of 800 with two
// offers is 368 + 70 = 438.
double reportedHeight(double fraction, double screenHeight, int offers) { return screenHeight * fraction + chromeHeight(offers); }

// Limits the start page to the offers present and to the first hundred. With no offers the inner
// minimum is -1, which the outer max turns into 0, as it does a negative selection.
int initialPage(int selectedIndex, int offers) { return std::max(0, std::min(selectedIndex, std::min(offers - 1, 99))); }

}  // namespace offer_sheet

}  // namespace brivel

namespace brivel {

// The finished case comes first, so a completed trip whose stage lags behind is not offered
// another step. A stage below 1 is treated as 1. On the outward leg of a round trip, the last step
// announces the way back instead of the end.
DriverMainButton driverMainButton(const DriverTrip& trip) {
  const qint64 stage = trip.progressStageId;
  if (trip.statusKind == TripStatusKind::completed || stage >= 4)
    return {DriverMainButtonAction::dismiss, DriverMainButtonTone::finish,
            trip.isReturnLeg ? QStringLiteral("پایان سفر رفت‌وبرگشت و دریافت سفر جدید") : QStringLiteral("پایان سفر و دریافت سفر جدید")};
  if (stage <= 1)
    return {DriverMainButtonAction::nextStage, DriverMainButtonTone::origin,
            trip.isReturnLeg ? QStringLiteral("رسیدن به مبدأ برگشت") : QStringLiteral("به مبدأ رسیدم")};
  if (stage == 2) return {DriverMainButtonAction::nextStage, DriverMainButtonTone::pickup, QStringLiteral("پت تحویل گرفته شد و حرکت به مقصد")};
  return {DriverMainButtonAction::nextStage, DriverMainButtonTone::destination,
          trip.roundTrip && !trip.isReturnLeg ? QStringLiteral("رسیدن به مقصد رفت و آغاز لگ برگشت") : QStringLiteral("به مقصد رسیدم و اتمام سفر")};
}

bool driverHeadsToDestination(const DriverTrip& trip) { return trip.progressStageId > 1; }

DriverStepState driverStepState(int step, qint64 stage) {
  if (stage == step) return DriverStepState::current;
  return stage >= step ? DriverStepState::reached : DriverStepState::ahead;
}

QString driverStepLabel(int step, bool returnLeg) {
  switch (step) {
    case 1: return returnLeg ? QStringLiteral("در راه برگشت") : QStringLiteral("در راه مبدأ");
    case 2: return QStringLiteral("رسیدن به مبدأ");
    case 3: return QStringLiteral("تحویل پت");
    default: return returnLeg ? QStringLiteral("مقصد نهایی") : QStringLiteral("رسیدن به مقصد");
  }
}

// Expects the stage that was on screen when the driver pressed the button, not the one that
// follows: 1 confirms the arrival at the origin.
QString driverStageRecordedText(qint64 stageShown) {
  if (stageShown <= 1) return QStringLiteral("رسیدن به مبدأ با موفقیت ثبت شد.");
  if (stageShown == 2) return QStringLiteral("تحویل پت ثبت شد و سفر به سمت مقصد آغاز شد.");
  return QStringLiteral("سفر با موفقیت به پایان رسید.");
}

// Branches like driverMainButton but has no finished case: stage 4 gets the same words as stage 3.
QString driverNextStageLabel(const DriverTrip& trip) {
  const qint64 stage = trip.progressStageId;
  if (stage <= 1) return trip.isReturnLeg ? QStringLiteral("رسیدم به مبدأ برگشت") : QStringLiteral("به مبدأ رسیدم");
  if (stage == 2) return QStringLiteral("پت را تحویل گرفتم");
  if (trip.roundTrip && !trip.isReturnLeg) return QStringLiteral("به مقصد رفت رسیدم و شروع برگشت");
  return QStringLiteral("به مقصد رسیدم و پایان ") + driverTripKindNoun(trip.kind());
}

// The current trip leads its list: pending while it is requested, accepted while it is active. It
// is skipped among the available trips, so it cannot appear there twice, and if `upcoming` already
// holds it, that entry stands in its own place. Instant trips are dropped from both lists.
DriverUpcomingLists driverUpcomingLists(const std::optional<DriverTrip>& current, const QList<DriverTrip>& available,
                                        const QList<DriverTrip>& upcoming) {
  DriverUpcomingLists lists;
  const auto keep = [](QList<DriverTrip>& into, const DriverTrip& trip) {
    if (trip.kind() != DriverTripKind::instant) into.append(trip);
  };
  if (current && current->isRequested()) keep(lists.pending, *current);
  for (const DriverTrip& trip : available)
    if (!current || trip.id != current->id) keep(lists.pending, trip);
  const bool currentListed =
      current && std::any_of(upcoming.begin(), upcoming.end(), [&](const DriverTrip& trip) { return trip.id == current->id; });
  if (current && current->isActive() && !currentListed) keep(lists.accepted, *current);
  for (const DriverTrip& trip : upcoming) keep(lists.accepted, trip);
  return lists;
}

// Splits trips in two, services against everything else, so any tab other than service accepts the
// same trips.
bool driverInUpcomingTab(const DriverTrip& trip, DriverTripKind tab) {
  return (trip.kind() == DriverTripKind::service) == (tab == DriverTripKind::service);
}

// Returns positions in `trips`, in their order, which hold only while that list stays unchanged.
// Filter 1 keeps finished trips, 2 canceled ones, and any other value keeps all. The query may
// match any one of the name, the two addresses or part of the id: 12 finds trip 3125.
QList<int> driverHistoryMatches(const QList<DriverTrip>& trips, int filter, const QString& query) {
  const QString needle = query.trimmed();
  QList<int> out;
  out.reserve(trips.size());
  for (int i = 0; i < int(trips.size()); ++i) {
    const DriverTrip& trip = trips[i];
    if (filter == 1 && !(trip.statusKind == TripStatusKind::completed || trip.progressStageId == 4)) continue;
    if (filter == 2 && trip.statusKind != TripStatusKind::canceled) continue;
    // Compared without case rather than lowered: no copy of three texts per trip and keystroke.
    if (!needle.isEmpty() && !trip.passengerName.contains(needle, Qt::CaseInsensitive) && !trip.originAddress.contains(needle, Qt::CaseInsensitive) &&
        !trip.destinationAddress.contains(needle, Qt::CaseInsensitive) && !QString::number(trip.id).contains(needle))
      continue;
    out.append(i);
  }
  return out;
}

QList<DriverTrip> driverHistoryFiltered(const QList<DriverTrip>& trips, int filter, const QString& query) {
  QList<DriverTrip> out;
  for (const int i : driverHistoryMatches(trips, filter, query)) out.append(trips[i]);
  return out;
}

// Only the cancellation texts are shorter here; the rest comes from driverTripBadge. The meaning
// of initiator 1 is tested in both and must stay the same.
DriverTripBadge driverHistoryPill(const DriverTrip& trip) {
  if (trip.statusKind == TripStatusKind::canceled)
    return {trip.cancelInitiatorId == 1 ? QStringLiteral("لغو راننده") : QStringLiteral("لغو کاربر"), DriverTripBadgeTone::canceled};
  return driverTripBadge(trip);
}

QString driverHistoryPetsText(const QList<DriverPetItem>& pets) {
  QStringList parts;
  for (const DriverPetItem& pet : pets) {
    QStringList about;
    if (!pet.kind.trimmed().isEmpty()) about << pet.kind;
    if (!pet.breed.trimmed().isEmpty()) about << pet.breed;
    parts << (about.isEmpty() ? pet.name : pet.name + QStringLiteral(" (") + about.join(QStringLiteral(" / ")) + QStringLiteral(")"));
  }
  return parts.join(QStringLiteral("، "));
}

// The test is written as a negated comparison so that NaN is rejected along with zero and negative
// lengths.
std::optional<QString> driverHistoryDistanceText(std::optional<double> km) {
  if (!km || !(*km > 0)) return std::nullopt;
  // Twelve significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. This format drops
  // trailing zeros, hence the ".0" added to a whole number: 12 becomes 12.0 before its digits and
  // separator turn Persian.
  QString text = QString::number(*km, 'g', 12);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return toPersianDigits(text).replace(QLatin1Char('.'), QChar(0x066B)) + QStringLiteral(" کیلومتر");
}

}  // namespace brivel
