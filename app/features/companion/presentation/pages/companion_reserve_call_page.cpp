#include "app/features/companion/presentation/pages/companion_reserve_call_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_reservations_repository.h"
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "app/features/operator/data/operator_repository.h"

namespace brivel {

QCoro::Task<std::optional<QString>> companionReserveCallBlock(HttpClient& client, qint64 id, bool fromOperator) {
  if (fromOperator) {
    OperatorRepository operators(client);
    const std::optional<OperatorReserveItem> reserve = co_await operators.loadReserve(id);
    if (!reserve) co_return CompanionReserveCallPage::kUnavailable;
    if (reserve->isCancelled) co_return CompanionReserveCallPage::kCancelled;
    if (!reserve->callEndDate.isEmpty()) co_return CompanionReserveCallPage::kEnded;
    if (!reserve->isInAppCall()) co_return CompanionReserveCallPage::kNotInApp;
    co_return std::nullopt;
  }
  // Shared with this coroutine: the repository's look-ups may still answer after a failure.
  const auto reserves = std::make_shared<CompanionReservationsRepository>(client);
  std::optional<CompanionReservation> reserve;
  try {
    reserve = co_await reserves->detail(id);
  } catch (...) {
  }
  if (!reserve) co_return CompanionReserveCallPage::kUnavailable;
  if (reserve->isCanceled()) co_return CompanionReserveCallPage::kCancelled;
  if (!reserve->callEndDate.isEmpty()) co_return CompanionReserveCallPage::kEnded;
  if (!reserve->isInAppCall()) co_return CompanionReserveCallPage::kNotInApp;
  co_return std::nullopt;
}

CompanionReserveCallPage::CompanionReserveCallPage(qint64 id, bool video, QString name, bool fromOperator, CompanionReserveCallDeps deps,
                                                   QWidget* parent)
    : QWidget(parent), id_(id), video_(video), name_(name.trimmed()), fromOperator_(fromOperator), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("companionReserveCallPage"));
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  if (!deps_.makeCall) {
    HttpClient* http = deps_.client;
    deps_.makeCall = [http](bool isVideo, qint64 reserveId) {
      ConsultationCallDeps callDeps;
      callDeps.http = http;
      return new ConsultationCallController(isVideo, ConsultationCallIds{{}, reserveId, {}, {}}, callDeps);
    };
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("reserveCallHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* back = new AppButton(QString(), AppButtonVariant::tertiary, AppButtonSize::medium, header);
  back->setObjectName(QStringLiteral("reserveCallBack"));
  back->setIcon(AppIcon::chevronRight);
  back->setToolTip(QStringLiteral("بازگشت"));
  connect(back, &AppButton::pressed, this, &CompanionReserveCallPage::goBack);
  auto* title = new AppText(video_ ? QStringLiteral("تماس تصویری رزرو") : QStringLiteral("تماس صوتی رزرو"),
                            AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
  title->setObjectName(QStringLiteral("reserveCallTitle"));
  row->addWidget(back);
  row->addWidget(title, 1);
  column->addWidget(header);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  auto* spinner = new QWidget(body);
  spinner->setObjectName(QStringLiteral("reserveCallChecking"));
  auto* spinnerLayout = new QVBoxLayout(spinner);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner), 0, Qt::AlignCenter);
  stack_->addWidget(spinner);
  column->addWidget(body, 1);
  check();
}

CompanionReserveCallPage::~CompanionReserveCallPage() {
  // The screen watches the controller: it goes first; the controller outlives the page until its
  // hang-up went out.
  delete callView_;
  callView_ = nullptr;
  releaseCallController(call_.data());
}

QString CompanionReserveCallPage::listRoute() const {
  return fromOperator_ ? QStringLiteral("/operator/reserves") : QStringLiteral("/companion/reserves");
}

void CompanionReserveCallPage::goBack() { deps_.navigate(listRoute()); }

QCoro::Task<void> CompanionReserveCallPage::check() {
  QPointer<CompanionReserveCallPage> self(this);
  HttpClient& client = deps_.client ? *deps_.client : DioClient::instance().httpClient();
  const std::optional<QString> reason = co_await companionReserveCallBlock(client, id_, fromOperator_);
  if (!self) co_return;
  checking_ = false;
  blocked_ = reason;
  if (reason)
    showBlocked(*reason);
  else
    showReady();
  Q_EMIT checked();
}

void CompanionReserveCallPage::showBlocked(const QString& reason) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("reserveCallBlocked"));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::xl, AppSpacing::lg, AppSpacing::xl);
  layout->setSpacing(AppSpacing::lg);
  auto* notice = new AppNotice(AppIcon::alert, AppColors::warning, std::nullopt, {reason});
  notice->setObjectName(QStringLiteral("reserveCallReason"));
  layout->addWidget(notice);
  auto* button = new AppButton(QStringLiteral("بازگشت به رزروها"), AppButtonVariant::primary, AppButtonSize::medium);
  button->setObjectName(QStringLiteral("reserveCallToList"));
  connect(button, &AppButton::pressed, this, &CompanionReserveCallPage::goBack);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  stack_->addWidget(holder);
  stack_->setCurrentWidget(holder);
}

void CompanionReserveCallPage::showReady() {
  // No parent: the controller may have to outlive the page (see the destructor).
  call_ = deps_.makeCall(video_, id_);
  callView_ = new ConsultationCallView(call_, name_.isEmpty() ? QStringLiteral("مشتری") : name_);
  callView_->setObjectName(QStringLiteral("reserveCallView"));
  connect(callView_, &ConsultationCallView::startRequested, this, [this] { start(); });
  connect(callView_, &ConsultationCallView::backRequested, this, &CompanionReserveCallPage::goBack);
  stack_->addWidget(callView_);
  stack_->setCurrentWidget(callView_);
}

QCoro::Task<void> CompanionReserveCallPage::start() {
  if (starting_ || !call_) co_return;
  QPointer<CompanionReserveCallPage> self(this);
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
