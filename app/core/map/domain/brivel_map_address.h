// What the location services answer: the address at a coordinate, and the one failure type whose
// Persian message may be shown as it stands.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

#include "app/core/utils/message_error.h"

namespace brivel {

struct BrivelMapAddress {
  QString address;
};

class BrivelLocationException : public MessageError {
 public:
  using MessageError::MessageError;
};

}  // namespace brivel
