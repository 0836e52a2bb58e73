/*
 * Builds the confirmation content and turns the way it closes into a bool. The buttons close the
 * overlay with false or true, askThrough awaits that result from the host, and confirmAppAction
 * ties the two together after finding the host for the caller's widget.
 */
#include "app/core/widgets/app_confirm_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// The host and dialog pointers are copied into the coroutine's frame, but the objects are not kept
// alive by it. A result without a value counts as a refusal, and has_value is tested first so that
// toBool never reads an empty one.
QCoro::Task<bool> askThrough(OverlayHost* host, AppConfirmDialog* dialog) {
  const OverlayResult chosen = co_await host->showDialog(dialog);
  co_return chosen.has_value() && chosen->toBool();
}

}  // namespace

AppConfirmDialog::AppConfirmDialog(const ConfirmArgs& args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appConfirmDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new AppDialogFrame(args.title);
  auto* message = new AppText(args.message, AppTextStyles::size12.c(AppColors::textMuted), 0);
  message->setObjectName(QStringLiteral("confirmMessage"));
  frame->setBody(message);
  auto* cancel = appTextButton(QStringLiteral("انصراف"));
  cancel->setObjectName(QStringLiteral("confirmCancel"));
  auto* accept = new AppButton(args.confirmLabel, args.destructive ? AppButtonVariant::destructive : AppButtonVariant::primary);
  accept->setObjectName(QStringLiteral("confirmAccept"));
  frame->addAction(cancel);
  frame->addAction(accept);
  layout->addWidget(frame);
  // The handlers capture only the dialog, never args, which is a reference that may be gone by the
  // time a button is pressed.
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::close(this, false); });
  connect(accept, &AppButton::pressed, this, [this] { OverlayHost::close(this, true); });
}

QCoro::Task<bool> confirmAppAction(QWidget* context, const ConfirmArgs& args) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("confirmAppAction: no overlay host serves this widget; nothing is confirmed");
    // This function is not a coroutine itself, so a small one supplies the finished task. The
    // lambda captures nothing, so nothing is lost when it is destroyed at the end of the
    // statement.
    return []() -> QCoro::Task<bool> { co_return false; }();
  }
  // Built here, before any suspension, so the caller's args may be a temporary.
  return askThrough(host, new AppConfirmDialog(args));
}

}  // namespace brivel
