// The failure of every import and missing-product operation: a Persian sentence shown to the
// seller unchanged, and the HTTP status or the envelope's non-zero code when there was one (none
// for the checks made on the device).
#pragma once

#include <optional>

#include "app/core/utils/message_error.h"

namespace brivel {

class ProductImportException : public MessageError {
 public:
  explicit ProductImportException(QString message, std::optional<int> code = std::nullopt)
      : MessageError(std::move(message)), code_(code) {}
  std::optional<int> code() const noexcept { return code_; }

 private:
  std::optional<int> code_;
};

}  // namespace brivel
