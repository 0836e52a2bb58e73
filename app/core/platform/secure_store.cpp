/*
 * Builds the error of a failed store operation: the text is composed once, while kind and key stay
 * separately readable.
 */
#include "app/core/platform/secure_store.h"

namespace brivel {

SecureStoreError::SecureStoreError(Kind kind, const QString& operation, const QString& key,
                                   const QString& detail)
    : std::runtime_error(
          QStringLiteral("secure store: %1 of \"%2\" failed: %3").arg(operation, key, detail).toStdString()),
      kind_(kind),
      key_(key) {}

}  // namespace brivel
