/*
 * Awaits a guard and only then offers something to act on: a notice with a way back, or a call
 * screen over a newly made controller. The constructor puts a spinner into a stacked layout and
 * starts check(), which ends in showBlocked() or showReady() and then emits checked(), unless the
 * page has gone by then. Both outcomes add their widget to that stack and switch to it. call_ is
 * set in showReady(), so start() does nothing before that.
 */
#include "app/features/consultation/presentation/pages/reserve_call_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"

namespace brivel {

ReserveCallPage::ReserveCallPage(ReserveCallPageSpec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
  setObjectName(QStringLiteral("reserveCallPage"));
  // Filled in before anything can reach goBack(), which calls navigate without testing it; an
  // empty std::function would throw there.
  if (!spec_.navigate) spec_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A page inside a panel shell has the shell's title and way back; one outside has its own.
  if (!spec_.title.isEmpty()) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("reserveCallHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    auto* back = new AppButton(QString(), AppButtonVariant::tertiary, AppButtonSize::medium, header);
    back->setObjectName(QStringLiteral("reserveCallBack"));
    back->setIcon(AppIcon::chevronRight);
    back->setToolTip(QStringLiteral("بازگشت"));
    back->setAccessibleName(QStringLiteral("بازگشت"));
    connect(back, &AppButton::pressed, this, &ReserveCallPage::goBack);
    auto* title = new AppText(spec_.title, AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
    title->setObjectName(QStringLiteral("reserveCallTitle"));
    row->addWidget(back);
    row->addWidget(title, 1);
    column->addWidget(header);
  }

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  auto* spinner = new QWidget(body);
  spinner->setObjectName(QStringLiteral("reserveCallChecking"));
  auto* spinnerLayout = new QVBoxLayout(spinner);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner), 0, Qt::AlignCenter);
  stack_->addWidget(spinner);
  column->addWidget(body, 1);
  // Started last: a guard that answers without suspending takes check() through showBlocked() or
  // showReady() inside this constructor, and both need stack_.
  check();
}

ReserveCallPage::~ReserveCallPage() {
  // The screen watches the controller: it goes first; the controller outlives the page until its
  // hang-up went out.
  delete callView_;
  callView_ = nullptr;
  releaseCallController(call_.data());
}

void ReserveCallPage::goBack() { spec_.navigate(spec_.backRoute); }

QCoro::Task<void> ReserveCallPage::check() {
  QPointer<ReserveCallPage> self(this);
  // Starts as unavailable, so a guard that throws leaves the page blocked; only a guard that
  // returns no reason opens the call.
  std::optional<QString> reason = kUnavailable;
  try {
    // Inside the try, so a throw from calling the guard counts the same as one from awaiting it.
    QCoro::Task<std::optional<QString>> asked = spec_.guard();
    reason = co_await std::move(asked);
  } catch (...) {
    // Any failure to read: the reserve is not available.
  }
  // The page may have been closed while the guard ran; no member may be touched before this test.
  if (!self) co_return;
  checking_ = false;
  blocked_ = reason;
  if (reason)
    showBlocked(*reason);
  else
    showReady();
  Q_EMIT checked();
}

void ReserveCallPage::showBlocked(const QString& reason) {
  // Made without a parent; adding it to the stack below reparents it to the body widget, which
  // then owns it.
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
  connect(button, &AppButton::pressed, this, &ReserveCallPage::goBack);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  stack_->addWidget(holder);
  stack_->setCurrentWidget(holder);
  button->setFocus(Qt::OtherFocusReason);
}

void ReserveCallPage::showReady() {
  // No parent: the controller may have to outlive the page (see the destructor).
  call_ = spec_.makeCall();
  // A name of blanks counts as empty: "  " trims to nothing and gives the fallback, while " A B "
  // shows as "A B".
  callView_ = new ConsultationCallView(call_, spec_.peerName.trimmed().isEmpty() ? QStringLiteral("مشتری") : spec_.peerName.trimmed());
  callView_->setObjectName(QStringLiteral("reserveCallView"));
  connect(callView_, &ConsultationCallView::startRequested, this, [this] { start(); });
  connect(callView_, &ConsultationCallView::backRequested, this, &ReserveCallPage::goBack);
  stack_->addWidget(callView_);
  stack_->setCurrentWidget(callView_);
}

QCoro::Task<void> ReserveCallPage::start() {
  if (starting_ || !call_) co_return;
  QPointer<ReserveCallPage> self(this);
  QPointer<ConsultationCallController> call(call_);
  // Set before the first await, so a second request that comes while the first is under way
  // returns at the top.
  starting_ = true;
  callView_->setStarting(true);
  bool failed = false;
  try {
    co_await call->start();
  } catch (...) {
    // Only noted here: the toast needs the page, and whether the page still exists is tested
    // first.
    failed = true;
  }
  if (!self) co_return;
  if (failed) showAppToast(this, kStartFailed, ToastType::error, spec_.timers ? *spec_.timers : TimerSource::system());
  // Cleared after a failure as well as a success, so a start that failed can be asked for again.
  starting_ = false;
  if (callView_) callView_->setStarting(false);
}

}  // namespace brivel
