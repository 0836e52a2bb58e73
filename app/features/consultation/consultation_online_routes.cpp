/*
 * Returns a factory that remembers the owner kind and builds a new, unparented
 * ConsultationOnlinePage for each profile id it is given.
 */
#include "app/features/consultation/consultation_online_routes.h"

#include "app/features/consultation/presentation/pages/consultation_online_page.h"

namespace brivel {

std::function<QWidget*(qint64 profileId)> consultationOnlinePage(ConsultationOwnerKind kind) {
  return [kind](qint64 profileId) -> QWidget* { return new ConsultationOnlinePage(ConsultationOwner{kind, profileId}); };
}

}  // namespace brivel
