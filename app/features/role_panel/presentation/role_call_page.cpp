#include "app/features/role_panel/presentation/role_call_page.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "app/features/role_panel/data/role_repository.h"

namespace brivel {

RoleCallPage::RoleCallPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
                           RoleCallPageDeps deps, QWidget* parent)
    : QWidget(parent), descriptor_(descriptor), repository_(std::move(repository)), id_(id), name_(name.trimmed()), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("roleCallPage"));
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  if (!deps_.makeCall) {
    HttpClient* http = &repository_->transport().client();
    deps_.makeCall = [http](ConsultationCallIds ids) {
      ConsultationCallDeps callDeps;
      callDeps.http = http;
      return new ConsultationCallController(false, ids, callDeps);
    };
  }
  stack_ = new QStackedLayout(this);
  auto* spinner = new QWidget(this);
  spinner->setObjectName(QStringLiteral("roleCallChecking"));
  auto* spinnerLayout = new QVBoxLayout(spinner);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner), 0, Qt::AlignCenter);
  stack_->addWidget(spinner);
  check();
}

RoleCallPage::~RoleCallPage() {
  // The screen watches the controller: it goes first; the controller outlives the page until its
  // hang-up went out.
  delete callView_;
  callView_ = nullptr;
  releaseCallController(call_.data());
}

std::optional<QString> RoleCallPage::blockOf(const RoleReserve& r, const QDateTime& now) {
  if (r.mode != kModeOnline || r.status < 1 || r.isCancel) return kNotOpen;
  if (r.callEndDate) return kEnded;
  if (r.ownerDecision == 1) return kWaiting;
  if (r.canJoinCall(now)) return std::nullopt;
  return kEarly;
}

ConsultationCallIds RoleCallPage::idsFor(const RolePanelDescriptor& d, qint64 id) {
  ConsultationCallIds ids;
  if (d.role == RolePanelRole::coach)
    ids.coachReserveId = id;
  else
    ids.clinicReserveId = id;
  return ids;
}

void RoleCallPage::goBack() { deps_.navigate(descriptor_.root + QStringLiteral("/reserves")); }

QCoro::Task<void> RoleCallPage::check() {
  QPointer<RoleCallPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  std::optional<RoleReserve> reserve;
  try {
    reserve = co_await repository->loadReserve(id_);
  } catch (...) {
    // Any failure to read: the reserve is not available.
  }
  if (!self) co_return;
  const Clock& clock = deps_.clock ? *deps_.clock : Clock::system();
  checking_ = false;
  blocked_ = reserve ? blockOf(*reserve, clock.now()) : std::optional<QString>(kUnavailable);
  if (blocked_)
    showBlocked(*blocked_);
  else
    showReady();
  Q_EMIT checked();
}

void RoleCallPage::showBlocked(const QString& reason) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("roleCallBlocked"));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(AppSpacing::lg);
  layout->addStretch(1);
  auto* hint = new AppHint(reason, AppHintTone::warning);
  hint->setObjectName(QStringLiteral("roleCallReason"));
  layout->addWidget(hint);
  auto* button = new AppButton(QStringLiteral("بازگشت به رزروها"), AppButtonVariant::primary, AppButtonSize::medium);
  button->setObjectName(QStringLiteral("roleCallToList"));
  connect(button, &AppButton::pressed, this, &RoleCallPage::goBack);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  stack_->addWidget(holder);
  stack_->setCurrentWidget(holder);
}

void RoleCallPage::showReady() {
  // No parent: the controller may have to outlive the page (see the destructor).
  call_ = deps_.makeCall(idsFor(descriptor_, id_));
  callView_ = new ConsultationCallView(call_, name_.isEmpty() ? QStringLiteral("مشتری") : name_);
  callView_->setObjectName(QStringLiteral("roleCallView"));
  connect(callView_, &ConsultationCallView::startRequested, this, [this] { start(); });
  connect(callView_, &ConsultationCallView::backRequested, this, &RoleCallPage::goBack);
  stack_->addWidget(callView_);
  stack_->setCurrentWidget(callView_);
}

QCoro::Task<void> RoleCallPage::start() {
  if (starting_ || !call_) co_return;
  QPointer<RoleCallPage> self(this);
  QPointer<ConsultationCallController> call(call_);
  starting_ = true;
  callView_->setStarting(true);
  bool failed = false;
  try {
    co_await call->start();
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (failed) showAppToast(this, kStartFailed, ToastType::error, deps_.timers ? *deps_.timers : TimerSource::system());
  starting_ = false;
  if (callView_) callView_->setStarting(false);
}

}  // namespace brivel
