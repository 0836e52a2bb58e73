/*
 * Shows an owner's consultation packages under an add box, an online switch and a price hint. The
 * page holds no package state of its own: its getters and its load, edit, remove and setActive
 * calls pass straight to one model. That model's changed signal is the way back: it drives
 * rebuildList, which draws a spinner, an error, an empty state or the cards. The switch works on
 * the model's repository, so both talk to the same object.
 */
#include "app/features/consultation/presentation/pages/consultation_online_page.h"

#include <QPointer>
#include <QVBoxLayout>


#include "app/core/design/app_radius.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/consultation/presentation/widgets/consultation_packages_section.h"

namespace brivel {

ConsultationOnlinePage::ConsultationOnlinePage(ConsultationOwner owner, QWidget* parent)
    : ConsultationOnlinePage(owner, nullptr, Clock::system(), TimerSource::system(), parent) {}

// A null repository is replaced by one built for this owner on the shared HTTP client; a given one
// is used as is.
ConsultationOnlinePage::ConsultationOnlinePage(ConsultationOwner owner, std::shared_ptr<CompanionConsultationRepository> repository,
                                               const Clock& clock, TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      owner_(owner),
      groups_(new ConsultationPackageGroupsModel(
          repository ? std::move(repository) : std::make_shared<CompanionConsultationRepository>(DioClient::instance().httpClient(), owner), this)) {
  setObjectName(QStringLiteral("consultationOnlinePage"));
  // Guards the callbacks below: it turns null once the page is destroyed, so a late click or
  // refresh does nothing.
  QPointer<ConsultationOnlinePage> self(this);
  addBox_ = consultationAddPackageBox([self] {
    if (self && !self->busy()) self->edit(std::nullopt);
  });
  switch_ = new ConsultationOnlineSwitch(groups_->repository(), clock, timers);
  // Only a window of exactly six hours prints ۶; any other length prints ۳, so a third length
  // needs its own case here.
  const bool six = owner_.onlineWindow() == std::chrono::hours(6);
  auto* info = new AppHint(QStringLiteral("قیمت هر روش جدا تعیین می\u200cشود. «من آنلاینم» را روشن کنید تا مشتری بتواند همین الان مشاوره بخرد؛ هر بار روشن\u200cکردن ") +
                               (six ? QStringLiteral("۶") : QStringLiteral("۳")) + QStringLiteral(" ساعت اعتبار دارد."),
                           AppHintTone::info);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  // The page's default spacing, so rows inside the list stand as far apart as the page's own
  // blocks.
  listLayout_->setSpacing(AppPageArgs{}.spacing);
  page_ = new AppPage({addBox_, switch_, info, list_}, AppPageArgs{.onRefresh = [self]() -> QCoro::Task<void> {
                        if (self) co_await self->load();
                      }});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  // Connected before load() starts, so a change emitted during its first synchronous steps is not
  // missed.
  connect(groups_, &ConsultationPackageGroupsModel::changed, this, [this] {
    addBox_->setEnabled(!groups_->busy());
    rebuildList();
  });
  // Draws the state before loading, without waiting for the model's first signal.
  rebuildList();
  load();
}

ConsultationOnlinePage::~ConsultationOnlinePage() = default;

const QList<ConsultationPackageGroup>& ConsultationOnlinePage::groups() const { return groups_->groups(); }
bool ConsultationOnlinePage::loaded() const { return groups_->loaded(); }
bool ConsultationOnlinePage::busy() const { return groups_->busy(); }
const std::optional<QString>& ConsultationOnlinePage::errorText() const { return groups_->errorText(); }
int ConsultationOnlinePage::inFlight() const { return groups_->inFlight(); }

QCoro::Task<void> ConsultationOnlinePage::load() { return groups_->load(); }
QCoro::Task<void> ConsultationOnlinePage::edit(std::optional<ConsultationPackageGroup> group) { return groups_->edit(std::move(group)); }
QCoro::Task<void> ConsultationOnlinePage::remove(ConsultationPackageGroup group) { return groups_->remove(std::move(group)); }
QCoro::Task<void> ConsultationOnlinePage::setActive(ConsultationPackageGroup group, bool active) { return groups_->setActive(std::move(group), active); }

void ConsultationOnlinePage::rebuildList() {
  // Everything but the cards is made again; the section keeps its cards and their pictures.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != section_) {
      // Deletion waits for the event loop, so the old widget stays a child of list_ for a while.
      // Hiding it keeps it off the screen and out of listTexts().
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the item; deleting it leaves its widget alive, which is how section_
    // survives.
    delete item;
  }
  // The early returns below leave the section out of the layout, where it would otherwise stay
  // visible at its old place.
  if (section_) section_->hide();
  const QList<ConsultationPackageGroup>& groups = groups_->groups();
  if (consultationReviewNoteShown(owner_.kind, loaded(), groups)) listLayout_->addWidget(new AppHint(kReviewNote, AppHintTone::warning));
  if (!loaded()) {
    listLayout_->addWidget(new AppSpinner(28, 2.6, AppColors::brand), 0, Qt::AlignHCenter);
    return;
  }
  // An error wins over the cards, even when the model still holds groups.
  if (errorText()) {
    listLayout_->addWidget(new AppHint(*errorText(), AppHintTone::error));
    return;
  }
  if (groups.isEmpty()) {
    listLayout_->addWidget(consultationNoPackagesState(240));
    return;
  }
  listLayout_->addWidget(new AppSectionHeader(QStringLiteral("پکیج\u200cهای شما (") + QString::number(groups.size()) + QStringLiteral(")")));
  if (!section_) section_ = consultationPackagesSection(*groups_);
  else section_->setGroups(groups, busy());
  listLayout_->addWidget(section_);
  // Undoes the explicit hide above; adding a widget to a layout doesn't show one hidden that way.
  section_->show();
}

QStringList ConsultationOnlinePage::listTexts() const {
  QStringList out;
  // Skips what is hidden on purpose (a kept card of a group gone); a widget just added is not
  // shown yet and still counts.
  const auto hidden = [this](const QWidget* w) {
    for (; w && w != list_; w = w->parentWidget())
      if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
  };
  // Follows child order, not layout order: a section kept from an earlier rebuild comes before the
  // newer header.
  for (QWidget* w : list_->findChildren<QWidget*>()) {
    if (hidden(w)) continue;
    if (auto* t = qobject_cast<AppText*>(w)) out << t->text();
    else if (auto* h = qobject_cast<AppHint*>(w)) out << h->text();
  }
  return out;
}

}  // namespace brivel
