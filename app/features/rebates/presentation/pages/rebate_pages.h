// The discount-codes page of each panel that owns venues: the one codes page with the panel's
// kind of centre and the centres it may publish codes for. The clinic, trainer and groomer work
// on the profile chosen in their session (at most one centre); boarding and school owners pick
// among all of theirs.
#pragma once

#include <optional>

#include "app/features/rebates/presentation/pages/venue_rebates_page.h"

namespace brivel {

class RolePanelSession;

// One centre of that id and name when the id is above 0; none otherwise.
QList<RebateCenter> rebateOne(std::optional<qint64> id, std::optional<QString> name);
// The centre of the session's chosen profile, once the session has loaded.
RebateCentresLoader sessionRebateCentres(RolePanelSession& session);
// When the session ends a load on another profile, or the switcher picks one, `page` reads its
// centre and codes again.
void followRebateSession(VenueRebatesPage* page, RolePanelSession& session);
// Every boarding centre, every school, in the order the back end lists them. `client` null: the
// application's.
RebateCentresLoader pansionRebateCentres(HttpClient* client = nullptr);
RebateCentresLoader schoolRebateCentres(HttpClient* client = nullptr);

class ClinicRebatesPage : public VenueRebatesPage {
  Q_OBJECT
 public:
  explicit ClinicRebatesPage(HttpClient* client = nullptr, QWidget* parent = nullptr);
};

class CoachRebatesPage : public VenueRebatesPage {
  Q_OBJECT
 public:
  explicit CoachRebatesPage(HttpClient* client = nullptr, QWidget* parent = nullptr);
};

class GroomerRebatesPage : public VenueRebatesPage {
  Q_OBJECT
 public:
  explicit GroomerRebatesPage(HttpClient* client = nullptr, QWidget* parent = nullptr);
};

class PansionRebatesPage : public VenueRebatesPage {
  Q_OBJECT
 public:
  explicit PansionRebatesPage(HttpClient* client = nullptr, QWidget* parent = nullptr);
};

class SchoolRebatesPage : public VenueRebatesPage {
  Q_OBJECT
 public:
  explicit SchoolRebatesPage(HttpClient* client = nullptr, QWidget* parent = nullptr);
};

}  // namespace brivel
