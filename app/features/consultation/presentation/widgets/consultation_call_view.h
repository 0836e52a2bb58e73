// The one screen of every in-app call: a prompt to start or call again, the in-call screen with
// the two videos and the controls, or the message that the consultation time is over. It keeps
// no state of its own and rebuilds on every change of its controller; starting and going back
// belong to the page that owns it.
#pragma once

#include "app/features/consultation/data/consultation_call_controller.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace brivel {

class ConsultationCallView : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kExpired = QStringLiteral("زمان مشاوره تمام شده است.");
  static inline const QString kExplanation = QStringLiteral(
      "با شروع تماس برای مشتری اعلان می\u200cرسد. قطع تماس، زمان مشاوره را متوقف نمی\u200cکند و می\u200cتوانید دوباره تماس بگیرید؛ "
      "برای بستن مشاوره «تکمیل مشاوره» را بزنید.");

  ConsultationCallView(ConsultationCallController* controller, QString peerName, QWidget* parent = nullptr);

  void setExpired(bool expired);
  void setStarting(bool starting);
  bool expired() const { return expired_; }
  bool starting() const { return starting_; }

  // The state line of the in-call screen for an active state.
  static QString stateLine(ConsultationCallState state);

 Q_SIGNALS:
  void startRequested();
  void backRequested();

 private:
  void rebuild();
  QWidget* buildMessage();
  QWidget* buildPrompt();
  QWidget* buildInCall();
  void confirmEndCall();

  QPointer<ConsultationCallController> controller_;
  QString peerName_;
  bool expired_ = false;
  bool starting_ = false;
  QStackedLayout* stack_;
  QWidget* current_ = nullptr;
};

}  // namespace brivel
