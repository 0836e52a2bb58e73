// One running copy per user session. Plain C++ interface; host/win and host/linux implement it.
#pragma once

#include <functional>
#include <memory>

namespace brivel {

class SingleInstance {
 public:
  enum class Start {
    First,       // this copy holds the guard until it is destroyed
    HandedOver,  // another copy runs and was asked to bring its window to the front: exit with 0
    Unguarded,   // the guard could not be created: start without it
  };

  virtual ~SingleInstance() = default;

  // Runs before the application object exists.
  virtual Start start() = 0;

  // The first copy learns here of later starts (on the UI thread, once the application object
  // exists). Where the second copy raises the window itself (Windows), this is never called.
  virtual void onRaiseRequested(std::function<void()> raise) = 0;
};

// Guard named after kSingleInstanceName.
std::unique_ptr<SingleInstance> makeSingleInstance();

}  // namespace brivel
