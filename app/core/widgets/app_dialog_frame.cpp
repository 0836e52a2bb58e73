/*
 * Lays out a small dialog and runs its submit step. The frame's constructor fixes the order of
 * title, gaps and action row, and setBody relies on that order. submitDialog is a coroutine that
 * locks the controls, awaits the write, then either closes the dialog or unlocks them.
 */
#include "app/core/widgets/app_dialog_frame.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppDialogFrame::AppDialogFrame(const QString& title, QWidget* parent)
    : QWidget(parent),
      column_(new QVBoxLayout(this)),
      actions_(new QHBoxLayout),
      title_(new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 0)) {
  column_->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
  column_->setSpacing(0);
  title_->setObjectName(QStringLiteral("dialogTitle"));
  column_->addWidget(title_);
  column_->addSpacing(AppSpacing::lg);
  column_->addSpacing(AppSpacing::xl);
  actions_->setContentsMargins(0, 0, 0, 0);
  actions_->setSpacing(AppSpacing::sm);
  // The leading stretch takes the spare width, so buttons added after it gather at the end side in
  // call order.
  actions_->addStretch(1);
  column_->addLayout(actions_);
}

// The index counts layout items, gaps included: title 0, first gap 1, second gap 2. A change to
// the constructor's order must change it too.
void AppDialogFrame::setBody(QWidget* body) {
  // Between the two spacings that follow the title.
  column_->insertWidget(2, body);
}

void AppDialogFrame::addAction(AppButton* button) { actions_->addWidget(button, 0, Qt::AlignVCenter); }

AppButton* appTextButton(const QString& label, AdaptiveColor color) {
  AppButtonStyle style;
  style.height = 32;
  style.sidePadding = AppSpacing::md;
  style.radius = AppRadius::sm;
  style.fill.reset();
  style.content = color;
  style.text = AppTextStyles::size13.c(color);
  return new AppButton(label, style);
}

// The arguments are held by value in the coroutine, so `submit` and its captures outlive the wait.
// The widgets may not, hence the guarded pointers taken before it. `confirm` and each entry of
// `locked` must be non-null at the call.
QCoro::Task<void> submitDialog(QWidget* frame, AppButton* confirm, QList<QWidget*> locked, std::function<QCoro::Task<bool>()> submit, QVariant closeWith) {
  QPointer<QWidget> dialog(frame);
  QPointer<AppButton> button(confirm);
  QList<QPointer<QWidget>> held;
  for (QWidget* w : locked) held.append(w);
  button->setLoading(true);
  button->setEnabled(false);
  for (QWidget* w : locked) w->setEnabled(false);
  QCoro::Task<bool> running = submit();
  const bool done = co_await std::move(running);
  // With the dialog destroyed during the wait, there is nothing left to close or unlock.
  if (!dialog) co_return;
  if (done) {
    OverlayHost::close(dialog, closeWith);
    co_return;
  }
  if (button) {
    button->setLoading(false);
    button->setEnabled(true);
  }
  for (const QPointer<QWidget>& w : held)
    if (w) w->setEnabled(true);
}

}  // namespace brivel
