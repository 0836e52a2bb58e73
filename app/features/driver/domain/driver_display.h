// What the driver's screens compute before they draw: distances and minute estimates on one
// formula for map and card, the texts built from a trip, the fresh detail merged over a listed
// record, the map's camera rules and the offer sheet's sizes. Pure: every input is an argument.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

// Great-circle kilometres on a sphere 12,742 km across; none when either point is invalid.
std::optional<double> driverDistanceKm(const BrivelMapPoint& from, const BrivelMapPoint& to);
// At 28 km/h, rounded half away from zero, at least 1.
int driverDurationMinutes(double km);
// "۴۵۰ متر" below 1 km, "۱۴ کیلومتر", "۱٬۲۳۴٫۶ کیلومتر"; "—" for none.
QString driverDistanceText(std::optional<double> km);
// "~۳۰ دقیقه"; empty for none.
QString driverMinutesText(std::optional<double> km);
// The trip's own distance when the server gave one, else origin to destination.
std::optional<double> driverTripLengthKm(const DriverTrip& trip);

// The fresh detail with the listed record's reserve ids, flags, schedule and lists where the
// detail has none (its placeholder pet and passenger name count as none).
DriverTrip mergeTripDetail(const DriverTrip& listed, const DriverTrip& detail);

// Amounts as the screens show them: Persian digits, grouped, " تومان".
QString driverMoneyText(double amount);
// The kind banner's detail line (schedule, source); empty when there is nothing to add.
QString driverKindBannerDetail(const DriverTrip& trip);
// "زمان حرکت" of the offer card.
QString driverDepartureText(const DriverTrip& trip);
// "نوع سفر" of the offer card and its sub-line.
QString driverTripShapeText(const DriverTrip& trip);
QString driverTripShapeSubline(const DriverTrip& trip);
// The dashboard's line about the reserved trips ahead (the first one named).
QString driverUpcomingBannerText(const QList<DriverTrip>& trips);
// The detail sheet's badge: its text and whether it is the cancelled, the finished or the open one.
enum class DriverTripBadgeTone { canceled, finished, open };
struct DriverTripBadge {
  QString label;
  DriverTripBadgeTone tone = DriverTripBadgeTone::open;
};
DriverTripBadge driverTripBadge(const DriverTrip& trip);
// The remaining online time as H:MM:SS (hours not limited); none when nothing is to be shown.
std::optional<QString> driverOnlineRemainingText(const QDateTime& expiresAt, const QDateTime& nowUtc);
// Below 15 whole minutes the countdown warns.
bool driverOnlineRemainingWarns(const QDateTime& expiresAt, const QDateTime& nowUtc);

// --- The map's camera ----------------------------------------------------------------------

struct DriverMapFit {
  QList<BrivelMapPoint> points;  // only valid ones
  QMarginsF padding;             // left, top, right, bottom in pixels
  double maxZoom = 16;
};
// What the camera fits for `trip`; none without a trip or without a valid point to show (the
// camera then recentres on the driver, when there is a driver to centre on).
std::optional<DriverMapFit> driverMapFit(const std::optional<DriverTrip>& trip, const BrivelMapPoint& driver, bool showDriver,
                                         bool interactive, double bottomPadding);
// A new trip or stage moves the camera; so does a new bottom padding.
bool driverMapTripChanged(const std::optional<DriverTrip>& before, const std::optional<DriverTrip>& after);
// More than 0.0002 degree in either direction; a first fix counts as a move.
bool driverMapDriverMoved(const BrivelMapPoint& before, const BrivelMapPoint& after);
// Where the navigation button leads (invalid: nowhere) and its label.
BrivelMapPoint driverNavigationTarget(const std::optional<DriverTrip>& trip, const BrivelMapPoint& driver);
QString driverNavigationLabel(const std::optional<DriverTrip>& trip);
// A zoom step kept within the map's 4 to 19.
double driverMapZoomStep(double zoom, double step);
// The dashboard's bottom padding for the fit: above the offer sheet while it is up.
double driverDashboardFitPadding(bool offerSheetUp, double reportedSheetHeight, double screenHeight);

// --- The offer sheet's size ------------------------------------------------------------------

namespace offer_sheet {
inline constexpr double kInitialFraction = 0.46;
inline constexpr double kMinFraction = 0.24;
inline constexpr double kMaxFraction = 0.86;
inline constexpr int kMinPagesHeight = 220;
inline constexpr int kMaxWidth = 620;
// Dragging by `dy` pixels (down positive) on a screen `screenHeight` tall.
double dragged(double fraction, double dy, double screenHeight);
// The nearest of 0.3, 0.46 and 0.8; a tie goes to the lower one.
double snapped(double fraction);
// From 0.6 on it collapses to 0.46, below it expands to 0.8.
double toggled(double fraction);
int chromeHeight(int offers);
// What the sheet reports as its height.
double reportedHeight(double fraction, double screenHeight, int offers);
// The page the sheet starts on.
int initialPage(int selectedIndex, int offers);
}  // namespace offer_sheet

}  // namespace brivel

namespace brivel {

// --- The running trip, the upcoming cards and the history ---------------------------------

// The running trip's one main button: what it does and how it reads.
enum class DriverMainButtonAction { dismiss, nextStage };
enum class DriverMainButtonTone { finish, origin, pickup, destination };
struct DriverMainButton {
  DriverMainButtonAction action = DriverMainButtonAction::nextStage;
  DriverMainButtonTone tone = DriverMainButtonTone::origin;
  QString label;
};
DriverMainButton driverMainButton(const DriverTrip& trip);
// Where the running trip drives to now: the origin until the pet's pick-up stage, then the destination.
bool driverHeadsToDestination(const DriverTrip& trip);

// A stepper's step (1 to 4) at a stage: the current one, one already passed, or one ahead.
enum class DriverStepState { current, reached, ahead };
DriverStepState driverStepState(int step, qint64 stage);
QString driverStepLabel(int step, bool returnLeg);

// The dashboard's toast after a stage was recorded, by the stage shown before it.
QString driverStageRecordedText(qint64 stageShown);
// The upcoming card's stage button.
QString driverNextStageLabel(const DriverTrip& trip);

// The upcoming page's two lists: the current trip first where it belongs, each trip once,
// instant trips left out.
struct DriverUpcomingLists {
  QList<DriverTrip> pending;
  QList<DriverTrip> accepted;
};
DriverUpcomingLists driverUpcomingLists(const std::optional<DriverTrip>& current, const QList<DriverTrip>& available,
                                        const QList<DriverTrip>& upcoming);
// The service tab holds the service trips, the reserve tab every other one.
bool driverInUpcomingTab(const DriverTrip& trip, DriverTripKind tab);

// The history's status filter: 0 all, 1 completed, 2 cancelled; the search over passenger,
// origin, destination and id, trimmed and without case.
QList<DriverTrip> driverHistoryFiltered(const QList<DriverTrip>& trips, int filter, const QString& query);
// The same as positions in `trips`: what the page shows per keystroke, with no trip copied.
QList<int> driverHistoryMatches(const QList<DriverTrip>& trips, int filter, const QString& query);
// The history card's pill; a trip neither cancelled nor completed shows its own status.
DriverTripBadge driverHistoryPill(const DriverTrip& trip);
// The history card's pets line.
QString driverHistoryPetsText(const QList<DriverPetItem>& pets);
// "۱۲٫۰ کیلومتر"-style plain decimal with ".0" kept for a whole number; none for 0 or none.
std::optional<QString> driverHistoryDistanceText(std::optional<double> km);

}  // namespace brivel
