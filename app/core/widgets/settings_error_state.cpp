/*
 * Fills the general empty state with an alert icon, a fixed title, the caller's message and a
 * retry button.
 */
#include "app/core/widgets/settings_error_state.h"

#include "app/core/widgets/app_button.h"

namespace brivel {

namespace {

AppButton* retryButton(std::function<void()> onRetry) {
  auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
  retry->setObjectName(QStringLiteral("settingsRetry"));
  // An empty callback is left unconnected, as calling it would throw; the button still appears.
  if (onRetry) QObject::connect(retry, &AppButton::pressed, retry, std::move(onRetry));
  return retry;
}

}  // namespace

SettingsErrorState::SettingsErrorState(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : AppEmptyState(AppIcon::alertCircle, QStringLiteral("تنظیمات دریافت نشد"), message, retryButton(std::move(onRetry)),
                    parent) {
  setObjectName(QStringLiteral("settingsErrorState"));
}

}  // namespace brivel
