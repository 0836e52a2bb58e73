/*
 * Maps a panel location to the route one level up: a detail page to its list, other pages to the
 * panel's root, and the root to the panel selection. Repeated calls climb step by step, as in
 * "/companion/services/5", "/companion/services", "/companion", "/profiles".
 */
#include "app/core/router/shell_back.h"

#include "app/core/router/navigation_state.h"

namespace brivel {

namespace {
const QString kProfiles = QStringLiteral("/profiles");
}

QString companionShellBack(const QString& location, const QString& root) {
  if (location.startsWith(QLatin1String("/companion/services/"), Qt::CaseInsensitive)) return QStringLiteral("/companion/services");
  if (location.startsWith(QLatin1String("/school/"), Qt::CaseInsensitive)) return QStringLiteral("/school");
  if (sameLocation(location, root)) return kProfiles;
  return root;
}

QString panelShellBack(const QString& location, const QString& root) {
  const QString services = root + QStringLiteral("/services");
  // The added slash keeps the list itself out: with root "/clinic", "/clinic/services/3" leads to
  // "/clinic/services", which in turn leads to "/clinic".
  if (location.startsWith(services + QLatin1Char('/'), Qt::CaseInsensitive)) return services;
  if (sameLocation(location, root)) return kProfiles;
  return root;
}

QString staffShellBack(const QString& location) {
  return sameLocation(location, QStringLiteral("/staff")) ? kProfiles : QStringLiteral("/staff");
}

QString sellerShellBack(const QString& location) {
  if (sameLocation(location, QStringLiteral("/catalog"))) return QStringLiteral("/products");
  if (sameLocation(location, QStringLiteral("/store/wizard"))) return QStringLiteral("/store");
  // These pages lead to "/more", which has no case of its own and so leads on to "/dashboard".
  for (const char* page : {"/store-comments", "/discounts", "/delivery", "/store"})
    if (sameLocation(location, QLatin1String(page))) return QStringLiteral("/more");
  if (sameLocation(location, QStringLiteral("/dashboard"))) return kProfiles;
  return QStringLiteral("/dashboard");
}

}  // namespace brivel
