/*
 * Finds the table row for a path by comparing pattern and path segment by segment, in table order.
 * The resulting RouteMatch points into the table, which must therefore stay alive and unchanged
 * while the match is used.
 */
#include "app/core/router/route_table.h"

#include <QStringList>

namespace brivel {

bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* parameters) {
  if (!path.startsWith(QLatin1Char('/')) || !pattern.startsWith(QLatin1Char('/'))) return false;
  const QStringList want = pattern.mid(1).split(QLatin1Char('/'));
  const QStringList have = path.mid(1).split(QLatin1Char('/'));
  if (want.size() != have.size()) return false;
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < want.size(); ++i) {
    // Decoding comes after the split, so an escaped slash stays within its segment instead of
    // adding one.
    const QString segment = decodeLocationComponent(have[i], false);
    if (want[i].startsWith(QLatin1Char(':'))) {
      // "/a/" splits into "a" and an empty segment, so it does not match "/a/:id".
      if (segment.isEmpty()) return false;
      found.insert(want[i].mid(1), segment);
    } else if (want[i].compare(segment, Qt::CaseInsensitive) != 0) {
      return false;
    }
  }
  // Written only on a full match; a row that fails halfway leaves no values behind for the next.
  if (parameters) *parameters = std::move(found);
  return true;
}

std::optional<RouteMatch> matchRoute(const RouteTable& table, const QString& path) {
  QHash<QString, QString> parameters;
  for (const RouteEntry& entry : table) {
    if (const auto* route = std::get_if<RouteSpec>(&entry)) {
      if (matchPattern(route->pattern, path, &parameters)) return RouteMatch{route, nullptr, 0, parameters};
      continue;
    }
    const auto& shell = std::get<ShellSpec>(entry);
    for (size_t b = 0; b < shell.branches.size(); ++b)
      for (const RouteSpec& child : shell.branches[b])
        if (matchPattern(child.pattern, path, &parameters)) return RouteMatch{&child, &shell, int(b), parameters};
  }
  return std::nullopt;
}

}  // namespace brivel
