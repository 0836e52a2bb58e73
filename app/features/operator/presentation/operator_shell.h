// The operator panel's frame: the one provider shell with the operator's descriptor (its five
// entries, the centre's identity, a fixed role badge and the switch back to panel choice), and
// its two navigation tables.
#pragma once

#include <QList>

#include "app/features/provider_chrome/domain/companion_nav_item.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class HttpClient;

// The wide layout's entries and the narrow layout's shorter ones, same routes in the same order.
const QList<CompanionNavItem>& operatorNavItems();
const QList<CompanionNavItem>& operatorMobileNavItems();

// `client` null: the application's.
ProviderShellDescriptor operatorShellDescriptor(HttpClient* client = nullptr);

}  // namespace brivel
