// A clinic profile row as the panel selection reads it; the clinic panel builds on it.
#pragma once

#include "app/core/setup/profile_session.h"

namespace brivel {

struct ClinicProfile : ProviderProfileBasics {
  static ClinicProfile fromJson(const QJsonObject& row) { return ClinicProfile{ProviderProfileBasics::fromJson(row)}; }
};

}  // namespace brivel
