// The seller panel's three navigation tables (the sidebar, the bottom bar, the "/more" page),
// each filtered by the acting membership on every call. An entry listed in two tables is the
// same record in both.
#pragma once

#include <QList>

#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class ProviderActing;

// Whole tables, unfiltered.
const QList<CompanionNavItem>& sellerNavItemsAll();
const QList<CompanionNavItem>& sellerMobileNavItemsAll();
const QList<CompanionNavItem>& sellerMoreItemsAll();

// `acting` null: the application's.
QList<CompanionNavItem> sellerNavItems(const ProviderActing* acting = nullptr);
QList<CompanionNavItem> sellerMobileNavItems(const ProviderActing* acting = nullptr);
QList<CompanionNavItem> sellerMoreItems(const ProviderActing* acting = nullptr);

}  // namespace brivel
