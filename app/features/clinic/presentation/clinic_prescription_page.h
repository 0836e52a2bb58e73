// "/clinic/prescription?id=…&name=…": the clinic writes the online prescription of one paid, not
// cancelled reserve, a text of at most 4,000 characters and at most 10 pictures; saving again
// replaces the stored one. The form exists only once the reserve and its prescription were
// read: a failed read offers a retry, never an empty form whose save would blank what is stored.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/reserves/presentation/chat/reserve_chat_view.h"
#include "app/features/clinic/data/clinic_prescription_repository.h"

class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppText;
class AppTextField;
class LeaveGuards;
class RoleGalleryAddTile;
class RoleRepository;
class TimerSource;

struct ClinicPrescriptionPageDeps {
  TimerSource* timers = nullptr;  // the toasts' (Qt's when null)
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // One picture from the user; the file dialog when empty.
  std::function<QCoro::Task<std::optional<ReserveChatPicked>>(QWidget* context)> pickImage;
  LeaveGuards* leaveGuards = nullptr;  // the router's when null
};

class ClinicPrescriptionPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت نسخه انجام نشد.");
  static inline const QString kLocked = QStringLiteral("نسخه فقط برای رزرو پرداخت‌شده و لغونشده نوشته می‌شود.");
  static inline const QString kEmpty = QStringLiteral("متن یا دست‌کم یک تصویر برای نسخه بنویسید.");
  static inline const QString kSaved = QStringLiteral("نسخه ذخیره شد.");
  static inline const QString kSaveFailed = QStringLiteral("ذخیره‌ی نسخه انجام نشد.");
  static inline const QString kUploadFailed = QStringLiteral("آپلود تصویر انجام نشد.");

  struct Pic {
    qint64 id = 0;
    std::optional<QString> url;
    QByteArray bytes;  // a picture picked on this page
  };
  enum class View { loading, error, locked, form };

  ClinicPrescriptionPage(std::shared_ptr<RoleRepository> repository, qint64 id, QString name, ClinicPrescriptionPageDeps deps = {},
                         QWidget* parent = nullptr);

  View view() const { return view_; }
  bool exists() const { return exists_; }
  const QList<Pic>& pictures() const { return pictures_; }
  const std::optional<QString>& error() const { return error_; }
  AppTextField* textField() const { return text_; }
  AppButton* saveButton() const { return save_; }
  RoleGalleryAddTile* addButton() const { return add_; }
  QString counterText() const;
  // Text or pictures differ from what the server holds, or a picture is still going up.
  bool hasUnsavedInput() const;

  QCoro::Task<void> load();
  QCoro::Task<void> addPicture();
  QCoro::Task<void> save();
  void removePicture(int index);

 private:
  void render();
  void renderTiles();
  void toast(const QString& text, bool error);
  QList<qint64> pictureIds() const;

  std::shared_ptr<ClinicPrescriptionRepository> repository_;
  std::shared_ptr<RoleRepository> role_;
  qint64 id_;
  QString name_;
  ClinicPrescriptionPageDeps deps_;
  View view_ = View::loading;
  QList<Pic> pictures_;
  bool exists_ = false;
  bool saving_ = false;
  bool uploading_ = false;
  bool tileFocusPending_ = false;  // the add tile had focus when it went busy
  std::optional<QString> error_;
  // What the server holds, as the form compares it: the trimmed text and the pictures' ids.
  QString savedText_;
  QList<qint64> savedPictures_;
  QString loadError_;
  int generation_ = 0;
  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QPointer<QWidget> errorBody_;
  QWidget* lockedPage_ = nullptr;
  QWidget* form_ = nullptr;
  AppText* state_ = nullptr;
  AppTextField* text_ = nullptr;
  AppText* counter_ = nullptr;
  AppText* section_ = nullptr;
  QWidget* tiles_ = nullptr;
  RoleGalleryAddTile* add_ = nullptr;
  AppHint* errorHint_ = nullptr;
  AppButton* save_ = nullptr;
};

}  // namespace brivel
