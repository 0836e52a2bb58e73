// A groomer profile row as the panel selection reads it; the groomer panel builds on it.
#pragma once

#include "app/core/setup/profile_session.h"

namespace brivel {

struct GroomerProfile : ProviderProfileBasics {
  static GroomerProfile fromJson(const QJsonObject& row) { return GroomerProfile{ProviderProfileBasics::fromJson(row)}; }
};

}  // namespace brivel
