#include "app/features/consultation/consultation_online_routes.h"

#include "app/core/setup/profile_session.h"
#include "app/features/consultation/presentation/pages/consultation_online_page.h"

namespace brivel {

namespace {

void replaceConsultationRow(ShellSpec& shell, const QString& pattern, const PageFactory& page) {
  for (std::vector<RouteSpec>& branch : shell.branches)
    for (RouteSpec& route : branch)
      if (route.pattern.compare(pattern, Qt::CaseInsensitive) == 0) route.page = page;
}

}  // namespace

void useConsultationOnlinePage(ShellSpec& shell, const QString& pattern, ConsultationOwnerKind kind, const ProfileSession& session) {
  const ProfileSession* opened = &session;
  replaceConsultationRow(shell, pattern, PageFactory([kind, opened](const NavigationState&) -> QWidget* {
                           return new ConsultationOnlinePage(ConsultationOwner{kind, opened->profileToOpen().value_or(0)});
                         }));
}

}  // namespace brivel
