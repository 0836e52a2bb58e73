// The clinic, trainer and groomer shells: the one provider shell fed by a descriptor made from the
// role's descriptor and session. The menus are one table per role, filtered by the acting
// membership on every read.
#pragma once

#include <QList>
#include <QString>

#include "app/features/provider_chrome/domain/companion_nav_item.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

class ProviderActing;
class RolePanelSession;

// The sidebar's entries, the bottom bar's (with "بیشتر") and the more page's, as the acting
// membership (null: the application's) may open them.
QList<CompanionNavItem> roleNavItems(const RolePanelDescriptor& descriptor, const ProviderActing* acting = nullptr);
QList<CompanionNavItem> roleMobileNavItems(const RolePanelDescriptor& descriptor, const ProviderActing* acting = nullptr);
QList<CompanionNavItem> roleMoreNavItems(const RolePanelDescriptor& descriptor, const ProviderActing* acting = nullptr);

// Pages shown without the bottom bar: the wizards, and the reserve chat, call and prescription.
bool roleFocusedFlow(const RolePanelDescriptor& descriptor, const QString& location);

struct RoleShellServices {
  const ProviderActing* acting = nullptr;
  // The top bar's client; null: the application's.
  HttpClient* client = nullptr;
};

// The shell of the role. When a shell comes on screen the session loads (unless it has) and then
// recounts the reserves waiting for a decision.
ProviderShellDescriptor roleShellDescriptor(const RolePanelDescriptor& descriptor, RolePanelSession& session, RoleShellServices services = {});

}  // namespace brivel
