// Tip texts that several screens share: the bodies of the navigation items' tips.
#pragma once

#include <QString>

#include <optional>

namespace brivel::tour {

struct CoachTexts {
  // The body of the tip of the navigation item for `route`, or none for a route without one.
  static std::optional<QString> navHint(const QString& route);
};

}  // namespace brivel::tour
