// Scenes of brivel_snapshot (--scene NAME): what a user does on the opened location before the
// picture is taken, for states no location reaches by itself (a sheet opened, a notification
// arriving, a kit page over the panel).
#pragma once

#include <QList>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel::backend {
class DevBackend;
}

namespace brivel::snapshot {

struct SceneContext {
  QWidget* root;
  backend::DevBackend& backend;
  QString account;  // the --account signed in, empty when none
  // A scene that must be taken while work is in flight (an upload under way) puts its picture
  // here; the tool then saves it without waiting for quiet.
  QImage* picture = nullptr;
};

struct SnapshotScene {
  QString name;
  // Plays the scene on the root view; why it could not, or nothing.
  std::function<std::optional<QString>(const SceneContext& context)> play;
  // Shows the map: needs a real X server, and the picture is taken from the screen.
  bool needsDisplay = false;
};

// Spins the event loop until `done` holds or `limitMs` passes.
bool spinUntil(const std::function<bool()>& done, int limitMs);
// The text of message `i` of a long sample conversation: short and long lines, some of two
// paragraphs, in turn.
QString snapshotChatText(int i);
// Puts away every guided tour that shows until none has for `quietMs` (at most `limitMs`).
void skipCoachTours(int quietMs = 1500, int limitMs = 6000);

const QList<SnapshotScene>& snapshotScenes();
// The onboarding requests' scenes (snapshot_scenes_requests.cpp).
QList<SnapshotScene> requestSnapshotScenes();
// The panel selection hub's scenes (snapshot_scenes_hub.cpp).
QList<SnapshotScene> hubSnapshotScenes();
// The map inside a card, a page block and a dialog (snapshot_scenes_map.cpp).
QList<SnapshotScene> mapSnapshotScenes();
// The provider shells' scenes (snapshot_scenes_shell.cpp).
QList<SnapshotScene> shellSnapshotScenes();
// The clinic, trainer and groomer profile wizard (snapshot_scenes_role_wizard.cpp).
QList<SnapshotScene> roleWizardSnapshotScenes();
// The seller's finance page (snapshot_scenes_finance_page.cpp).
QList<SnapshotScene> financePageSnapshotScenes();
// The centre's module pages, their sheets, the entity editor and the schedule sheet
// (snapshot_scenes_modules.cpp).
QList<SnapshotScene> moduleSnapshotScenes();
// The centre's services (snapshot_scenes_services.cpp).
QList<SnapshotScene> servicesSnapshotScenes();
// Online consultation: the customer and assign sheets over the queue, the room after its time ran
// out and in a waiting video call (snapshot_scenes_consultation.cpp).
QList<SnapshotScene> consultationSnapshotScenes();
// The centre's reservations page (snapshot_scenes_reservations.cpp).
QList<SnapshotScene> reservationSnapshotScenes();
// The centre's reserve actions: sheets, chat error, today card tones (snapshot_scenes_reserve_actions.cpp).
QList<SnapshotScene> reserveActionSnapshotScenes();
// The boarding panel's sheets and finance tabs (snapshot_scenes_pansion.cpp).
QList<SnapshotScene> pansionSnapshotScenes();
// Online consultation: the online page, the package sheet, the queue banner (snapshot_scenes_consultation_online.cpp).
QList<SnapshotScene> consultationOnlineSnapshotScenes();

// The boarding centres' sheets and wizard steps (snapshot_scenes_pansion_centres.cpp).
QList<SnapshotScene> pansionCentreSnapshotScenes();
// The centre dashboard's and settings' guided tours (snapshot_scenes_companion_tours.cpp).
QList<SnapshotScene> companionTourSnapshotScenes();
// The school panel's enrolments, enrolment sheet and finance tabs (snapshot_scenes_school.cpp).
QList<SnapshotScene> schoolSnapshotScenes();
// The seller panel's scenes (snapshot_scenes_seller.cpp).
QList<SnapshotScene> sellerSnapshotScenes();
// The driver's desk: offline, ready, one and three offers, a trip's detail (snapshot_scenes_driver.cpp).
QList<SnapshotScene> driverSnapshotScenes();
// The operator desk's pages once loaded (snapshot_scenes_operator.cpp).
QList<SnapshotScene> operatorSnapshotScenes();
// The seller's products and the edit sheet (snapshot_scenes_products.cpp).
QList<SnapshotScene> productsSnapshotScenes();
// The clinic, trainer and groomer reserves page (snapshot_scenes_role_reserves.cpp).
QList<SnapshotScene> roleReservesSnapshotScenes();
// The role services and hours pages: the empty list, a refused week.
QList<SnapshotScene> roleHoursSnapshotScenes();
// The staff desk's reserve open in its role's sheet (snapshot_scenes_staff.cpp).
QList<SnapshotScene> staffSnapshotScenes();
// The seller's orders, the order sheet and the adjustment dialog (snapshot_scenes_orders.cpp).
QList<SnapshotScene> ordersSnapshotScenes();
// The smart import and its review (snapshot_scenes_product_import.cpp).
QList<SnapshotScene> productImportSnapshotScenes();
// The role panels' package sheet and wizard views (snapshot_scenes_role_package.cpp).
QList<SnapshotScene> rolePackageSnapshotScenes();
QList<SnapshotScene> roleFinanceSnapshotScenes();
// The venue discount codes page and its create sheet (snapshot_scenes_rebates.cpp).
QList<SnapshotScene> rebatesSnapshotScenes();
// The role panels' profile page (snapshot_scenes_role_profile.cpp).
QList<SnapshotScene> roleProfileSnapshotScenes();
// The clinic's and trainer's chat and the clinic's prescription failing to load (snapshot_scenes_role_chat.cpp).
QList<SnapshotScene> roleChatSnapshotScenes();
const SnapshotScene* findSnapshotScene(const QString& name);

}  // namespace brivel::snapshot
