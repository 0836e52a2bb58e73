// The staff desk ("--account staff --location /staff/reserves"): an entrusted reserve open in its
// role's sheet, in operator mode.
#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pages.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Opens the first entrusted reserve of the given role that can be completed at the current UTC
// time, so the choice depends on the clock as well as the data. It first waits up to 8 seconds for
// both the staff page and the session's reserves, and each failure returns its own message.
std::optional<QString> staffSheet(const SceneContext& context, StaffKind kind) {
  StaffBoardPage* page = nullptr;
  if (!spinUntil([&] { return (page = context.root->findChild<StaffBoardPage*>()) != nullptr && StaffSession::instance().loaded(); }, 8000))
    return QStringLiteral("open a staff page (--account staff --location /staff/reserves)");
  for (const StaffReserve& r : StaffSession::instance().reserves()) {
    if (r.kind != kind || !r.canComplete(QDateTime::currentDateTimeUtc())) continue;
    page->open(r);
    // The sheet is looked for under the whole window, since it need not be a child of the scene's
    // root.
    if (!spinUntil([&] { return context.root->window()->findChild<RoleReserveSheet*>() != nullptr; }, 4000)) return QStringLiteral("the sheet did not open");
    spinUntil([] { return false; }, 1500);
    return std::nullopt;
  }
  // Reached only when every reserve was passed over, for its role or because it cannot be
  // completed now.
  return QStringLiteral("no completable reserve of that role");
}

}  // namespace

QList<SnapshotScene> staffSnapshotScenes() {
  return {
      {QStringLiteral("staff-sheet-clinic"), [](const SceneContext& c) { return staffSheet(c, StaffKind::clinic); }, false},
      {QStringLiteral("staff-sheet-groomer"), [](const SceneContext& c) { return staffSheet(c, StaffKind::groomer); }, false},
  };
}

}  // namespace brivel::snapshot
