/*
 * Wires the backend's features to its routers by handing one Routes value to each feature's
 * register function in turn. Routes holds references, so handlers land in the caller's own
 * routers: the role services add to `api`, while the school courses add to both `api` and `file`.
 * A register function that is declared but not called here adds nothing through this path.
 */
#include "backend/routes/routes.h"

namespace brivel::backend {

void registerAllRoutes(const Routes& routes) {
  registerAccountRoutes(routes);
  registerProviderPanelRoutes(routes);
  registerStaticFileRoutes(routes);
  registerNotificationRoutes(routes);
  registerMapRoutes(routes);
  registerAppUpdateRoutes(routes);
  registerProfileIdentityRoutes(routes);
  registerHubRoutes(routes);
  registerProviderTeamRoutes(routes);
  registerLookupRoutes(routes);
  registerOnboardingRequestRoutes(routes);
  registerReserveCompletionRoutes(routes);
  registerSchoolRoutes(routes);
  registerSchoolVenueRoutes(routes);
  registerSchoolCourseRoutes(routes);
  registerSchoolTeachingRoutes(routes);
  registerOperatorDeskRoutes(routes);
  registerRolePanelRoutes(routes);
  registerRoleProfileRoutes(routes);
  registerRoleGalleryRoutes(routes);
  registerRoleReserveRoutes(routes);
  // Adds only the writes under the role service paths; the GET on the same base path is registered
  // by another feature, so both calls are needed for a complete panel.
  registerRoleServiceRoutes(routes);
  registerStaffDeskRoutes(routes);
  registerGroomerPortfolioRoutes(routes);
  registerCompanionCentreRoutes(routes);
  registerSellerFinanceRoutes(routes);
  registerSellerDiscountRoutes(routes);
  registerProductRoutes(routes);
  registerProductImportRoutes(routes);
  registerMissingProductRoutes(routes);
  registerCompanionShellRoutes(routes);
  registerReserveDisplayRoutes(routes);
  registerCompanionServiceRoutes(routes);
  registerCompanionModuleRoutes(routes);
  registerPansionRoutes(routes);
  registerPansionCentreRoutes(routes);
  registerCompanionReservationRoutes(routes);
  registerReserveChatRoutes(routes);
  registerOnlinePrescriptionRoutes(routes);
  registerConsultationRoutes(routes);
  registerConsultationOwnerRoutes(routes);
  registerDriverRoutes(routes);
  registerDriverAccountRoutes(routes);
  registerStoreScheduleRoutes(routes);
  registerProductOrderRoutes(routes);
  registerVenueRebateRoutes(routes);
  registerProductShipmentRoutes(routes);
}

}  // namespace brivel::backend
