// A rule of the application's own state was broken (an invalid choice, a missing id); its message
// is a Persian sentence meant for the user.
#pragma once

#include "app/core/utils/message_error.h"

namespace brivel {

class StateError : public MessageError {
 public:
  using MessageError::MessageError;
};

}  // namespace brivel
