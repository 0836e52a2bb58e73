/*
 * Reads the panel access flags from a reply and throws the same StateError message for whichever
 * flag is unusable.
 */
#include "app/features/auth/domain/provider_panel_access.h"

#include "app/core/utils/state_error.h"

namespace brivel {

ProviderPanelAccess ProviderPanelAccess::fromJson(const QJsonObject& object) {
  static const QString kInvalid = QStringLiteral("اطلاعات دسترسی پنل معتبر نیست؛ دوباره تلاش کنید.");
  const auto required = [&](const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) throw StateError(kInvalid);
    return value.toBool();
  };
  const bool isProvider = required("isProvider");
  const bool ownsCenter = required("ownsCenter");
  const bool isStaff = required("isStaff");
  bool isProviderUser = false;
  // Only a missing key falls back to false; a key that is present goes through the same strict
  // check, so null throws.
  if (object.contains(QLatin1String("isProviderUser"))) isProviderUser = required("isProviderUser");
  return {isProvider, ownsCenter, isStaff, isProviderUser};
}

}  // namespace brivel
