/*
 * Gives each venue panel its codes page by pairing a kind of centre with a loader that finds the
 * centres it may publish for. Clinic, trainer and groomer pages build their loader on the panel's
 * session and also follow that session, so a change of profile reads the page again. Boarding and
 * school pages ask a repository for the list and follow nothing. The page's model runs the loader
 * on each init().
 */
#include "app/features/rebates/presentation/pages/rebate_pages.h"

#include <QPointer>

#include "app/core/network/dio_client.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/role_panel/data/role_panel_session.h"

namespace brivel {

namespace {

// Called inside the loaders, so a null client is resolved when the centres are read, not when the
// page is built.
HttpClient& clientOr(HttpClient* client) { return client ? *client : DioClient::instance().httpClient(); }

}  // namespace

// A missing name becomes an empty one; only the id decides whether there is a centre.
QList<RebateCenter> rebateOne(std::optional<qint64> id, std::optional<QString> name) {
  if (!id || *id <= 0) return {};
  return {RebateCenter{*id, name.value_or(QString())}};
}

void followRebateSession(VenueRebatesPage* page, RolePanelSession& session) {
  // The id last acted on, 0 for no profile. If the first read found none because the session was
  // still loading, this is 0 and the profile that arrives later triggers the reload. With 7 shown,
  // another signal for 7 is ignored, while 9 is stored and read.
  auto shown = std::make_shared<qint64>(session.profile() ? session.profile()->id : 0);
  QObject::connect(&session, &ProfileSession::changed, page, [page, s = &session, shown] {
    if (s->loading()) return;
    const qint64 id = s->profile() ? s->profile()->id : 0;
    if (id == *shown) return;
    *shown = id;
    page->model()->init();
  });
}

RebateCentresLoader sessionRebateCentres(RolePanelSession& session) {
  QPointer<RolePanelSession> s(&session);
  return [s]() -> QCoro::Task<QList<RebateCenter>> {
    // An empty list, not an error: the model then shows that no centre was found.
    if (!s) co_return QList<RebateCenter>();
    // A page opened straight from a link comes before the panel's first load; it never fails.
    co_await s->load();
    // A load the shell started is still running: its end is what tells the profile.
    if (!s || !s->profile()) co_return QList<RebateCenter>();
    co_return rebateOne(s->profile()->id, s->profile()->name);
  };
}

RebateCentresLoader pansionRebateCentres(HttpClient* client) {
  return [client]() -> QCoro::Task<QList<RebateCenter>> {
    // The repository sits in the coroutine's frame, so it lasts until the answer is in. A failure
    // is not caught here; it reaches the model's init(), which turns it into the page's error.
    auto repository = std::make_shared<CompanionPansionRepository>(clientOr(client));
    const PansionSearchResult found = co_await repository->loadPansions();
    QList<RebateCenter> centres;
    for (const PansionItem& p : found.items) centres.append(RebateCenter{p.id, p.name});
    co_return centres;
  };
}

RebateCentresLoader schoolRebateCentres(HttpClient* client) {
  return [client]() -> QCoro::Task<QList<RebateCenter>> {
    auto repository = std::make_shared<CompanionSchoolRepository>(clientOr(client));
    const QList<CompanionSchool> schools = co_await repository->loadSchoolList();
    QList<RebateCenter> centres;
    for (const CompanionSchool& school : schools) centres.append(RebateCenter{school.id, school.name});
    co_return centres;
  };
}

ClinicRebatesPage::ClinicRebatesPage(HttpClient* client, QWidget* parent)
    : VenueRebatesPage(RebateTarget::clinic, sessionRebateCentres(ClinicSession::instance()), client, nullptr, parent) {
  // The base constructor has already started the first read; this covers the changes that come
  // after it.
  followRebateSession(this, ClinicSession::instance());
}

CoachRebatesPage::CoachRebatesPage(HttpClient* client, QWidget* parent)
    : VenueRebatesPage(RebateTarget::coach, sessionRebateCentres(CoachSession::instance()), client, nullptr, parent) {
  followRebateSession(this, CoachSession::instance());
}

GroomerRebatesPage::GroomerRebatesPage(HttpClient* client, QWidget* parent)
    : VenueRebatesPage(RebateTarget::groomer, sessionRebateCentres(GroomerSession::instance()), client, nullptr, parent) {
  followRebateSession(this, GroomerSession::instance());
}

PansionRebatesPage::PansionRebatesPage(HttpClient* client, QWidget* parent)
    : VenueRebatesPage(RebateTarget::pansion, pansionRebateCentres(client), client, nullptr, parent) {}

SchoolRebatesPage::SchoolRebatesPage(HttpClient* client, QWidget* parent)
    : VenueRebatesPage(RebateTarget::school, schoolRebateCentres(client), client, nullptr, parent) {}

}  // namespace brivel
