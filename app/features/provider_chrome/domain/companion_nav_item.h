// What the provider chrome shows: the navigation entries of a panel and the identity in its
// sidebar and home bar. Plain values, shared by every provider panel.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/core/widgets/app_icon.h"

namespace brivel {

struct CompanionNavItem {
  QString label;
  AppIcon icon = AppIcon::home;
  QString route;

  friend bool operator==(const CompanionNavItem&, const CompanionNavItem&) = default;
};

struct CompanionIdentity {
  QString name;
  std::optional<QString> pictureUrl;
  bool approved = false;

  friend bool operator==(const CompanionIdentity&, const CompanionIdentity&) = default;
};

}  // namespace brivel
