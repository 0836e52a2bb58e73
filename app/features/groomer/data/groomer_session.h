// The groomer panel's process-wide session: which groomer profile it opens next. The panel selection
// resets it on every visit and opens it when a groomer tile is entered.
#pragma once

#include "app/core/reserves/presentation/completion/venue_service_images.h"
#include "app/core/setup/profile_session.h"

namespace brivel {

class GroomerSession : public ProfileSession {
  Q_OBJECT
 public:
  static GroomerSession& instance();
  using ProfileSession::ProfileSession;

  // The pictures of the open venue's services and packages, forgotten on every reset.
  VenueServiceImages& venueImages() { return venueImages_; }

 protected:
  void clearPanelState() override { venueImages_.clear(); }

 private:
  VenueServiceImages venueImages_;
};

}  // namespace brivel
