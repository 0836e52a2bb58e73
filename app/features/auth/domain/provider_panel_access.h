// What the back end says the signed-in account may open, read strictly: a reply that leaves any
// doubt is refused rather than guessed.
#pragma once

#include <QJsonObject>
#include <QString>

namespace brivel {

struct ProviderPanelAccess {
  static inline const QString kInvalid = QStringLiteral("اطلاعات دسترسی پنل معتبر نیست؛ دوباره تلاش کنید.");

  bool isProvider = false;
  bool ownsCenter = false;
  // Works as staff of a clinic, trainer or groomer.
  bool isStaff = false;
  // A member of another provider's team; false when the key is absent.
  bool isProviderUser = false;

  // Throws StateError(kInvalid) when "isProvider", "ownsCenter" or "isStaff" is missing or not a
  // JSON boolean, or when "isProviderUser" is present and not one (null included).
  static ProviderPanelAccess fromJson(const QJsonObject& object);
};

}  // namespace brivel
