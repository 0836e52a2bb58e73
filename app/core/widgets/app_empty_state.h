// The centred placeholder of an empty list or a failed load: an icon tile, a title, an optional
// message and an optional action, entering once.
#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppText;

class AppEmptyState : public QWidget {
  Q_OBJECT
 public:
  // Owns `action`.
  AppEmptyState(AppIcon icon, QString title, std::optional<QString> message = std::nullopt, QWidget* action = nullptr,
                QWidget* parent = nullptr);

  // A failed load: the alert icon, the failure's sentence and a retry button ("تلاش مجدد" by
  // default; a few pages say "تلاش دوباره").
  static AppEmptyState* forError(std::exception_ptr error, std::function<void()> onRetry,
                                 const QString& retryLabel = QStringLiteral("تلاش مجدد"), QWidget* parent = nullptr);

  AppIcon icon() const { return icon_; }
  QString title() const;
  std::optional<QString> message() const;
  QWidget* action() const { return action_; }

 private:
  AppIcon icon_;
  AppText* title_;
  AppText* message_ = nullptr;
  QWidget* action_;
};

}  // namespace brivel
