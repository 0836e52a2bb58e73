/*
 * Both functions pack their words into the argument struct of an app-wide dialog, await it and
 * return its answer unchanged.
 */
#include "app/features/role_panel/presentation/role_dialogs.h"

#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_text_dialog.h"

namespace brivel {

QCoro::Task<bool> confirmRoleAction(QWidget* context, QString confirmLabel, QString message, QString title, bool destructive) {
  const ConfirmArgs args{std::move(title), std::move(message), std::move(confirmLabel), destructive};
  // The arguments are a local of this coroutine, so they stay valid in its frame until the dialog
  // has answered.
  QCoro::Task<bool> asked = confirmAppAction(context, args);
  co_return co_await std::move(asked);
}

QCoro::Task<std::optional<QString>> askRoleText(QWidget* context, QString confirmLabel, QString hint, QString title, QString help, QString initial) {
  TextDialogArgs args;
  args.title = std::move(title);
  // The longer help text goes in as the dialog's message.
  args.message = std::move(help);
  args.hint = std::move(hint);
  args.confirmLabel = std::move(confirmLabel);
  args.initial = std::move(initial);
  args.name = QStringLiteral("roleText");
  QCoro::Task<std::optional<QString>> asked = askAppText(context, std::move(args));
  co_return co_await std::move(asked);
}

}  // namespace brivel
