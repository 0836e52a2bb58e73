/*
 * Shows an owner's consultation packages below the online switch and carries out the changes made
 * to them. load() is where packages are fetched: it puts the answer in groups_ or error_ and calls
 * rebuildList(), which throws the list away and draws it again from those fields. Switching and
 * deleting go through change(), which holds busy_ from before the action until the reload after it
 * has ended, while edit() opens the sheet and then reloads. A coroutine that goes on using the
 * page after an await holds a QPointer to it and stops once the page is gone.
 */
#include "app/features/companion/presentation/pages/consultation_online_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_consultation_repository.h"
#include "app/features/companion/presentation/view_models/consultation_package_rules.h"
#include "app/features/companion/presentation/widgets/consultation_online_switch.h"
#include "app/features/companion/presentation/widgets/consultation_package_sheet.h"
#include "app/features/companion/presentation/widgets/consultation_packages_section.h"
#include "app/features/companion/presentation/widgets/consultation_widgets.h"

namespace brivel {

ConsultationOnlinePage::ConsultationOnlinePage(ConsultationOwner owner, QWidget* parent)
    : ConsultationOnlinePage(owner, nullptr, Clock::system(), TimerSource::system(), parent) {}

// A null repository is replaced by one built on the shared HTTP client for this owner. repository_
// has to be set before the body runs, because the switch and the first load() both use it.
ConsultationOnlinePage::ConsultationOnlinePage(ConsultationOwner owner, std::shared_ptr<CompanionConsultationRepository> repository,
                                               const Clock& clock, TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      owner_(owner),
      repository_(repository ? std::move(repository) : std::make_shared<CompanionConsultationRepository>(DioClient::instance().httpClient(), owner)) {
  setObjectName(QStringLiteral("consultationOnlinePage"));
  QPointer<ConsultationOnlinePage> self(this);
  addBox_ = consultationAddPackageBox([self] {
    if (self && !self->busy_) self->edit(std::nullopt);
  });
  switch_ = new ConsultationOnlineSwitch(repository_, clock, timers);
  // A window of exactly six hours puts ۶ in the hint; any other value puts ۳.
  const bool six = owner_.onlineWindow() == std::chrono::hours(6);
  auto* info = new AppHint(QStringLiteral("قیمت هر روش جدا تعیین می\u200cشود. «من آنلاینم» را روشن کنید تا مشتری بتواند همین الان مشاوره بخرد؛ هر بار روشن\u200cکردن ") +
                               (six ? QStringLiteral("۶") : QStringLiteral("۳")) + QStringLiteral(" ساعت اعتبار دارد."),
                           AppHintTone::info);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(AppPageArgs{}.spacing);
  // self is read before the await and not after it, so the page may go away while the refresh is
  // running.
  page_ = new AppPage({addBox_, switch_, info, list_}, AppPageArgs{.onRefresh = [self]() -> QCoro::Task<void> {
                        if (self) co_await self->load();
                      }});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  // Draws the state before the first answer; load() draws again when its answer arrives.
  rebuildList();
  load();
}

ConsultationOnlinePage::~ConsultationOnlinePage() = default;

// A failure counts as an answer too: it takes its turn in the ticket order and ends the spinner.
// It sets error_ but leaves groups_ with the packages of the last good load.
QCoro::Task<void> ConsultationOnlinePage::load() {
  QPointer<ConsultationOnlinePage> self(this);
  // This copy keeps the repository alive for the request even if the page is destroyed meanwhile.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Tickets rise by one per load. If load 2 answers before load 1, applied_ becomes 2 and the late
  // answer 1 is dropped, since 1 < 2; if 1 answers first, both are applied in turn.
  const quint64 ticket = ++issued_;
  ++inFlight_;
  std::optional<QList<ConsultationPackage>> packages;
  std::exception_ptr failure;
  try {
    packages = co_await repository->loadPackages();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  --inFlight_;
  // Overlapping loads: only an answer newer than the one shown applies.
  if (ticket < applied_) co_return;
  applied_ = ticket;
  loaded_ = true;
  if (packages) {
    groups_ = ConsultationPackageGroup::from(*packages);
    error_.reset();
  } else {
    error_ = consultationFailureText(failure);
  }
  rebuildList();
}

// Draws one of four states, tested in this order: waiting for the first answer, error, no
// packages, packages. The error test has to precede the empty one, or a failed first load, which
// leaves groups_ empty, would read as having no packages.
void ConsultationOnlinePage::rebuildList() {
  // A layout item does not own its widget, so both are deleted.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The old section has just been deleted, and the early returns below would otherwise leave this
  // pointer dangling.
  section_ = nullptr;
  if (consultationReviewNoteShown(owner_.kind, loaded_, groups_)) listLayout_->addWidget(new AppHint(kReviewNote, AppHintTone::warning));
  if (!loaded_) {
    listLayout_->addWidget(new AppSpinner(28, 2.6, AppColors::brand), 0, Qt::AlignHCenter);
    return;
  }
  if (error_) {
    listLayout_->addWidget(new AppHint(*error_, AppHintTone::error));
    return;
  }
  if (groups_.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::headset, QStringLiteral("هنوز پکیج مشاوره\u200cای ندارید"),
                                    QStringLiteral("یک پکیج بسازید و چت، تماس صوتی، تصویری و تلفنی را در همان قیمت\u200cگذاری کنید."));
    empty->setFixedHeight(240);
    listLayout_->addWidget(empty);
    return;
  }
  listLayout_->addWidget(new AppSectionHeader(QStringLiteral("پکیج\u200cهای شما (") + QString::number(groups_.size()) + QStringLiteral(")")));
  QPointer<ConsultationOnlinePage> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // The section gets busy_ as it is now, so a change of busy_ shows only after another rebuild;
  // change() makes one on each side of its work.
  section_ = new ConsultationPackagesSection(
      groups_, busy_,
      ConsultationPackagesActions{
          .onEdit = [self](const ConsultationPackageGroup& g) { if (self) self->edit(g); },
          .onDelete = [self](const ConsultationPackageGroup& g) { if (self) self->remove(g); },
          .onActiveChanged = [self](const ConsultationPackageGroup& g, bool on) { if (self) self->setActive(g, on); },
          .resolvePictureUrl = [repository](qint64 id) { return repository->resolvePictureUrl(id); },
      });
  listLayout_->addWidget(section_);
}

// Runs one action at a time: a call made while another is running is dropped, not queued. The
// action is taken by value so that its captures live in this coroutine's frame until it has
// finished.
QCoro::Task<void> ConsultationOnlinePage::change(std::function<QCoro::Task<void>()> action) {
  if (busy_) co_return;
  QPointer<ConsultationOnlinePage> self(this);
  busy_ = true;
  addBox_->setEnabled(false);
  rebuildList();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(this, consultationFailureText(failure), ToastType::error);
  // Reloads after a failed action as well, so a switch the user moved is redrawn from the
  // repository's answer. busy_ is still set here, which keeps a second action out until the new
  // list is in.
  co_await load();
  if (!self) co_return;
  busy_ = false;
  addBox_->setEnabled(true);
  rebuildList();
}

// The group is taken by value because change() rebuilds the list, and with it the section that
// reported the tap, before the action runs.
QCoro::Task<void> ConsultationOnlinePage::setActive(ConsultationPackageGroup group, bool active) {
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Named first: g++ 12 destroys a temporary inside a co_await expression twice.
  std::function<QCoro::Task<void>()> action = [repository, group, active]() { return repository->setGroupActive(group, active); };
  co_await change(std::move(action));
}

QCoro::Task<void> ConsultationOnlinePage::remove(ConsultationPackageGroup group) {
  QPointer<ConsultationOnlinePage> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف پکیج"),
                        .message = QStringLiteral("پکیج «") + group.name +
                                   QStringLiteral("» با همه\u200cی روش\u200cهایش حذف شود؟ خریدهای قبلی نام و قیمت خودشان را نگه می\u200cدارند."),
                        .confirmLabel = QStringLiteral("حذف پکیج")};
  const bool yes = co_await confirmAppAction(this, ask);
  if (!self || !yes) co_return;
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  std::function<QCoro::Task<void>()> action = [repository, group]() { return repository->deleteGroup(group); };
  co_await change(std::move(action));
}

// An empty group opens the sheet for a new package. The list is reloaded whatever the sheet
// answers, and this happens before the toast because the message is worked out from groups_.
QCoro::Task<void> ConsultationOnlinePage::edit(std::optional<ConsultationPackageGroup> group) {
  QPointer<ConsultationOnlinePage> self(this);
  const std::optional<bool> saved = co_await showConsultationPackageSheet(this, group, repository_);
  if (!self) co_return;
  co_await load();
  // Both an empty answer and false differ from true, so either one ends here without a message.
  if (!self || saved != true) co_return;
  showAppToast(this, consultationSavedMessage(owner_.kind, group, groups_), ToastType::success);
}

// Searches all descendants of the list, so texts nested inside the package cards are included, not
// just the direct rows.
QStringList ConsultationOnlinePage::listTexts() const {
  QStringList out;
  for (QWidget* w : list_->findChildren<QWidget*>()) {
    if (auto* t = qobject_cast<AppText*>(w)) out << t->text();
    else if (auto* h = qobject_cast<AppHint*>(w)) out << h->text();
  }
  return out;
}

}  // namespace brivel
