/*
 * Builds a form with three password fields and runs one password change at a time. A submit goes
 * through validate(), then a request through the shared AuthApi, then storage of the returned
 * tokens; redraw() brings the widgets in line with error_ and busy_ before and after. The request
 * may outlive the sheet, so submit() copies what it needs into locals before it suspends and
 * checks that the sheet still exists before touching members again. showChangePasswordSheet()
 * places the sheet on the overlay host.
 */
#include "app/features/auth/presentation/widgets/change_password_sheet.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/auth/domain/password_rules.h"
#include "app/features/auth/presentation/widgets/auth_widgets.h"

namespace brivel {

ChangePasswordSheet::ChangePasswordSheet(QString mobile, ChangePasswordSheetOptions options, QWidget* toastContext, QWidget* parent)
    : QWidget(parent), mobile_(std::move(mobile)), options_(options), toastContext_(toastContext) {
  setObjectName(QStringLiteral("change-password-sheet"));
  HttpClient& transport = options_.transport ? *options_.transport : DioClient::instance().httpClient();
  // Shared so that submit() can hold its own reference and keep the client alive while a request
  // is pending.
  api_ = std::make_shared<AuthApi>(transport);

  AuthColumn column(this);
  column.layout()->setContentsMargins(16, 16, 16, 16);
  column.add(new AppText(QStringLiteral("تغییر رمز عبور"), AppTextStyles::size16.c(AppColors::textPrimary), 1, this));
  column.gap(16);
  // A layout of its own keeps the error's place above the fields, so redraw() can add and remove
  // the hint without working out positions in the main column.
  hintSlot_ = new QVBoxLayout;
  hintSlot_->setSpacing(0);
  hintSlot_->setContentsMargins(0, 0, 0, 0);
  column.layout()->addLayout(hintSlot_);

  current_ = column.add(makePasswordField(QStringLiteral("رمز فعلی")));
  current_->setObjectName(QStringLiteral("current-password"));
  column.gap(16);
  fresh_ = column.add(makePasswordField(QStringLiteral("رمز تازه")));
  fresh_->setObjectName(QStringLiteral("new-password"));
  column.gap(16);
  repeated_ = column.add(makePasswordField(QStringLiteral("تکرار رمز تازه")));
  repeated_->setObjectName(QStringLiteral("repeat-password"));
  column.gap(16);
  reveal_ = new PasswordReveal(this);
  reveal_->attachButton(current_);
  // One reveal covers all three fields: the eye in the first field's box shows or hides them
  // together.
  for (AppTextField* field : {current_, fresh_, repeated_}) reveal_->add(field);
  submit_ = column.add(new AppButton(QStringLiteral("ثبت رمز تازه"), AppButtonVariant::primary, AppButtonSize::large, this));
  submit_->setObjectName(QStringLiteral("change-password-submit"));
  submit_->setExpand(true);

  // Enter sends the form from the last field only. The returned task is dropped here; a QCoro
  // coroutine starts at once and runs on without being awaited.
  connect(repeated_, &AppTextField::submitted, this, [this] { submit(); });
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
}

// The order decides which single message appears: with an empty current password and a mismatched
// repeat, only the first is reported. Nothing is trimmed, so a trailing space counts as a
// difference.
std::optional<QString> ChangePasswordSheet::validate(const QString& current, const QString& fresh, const QString& repeated) {
  if (current.isEmpty()) return QStringLiteral("رمز فعلی را وارد کنید.");
  if (auto issue = passwordIssue(fresh)) return issue;
  if (fresh == current) return QStringLiteral("رمز تازه نباید با رمز فعلی یکی باشد.");
  if (fresh != repeated) return QStringLiteral("رمز تازه و تکرار آن یکسان نیستند.");
  return std::nullopt;
}

// Removing the hint leaves the spacer that was added after it, so the slot is emptied too;
// otherwise the gap would grow with each error.
void ChangePasswordSheet::redraw() {
  if (hint_) {
    hintSlot_->removeWidget(hint_);
    hint_->deleteLater();
    hint_ = nullptr;
    while (hintSlot_->count() > 0) delete hintSlot_->takeAt(0);
  }
  if (error_) {
    hint_ = new AppHint(*error_, AppHintTone::error, this);
    hint_->setObjectName(QStringLiteral("change-password-error"));
    hintSlot_->addWidget(hint_);
    hint_->show();
    hintSlot_->addSpacing(16);
  }
  for (AppTextField* field : {current_, fresh_, repeated_}) field->setEnabled(!busy_);
  submit_->setLoading(busy_);
  Q_EMIT redrawn();
}

QCoro::Task<void> ChangePasswordSheet::submit() {
  // Enter and the button both lead here, so the flag stops a second request while one runs.
  if (busy_) co_return;
  const QString current = current_->text();
  const QString fresh = fresh_->text();
  if (auto problem = validate(current, fresh, repeated_->text())) {
    error_ = problem;
    redraw();
    co_return;
  }
  busy_ = true;
  error_.reset();
  redraw();

  // What the rest needs outlives the sheet: a change that succeeds after the sheet was dismissed
  // still stores the new session.
  QPointer<ChangePasswordSheet> self(this);
  // Taken before the first suspension, because toastContext_ can't be read once the sheet is gone.
  // The references below are resolved early for the same reason.
  QPointer<QWidget> toastContext(toastContext_);
  const std::shared_ptr<AuthApi> api = api_;
  TokenStorage& tokens = options_.tokens ? *options_.tokens : TokenStorage::instance();
  TimerSource& timers = options_.timers ? *options_.timers : TimerSource::system();
  const QString mobile = mobile_;
  // A late answer after a sign-out (or another sign-in) must not bring this account back.
  const qint64 account = tokens.accountGeneration();
  std::exception_ptr failure;
  try {
    // The new password goes before the current one here, the reverse of validate()'s order.
    const AuthTokens answer = co_await api->changePassword(mobile, fresh, current);
    const std::optional<QString> refresh = answer.refreshToken.isEmpty() ? std::nullopt : std::optional(answer.refreshToken);
    // If the generation was 4 at the start and is 5 now, the tokens are dropped, though the change
    // still counts as a success below.
    if (tokens.accountGeneration() == account) co_await tokens.save(answer.accessToken, refresh);
  } catch (...) {
    // Kept for later so that success and failure both pass the check on the sheet's existence
    // before any member is used.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    busy_ = false;
    error_ = accountActionFailureText(failure, QStringLiteral("تغییر رمز انجام نشد. دوباره تلاش کنید."));
    redraw();
    co_return;
  }
  // busy_ stays true on this path, so the closing sheet takes no further submit. After the close
  // only locals are used, as the sheet may not survive it.
  OverlayHost::close(this, true);
  if (toastContext) showAppToast(toastContext, QStringLiteral("رمز عبور تغییر کرد؛ در دستگاه\u200cهای دیگر دوباره وارد شوید."), ToastType::success, timers);
}

QCoro::Task<void> showChangePasswordSheet(QWidget* context, QString mobile, ChangePasswordSheetOptions options) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  // Created without a parent and handed to the host; `context` is passed only as the place for the
  // success toast, which has to outlast the sheet.
  auto* sheet = new ChangePasswordSheet(std::move(mobile), options, context);
  SheetArgs args;
  args.maxWidth = 520;
  co_await host->showSheet(sheet, args);
}

}  // namespace brivel
