// Scenes of online consultation: the customer and pet file sheet opened from a card of the queue
// (at its top and at a pet's history), the assign sheet of a waiting session, and the room in the
// states no location reaches: a chat whose time ran out and a video call waiting for the customer.
#include "tools/snapshot/snapshot_scenes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/pages/companion_consultation_room_page.h"
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"

namespace brivel::snapshot {

namespace {

// The opened page's guided tours, when it shows any, are put away: a bubble would cover the sheet
// or stay over the room. A tour starts a while after its page (later still on a loaded machine),
// and the next one queued follows a skipped one.
void consultationPutTourAway(const SceneContext& context) {
  const auto skipButton = [&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")); };
  for (int tours = 0; tours < 4; ++tours) {
    if (!spinUntil([&] { return skipButton() != nullptr; }, 4000)) return;
    QPointer<AppButton> skip = skipButton();
    Q_EMIT skip->pressed();
    spinUntil([&] { return skip.isNull() || !skip->isVisible(); }, 2000);
  }
}

// Presses `button` of the card of session `id` once the queue has loaded.
std::optional<QString> consultationPressOnCard(const SceneContext& context, qint64 id, const QString& button) {
  auto* list = context.root->findChild<ConsultationSessionsList*>();
  if (!list) return QStringLiteral("open the queue (--location \"/companion/reserves?kind=consultation\")");
  consultationPutTourAway(context);
  const QString card = QStringLiteral("sessionCard-%1").arg(id);
  spinUntil([&] { return list->findChild<QWidget*>(card) != nullptr; }, 5000);
  auto* cardWidget = list->findChild<QWidget*>(card);
  if (!cardWidget) return QStringLiteral("no card for session %1").arg(id);
  auto* press = cardWidget->findChild<AppButton*>(button);
  if (!press) return QStringLiteral("no button ") + button;
  Q_EMIT press->pressed();
  return std::nullopt;
}

std::optional<QString> consultationPetFile(const SceneContext& context) {
  if (auto why = consultationPressOnCard(context, 801, QStringLiteral("sessionPetFile"))) return why;
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<ConsultationCustomerSheet*>();
    return sheet && sheet->profilesLoaded();
  }, 5000);
  return std::nullopt;
}

// The same sheet scrolled to the first pet's history: its records, visits and past consultations
// and the button that adds a record. The seed centre also trains, and a trainer sees no medical
// file: here it counts as a centre that does not.
std::optional<QString> consultationPetHistory(const SceneContext& context) {
  spinUntil([] { return CompanionCapabilities::instance().loaded(); }, 5000);
  CompanionCapabilities::instance().set(false);
  if (auto why = consultationPetFile(context)) return why;
  auto* sheet = context.root->window()->findChild<ConsultationCustomerSheet*>();
  QWidget* history = sheet ? sheet->findChild<QWidget*>(QStringLiteral("petHistory-3001")) : nullptr;
  if (!history) return QStringLiteral("the sheet shows no history of pet 3001");
  spinUntil([] { return false; }, 300);  // the sheet's content has its final height
  for (QWidget* w = sheet; w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->verticalScrollBar()->setValue(history->mapTo(scroll->widget(), QPoint(0, 0)).y() - AppSpacing::lg);
      return std::nullopt;
    }
  return QStringLiteral("the sheet does not scroll");
}

std::optional<QString> consultationAssign(const SceneContext& context) {
  return consultationPressOnCard(context, 801, QStringLiteral("sessionAssign"));
}

// Runs one request of the signed-in centre's repository to its end; false when it failed.
bool consultationRun(const std::function<QCoro::Task<void>(CompanionConsultationRepository&)>& request) {
  CompanionConsultationRepository repository(DioClient::instance().httpClient());
  bool done = false;
  bool failed = false;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await request(repository);
    } catch (...) {
      failed = true;
    }
    done = true;
  };
  auto running = run();
  spinUntil([&] { return done; }, 10000);
  return done && !failed;
}

// Opens the room of session `id` and waits until it holds its window.
CompanionConsultationRoomPage* consultationOpenRoom(const SceneContext& context, qint64 id) {
  consultationPutTourAway(context);
  AppRouter::router().go(QStringLiteral("/companion/consultation/room/%1").arg(id));
  CompanionConsultationRoomPage* room = nullptr;
  spinUntil([&] {
    room = context.root->findChild<CompanionConsultationRoomPage*>();
    return room && room->id() == id && (room->window() || room->loadError());
  }, 5000);
  return room && room->window() ? room : nullptr;
}

// The running chat 806 holding a long conversation: 400 messages over four days, the provider's
// and the customer's in turn, pictures from the file host among them; the view at its end.
std::optional<QString> consultationRoomLong(const SceneContext& context) {
  const QString picture = context.backend.fileUrl().toString() + QStringLiteral("/ReserveKit/chat-photo.png");
  constexpr int kCount = 400;
  QJsonArray list;
  for (int i = 0; i < kCount; ++i) {
    const int left = kCount - 1 - i;
    QJsonObject m{{"id", 700001 + i},
                  {"content", snapshotChatText(i)},
                  {"isMine", (i / 2) % 2 == 1},
                  {"createDate", QDateTime(QDate(2026, 12, 18).addDays(-((left + 97) / 100)), QTime(9 + (i % 100) / 12, (i * 7) % 60)).toString(Qt::ISODate)}};
    if (left == 2 || left == 30) {
      m.insert("content", QString());
      m.insert("imageUrl", picture);
    }
    list.append(m);
  }
  // Every read of the session's messages answers with them (the polls add nothing).
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/OnlineSessionMessage"), 200,
                                                        QJsonObject{{"isSuccess", true}, {"data", list}}, 1000));
  CompanionConsultationRoomPage* room = consultationOpenRoom(context, 806);
  if (!room) return QStringLiteral("the room of session 806 did not open");
  if (!spinUntil([&] { return room->messages().size() >= kCount; }, 8000)) return QStringLiteral("the conversation did not load");
  // The guided tours are put away (they come a while after the page); the pictures in sight come in.
  skipCoachTours(5000, 20000);
  return std::nullopt;
}

// The running chat 806 after its time ran out: the back end's clock moves past the session's end
// (its deadlines are fixed by a first read), then the room enters it.
std::optional<QString> consultationRoomExpired(const SceneContext& context) {
  if (!consultationRun([](CompanionConsultationRepository& r) -> QCoro::Task<void> { co_await r.loadSessions(); }))
    return QStringLiteral("the sessions did not load (sign in with --account companion)");
  context.backend.advanceClock(std::chrono::minutes(13));
  CompanionConsultationRoomPage* room = consultationOpenRoom(context, 806);
  if (!room) return QStringLiteral("the room of session 806 did not open");
  if (!room->expired()) return QStringLiteral("the session did not run out");
  spinUntil([&] { return !room->messages().isEmpty() && room->fetchesInFlight() == 0; }, 5000);
  return std::nullopt;
}

// The video session 802 started as the queue starts it, then the call started in its room on the
// media stack's test sources; the seed customer is not there, so the call waits for an answer.
std::optional<QString> consultationRoomCall(const SceneContext& context) {
  if (!consultationRun([](CompanionConsultationRepository& r) -> QCoro::Task<void> { co_await r.start(802); }))
    return QStringLiteral("session 802 did not start (sign in with --account companion)");
  qputenv("BRIVEL_CALL_TEST_SOURCES", "1");
  CompanionConsultationRoomPage* room = consultationOpenRoom(context, 802);
  if (!room) return QStringLiteral("the room of session 802 did not open");
  room->startCall();
  spinUntil([&] {
    ConsultationCallController* call = room->callController();
    return call && !room->startingCall() && call->state() != ConsultationCallState::requestingMedia &&
           call->state() != ConsultationCallState::joining;
  }, 10000);
  ConsultationCallController* call = room->callController();
  if (!call || !isCallActive(call->state())) return QStringLiteral("the call did not start");
  // The own camera's picture in its corner: the other camera of the test source is the pattern that
  // fills the frame.
  call->switchCamera();
  spinUntil([&] { return call->localRenderer()->hasFrame(); }, 5000);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> consultationSnapshotScenes() {
  return {
      {QStringLiteral("consultation-pet-file"), consultationPetFile, false},
      {QStringLiteral("consultation-pet-history"), consultationPetHistory, false},
      {QStringLiteral("consultation-assign"), consultationAssign, false},
      {QStringLiteral("consultation-room-expired"), consultationRoomExpired, false},
      {QStringLiteral("consultation-room-long"), consultationRoomLong, false},
      {QStringLiteral("consultation-room-call"), consultationRoomCall, false},
  };
}

}  // namespace brivel::snapshot
