/*
 * Holds the table of named snapshot scenes, a few of its own plus those of the other modules,
 * together with the helpers that wait for the interface. A scene gets a context with the root
 * widget, the account and the dev backend, opens its sheet or page, and returns nothing or the
 * reason it failed. Opening is asynchronous, so the scenes run the event loop through spinUntil
 * until the widget or data they need exists, and only then go on.
 */
#include "tools/snapshot/snapshot_scenes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <cstdio>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/map/presentation/brivel_location_picker.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/map/presentation/brivel_map_view_model.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/auth/presentation/widgets/change_password_sheet.h"
#include "backend/dev_backend.h"
#include "backend/routes/routes.h"

namespace brivel::snapshot {

// Tests done before the clock, so a condition already met succeeds even with a limit of 0, and one
// met during the last pass still counts. Runs on the calling thread and delivers events in passes
// of about 20 ms, so done may see the interface change between calls.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QString snapshotChatText(int i) {
  static const QStringList lines{
      QStringLiteral("سلام، وقت بخیر."),
      QStringLiteral("برای نوبت فردا سؤال داشتم؛ اگر ممکن است ساعت را کمی جابه‌جا کنید تا با کار من جور شود."),
      QStringLiteral("بله، حتماً."),
      QStringLiteral("پتم دیشب کم غذا خورد و کمی بی‌حال بود.\nامروز صبح بهتر است ولی هنوز آب کم می‌خورد."),
      QStringLiteral("ساعت ده مناسب است؟"),
      QStringLiteral("لطفاً کارت واکسن را هم همراه بیاورید تا در پرونده ثبت شود."),
      QStringLiteral("ممنون از پیگیری‌تان 🌷"),
  };
  return lines[((i % lines.size()) + lines.size()) % lines.size()];
}

// Returns once no tour has shown up for quietMs, or after limitMs in total, whichever comes first.
// The total keeps a page that starts tour after tour from holding this loop forever.
void skipCoachTours(int quietMs, int limitMs) {
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (quiet.elapsed() < quietMs && total.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      // Starts the quiet period over, since skipping one tour may let the next begin.
      quiet.restart();
    }
  }
}

namespace {

// The first bell on screen, or one made for the scene when the page has none (wide shells).
BrivelNotificationBell* bellOf(QWidget* root) {
  // Hidden bells are passed over. When a new one is made it belongs to root and stays hidden, and
  // serves only to open the inbox.
  for (auto* bell : root->findChildren<BrivelNotificationBell*>())
    if (bell->isVisible()) return bell;
  auto* bell = new BrivelNotificationBell(root);
  bell->hide();
  NotificationInboxViewModel::instance().start();  // a hidden bell does not start it
  return bell;
}

// An empty inbox counts as not loaded, so an account without notifications runs into the caller's
// time limit.
bool inboxLoaded() {
  const auto& inbox = NotificationInboxViewModel::instance();
  return !inbox.isLoading() && !inbox.items().isEmpty();
}

// The inbox sheet of the bell, once the inbox has its items.
std::optional<QString> notificationInbox(const SceneContext& context) {
  BrivelNotificationBell* bell = bellOf(context.root);
  if (!spinUntil(inboxLoaded, 10000)) return QStringLiteral("the inbox did not load (sign a seed account in with --account)");
  bell->openInbox();
  return std::nullopt;
}

// A notification that arrives while the page is open: the live toast over the page, the badge
// counting it.
std::optional<QString> liveToast(const SceneContext& context) {
  // The returned bell is not needed; the call makes sure that the inbox is started even on a page
  // without a visible bell.
  bellOf(context.root);
  // The inbox must have its first items before the new one is added, so that it arrives as an
  // addition and not as part of the first load.
  if (!spinUntil(inboxLoaded, 10000)) return QStringLiteral("the inbox did not load (sign a seed account in with --account)");
  const QJsonObject request{{QStringLiteral("account"), context.account},
                            {QStringLiteral("title"), QStringLiteral("سفارش جدید ثبت شد")},
                            {QStringLiteral("body"), QStringLiteral("سفارش شماره ۹۱۰۰ در انتظار تأیید شماست.")},
                            {QStringLiteral("url"), QStringLiteral("/order/9100")}};
  QString error;
  // Written straight into the backend's state in this process; the refresh below is what makes the
  // client ask for it.
  if (!backend::addInboxNotification(context.backend.state(), request, &error)) return error;
  NotificationInboxViewModel::instance().refresh();
  return std::nullopt;
}

// The two-step address page over the root, the map showing where a search for "میدان" found
// places. Needs a real X server (QT_QPA_PLATFORM=xcb under xvfb-run): no WebGL offscreen.
std::optional<QString> addressPicker(const SceneContext& context) {
  QWidget* root = context.root;
  showBrivelAddressPicker(root, QString(), 35.7575, 51.41);
  BrivelLocationPicker* picker = nullptr;
  // The condition also stores what it finds, so picker is set once the wait succeeds. The search
  // starts at the window because the page need not be a child of root.
  if (!spinUntil([&] { return (picker = root->window()->findChild<BrivelLocationPicker*>()) != nullptr; }, 5000))
    return QStringLiteral("the address page did not open");
  QElapsedTimer firstLoad;
  firstLoad.start();
  // The controller stays null until the map page has loaded, so nothing before this may use it.
  if (!spinUntil([&] { return picker->mapView()->controller() != nullptr; }, 60000)) return QStringLiteral("the map page did not load");
  // The figure the map's first start costs, for the notes.
  std::fprintf(stderr, "brivel_snapshot: map ready %lld ms after the address page opened\n", static_cast<long long>(firstLoad.elapsed()));
  // Waits for the first address before typing, so the search does not overlap with that look-up.
  if (!spinUntil([&] { return picker->viewModel().address().has_value(); }, 60000))
    return QStringLiteral("the picker's first look-up did not answer (is the map shown?)");
  auto* box = picker->findChild<QLineEdit*>(QStringLiteral("brivelPickerSearchBox"));
  if (!box) return QStringLiteral("the picker has no search box");
  box->setFocus();
  // Typed key by key, as a user does: the picker searches on edits, not on any change of text.
  for (const QChar c : QStringLiteral("میدان")) {
    // The key code is 0 because the line edit takes the character from the event's text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &release);
  }
  if (!spinUntil([&] { return !picker->findChildren<QWidget*>(QStringLiteral("brivelPickerResult")).isEmpty(); }, 10000))
    return QStringLiteral("the search showed no results");
  // Out to where the tile archive draws the provinces around Tehran, with the zoom buttons.
  if (auto* out = picker->findChild<QToolButton*>(QStringLiteral("brivelMapZoomOut"))) {
    for (int i = 0; i < 8; ++i) {
      out->click();
      // A condition that is never true makes this a plain wait of 700 ms with events running, so
      // each zoom step gets time before the next. Eight steps take about 5.6 seconds.
      spinUntil([] { return false; }, 700);
    }
  }
  return std::nullopt;
}

// The province picker over the page, "کرمان" chosen, a search typed with the Arabic kaf.
std::optional<QString> provincePicker(const SceneContext& context) {
  static const QStringList provinces{
      QStringLiteral("آذربایجان شرقی"), QStringLiteral("اصفهان"),   QStringLiteral("البرز"),
      QStringLiteral("تهران"),          QStringLiteral("خراسان رضوی"), QStringLiteral("فارس"),
      QStringLiteral("کردستان"),        QStringLiteral("کرمان"),    QStringLiteral("کرمانشاه"),
      QStringLiteral("گیلان"),          QStringLiteral("مازندران"), QStringLiteral("یزد")};
  // Kept until the process ends: the sheet stays open for the picture.
  static std::optional<QCoro::Task<std::optional<PickerResult<QString>>>> open;
  // Holding the task keeps the picker's flow alive after this function returns; waiting for it
  // here would block, as nobody makes a choice.
  open.emplace(showAppPicker<QString>(context.root, provinces, [](const QString& p) { return p; },
                                      QStringLiteral("انتخاب استان"), QStringLiteral("کرمان"), QString(), true));
  AppPickerSheet* sheet = nullptr;
  if (!spinUntil([&] { return (sheet = context.root->window()->findChild<AppPickerSheet*>()) != nullptr; }, 5000))
    return QStringLiteral("the picker did not open");
  QLineEdit* box = sheet->searchField()->lineEdit();
  box->setFocus();
  // This kaf is a different code point from the one in the list, so a plain comparison would match
  // nothing. Three provinces contain the same two letters written with the Persian kaf.
  for (const QChar c : QStringLiteral("كر")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &release);
  }
  return std::nullopt;
}

// The change-password sheet of the signed-in account, after a new password that is too short.
std::optional<QString> changePassword(const SceneContext& context) {
  // The record supplies both the mobile number and the current password, so the scene works for
  // whichever account is signed in.
  const auto account = context.backend.state().account(context.account);
  if (!account) return QStringLiteral("needs --account");
  showChangePasswordSheet(context.root, account->value(QStringLiteral("mobile")).toString());
  ChangePasswordSheet* sheet = nullptr;
  if (!spinUntil([&] { return (sheet = context.root->window()->findChild<ChangePasswordSheet*>()) != nullptr; }, 5000))
    return QStringLiteral("the sheet did not open");
  // The current password is the real one, which leaves the four-character new password as the
  // thing to complain about.
  sheet->findChild<AppTextField*>(QStringLiteral("current-password"))->setText(account->value(QStringLiteral("password")).toString());
  sheet->findChild<AppTextField*>(QStringLiteral("new-password"))->setText(QStringLiteral("abc1"));
  sheet->submit();
  return std::nullopt;
}

}  // namespace

// Joined once, on the first call, and kept for the life of the process, so pointers to entries
// stay valid. Of the five scenes listed here only the address picker sets the flag, the one that
// needs a real X server.
const QList<SnapshotScene>& snapshotScenes() {
  static const QList<SnapshotScene> scenes = QList<SnapshotScene>{
      {QStringLiteral("notification-inbox"), notificationInbox, false},
      {QStringLiteral("live-toast"), liveToast, false},
      {QStringLiteral("address-picker"), addressPicker, true},
      {QStringLiteral("province-picker"), provincePicker, false},
      {QStringLiteral("change-password"), changePassword, false},
  } + requestSnapshotScenes() + hubSnapshotScenes() + mapSnapshotScenes() + shellSnapshotScenes() + roleWizardSnapshotScenes() + financePageSnapshotScenes() +
      servicesSnapshotScenes() + consultationSnapshotScenes() + reservationSnapshotScenes() + reserveActionSnapshotScenes() + pansionSnapshotScenes() +
      consultationOnlineSnapshotScenes() + pansionCentreSnapshotScenes() + companionTourSnapshotScenes() + moduleSnapshotScenes() +
      schoolSnapshotScenes() + sellerSnapshotScenes() + driverSnapshotScenes() + operatorSnapshotScenes() + productsSnapshotScenes() +
      roleReservesSnapshotScenes() + staffSnapshotScenes() + ordersSnapshotScenes() + productImportSnapshotScenes() + rolePackageSnapshotScenes() +
      rebatesSnapshotScenes() + roleFinanceSnapshotScenes() + roleProfileSnapshotScenes() + roleHoursSnapshotScenes() +
      roleChatSnapshotScenes();
  return scenes;
}

// The first match wins, so if two modules use the same name, the one joined earlier hides the
// other. Null for an unknown name; the pointer is into the static list and must not be deleted.
const SnapshotScene* findSnapshotScene(const QString& name) {
  for (const SnapshotScene& scene : snapshotScenes())
    if (scene.name == name) return &scene;
  return nullptr;
}

}  // namespace brivel::snapshot
