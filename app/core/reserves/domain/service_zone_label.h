// The label of one served zone of a clinic, trainer or groomer, shared by the zone records and
// the zone widgets.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

// "<state>، <city>" (the city alone without a state), then for a neighbourhood " — " and its
// name, or "محله <id>" when the name is empty.
QString serviceZoneLabel(const QString& cityName, std::optional<int> neighborhoodId, const QString& neighborhoodName,
                         const QString& stateName);

}  // namespace brivel
