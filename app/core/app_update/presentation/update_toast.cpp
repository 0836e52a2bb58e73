/*
 * Builds a styled label for a message, puts it in the toast slot of the overlay host found from
 * `context`, and takes it out again after four seconds. The kind picks the border colour and is
 * also stored as a property on the label.
 */
#include "app/core/app_update/presentation/update_toast.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

void showUpdateToast(QWidget* context, const QString& text, UpdateToastKind kind) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) return;
  auto* toast = new QLabel(text);
  toast->setObjectName(QStringLiteral("updateToast"));
  toast->setProperty("kind", kind == UpdateToastKind::error     ? QStringLiteral("error")
                             : kind == UpdateToastKind::warning ? QStringLiteral("warning")
                                                                : QStringLiteral("info"));
  // Markup in the message is shown literally.
  toast->setTextFormat(Qt::PlainText);
  toast->setWordWrap(true);
  toast->setAlignment(Qt::AlignCenter);
  const AdaptiveColor accent = kind == UpdateToastKind::error     ? AppColors::danger
                               : kind == UpdateToastKind::warning ? AppColors::warning
                                                                  : AppColors::info;
  toast->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 12px 16px; }")
                           .arg(AppColors::surfaceRaised.resolved().name(), AppColors::textPrimary.resolved().name(),
                                accent.resolved().name()));
  host->showToastWidget(toast);
  QPointer<OverlayHost> owner(host);
  QPointer<QLabel> shown(toast);
  // The toast is the timer's context object, so a toast destroyed earlier takes its timer with it.
  // The host is checked apart, as it may go first.
  QTimer::singleShot(4000, toast, [owner, shown] {
    if (owner && shown) owner->removeToastWidget(shown);
  });
}

}  // namespace brivel
