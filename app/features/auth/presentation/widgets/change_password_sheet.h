// The sheet in which a signed-in user replaces the password. A successful change answers with a
// new session, which replaces the stored one; the success toast asks the user to sign in again on
// other devices. Opened from the panel selection page's menu.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QVBoxLayout;

#include <memory>
#include <optional>

namespace brivel {

class AppButton;
class AppHint;
class AppTextField;
class AuthApi;
class HttpClient;
class PasswordReveal;
class TimerSource;
class TokenStorage;

struct ChangePasswordSheetOptions {
  HttpClient* transport = nullptr;  // null: DioClient::instance()'s
  TokenStorage* tokens = nullptr;   // null: TokenStorage::instance()
  TimerSource* timers = nullptr;    // of the success toast; null: Qt's timers
};

// Opens the sheet for `mobile` on the overlay host of `context`'s window; completes when it closes.
QCoro::Task<void> showChangePasswordSheet(QWidget* context, QString mobile, ChangePasswordSheetOptions options = {});

class ChangePasswordSheet final : public QWidget {
  Q_OBJECT
 public:
  ChangePasswordSheet(QString mobile, ChangePasswordSheetOptions options, QWidget* toastContext, QWidget* parent = nullptr);

  // The first rule the three fields break, exactly compared; none when they may be sent.
  static std::optional<QString> validate(const QString& current, const QString& fresh, const QString& repeated);

  QCoro::Task<void> submit();
  std::optional<QString> error() const { return error_; }
  bool isBusy() const { return busy_; }

 Q_SIGNALS:
  void redrawn();

 private:
  void redraw();

  QString mobile_;
  ChangePasswordSheetOptions options_;
  QWidget* toastContext_;
  std::shared_ptr<AuthApi> api_;
  std::optional<QString> error_;
  bool busy_ = false;
  AppHint* hint_ = nullptr;
  QVBoxLayout* hintSlot_ = nullptr;
  AppTextField* current_;
  AppTextField* fresh_;
  AppTextField* repeated_;
  PasswordReveal* reveal_;
  AppButton* submit_;
};

}  // namespace brivel
