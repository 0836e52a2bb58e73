// "/operator/account": the signed-in operator's own profile (names, picture and, where the
// centre allows it, the expertise; the mobile shown, not editable) and the password change, which
// keeps the operator signed in. Every write is sent once and settled by the repository; a form
// keeps what was typed until its write succeeds.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace brivel {

class AppButton;
class AppText;
class AppTextField;
class HttpClient;
class OperatorRepository;
class ReserveNetworkImage;

struct OperatorAccountPageDeps {
  std::shared_ptr<OperatorRepository> repository;
  HttpClient* client = nullptr;  // DioClient's when null
  // The chosen picture's file; the file dialog when empty.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;
};

class OperatorAccountPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNamesNeeded = QStringLiteral("نام و نام خانوادگی را وارد کنید.");
  static inline const QString kSaved = QStringLiteral("حساب ذخیره شد.");
  static inline const QString kPasswordChanged = QStringLiteral("رمز تغییر کرد؛ ممکن است لازم باشد دوباره وارد شوید.");

  explicit OperatorAccountPage(OperatorAccountPageDeps deps = {}, QWidget* parent = nullptr);
  ~OperatorAccountPage() override;

  // The first of the page's password checks that fails; none when it may be sent.
  static std::optional<QString> passwordCheck(const QString& current, const QString& fresh, const QString& repeated);

  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  bool isChangingPassword() const { return changing_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  const std::optional<QString>& passwordError() const { return passwordError_; }
  std::optional<qint64> pendingPicture() const { return pendingPicture_; }
  bool canSetExpertise() const;
  AppTextField* field(const QString& name) const;

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  QCoro::Task<void> pickImage();
  QCoro::Task<void> changePassword();

 private:
  void render();
  QWidget* profileCard();
  QWidget* passwordCard();
  void refreshFlags();

  OperatorAccountPageDeps deps_;
  std::optional<QJsonObject> account_;
  std::optional<QString> pictureUrl_;
  std::optional<qint64> pendingPicture_;
  QPointer<ReserveNetworkImage> avatarImage_;
  bool loading_ = true;
  bool saving_ = false;
  bool changing_ = false;
  std::optional<QString> loadError_;
  std::optional<QString> passwordError_;
  int generation_ = 0;
  // The typed texts outlive a rebuild of the page.
  QString firstName_, lastName_, expertise_, mobile_, current_, fresh_, repeated_;
  QWidget* content_ = nullptr;
};

}  // namespace brivel
