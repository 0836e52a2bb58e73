// The coach panel's process-wide session: which coach profile it opens next. The panel selection
// resets it on every visit and opens it when a coach tile is entered.
#pragma once

#include "app/core/reserves/presentation/completion/venue_service_images.h"
#include "app/core/setup/profile_session.h"

namespace brivel {

class CoachSession : public ProfileSession {
  Q_OBJECT
 public:
  static CoachSession& instance();
  using ProfileSession::ProfileSession;

  // The pictures of the open venue's services and packages, forgotten on every reset.
  VenueServiceImages& venueImages() { return venueImages_; }

 protected:
  void clearPanelState() override { venueImages_.clear(); }

 private:
  VenueServiceImages venueImages_;
};

}  // namespace brivel
