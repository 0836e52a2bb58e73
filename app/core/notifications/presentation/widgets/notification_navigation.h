// How the bell and the live toast turn a notification's route into a page: the router's mapping
// and its go. Tests give their own.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace brivel {

struct NotificationNavigation {
  // The application's location for a route, none when there is no page for it.
  std::function<std::optional<QString>(const QString& route)> locate;
  // Replaces the current location.
  std::function<void(const QString& location)> go;

  // AppRouter::notificationLocation and AppRouter::router().go.
  static NotificationNavigation app();
};

}  // namespace brivel
