// The centre's reserve actions: each decision sheet opened from the reservations page, the chat
// after a failed first load, and the today card in each of its tones.
#include "tools/snapshot/snapshot_scenes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/data/reserve_chat_repository.h"
#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"
#include "app/features/companion/presentation/pages/companion_reserve_chat_page.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"
#include "app/features/companion/presentation/widgets/companion_reservation_sheets.h"
#include "app/features/companion/presentation/widgets/today_schedule_card.h"
#include "backend/dev_backend.h"

namespace brivel::snapshot {
namespace {

using PageAction = QCoro::Task<void> (CompanionReservationsPage::*)(CompanionReservation);

// Opens one decision sheet by calling a page action, given as a member pointer, on the listed
// reservation with the wanted id. It puts the tour away and waits for the list first, because the
// action takes the reservation as the page holds it. The sheet name must equal the object name of
// the sheet's widget, or the wait for it runs out and the scene is refused.
std::optional<QString> actionsOpenSheet(const SceneContext& context, PageAction action, const char* sheetName, qint64 reserveId = 3301) {
  if (!spinUntil([&] { return context.root->findChild<CompanionReservationsPage*>() != nullptr; }, 5000))
    return QStringLiteral("open the reservations (--location /companion/reserves)");
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 3000);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
  auto* page = context.root->findChild<CompanionReservationsPage*>();
  // A result can be present while a newer load still runs, so visible() is read only after both
  // conditions hold.
  spinUntil([&] { return page->viewModel().result().has_value() && !page->viewModel().loading(); }, 5000);
  for (const CompanionReservation& r : page->visible()) {
    if (r.id != reserveId) continue;
    (page->*action)(r);
    // The action's task is not awaited; the sheet's arrival is recognised by its widget. The
    // search starts at the window because the sheet need not be a child of the scene's root.
    if (!spinUntil([&] { return context.root->window()->findChild<QWidget*>(QLatin1String(sheetName)) != nullptr; }, 5000))
      return QStringLiteral("the sheet did not open");
    spinUntil([] { return false; }, 600);
    return std::nullopt;
  }
  // Reached when no visible reservation has the id, which includes an empty list.
  return QStringLiteral("reserve %1 is not listed").arg(reserveId);
}

std::optional<QString> actionsReschedule(const SceneContext& context) {
  if (auto refused = actionsOpenSheet(context, &CompanionReservationsPage::reschedule, "companionRescheduleSheet")) return refused;
  auto* sheet = context.root->window()->findChild<CompanionRescheduleSheet*>();
  // The day is counted from today, so it stays in the future whenever the scene runs; the date in
  // the picture changes with it.
  sheet->chooseDay(QDate::currentDate().addDays(2));
  spinUntil([&] { return !sheet->loading(); }, 5000);
  // The tiles belong to the chosen day and are read only after its load. A day without tiles is
  // left with no choice made.
  if (!sheet->slotTiles().isEmpty()) sheet->select(2);
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

std::optional<QString> actionsChatError(const SceneContext& context) {
  const QString path = ReserveChatPaths::companion().messages;
  // The rule has to be in place before the router moves, because opening the chat page starts the
  // load that should fail.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 503, QJsonObject{{"isSuccess", false}}, 3));
  AppRouter::router().go(QStringLiteral("/reserve-chat/3301?name=%D9%86%DA%AF%D8%A7%D8%B1"));
  // The page comes into being only after the navigation, so each probe looks it up again and tests
  // it for null before asking its model.
  spinUntil([&] {
    auto* page = context.root->findChild<CompanionReserveChatPage*>();
    return page && page->model()->error().has_value();
  }, 5000);
  return std::nullopt;
}

// A conversation of 2,000 messages over twenty days: the customer's and the centre's in turn,
// replies, pictures from the file host and a system line; the view stands at its end.
std::optional<QString> actionsChatLong(const SceneContext& context) {
  const QString path = ReserveChatPaths::companion().messages;
  const QString picture = context.backend.fileUrl().toString() + QStringLiteral("/ReserveKit/chat-photo.png");
  constexpr int kCount = 2000;
  QJsonArray list;
  for (int i = 0; i < kCount; ++i) {
    // Ids run without gaps from 100001 to 102000, which lets a reply name its predecessor as id -
    // 1.
    const qint64 id = 100001 + i;
    // Counts the messages that follow this one: 1999 for the first, 0 for the last. The special
    // messages are placed by it, so they stay near the end if kCount changes.
    const int left = kCount - 1 - i;
    // The sender changes after every two messages: indexes 0 and 1 are mine, 2 and 3 the other
    // side's, 4 and 5 mine again.
    const bool mine = (i / 2) % 2 == 0;
    // The creation day is counted back from a fixed date by (left + 95) / 100 in whole numbers.
    // The last five messages (left 0 to 4) give 0 and fall on 18 December 2026, left 5 to 104 give
    // 1, and the first message (left 1999) gives 20, which is 28 November.
    QJsonObject m{{"id", id},
                  {"companionReserveId", 3301},
                  {"senderUserId", mine ? 1005 : 7101},
                  {"companionReserveMessageTypeId", 140},
                  {"content", snapshotChatText(i)},
                  {"createDate", QDateTime(QDate(2026, 12, 18).addDays(-((left + 95) / 100)), QTime(8 + (i % 100) / 10, (i * 7) % 60)).toString(Qt::ISODate)},
                  {"attachments", QJsonArray{}}};
    // Indexes 1996 and 1959 become pictures. insert replaces the value of a key already there, so
    // the text gives way to null and the empty attachment list to one entry.
    if (left == 3 || left == 40) {
      m.insert("companionReserveMessageTypeId", 141);
      m.insert("content", QJsonValue::Null);
      m.insert("attachments", QJsonArray{QJsonObject{{"url", picture}}});
    }
    // Replies are the last message but one and indexes 4, 13, 22 and so on. Index 0 never
    // qualifies, so i - 1 always points at an existing message.
    if (left == 1 || i % 9 == 4) m.insert("replyToMessage", QJsonObject{{"id", id - 1}, {"content", snapshotChatText(i - 1)}});
    if (left == 6) {
      m.insert("companionReserveMessageTypeId", 143);
      m.insert("content", QStringLiteral("زمان نوبت به ساعت ۱۰:۳۰ تغییر کرد."));
    }
    list.append(m);
  }
  // The fault rule serves here as a prepared successful answer: status 200 with the whole list,
  // oldest message first.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, QJsonObject{{"isSuccess", true}, {"data", list}}, 1));
  AppRouter::router().go(QStringLiteral("/reserve-chat/3301?name=%D9%86%DA%AF%D8%A7%D8%B1"));
  CompanionReserveChatPage* page = nullptr;
  // The size check makes sure the prepared list has arrived, not some shorter conversation. The
  // pointer is set anew on each probe.
  if (!spinUntil([&] {
        page = context.root->findChild<CompanionReserveChatPage*>();
        return page && page->model()->loaded() && page->model()->messages().size() >= kCount;
      }, 8000))
    return QStringLiteral("the conversation did not load");
  // The guided tours are put away (they come a while after the page); the pictures in sight come in.
  skipCoachTours(5000, 20000);
  return std::nullopt;
}

// Builds the day schedule answer for today. The counts are passed apart from the items and need
// not agree with them: the third day below reports 3 upcoming but lists one item.
QJsonObject actionsDay(int upcoming, int now, int done, int missed, QJsonArray items) {
  return QJsonObject{{"isSuccess", true},
                     {"data", QJsonObject{{"date", QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00")},
                                          {"summary", QJsonObject{{"upcoming", upcoming}, {"now", now}, {"done", done}, {"missed", missed}, {"cancelled", 1}}},
                                          {"items", items}}}};
}

QJsonObject actionsItem(int id, const char* start, int status, const QString& title) {
  return QJsonObject{{"id", id}, {"kind", "reserve"}, {"startTime", start}, {"endTime", ""}, {"status", status}, {"title", title},
                     {"customer", QJsonObject{{"fullName", QStringLiteral("نگار احمدی")}}}};
}

// Five cards, one per tone: empty (grey), now (green), left with none missed (blue), left with
// one missed (orange), all done (green).
std::optional<QString> actionsTodayTones(const SceneContext& context) {
  const QString path = CompanionDayScheduleRepository::kPath;
  const QList<QJsonObject> days{
      actionsDay(0, 0, 0, 0, {}),
      actionsDay(2, 1, 1, 0, {actionsItem(1, "10:00", 2, QStringLiteral("اصلاح و شستشو")), actionsItem(2, "11:30", 1, QStringLiteral("واکسن"))}),
      actionsDay(3, 0, 1, 0, {actionsItem(3, "15:00", 1, QStringLiteral("ویزیت عمومی"))}),
      actionsDay(3, 0, 0, 1, {actionsItem(4, "16:00", 1, QStringLiteral("ویزیت عمومی"))}),
      actionsDay(0, 0, 4, 0, {actionsItem(5, "08:00", 3, QStringLiteral("واکسن"))}),
  };
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("todayTones"));
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(12);
  // All cards read the same path, so rule, card and wait must stay in this order within each turn.
  // Creating the cards together could hand one card the day meant for another.
  for (const QJsonObject& day : days) {
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, day));
    auto* card = new TodayScheduleCard(QStringLiteral("/companion/reserves?kind=today"), {}, column);
    layout->addWidget(card);
    spinUntil([&] { return card->schedule().has_value(); }, 5000);
  }
  OverlayHost* host = OverlayHost::of(context.root);
  if (!host) return QStringLiteral("no overlay host");
  SheetArgs args;
  // Lets the sheet take up to 95% of the height, as five cards stand in one column.
  args.maxHeightFraction = 0.95;
  host->showSheet(column, args);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

}  // namespace

// The sheet scenes bind an action and its sheet name in a lambda without captures. Only the result
// scene passes its own reserve id; the others use the default 3301.
QList<SnapshotScene> reserveActionSnapshotScenes() {
  return {
      {QStringLiteral("reserve-cancel"), [](const SceneContext& c) { return actionsOpenSheet(c, &CompanionReservationsPage::cancelReservation, "companionCancelSheet"); }, false},
      // BR-3311, paid online: the sheet opens with its payment and remainder.
      {QStringLiteral("reserve-result"), [](const SceneContext& c) { return actionsOpenSheet(c, &CompanionReservationsPage::submitResult, "companionResultSheet", 3311); }, false},
      {QStringLiteral("reserve-reschedule"), actionsReschedule, false},
      {QStringLiteral("reserve-assignee"), [](const SceneContext& c) { return actionsOpenSheet(c, &CompanionReservationsPage::assign, "companionAssigneeSheet"); }, false},
      {QStringLiteral("reserve-chat-error"), actionsChatError, false},
      {QStringLiteral("reserve-chat-long"), actionsChatLong, false},
      {QStringLiteral("today-card-tones"), actionsTodayTones, false},
  };
}

}  // namespace brivel::snapshot
