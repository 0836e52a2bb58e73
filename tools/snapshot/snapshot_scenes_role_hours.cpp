// The clinic, trainer and groomer services and hours pages ("--location /<root>/services" or
// "/<root>/schedule"): the list empty, and the week refused for two overlapping ranges. (A busy
// card waits on a request, which a snapshot never captures: the tests look at it.)
#include <QJsonArray>

#include "app/features/role_panel/presentation/role_schedule_page.h"
#include "app/features/role_panel/presentation/role_services_page.h"
#include "backend/dev_backend.h"
#include "backend/envelope.h"
#include "backend/faults.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

template <typename Page, typename Ready>
Page* loaded(const SceneContext& context, Ready ready) {
  if (!spinUntil([&] {
        auto* page = context.root->findChild<Page*>();
        return page && ready(page);
      },
                 8000))
    return nullptr;
  return context.root->findChild<Page*>();
}

RoleServicesPage* servicesPage(const SceneContext& context) {
  return loaded<RoleServicesPage>(context, [](RoleServicesPage* p) { return p->model().services().has_value(); });
}

std::optional<QString> servicesEmpty(const SceneContext& context) {
  RoleServicesPage* page = servicesPage(context);
  if (!page) return QStringLiteral("open a services page (--account groomer --location /groomer/services)");
  const QJsonObject none{{QStringLiteral("list"), QJsonArray()}, {QStringLiteral("totalCount"), 0}};
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("*Service"), 200, backend::envelope(true, none)));
  page->model().load();
  spinUntil([page] { return page->model().services() && page->model().services()->isEmpty(); }, 4000);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// A second 09:00-18:00 on Saturday, then the save: refused with its toast, nothing sent.
std::optional<QString> scheduleOverlap(const SceneContext& context) {
  auto* page = loaded<RoleSchedulePage>(context, [](RoleSchedulePage* p) { return p->ranges().has_value(); });
  if (!page) return QStringLiteral("open an hours page (--account clinic --location /clinic/schedule)");
  if (page->ranges()->isEmpty()) page->quickFill();
  page->addRange(1);
  page->addRange(1);
  page->save();
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> roleHoursSnapshotScenes() {
  return {
      {QStringLiteral("role-services-empty"), servicesEmpty, false},
      {QStringLiteral("role-schedule-overlap"), scheduleOverlap, false},
  };
}

}  // namespace brivel::snapshot
