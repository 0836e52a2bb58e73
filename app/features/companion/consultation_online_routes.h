// The online consultation page in a clinic's or trainer's panel: puts ConsultationOnlinePage, for
// the profile the panel opened, in place of the shell's stand-in at `pattern`; and the same page
// of the signed-in centre on the centre's services row.
#pragma once

#include <QString>

#include "app/core/router/route_table.h"
#include "app/features/companion/domain/companion_consultation_data.h"

namespace brivel {

class HttpClient;
class ProfileSession;

void useConsultationOnlinePage(ShellSpec& shell, const QString& pattern, ConsultationOwnerKind kind, const ProfileSession& session);
// The centre's online switch and packages on its services row, until the services page holds them.
// `client` null: DioClient's.
void useCentreConsultationPackages(RouteTable& table, const QString& pattern, HttpClient* client);

}  // namespace brivel
