// Scenes of the seller's orders: "/orders" loaded, empty and failed, the order sheet of a new
// order, of a post order in processing, of a shipped one the customer did not receive and of a
// two-store order, and the item adjustment dialog, with the guided tours out of the way; the
// courier queue (fresh and stale), the courier cards with their banners, the sheet of a courier
// order and the courier confirmation dialog; on "/delivery" the add form and a refused list.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_page.h"
#include "app/features/delivery/presentation/pages/delivery_page.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "app/features/orders/presentation/pages/shipment_tracking_page.h"
#include "app/features/orders/presentation/view_models/shipment_tracking_controller.h"
#include "app/features/orders/presentation/widgets/miare_queue.h"
#include "app/features/orders/presentation/widgets/order_detail_sheet.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Brings the seller's order, delivery and tracking pages into one fixed state at a time, so that a
// picture can be taken. A scene returns no value once its state is on screen, or a message saying
// what could not be reached. Scenes build on each other: most order scenes start from loaded(),
// the adjustment dialog from sheet(), and the stale queue and the courier dialog from queue().
// Faults go into the dev backend only after a first load has finished, so that they meet the read
// the scene itself triggers. Pages are looked up again after waits, because the event loop runs
// meanwhile.
OrdersPage* ordersPage(const SceneContext& context) {
  // findChildren() returns hidden pages too, so the visibility test picks the one on screen.
  for (OrdersPage* page : context.root->findChildren<OrdersPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// An error counts as settled, so a wait on a failing load ends at once instead of running to its
// timeout. With no visible page the answer is false, which lets callers start polling before the
// page exists.
bool ordersSettled(const SceneContext& context) {
  OrdersPage* page = ordersPage(context);
  if (!page) return false;
  const OrdersState::Kind kind = page->cubit().state().kind;
  return kind == OrdersState::Kind::loaded || kind == OrdersState::Kind::error;
}

// Waits through the tour skipper rather than a bare pause, so that a tour opening during the wait
// does not end up in the picture.
void settle(int ms) { skipCoachTours(ms, 8000); }

std::optional<QString> loaded(const SceneContext& context) {
  if (!spinUntil([&] { return ordersSettled(context); }, 10000)) return QStringLiteral("the orders page did not load");
  settle(1200);
  return std::nullopt;
}

// Reaches the empty state through a search for text that matches no order, on an account that does
// have orders.
std::optional<QString> empty(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  ordersPage(context)->submitSearch(QStringLiteral("سفارش ناموجود"));
  spinUntil([&] { return ordersSettled(context); }, 5000);
  settle(600);
  return std::nullopt;
}

// The page loads normally first; choosing another filter then starts the load that fails. The
// fault's last argument is its number of uses: with 1 instead of 2, one of the two reads would
// still get a normal answer.
std::optional<QString> failedLoad(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/ProductOrder"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "سرویس سفارش\u200cها موقتاً در دسترس نیست."}}, 2));
  // Both reads of the load fail: the count and the page.
  ordersPage(context)->selectFilter(OrderFilter::processing);
  // Waits for the error itself, not for ordersSettled(), which would also accept the loaded state
  // left from before the filter changed.
  spinUntil([&] { return ordersPage(context)->cubit().state().kind == OrdersState::Kind::error; }, 5000);
  settle(500);
  return std::nullopt;
}

// Searches from the window, which also covers widgets placed outside the scene's root. Null while
// no sheet is open.
OrderDetailContent* sheetOf(const SceneContext& context) {
  const QList<OrderDetailContent*> sheets = context.root->window()->findChildren<OrderDetailContent*>();
  return sheets.isEmpty() ? nullptr : sheets.first();
}

// Fetches the order by its id and opens it directly, so the order need not be among the rows
// currently listed.
std::optional<QString> sheet(const SceneContext& context, const QString& id) {
  if (auto failed = loaded(context)) return failed;
  OrdersPage* page = ordersPage(context);
  // The reply arrives while the event loop spins, and the page could be gone by then; the guarded
  // pointer turns null in that case, where a plain one would dangle.
  QPointer<OrdersPage> guard(page);
  page->cubit().getOrderDetails(id).then([guard](ProductOrderPtr order) {
    if (guard && order) guard->openOrder(order);
  });
  // An order that comes back null opens nothing, so an unknown id shows up here as a timeout after
  // 8 seconds.
  if (!spinUntil([&] { return sheetOf(context) && !sheetOf(context)->loading(); }, 8000)) return QStringLiteral("the order sheet did not open");
  settle(1000);
  return std::nullopt;
}

// Goes through the sheet of order 9005 and adjusts its first item, so that order must keep at
// least one item: first() may not be called on an empty list.
std::optional<QString> adjustDialog(const SceneContext& context) {
  if (auto failed = sheet(context, QStringLiteral("9005"))) return failed;
  OrderDetailContent* content = sheetOf(context);
  content->adjustItem(content->order()->items.first());
  if (!spinUntil([&] { return !context.root->window()->findChildren<AdjustItemDialog*>().isEmpty(); }, 5000))
    return QStringLiteral("the adjustment dialog did not open");
  AdjustItemDialog* dialog = context.root->window()->findChildren<AdjustItemDialog*>().first();
  dialog->lower();
  settle(600);
  return std::nullopt;
}

// Null when no orders page is visible or the page has no queue section.
MiareQueueSection* queueOf(const SceneContext& context) {
  OrdersPage* page = ordersPage(context);
  return page ? page->findChild<MiareQueueSection*>() : nullptr;
}

// An empty queue does not pass: the scene needs at least one waiting shipment, and courierDialog()
// relies on that when it takes the first one.
std::optional<QString> queue(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  if (!spinUntil([&] { return queueOf(context) && !queueOf(context)->shipments().isEmpty(); }, 8000)) return QStringLiteral("the courier queue did not load");
  settle(1500);
  return std::nullopt;
}

// Loads a good queue first, then lets its next read fail with 503, since the stale mark is about
// rows that were read earlier.
std::optional<QString> staleQueue(const SceneContext& context) {
  if (auto failed = queue(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Shipment/Awaiting"), 503,
                                                        QJsonObject{{"isSuccess", false}}));
  queueOf(context)->load();
  if (!spinUntil([&] { return queueOf(context)->stale(); }, 5000)) return QStringLiteral("the queue did not turn stale");
  settle(400);
  return std::nullopt;
}

// The fault here is a successful answer with no shipments. Its 100 uses keep the queue empty if it
// is read again while the scene is being set up.
std::optional<QString> courierCards(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Shipment/Awaiting"), 200,
                                                        QJsonObject{{"isSuccess", true}, {"data", QJsonArray{}}}, 100));
  // The queue empties, so the cards stand at the top.
  if (MiareQueueSection* q = queueOf(context)) q->load();
  // Narrows the list to the orders matching this code, so the courier cards are not spread among
  // others.
  ordersPage(context)->submitSearch(QStringLiteral("BR-905"));
  spinUntil([&] { return ordersSettled(context); }, 5000);
  settle(800);
  return std::nullopt;
}

std::optional<QString> courierDialog(const SceneContext& context) {
  if (auto failed = queue(context)) return failed;
  // A copy, so the shipment stays valid even if the queue replaces its list while act() runs.
  const AwaitingShipment first = queueOf(context)->shipments().first();
  queueOf(context)->act(first);
  settle(700);
  return std::nullopt;
}

DeliveryPage* deliveryPage(const SceneContext& context) {
  for (DeliveryPage* page : context.root->findChildren<DeliveryPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// On "/delivery": the add form over the list.
std::optional<QString> deliveryForm(const SceneContext& context) {
  // The page has to exist and hold its methods before the editor opens, so that the list is
  // already there behind the form.
  if (!spinUntil([&] { return deliveryPage(context) && deliveryPage(context)->methods(); }, 10000)) return QStringLiteral("the delivery page did not load");
  settle(800);
  deliveryPage(context)->openEditor();
  if (!spinUntil([&] { return !context.root->window()->findChildren<DeliveryForm*>().isEmpty(); }, 5000)) return QStringLiteral("the form did not open");
  settle(800);
  return std::nullopt;
}

// On "/delivery": the list refused on the first load.
std::optional<QString> deliveryError(const SceneContext& context) {
  if (!spinUntil([&] { return deliveryPage(context) && deliveryPage(context)->methods(); }, 10000)) return QStringLiteral("the delivery page did not load");
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Delivery"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "سرویس روش‌های ارسال موقتاً در دسترس نیست."}}));
  // The page has loaded once by now, so the refusal comes from this second read; the fault must be
  // in place before it.
  deliveryPage(context)->retry();
  spinUntil([&] { return deliveryPage(context)->loadError().has_value(); }, 5000);
  settle(800);
  return std::nullopt;
}

}  // namespace

// The tracking page once its first reply is in (`--location /orders/tracking/7452?code=…`; 7454
// delivered, 7456 cancelled, 9999 refused).
ShipmentTrackingPage* trackingPage(const SceneContext& context) {
  ShipmentTrackingPage* page = context.root->findChild<ShipmentTrackingPage*>();
  // The page must already exist when the scene starts, as only its first reply is waited for. A
  // missing page and a timeout both give null.
  if (!page || !spinUntil([&] { return !page->controller()->initialLoading(); }, 8000)) return nullptr;
  return page;
}

// Shows whichever share the location opened, so one scene serves the moving, delivered, cancelled
// and refused ones.
std::optional<QString> tracking(const SceneContext& context) {
  if (!trackingPage(context)) return QStringLiteral("open a share (--account seller --location /orders/tracking/7452)");
  settle(600);
  return std::nullopt;
}

// The moving share two minutes on: the courier on his way, his card and the map.
std::optional<QString> trackingCourier(const SceneContext& context) {
  ShipmentTrackingPage* page = trackingPage(context);
  if (!page) return QStringLiteral("open the moving share (--account seller --location /orders/tracking/7452)");
  // Moves the dev backend's clock, so two minutes pass without waiting for them. The refresh has
  // to follow, or the page would keep the status read before the jump.
  context.backend.advanceClock(std::chrono::minutes(2));
  page->controller()->refresh();
  if (!spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("trackingCourier")) != nullptr; }, 8000)) return QStringLiteral("no courier came");
  settle(2500);
  // Down to the courier's card and its map.
  if (auto* body = page->findChild<AppPage*>()) body->scrollArea()->verticalScrollBar()->setValue(body->scrollArea()->verticalScrollBar()->maximum());
  // A second wait, after the scroll, gives the part just brought into view time to draw.
  settle(1500);
  return std::nullopt;
}

// Three failed reads after a good one: the notice with the last status's age.
std::optional<QString> trackingNotice(const SceneContext& context) {
  ShipmentTrackingPage* page = trackingPage(context);
  if (!page) return QStringLiteral("open a share (--account seller --location /orders/tracking/7451)");
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Shipment/Tracking"), 502, QJsonObject{}, 3));
  // One refresh at a time: each pass waits until its own failure is counted and loading is over.
  // The count goes 1, 2, 3, which also spends the fault's three uses.
  for (int i = 1; i <= 3; ++i) {
    page->controller()->refresh();
    if (!spinUntil([&] { return page->controller()->failures() == i && !page->controller()->loading(); }, 5000)) return QStringLiteral("the read did not fail");
  }
  settle(400);
  return std::nullopt;
}

// The sheet scenes differ only in the order id they pass. The entries tracking-courier and
// tracking-map share one function and differ in the last flag, so a change to trackingCourier()
// alters both pictures.
QList<SnapshotScene> ordersSnapshotScenes() {
  return {
      {QStringLiteral("orders-page"), loaded, false},
      {QStringLiteral("orders-empty"), empty, false},
      {QStringLiteral("orders-error"), failedLoad, false},
      {QStringLiteral("orders-sheet-pending"), [](const SceneContext& c) { return sheet(c, QStringLiteral("9001")); }, false},
      {QStringLiteral("orders-sheet-post"), [](const SceneContext& c) { return sheet(c, QStringLiteral("9028")); }, false},
      {QStringLiteral("orders-sheet-shipped"), [](const SceneContext& c) { return sheet(c, QStringLiteral("9021")); }, false},
      {QStringLiteral("orders-sheet-two-stores"), [](const SceneContext& c) { return sheet(c, QStringLiteral("9012")); }, false},
      {QStringLiteral("orders-adjust-dialog"), adjustDialog, false},
      {QStringLiteral("orders-queue"), queue, false},
      {QStringLiteral("orders-queue-stale"), staleQueue, false},
      {QStringLiteral("orders-courier-cards"), courierCards, false},
      {QStringLiteral("orders-courier-dialog"), courierDialog, false},
      {QStringLiteral("orders-sheet-courier"), [](const SceneContext& c) { return sheet(c, QStringLiteral("9041")); }, false},
      {QStringLiteral("delivery-form"), deliveryForm, false},
      {QStringLiteral("delivery-error"), deliveryError, false},
      {QStringLiteral("tracking"), tracking, false},
      {QStringLiteral("tracking-courier"), trackingCourier, false},
      {QStringLiteral("tracking-map"), trackingCourier, true},
      {QStringLiteral("tracking-notice"), trackingNotice, false},
  };
}

}  // namespace brivel::snapshot
