// "/reserve-call/:id": the in-app audio or video call of one centre reserve booked with an
// urgent call package. The page checks once that a call is still allowed (through the operator
// service when the operator desk opened it) and then hosts the shared call screen. Leaving
// during a call hangs it up on the server before the controller is released; the controller is
// kept past the page for that, never as its child.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/features/consultation/data/consultation_call_controller.h"

class QStackedLayout;

namespace brivel {

class ConsultationCallView;
class HttpClient;
class TimerSource;

struct CompanionReserveCallDeps {
  HttpClient* client = nullptr;   // DioClient's when null
  TimerSource* timers = nullptr;  // the toasts' (Qt's when null)
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // The call engine for (video, reserve id); the process's own when empty.
  std::function<ConsultationCallController*(bool video, qint64 reserveId)> makeCall;
};

// Why no call may start for the reserve, or none when it may. Centre: the reserve's detail;
// operator desk: the operator's read. Cancelled first, then an ended call, then the package; any
// failure to read: "رزرو در دسترس نیست.".
QCoro::Task<std::optional<QString>> companionReserveCallBlock(HttpClient& client, qint64 id, bool fromOperator);

class CompanionReserveCallPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kUnavailable = QStringLiteral("رزرو در دسترس نیست.");
  static inline const QString kCancelled = QStringLiteral("این رزرو لغو شده است.");
  static inline const QString kEnded = QStringLiteral("تماس این رزرو پایان یافته است.");
  static inline const QString kNotInApp = QStringLiteral("روش ارتباط این رزرو تماس داخل برنامه نیست.");
  static inline const QString kStartFailed = QStringLiteral("شروع تماس انجام نشد.");

  CompanionReserveCallPage(qint64 id, bool video, QString name, bool fromOperator, CompanionReserveCallDeps deps = {}, QWidget* parent = nullptr);
  ~CompanionReserveCallPage() override;

  bool checking() const { return checking_; }
  const std::optional<QString>& blockedReason() const { return blocked_; }
  bool starting() const { return starting_; }
  bool video() const { return video_; }
  ConsultationCallController* controller() const { return call_; }
  ConsultationCallView* callView() const { return callView_; }
  QString listRoute() const;

  QCoro::Task<void> start();
  void goBack();

 Q_SIGNALS:
  void checked();

 private:
  QCoro::Task<void> check();
  void showBlocked(const QString& reason);
  void showReady();

  qint64 id_;
  bool video_;
  QString name_;
  bool fromOperator_;
  CompanionReserveCallDeps deps_;
  bool checking_ = true;
  std::optional<QString> blocked_;
  bool starting_ = false;
  QPointer<ConsultationCallController> call_;
  ConsultationCallView* callView_ = nullptr;
  QStackedLayout* stack_ = nullptr;
};

}  // namespace brivel
