// Where back leads from a panel's location when there is no page to pop: the resolvers that the
// shells hand to their back handling. Each gives a route for every location; locations compare
// without regard to letter case.
#pragma once

#include <QString>

#include <functional>

namespace brivel {

using BackResolver = std::function<QString(const QString& location)>;

// Centre, boarding and school shells over their root ("/companion", "/pansion", "/school").
QString companionShellBack(const QString& location, const QString& root);
// Clinic, trainer and groomer shells over their root ("/clinic", "/coach", "/groomer").
QString panelShellBack(const QString& location, const QString& root);
QString staffShellBack(const QString& location);
QString sellerShellBack(const QString& location);

}  // namespace brivel
