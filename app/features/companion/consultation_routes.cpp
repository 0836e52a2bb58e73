#include "app/features/companion/consultation_routes.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_consultation_room_page.h"
#include "app/features/companion/presentation/widgets/consultation_sessions_list.h"

namespace brivel {

namespace {

PageArguments reservesArguments(const NavigationState& s) {
  return {{QStringLiteral("open"), argument(intOrNone(s.query(QStringLiteral("open"))))},
          {QStringLiteral("kind"), argument(textOrNone(s.query(QStringLiteral("kind"))))}};
}

// The queue in a page that scrolls (the list itself does not).
QWidget* consultationQueuePage(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("consultationQueuePage"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget();
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new ConsultationSessionsList(std::nullopt, false, false, holder));
  column->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

}  // namespace

RouteSpec consultationRoomRoute() {
  return pageRoute(QStringLiteral("/companion/consultation/room/:id"), [](const NavigationState& s, QWidget* parent) -> QWidget* {
    return new CompanionConsultationRoomPage(intOrZero(s.param(QStringLiteral("id"))), extraAs<ConsultationWindow>(s), parent);
  });
}

RouteSpec companionReservesRoute() {
  const RouteSpec stand = placeholderRoute(QStringLiteral("/companion/reserves"), QStringLiteral("CompanionReservationsPage"), reservesArguments);
  const PageFactory placeholder = stand.page;
  return pageRoute(QStringLiteral("/companion/reserves"), [placeholder](const NavigationState& s, QWidget* parent) -> QWidget* {
    if (equalsText(s.query(QStringLiteral("kind")), QStringLiteral("consultation"))) return consultationQueuePage(parent);
    return placeholder(s, parent);
  });
}

}  // namespace brivel
