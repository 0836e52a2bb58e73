// What the back end says the signed-in account may do, read strictly: a reply that does not
// carry the three flags as JSON booleans is refused rather than guessed at.
#pragma once

#include <QJsonObject>

namespace brivel {

struct ProviderPanelAccess {
  ProviderPanelAccess() = default;
  ProviderPanelAccess(bool isProvider, bool ownsCenter, bool isStaff, bool isProviderUser)
      : isProvider(isProvider), ownsCenter(ownsCenter), isStaff(isStaff), isProviderUser(isProviderUser) {}

  bool isProvider = false;
  bool ownsCenter = false;
  bool isStaff = false;
  // Member (admin) of another provider's team; false when the key is absent.
  bool isProviderUser = false;

  bool operator==(const ProviderPanelAccess&) const = default;

  // Throws StateError when "isProvider", "ownsCenter" or "isStaff" is missing or not a boolean,
  // or "isProviderUser" is present and not a boolean (null included).
  static ProviderPanelAccess fromJson(const QJsonObject& object);
};

}  // namespace brivel
