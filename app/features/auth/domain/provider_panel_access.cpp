#include "app/features/auth/domain/provider_panel_access.h"

#include "app/core/utils/state_error.h"

namespace brivel {

ProviderPanelAccess ProviderPanelAccess::fromJson(const QJsonObject& object) {
  const auto required = [&](const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) throw StateError(kInvalid);
    return value.toBool();
  };
  ProviderPanelAccess access;
  access.isProvider = required("isProvider");
  access.ownsCenter = required("ownsCenter");
  access.isStaff = required("isStaff");
  if (object.contains(QStringLiteral("isProviderUser"))) access.isProviderUser = required("isProviderUser");
  return access;
}

}  // namespace brivel
