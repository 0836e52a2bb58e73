// Scenes of the onboarding requests: the request wizard over the page, and the end of a request
// form after a refused send.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_page.h"
#include "app/features/auth/presentation/pages/application_request_page.h"
#include "app/features/auth/presentation/widgets/request_wizard_sheet.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

void spinFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The guided tour of the page would cover what the scene shows.
void skipTour() {
  spinFor(1200);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
}

RequestWizardSheet* openWizard(QWidget* root) {
  skipTour();
  showRequestWizard(root, allRequestKinds(), false);
  spinFor(100);
  return root->window()->findChild<RequestWizardSheet*>();
}

std::optional<QString> wizardKinds(const SceneContext& context) {
  if (!openWizard(context.root)) return QStringLiteral("the request wizard did not open");
  return std::nullopt;
}

std::optional<QString> wizardServices(const SceneContext& context) {
  RequestWizardSheet* sheet = openWizard(context.root);
  if (!sheet) return QStringLiteral("the request wizard did not open");
  sheet->tapKind(RequestKind::companion);
  sheet->tapService(QStringLiteral("مدرسه"));
  sheet->tapService(QStringLiteral("پانسیون"));
  return std::nullopt;
}

// The bottom of the form: pictures, summary, the refusal of an empty form and the send button.
std::optional<QString> formEnd(const SceneContext& context) {
  auto* page = context.root->findChild<ApplicationRequestPage*>();
  if (!page) return QStringLiteral("open a request location (--location /requests/store)");
  QElapsedTimer clock;
  clock.start();
  while (page->isLoading() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  skipTour();
  page->submit();
  spinFor(100);
  if (auto* frame = page->findChild<AppPage*>()) frame->scrollArea()->verticalScrollBar()->setValue(frame->scrollArea()->verticalScrollBar()->maximum());
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> requestSnapshotScenes() {
  return {
      {QStringLiteral("request-wizard"), wizardKinds, false},
      {QStringLiteral("request-wizard-services"), wizardServices, false},
      {QStringLiteral("request-form-end"), formEnd, false},
  };
}

}  // namespace brivel::snapshot
