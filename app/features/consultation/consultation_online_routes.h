// The online consultation page in a clinic's or trainer's panel: puts ConsultationOnlinePage, for
// the profile the panel opened, in place of the shell's stand-in at `pattern`.
#pragma once

#include <QString>

#include "app/core/router/route_table.h"
#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

class ProfileSession;

void useConsultationOnlinePage(ShellSpec& shell, const QString& pattern, ConsultationOwnerKind kind, const ProfileSession& session);

}  // namespace brivel
