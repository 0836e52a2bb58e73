// "/<root>/chat?id=…&name=…": the chat of one clinic or trainer reserve with its customer. Above
// the shared reserve chat stands the reserve's header (the customer, the appointment and state,
// when the voice call opens and the call button); the composer shows only while the reserve is
// online, paid and not cancelled.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/reserves/presentation/chat/reserve_chat_view.h"
#include "app/features/role_panel/domain/role_reserve.h"

class QStackedLayout;

namespace brivel {

class AppButton;
class AppText;
class Clock;
class RoleRepository;
class TimerSource;

struct RoleChatPageDeps {
  const Clock* clock = nullptr;   // the system's when null
  TimerSource* timers = nullptr;  // Qt's when null
  std::function<void(const QString& location)> navigate;  // the router's push when empty
  // One picture from the user; the file dialog when empty.
  std::function<QCoro::Task<std::optional<ReserveChatPicked>>(QWidget* context)> pickImage;
};

class RoleChatPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kUnavailable = QStringLiteral("گفتگو در دسترس نیست.");
  static inline const QString kReadOnly = QStringLiteral("این رزرو آنلاین، پرداخت‌شده و لغونشده نیست؛ ارسال پیام ممکن نیست.");
  static inline const QString kCallLabel = QStringLiteral("تماس صوتی");

  RoleChatPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
               RoleChatPageDeps deps = {}, QWidget* parent = nullptr);
  ~RoleChatPage() override;

  // The header's call line, the first that holds: open now, after the owner's approval, from
  // 30 minutes before the appointment, over.
  static QString callHint(const RoleReserve& reserve, const QDateTime& now);
  // Online (37), paid and not cancelled.
  static bool writable(const RoleReserve& reserve);

  ReserveChatModel* model() const { return model_; }
  ReserveChatView* view() const { return view_; }
  const std::optional<RoleReserve>& reserve() const { return reserve_; }
  AppButton* callButton() const { return call_; }
  QString callHintText() const;
  // The path the call button opens.
  QString callLocation() const;

  // The reserve again, and the chat when its first load failed.
  QCoro::Task<void> load();

 private:
  void render();
  const Clock& clock() const;

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  qint64 id_;
  QString name_;
  RoleChatPageDeps deps_;
  std::optional<RoleReserve> reserve_;
  std::optional<QString> error_;
  bool loadingReserve_ = true;
  int generation_ = 0;
  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QPointer<QWidget> errorBody_;
  QWidget* content_ = nullptr;
  AppText* booker_ = nullptr;
  AppText* when_ = nullptr;
  AppText* hint_ = nullptr;
  AppButton* call_ = nullptr;
  ReserveChatModel* model_ = nullptr;
  ReserveChatView* view_ = nullptr;
};

}  // namespace brivel
