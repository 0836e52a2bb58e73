// What a settings page shows when loading its settings failed: the alert, "تنظیمات دریافت نشد",
// the failure's sentence and a retry.
#pragma once

#include <functional>

#include "app/core/widgets/app_empty_state.h"

namespace brivel {

class SettingsErrorState : public AppEmptyState {
  Q_OBJECT
 public:
  SettingsErrorState(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);
};

}  // namespace brivel
