// "/reserve-call/:id": the in-app audio or video call of one centre reserve booked with an
// urgent call package, on the shared reserve call page. The guard reads through the operator
// service when the operator desk opened it.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/presentation/pages/reserve_call_page.h"

namespace brivel {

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

class CompanionReserveCallPage : public ReserveCallPage {
  Q_OBJECT
 public:
  static inline const QString kCancelled = QStringLiteral("این رزرو لغو شده است.");
  static inline const QString kNotInApp = QStringLiteral("روش ارتباط این رزرو تماس داخل برنامه نیست.");

  CompanionReserveCallPage(qint64 id, bool video, QString name, bool fromOperator, CompanionReserveCallDeps deps = {}, QWidget* parent = nullptr);

  bool video() const { return video_; }

 private:
  bool video_;
};

}  // namespace brivel
