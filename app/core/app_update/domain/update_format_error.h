// A release or an installer that could not be verified (a missing key or digest, a signature or
// digest that does not match, a file that is no installer, an address that is not https). Its
// message says what was refused; users see the wording of the update card instead.
#pragma once

#include "app/core/utils/message_error.h"

namespace brivel {

class UpdateFormatError : public MessageError {
 public:
  using MessageError::MessageError;
};

}  // namespace brivel
