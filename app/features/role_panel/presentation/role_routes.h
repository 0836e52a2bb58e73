// The route rows of a clinic, trainer or groomer panel, from its descriptor: one shell over the
// root with the provider chrome, every page behind the role's gate. Pages not built yet are
// stand-ins that name themselves and the profile they were built for.
#pragma once

#include <QWidget>

#include <functional>

#include "app/core/router/route_table.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

class ProviderActing;
class RolePanelSession;

struct RoleRouteRows {
  ShellTitle title;
  // The body of "/<root>/online" for the shown profile; empty: a stand-in.
  std::function<QWidget*(qint64 profileId)> online;
  // The body of "/<root>/wizard" from its "edit", "step" and "from" keys; empty: a stand-in.
  std::function<QWidget*(bool edit, int step, bool fromCompanion)> wizard;
  // The body of "/<root>/portfolio" for the shown profile; empty: a stand-in.
  std::function<QWidget*(qint64 profileId)> portfolio;
  // The body of "/<root>/prescription" for a reserve and its customer's name; empty: a stand-in
  // (and the reserve sheet offers no prescription).
  std::function<QWidget*(qint64 reserveId, QString name)> prescription;
  // The body of "/<root>/rebates"; empty: a stand-in.
  std::function<QWidget*()> rebates;
  // Null: the application's membership.
  const ProviderActing* acting = nullptr;
};

ShellSpec roleShellRoute(const RolePanelDescriptor& descriptor, RolePanelSession& session, RoleRouteRows rows);
// "/clinic-invites" and its twins: the role's invitations page, outside the shell.
RouteSpec roleInvitesRoute(const RolePanelDescriptor& descriptor);

}  // namespace brivel
