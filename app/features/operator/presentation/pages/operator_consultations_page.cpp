/*
 * Shows one shared consultation session list as a whole page. The constructor builds the list,
 * wraps it in a guided-tour step, places that in an app page and lays the page out under the tour
 * host keyed "operator.consultations". The page has no loading or refresh logic of its own.
 */
#include "app/features/operator/presentation/pages/operator_consultations_page.h"

#include <QVBoxLayout>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_page.h"

namespace brivel {

OperatorConsultationsPage::OperatorConsultationsPage(ConsultationSessionsListDeps deps, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("operatorConsultationsPage"));
  // deps is moved into the list here, so it must not be read further down.
  sessions_ = new ConsultationSessionsList(std::nullopt, false, true, nullptr, std::move(deps));
  sessions_->setObjectName(QStringLiteral("operatorConsultations"));
  auto* step = new tour::Coach(0,
                               tour::CoachTip{QStringLiteral("جلسه‌های مشاوره"),
                                              QStringLiteral("مشاوره‌های آنلاینی که به شما سپرده شده؛ از اینجا وارد گفتگو یا تماس می‌شوید. "
                                                             "جلسه‌ای که دیگری مشغول آن است نمایش داده نمی‌شود.")},
                               sessions_);
  auto* page = new AppPage({step}, AppPageArgs{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new tour::CoachHost(QStringLiteral("operator.consultations"), page));
}

}  // namespace brivel
