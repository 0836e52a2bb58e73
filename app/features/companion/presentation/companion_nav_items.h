// The navigation tables of the centre's three roots: the centre ("/companion"), its boarding
// centres ("/pansion") and its training schools ("/school"), and the rows of the centre's more
// page. The boarding and school lists pass through the acting membership on every call; the
// centre's are always whole (the router keeps an acting user out of what is not allowed).
#pragma once

#include <QList>

#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class ProviderActing;

const QList<CompanionNavItem>& companionNavItems();
const QList<CompanionNavItem>& companionMobileNavItems();
// Packages, team and comments, then the centre settings (always last).
const QList<CompanionNavItem>& companionMoreNavItems();

// `acting` null: the application's.
QList<CompanionNavItem> pansionNavItems(const ProviderActing* acting = nullptr);
QList<CompanionNavItem> schoolNavItems(const ProviderActing* acting = nullptr);

}  // namespace brivel
