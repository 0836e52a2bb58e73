// Scenes of online consultation: the customer and pet file sheet opened from a card of the queue,
// and the assign sheet of a waiting session.
#include "tools/snapshot/snapshot_scenes.h"

#include "app/core/widgets/app_button.h"
#include "app/features/companion/presentation/widgets/consultation_customer_sheet.h"
#include "app/features/companion/presentation/widgets/consultation_sessions_list.h"

namespace brivel::snapshot {

namespace {

// Presses `button` of the card of session `id` once the queue has loaded.
std::optional<QString> consultationPressOnCard(const SceneContext& context, qint64 id, const QString& button) {
  auto* list = context.root->findChild<ConsultationSessionsList*>();
  if (!list) return QStringLiteral("open the queue (--location \"/companion/reserves?kind=consultation\")");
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

std::optional<QString> consultationAssign(const SceneContext& context) {
  return consultationPressOnCard(context, 801, QStringLiteral("sessionAssign"));
}

}  // namespace

QList<SnapshotScene> consultationSnapshotScenes() {
  return {
      {QStringLiteral("consultation-pet-file"), consultationPetFile, false},
      {QStringLiteral("consultation-assign"), consultationAssign, false},
  };
}

}  // namespace brivel::snapshot
