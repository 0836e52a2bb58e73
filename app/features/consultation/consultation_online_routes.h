// The online consultation page in a clinic's or trainer's panel: the page body for the profile
// the panel's gate shows.
#pragma once

#include <QWidget>

#include <functional>

#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

std::function<QWidget*(qint64 profileId)> consultationOnlinePage(ConsultationOwnerKind kind);

}  // namespace brivel
