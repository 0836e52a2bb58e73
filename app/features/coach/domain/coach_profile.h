// A coach profile row as the panel selection reads it; the coach panel builds on it.
#pragma once

#include "app/core/setup/profile_session.h"

namespace brivel {

struct CoachProfile : ProviderProfileBasics {
  static CoachProfile fromJson(const QJsonObject& row) { return CoachProfile{ProviderProfileBasics::fromJson(row)}; }
};

}  // namespace brivel
