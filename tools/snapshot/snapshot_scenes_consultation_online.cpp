// Scenes of online consultation: the online page of a clinic (offline, online, refused, a failed
// read) and of a trainer, the package sheet (new, edit, a refused save), and the queue banner in
// its three forms. Open them on the panel: --account clinic --location /clinic --scene NAME
// (coach: /coach; the banner and the dashboard's sessions: --account companion --location /companion).
#include "tools/snapshot/snapshot_scenes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/companion/presentation/pages/companion_dashboard_page.h"
#include "app/features/consultation/presentation/pages/consultation_online_page.h"
#include "app/features/consultation/presentation/widgets/consultation_package_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "backend/dev_backend.h"
#include "backend/routes/routes.h"

namespace brivel::snapshot {
namespace {

// Scenes prepare their data first, by changing the dev back end's state or queueing canned
// answers, and only then open a page or build widgets that read it. The clinic and coach scenes
// share one path: choose the profile in its session, route to the online page, and spin the event
// loop until its reads settle. The sheet scenes go on from that page, while the banner and
// dashboard scenes work directly on the root view. A scene returns nothing on success or a
// sentence saying why it could not play.
ConsultationOnlinePage* openOnlinePage(const SceneContext& context, bool coach, int profile) {
  if (coach) CoachSession::instance().open(profile);
  else ClinicSession::instance().open(profile);
  // The profile is opened in its session before the route changes, so the page finds it chosen
  // when it is built.
  AppRouter::router().go(coach ? QStringLiteral("/coach/online") : QStringLiteral("/clinic/online"));
  ConsultationOnlinePage* page = nullptr;
  // The page is looked up again on each turn, because the one wanted may not exist until
  // navigation has run.
  spinUntil([&] {
    page = context.root->findChild<ConsultationOnlinePage*>();
    return page && page->loaded() && page->inFlight() == 0;
  }, 5000);
  // Null only when no such page was found; after a timeout this can still be a page that has not
  // finished loading.
  return page;
}

std::optional<QString> onlinePageScene(const SceneContext& context, bool coach, int profile, const QString& expiry) {
  // An empty expiry leaves the back end's state as it stands. Otherwise the state is changed
  // before the page opens, so that its first read already sees it.
  if (!expiry.isEmpty()) {
    QString error;
    setConsultationOwnerOnline(context.backend.state(), QJsonObject{{"kind", coach ? "coach" : "clinic"}, {"id", profile}, {"expiry", expiry}}, &error);
  }
  if (!openOnlinePage(context, coach, profile)) return QStringLiteral("the online page did not open (sign in as clinic or coach)");
  return std::nullopt;
}

std::optional<QString> onlineReadFails(const SceneContext& context) {
  // The rule goes in before the page opens, since it has to meet the page's own first read. It
  // names the clinic's path, hence the clinic variant below.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/ClinicConsultationOnline"), 500,
                                                        QJsonObject{{"isSuccess", false}}));
  return onlinePageScene(context, false, 1, {});
}

std::optional<QString> packageSheet(const SceneContext& context, bool editing, bool pressSave, bool withCover = false) {
  ConsultationOnlinePage* page = openOnlinePage(context, false, 1);
  if (!page) return QStringLiteral("the online page did not open (sign in as clinic)");
  std::optional<ConsultationPackageGroup> group;
  // With an empty list the group stays unset, and the sheet opens as for a new package even when
  // editing was asked for.
  if (editing && !page->groups().isEmpty()) group = page->groups().first();
  // The first package with a cover picture, to show the cover's parts.
  if (withCover)
    for (const ConsultationPackageGroup& g : page->groups())
      if (g.pictureId()) {
        // Replaces the first group chosen above; when no package has a picture, that earlier
        // choice stands.
        group = g;
        break;
      }
  page->edit(group);
  ConsultationPackageForm* form = nullptr;
  // Searched from the top-level window rather than the root view, so a sheet placed beside the
  // root is found too.
  spinUntil([&] { return (form = context.root->window()->findChild<ConsultationPackageForm*>()) != nullptr; }, 3000);
  if (!form) return QStringLiteral("the sheet did not open");
  if (pressSave) {
    // Saves the form as it opened, with nothing filled in; for a new package that is what brings
    // up the refusal.
    form->save();
    spinUntil([&] { return !form->busy() && form->errorText(); }, 3000);
    // The error stands above the save button, at the end of the sheet.
    for (QWidget* w = form; w; w = w->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        // Only the nearest enclosing scroll area is moved, then the climb stops.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        break;
      }
  }
  return std::nullopt;
}

std::optional<QString> queueBanners(const SceneContext& context) {
  auto row = [](qint64 id, int channel, int status, bool canStart, int minutesLeft) {
    // Both times come from one reading of the clock, so their gap is exact: 4 minutes left puts
    // expireDate 240 seconds after serverNow.
    const QDateTime now = QDateTime::currentDateTime();
    return QJsonObject{{"purchaseId", id}, {"channelId", channel}, {"durationMinutes", 30}, {"status", status},
                       {"customerName", QStringLiteral("مشتری نمونه ") + QString::number(id)}, {"canStart", canStart}, {"canEnter", true},
                       {"serverNow", now.toString(Qt::ISODate)}, {"expireDate", now.addSecs(minutesLeft * 60).toString(Qt::ISODate)}};
  };
  const QString path = QStringLiteral("/api/Provider/ConsultationSession");
  auto answer = [&](QJsonArray list) {
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, QJsonObject{{"data", QJsonObject{{"list", list}}}}));
  };
  // A mixed queue: three sessions that can start and one of status 3 with 4 minutes left.
  answer({row(1, 1, 2, true, 30), row(2, 3, 2, true, 30), row(3, 1, 2, true, 30), row(4, 2, 3, false, 4)});
  // Only status 3 sessions, with the least time left (3 minutes) in the middle of the list, not at
  // its head.
  answer({row(5, 1, 3, false, 12), row(6, 3, 3, false, 40), row(7, 4, 3, false, 3), row(8, 2, 3, false, 20), row(9, 1, 3, false, 25)});
  answer({});
  // The board is a child of the root, which owns it, and stays in place after the scene returns so
  // that the picture can be taken.
  auto* board = new QWidget(context.root);
  // Without its own background the board would let the page beneath show between the banners.
  board->setAutoFillBackground(true);
  QPalette palette = board->palette();
  palette.setColor(QPalette::Window, AppColors::background.resolved());
  board->setPalette(palette);
  board->setLayoutDirection(Qt::RightToLeft);
  board->setGeometry(context.root->rect());
  auto* column = new QVBoxLayout(board);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  QList<ConsultationQueueBanner*> banners;
  for (int i = 0; i < 3; ++i) {
    banners.append(new ConsultationQueueBanner([] {}));
    column->addWidget(banners.last());
    // Each banner finishes its read before the next one is made. The pairing of banners with the
    // answers queued above rests on this order.
    spinUntil([&] { return banners.last()->inFlight() == 0; }, 3000);
  }
  column->addStretch(1);
  // A child added to a parent already on screen stays hidden until shown; raising it puts it above
  // whatever the page added meanwhile.
  board->show();
  board->raise();
  return std::nullopt;
}

// The centre dashboard's online tab with its sessions, scrolled to them.
std::optional<QString> dashboardSessions(const SceneContext& context) {
  CompanionDashboardPage* page = nullptr;
  // The tabs serve as the sign that the dashboard has loaded. If they never come the page may
  // still be set, so later steps check for them again.
  spinUntil([&] {
    page = context.root->findChild<CompanionDashboardPage*>();
    return page && page->findChild<QWidget*>(QStringLiteral("companionDashboardTabs"));
  }, 5000);
  if (!page) return QStringLiteral("open /companion as companion");
  // A tour may not show at all, so running out of time here is no failure.
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 1500);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
  // As a tap on the control: it shows the tab and tells the page.
  if (auto* tabs = page->findChild<AppSegmented*>(QStringLiteral("companionDashboardTabs"))) {
    tabs->setValue(1);
    Q_EMIT tabs->changed(QVariant(1));
  }
  // Either outcome ends the wait: the empty notice or the card of session 801.
  spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("companionDashboardNoSessions")) || page->findChild<QWidget*>(QStringLiteral("companionDashboardSession_801")); }, 5000);
  // The condition never holds, so this is a plain pause that keeps events running while the layout
  // settles before positions are measured.
  spinUntil([] { return false; }, 300);
  if (auto* tabs = page->findChild<QWidget*>(QStringLiteral("companionDashboardTabs")))
    for (QWidget* w = tabs->parentWidget(); w; w = w->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        // Leaves 60 pixels above the tabs: at y 500 in the content the bar goes to 440. The scroll
        // bar clamps values outside its range.
        scroll->verticalScrollBar()->setValue(tabs->mapTo(scroll->widget(), QPoint(0, 0)).y() - 60);
        break;
      }
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

}  // namespace

// The sheet flags are editing, pressSave and withCover, in that order; the cover scene also passes
// editing, so without a pictured package it shows the first one. The denied scene differs from the
// plain one only in its profile, 2 instead of 1.
QList<SnapshotScene> consultationOnlineSnapshotScenes() {
  return {
      {QStringLiteral("consultation-online"), [](const SceneContext& c) { return onlinePageScene(c, false, 1, {}); }, false},
      {QStringLiteral("consultation-online-on"), [](const SceneContext& c) { return onlinePageScene(c, false, 1, QStringLiteral("inside")); }, false},
      {QStringLiteral("consultation-online-coach"), [](const SceneContext& c) { return onlinePageScene(c, true, 1, QStringLiteral("missing")); }, false},
      {QStringLiteral("consultation-online-denied"), [](const SceneContext& c) { return onlinePageScene(c, false, 2, {}); }, false},
      {QStringLiteral("consultation-online-error"), onlineReadFails, false},
      {QStringLiteral("consultation-sheet-new"), [](const SceneContext& c) { return packageSheet(c, false, false); }, false},
      {QStringLiteral("consultation-sheet-edit"), [](const SceneContext& c) { return packageSheet(c, true, false); }, false},
      {QStringLiteral("consultation-sheet-cover"), [](const SceneContext& c) { return packageSheet(c, true, false, true); }, false},
      {QStringLiteral("consultation-sheet-error"), [](const SceneContext& c) { return packageSheet(c, false, true); }, false},
      {QStringLiteral("consultation-banners"), queueBanners, false},
      {QStringLiteral("dashboard-sessions"), dashboardSessions, false},
  };
}

}  // namespace brivel::snapshot
