/*
 * Maps each module to its endpoint path and its short name. Neither switch has a default, so a
 * compiler can warn about a new module without a case, while a value outside the enum gives an
 * empty string.
 */
#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel {

QString companionModuleEndpoint(CompanionModule module) {
  switch (module) {
    case CompanionModule::reserves: return QStringLiteral("/api/Companion/CompanionReserve");
    case CompanionModule::services: return QStringLiteral("/api/Companion/CompanionAssistance");
    case CompanionModule::packages: return QStringLiteral("/api/Companion/CompanionAssistancePackage");
    case CompanionModule::team: return QStringLiteral("/api/Companion/CompanionUser");
    case CompanionModule::comments: return QStringLiteral("/api/Companion/CompanionComment");
    // Not under the Companion path like the others, so the endpoints cannot be built from one
    // shared prefix.
    case CompanionModule::pansions: return QStringLiteral("/api/Provider/Pansion");
    case CompanionModule::finance: return QStringLiteral("/api/Companion/FinanceCompanion");
  }
  return {};
}

// These are identifiers, not texts for display: changing one changes the guided tour's id, such as
// "companion.reserves".
QString companionModuleName(CompanionModule module) {
  switch (module) {
    case CompanionModule::reserves: return QStringLiteral("reserves");
    case CompanionModule::services: return QStringLiteral("services");
    case CompanionModule::packages: return QStringLiteral("packages");
    case CompanionModule::team: return QStringLiteral("team");
    case CompanionModule::comments: return QStringLiteral("comments");
    case CompanionModule::pansions: return QStringLiteral("pansions");
    case CompanionModule::finance: return QStringLiteral("finance");
  }
  return {};
}

}  // namespace brivel
