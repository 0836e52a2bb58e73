// The number of the centre's open reserves on the reserves entry of its bottom navigation. One
// process-wide holder, running only while the centre's shell is shown. Until the centre's
// reservations are read here the count stays 0.
#pragma once

#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class CompanionPendingReservesViewModel : public ProviderBadgeCount {
  Q_OBJECT
 public:
  static CompanionPendingReservesViewModel& instance();
  using ProviderBadgeCount::ProviderBadgeCount;

  void start() override { running_ = true; }
  void stop() override { running_ = false; }
  bool isRunning() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace brivel
