/*
 * Builds a dialog around one multi-line field and suspends the caller until the overlay host
 * reports how it was left. The confirm button checks the text, then closes the frame with it at
 * once or, given a submit task, hands both to submitDialog. The coroutine then resumes with the
 * text the frame was closed with, or with none.
 */
#include "app/core/widgets/app_text_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

QCoro::Task<std::optional<QString>> askAppText(QWidget* context, TextDialogArgs args, std::function<QCoro::Task<bool>(QString text)> submit) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) co_return std::nullopt;
  auto* frame = new AppDialogFrame(args.title);
  frame->setObjectName(args.name + QStringLiteral("Dialog"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  if (!args.message.isEmpty()) column->addWidget(new AppText(args.message, AppTextStyles::size13.c(AppColors::textSecondary), 0, body));
  AppTextFieldArgs fieldArgs;
  fieldArgs.label = args.fieldLabel;
  fieldArgs.hint = args.hint;
  fieldArgs.maxLines = 3;
  fieldArgs.keyboardType = AppKeyboardType::multiline;
  // Zero or less sets no limit. The formatter has to be in the args before the field is built; the
  // initial text set below then passes it too.
  if (args.maxLength > 0) fieldArgs.inputFormatters.push_back(std::make_shared<MaxLengthFormatter>(args.maxLength));
  auto* field = new AppTextField(fieldArgs, body);
  field->setObjectName(args.name + QStringLiteral("Field"));
  if (!args.initial.isEmpty()) field->setText(args.initial);
  column->addWidget(field);
  frame->setBody(body);
  auto* back = appTextButton(QStringLiteral("انصراف"));
  back->setObjectName(args.name + QStringLiteral("Back"));
  auto* confirm = new AppButton(args.confirmLabel, args.destructive ? AppButtonVariant::destructive : AppButtonVariant::primary, AppButtonSize::small);
  confirm->setObjectName(args.name + QStringLiteral("Submit"));
  frame->addAction(back);
  frame->addAction(confirm);
  // The first edit takes the mark away. It also lets the next blank confirm shake again, since
  // setErrorText ignores a text equal to the current one.
  QObject::connect(field, &AppTextField::changed, field, [field] {
    if (field->hasError()) field->setErrorText(QString());
  });
  QObject::connect(back, &AppButton::pressed, frame, [frame] { OverlayHost::dismiss(frame); });
  const QString required = args.requiredError;
  const bool mustFill = args.required;
  QObject::connect(confirm, &AppButton::pressed, frame, [frame, field, confirm, required, mustFill, submit] {
    if (confirm->isLoading()) return;
    // A required text loses its outer blanks before the check: "  late " gives "late", and three
    // spaces give an empty text that is refused.
    const QString text = mustFill ? field->text().trimmed() : field->text();
    if (mustFill && text.isEmpty()) {
      field->setErrorText(required);
      return;
    }
    if (!submit) {
      OverlayHost::close(frame, text);
      return;
    }
    submitDialog(frame, confirm, {field}, [submit, text] { return submit(text); }, text);
  });
  const OverlayResult chosen = co_await host->showDialog(frame);
  if (!chosen) co_return std::nullopt;
  co_return chosen->toString();
}

}  // namespace brivel
