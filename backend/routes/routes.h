// Route registration: one file per feature, each adding its handlers to the routers of the
// origins it serves. A new feature adds its function here and one line to registerAllRoutes.
#pragma once

#include "backend/router.h"

#include <QJsonObject>

#include <optional>

namespace brivel::backend {

struct Routes {
  Router& api;
  Router& file;
  Router& webapp;
};

void registerAllRoutes(const Routes& routes);

void registerAccountRoutes(const Routes& routes);
void registerProviderPanelRoutes(const Routes& routes);
void registerStaticFileRoutes(const Routes& routes);
void registerNotificationRoutes(const Routes& routes);
void registerMapRoutes(const Routes& routes);
void registerAppUpdateRoutes(const Routes& routes);
void registerProfileIdentityRoutes(const Routes& routes);
// The panel selection hub: staff invitations, workplaces, memberships, one user's record.
void registerHubRoutes(const Routes& routes);

// Look-ups, picture upload and onboarding requests.
void registerLookupRoutes(const Routes& routes);
void registerOnboardingRequestRoutes(const Routes& routes);

// Reserve completion of every kind, the invoice attachment, and the operator desk's shared reads.
void registerReserveCompletionRoutes(const Routes& routes);
void registerOperatorDeskRoutes(const Routes& routes);
// The training schools: enrolments and their start, settlements, courses, videos, course pets.
void registerSchoolRoutes(const Routes& routes);
// The schools themselves: create, change, switch, delete and their gallery.
void registerSchoolVenueRoutes(const Routes& routes);
// The course editor's writes: courses, sessions, video deletion, course pets, the video upload.
void registerSchoolCourseRoutes(const Routes& routes);
// The teaching tools: dashboard, instructors, waitlist, skills, ratings, attendance, scores,
// report cards, certificates and the schedule of a course's future sessions.
void registerSchoolTeachingRoutes(const Routes& routes);
// Adds a paid enrolment of course "courseId" (31 by default) of the school account and, unless
// "notify" is false, its inbox notification (the control call "/__control/school/reserve").
std::optional<QJsonObject> addPaidSchoolReserve(BackendState& state, const QJsonObject& request, QString* error);
// A clinic, trainer or groomer reserve ("clinic", "coach", "groomer") the caller may reach: the
// owner's (or the acting provider's), or, for an operator, one of a venue in its "operatorOf" or
// "staffOf". None with `refusal` set otherwise.
std::optional<QJsonObject> roleReserve(RouteContext& ctx, const QString& kind, qint64 id, bool asOperator, HttpResponse* refusal);
// The provider a request works for (the acting header's when the account is on that team); 0
// with `refused` set when the header names a provider the account may not act for.
qint64 roleWorkingProvider(RouteContext& ctx, bool* refused);
// The clinic, trainer and groomer panels: profile detail and save, reserve lists and decisions
// (owner and operator), staff.
void registerRolePanelRoutes(const Routes& routes);
// The clinic, trainer and groomer profile's create, pets and service zones.
void registerRoleProfileRoutes(const Routes& routes);
// The clinic, trainer and groomer profile page's gallery, visibility switch and delete.
void registerRoleGalleryRoutes(const Routes& routes);
// The clinic, trainer or groomer venue of `venues` the caller owns (or acts for); else none and
// the refusal to answer with (403 while acting refused, 404 for another provider's).
std::optional<QJsonObject> roleOwnedVenue(RouteContext& ctx, const QString& venues, qint64 id, HttpResponse* refusal);
// The reserves page's assignment of a clinic, trainer or groomer reserve to a team member.
void registerRoleReserveRoutes(const Routes& routes);
// Adds a paid reserve of "kind" (clinic, coach, groomer; venue "venueId", 1 by default) waiting
// for the owner and, unless "notify" is false, its inbox notification ("/__control/role/reserve").
std::optional<QJsonObject> addWaitingRoleReserve(BackendState& state, const QJsonObject& request, QString* error);
// Dates the seeded clinic, trainer and groomer reserves that name a date in minutes from the
// start ("doDateInMinutes", "ownerApprovalDeadlineInMinutes", "paidDateInMinutes",
// "doneDateInMinutes") on `nowMs`, as Tehran wall-clock texts, so the home page's days stay true
// whatever day the stand-in starts.
void dateSeededRoleReserves(Store& store, qint64 nowMs);
// The clinic, trainer and groomer services' writes: services, their people and their packages.
void registerRoleServiceRoutes(const Routes& routes);
// The staff desk's lists of the reserves entrusted to the account.
void registerStaffDeskRoutes(const Routes& routes);
// The groomer's portfolio: posts and their comments.
void registerGroomerPortfolioRoutes(const Routes& routes);
// The reserve display kit: user pets, breeds and the seeded pictures.
void registerReserveDisplayRoutes(const Routes& routes);

// The service centre's lists, finance, settlements and settings save, and the boarding finance.
void registerCompanionCentreRoutes(const Routes& routes);
// "/api/Companion/CompanionUser" with "CompanionId": the centre's team (without it the route
// answers the centres the account works in).
HttpResponse companionTeam(RouteContext& ctx);
// Banks, the user's bank cards, the store's finance summary and settlements.
void registerSellerFinanceRoutes(const Routes& routes);
// The store's percentage discounts and the platform's discount groups.
void registerSellerDiscountRoutes(const Routes& routes);
// The store's items, the catalogue, brands, categories and photo proposals.
void registerProductRoutes(const Routes& routes);
// The smart import's status and analysis, and the missing-product reports.
void registerProductImportRoutes(const Routes& routes);
void registerMissingProductRoutes(const Routes& routes);
// The centre shell's reads: the centre's types and one school.
void registerCompanionShellRoutes(const Routes& routes);
// Turns one of a centre's type rows on or off (the control call "/__control/companion/type"):
// {"id", "available"}. Centre 301's trainer row (id 2) off makes it a centre that keeps medical files.
std::optional<QJsonObject> setCompanionTypeAvailable(BackendState& state, const QJsonObject& request, QString* error);
// The centre's services as its wizard writes them: one service, packages, their pictures, the
// catalogue and its groups, the week and its save.
void registerCompanionServiceRoutes(const Routes& routes);
// The centre's module pages: a package and a member by id, users by mobile, member saves and the
// expertise catalogue.
void registerCompanionModuleRoutes(const Routes& routes);
// The boarding centres: one centre with its species and gallery, reserves and their decisions,
// comments and answers.
void registerPansionRoutes(const Routes& routes);
// The boarding centres' writes: centres, their species rate rows and gallery pictures.
void registerPansionCentreRoutes(const Routes& routes);

// The centre's reservations page and day schedule: one reserve, its decisions, the day's plan.
void registerCompanionReservationRoutes(const Routes& routes);
// The chat of a centre reserve: messages, their picture attachment, taking one back, read marks.
void registerReserveChatRoutes(const Routes& routes);
void registerOnlinePrescriptionRoutes(const Routes& routes);
// GET "/api/Companion/CompanionReserve" without "CompanionId": the account's centre's reserves,
// "Q" over booker, service and code.
HttpResponse companionReservationList(RouteContext& ctx);

// The one-time code last sent to a number (the control call "/__control/otp"): {"mobile", "code",
// "purpose" ("signin" or "recovery"), "issuedAtMs", "expiresAtMs"}; none when no code is waiting.
std::optional<QJsonObject> oneTimeCodeFor(BackendState& state, const QString& mobile);

// Adds a notification to an account's inbox (the control call "/__control/notifications"):
// {"account", "title", "body", "url", "type", "tag", "isRead"}. Returns the stored item, or none
// with `error` set for an unknown account or a request without title and body.
std::optional<QJsonObject> addInboxNotification(BackendState& state, const QJsonObject& request, QString* error);

// The centre's online consultation: the session queue and its actions, pet profiles, the online
// session check and its messages.
void registerConsultationRoutes(const Routes& routes);
// A customer's message in an online session (the control call "/__control/consultation/messages"):
// {"onlineSessionId", "content", "picture"}. None with `error` set when it lacks a session or text.
std::optional<QJsonObject> addCustomerConsultationMessage(BackendState& state, const QJsonObject& request, QString* error);

// Online consultation of a clinic or a trainer profile: its online switch and its packages.
void registerConsultationOwnerRoutes(const Routes& routes);
// Puts an owner online with a chosen expiry (the control call "/__control/consultation/online"):
// {"kind" (companion, clinic, coach), "id", "expiry" (inside, beyond, missing, past, offline)}.
std::optional<QJsonObject> setConsultationOwnerOnline(BackendState& state, const QJsonObject& request, QString* error);
// Sets a package's review result (the control call "/__control/consultation/approve"): {"id", "approved"}.
std::optional<QJsonObject> approveConsultationPackage(BackendState& state, const QJsonObject& request, QString* error);

// A provider's team (admins, roles, the permission catalogue), leaving a team, the acting seller's
// current store.
void registerProviderTeamRoutes(const Routes& routes);
// A request under "X-Provider-Id" whose membership lacks the endpoint's section, or that reaches
// the team's own endpoints: the 403 it gets; none when the route may answer.
std::optional<HttpResponse> actingRefusal(RouteContext& ctx);
// Changes or removes one of an account's memberships (the control call "/__control/membership"):
// {"account", "providerUserId", "remove" (bool), "permissions" (list), "roleName"}.
std::optional<QJsonObject> setMembership(BackendState& state, const QJsonObject& request, QString* error);
// The discount codes of clinics, trainers, groomers, boarding centres and schools.
void registerVenueRebateRoutes(const Routes& routes);
// The pet-taxi driver's endpoints (seed/driver_trips) and the position reports they log.
void registerDriverRoutes(const Routes& routes);
void registerDriverAccountRoutes(const Routes& routes);
// The seller's express hours, closed days and store comments.
void registerStoreScheduleRoutes(const Routes& routes);
// The seller's product orders: the list, one order and the six order writes.
void registerProductOrderRoutes(const Routes& routes);
// The courier hand-over (the awaiting shares, Confirm and Ready) and the store's delivery methods.
void registerProductShipmentRoutes(const Routes& routes);
// A new paid order of an account's store (the control call "/__control/orders/add"): {"account"
// (default seller), "order" (fields over the default ones), "notify" (default true: its inbox item)}.
std::optional<QJsonObject> addProductOrder(BackendState& state, const QJsonObject& request, QString* error);
// A new offer for a driver (the control call "/__control/driver/offer"): {"driverId", "trip"
// (optional: the trip's fields, a plain instant offer when absent)}. Returns the stored trip.
std::optional<QJsonObject> addDriverOffer(BackendState& state, const QJsonObject& request, QString* error);
// Moves a trip on (the control call "/__control/driver/trip"): {"id", and any of
// "progressStageId", "isReturnLeg", "isDone", "isCancel", "tripStatusId", "driverId",
// "tripStartDateTime", "cancelInitiatorId", "isPaid"}.
std::optional<QJsonObject> advanceDriverTrip(BackendState& state, const QJsonObject& request, QString* error);

}  // namespace brivel::backend
