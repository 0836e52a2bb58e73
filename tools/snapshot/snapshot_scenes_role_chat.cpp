// The clinic's and trainer's reserve chat, call and prescription pages in the states no location
// reaches by itself: a reserve or prescription that failed to load, and the call page while its
// guard still reads the reserve. The other states open by address, e.g. "--account clinic --location
// /clinic/chat?id=7201" (7201 a conversation, 7202 empty, 7203 in person: read-only), "/clinic/call?id=7201"
// (ready) or "?id=7203" (blocked), "/clinic/prescription?id=7201" (stored), 7209 (new), 7206 (locked);
// the trainer's are 7101… under "/coach".
#include <QJsonObject>

#include "app/core/router/app_router.h"
#include "app/features/clinic/presentation/clinic_prescription_page.h"
#include "app/features/role_panel/presentation/role_call_page.h"
#include "app/features/role_panel/presentation/role_chat_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

bool isCoach(const SceneContext& context) { return context.account == QLatin1String("coach"); }

// The reserve of the conversation fails to load: the error with its retry.
std::optional<QString> roleChatError(const SceneContext& context) {
  const QString path = isCoach(context) ? QStringLiteral("/api/Provider/CoachReserve/7101") : QStringLiteral("/api/Provider/ClinicReserve/7201");
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 503, QJsonObject{{"isSuccess", false}}, 3));
  AppRouter::router().go((isCoach(context) ? QStringLiteral("/coach") : QStringLiteral("/clinic")) + QStringLiteral("/chat?id=") +
                         (isCoach(context) ? QStringLiteral("7101") : QStringLiteral("7201")) + QStringLiteral("&name=%D9%85%D8%B1%DB%8C%D9%85"));
  if (!spinUntil([&] {
        auto* error = context.root->findChild<QWidget*>(QStringLiteral("roleChatError"));
        return error && error->isVisible();
      },
                 6000))
    return QStringLiteral("the chat showed no error");
  return std::nullopt;
}

// The prescription fails to load: the error with its retry and no form.
std::optional<QString> rolePrescriptionError(const SceneContext& context) {
  context.backend.addFault(
      backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/OnlinePrescription"), 503, QJsonObject{{"isSuccess", false}}, 3));
  AppRouter::router().go(QStringLiteral("/clinic/prescription?id=7201&name=%D9%85%D8%B1%DB%8C%D9%85"));
  if (!spinUntil([&] {
        auto* page = context.root->findChild<ClinicPrescriptionPage*>();
        return page && page->view() == ClinicPrescriptionPage::View::error;
      },
                 6000))
    return QStringLiteral("the prescription showed no error");
  return std::nullopt;
}

// The call page while the guard waits for the reserve (held back 5 s): the spinner.
std::optional<QString> roleCallChecking(const SceneContext& context) {
  backend::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = isCoach(context) ? QStringLiteral("/api/Provider/CoachReserve/7101") : QStringLiteral("/api/Provider/ClinicReserve/7201");
  slow.delayMs = 5000;
  context.backend.addFault(slow);
  AppRouter::router().go((isCoach(context) ? QStringLiteral("/coach/call?id=7101") : QStringLiteral("/clinic/call?id=7201")) +
                         QStringLiteral("&name=%D9%85%D8%B1%DB%8C%D9%85"));
  if (!spinUntil([&] { return context.root->findChild<RoleCallPage*>() != nullptr; }, 4000)) return QStringLiteral("the call page did not open");
  spinUntil([] { return false; }, 400);
  auto* page = context.root->findChild<RoleCallPage*>();
  if (!page->checking()) return QStringLiteral("the guard answered before the picture");
  *context.picture = context.root->grab().toImage();
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> roleChatSnapshotScenes() {
  return {
      {QStringLiteral("role-chat-error"), roleChatError, false},
      {QStringLiteral("role-prescription-error"), rolePrescriptionError, false},
      {QStringLiteral("role-call-checking"), roleCallChecking, false},
  };
}

}  // namespace brivel::snapshot
