// The provider's room for one paid consultation ("/companion/consultation/room/:id"): the
// customer and the remaining time, and one body by channel: the chat, the phone panel or the
// in-app call screen. From here the provider opens the customer's file, completes and leaves.
// The room owns its timers (a 1 s ticker, the chat's 5 s poll) and its call controller.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/domain/companion_consultation_data.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppText;
class AppTextField;
class ChatMessageModel;
class ChatMessageView;
class Clock;
class CompanionConsultationRepository;
class ConsultationCallView;
class HttpClient;
class StatusBadge;
class Timer;
class TimerSource;

struct ConsultationRoomDeps {
  HttpClient* http = nullptr;  // DioClient's
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  // The room's call controller for a session (the engine's own by default).
  std::function<ConsultationCallController*(bool video, qint64 sessionId, QObject* parent)> makeCall;
  // Leaves the room: pop when there is a page under it, else the consultation list.
  std::function<void()> goBack;
  // A trainer sees no medical file (none by default: the host panel knows).
  std::function<bool()> isTrainer;
};

class CompanionConsultationRoomPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kTick{1};
  static constexpr std::chrono::seconds kChatPoll{5};
  static inline const QString kListLocation = QStringLiteral("/companion/reserves?kind=consultation");
  static inline const QString kLeaveChat = QStringLiteral("خروج از گفتگو");
  // Narrower than this, the header's leave button shows only its icon.
  static constexpr int kCompactWidth = 520;
  static inline const QString kReadOnly = QStringLiteral("زمان مشاوره تمام شد؛ گفتگو فقط\u200cخواندنی است.");

  CompanionConsultationRoomPage(qint64 id, std::optional<ConsultationWindow> window, QWidget* parent = nullptr, ConsultationRoomDeps deps = {});
  ~CompanionConsultationRoomPage() override;

  // --- State, for the host and tests ----------------------------------------------------------
  qint64 id() const { return id_; }
  const std::optional<ConsultationWindow>& window() const { return window_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  std::optional<std::chrono::milliseconds> remaining() const;
  bool expired() const;
  bool completing() const { return completing_; }
  bool phoneEnded() const { return phoneEnded_; }
  bool startingCall() const { return startingCall_; }
  bool tickerRunning() const;
  bool pollRunning() const;
  const QList<ConsultationMessage>& messages() const { return messages_; }
  int fetchesInFlight() const { return fetching_; }
  qint64 lastReadId() const { return lastReadId_; }
  ConsultationCallController* callController() const { return call_; }
  AppTextField* input() const { return input_; }

  // "--:--", else minutes (not capped at 60) and seconds, two digits each.
  static QString formatRemaining(std::optional<std::chrono::milliseconds> remaining);

  // The room's actions, as its buttons run them.
  QCoro::Task<void> pollMessages();
  QCoro::Task<void> send();
  QCoro::Task<void> leaveChat();
  QCoro::Task<void> startCall();
  QCoro::Task<void> completeSession();
  QCoro::Task<void> endPhoneCall();
  void callCustomer();
  QCoro::Task<void> showCustomer();

 Q_SIGNALS:
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> enterSession();
  void begin();
  QCoro::Task<void> loadCustomer();
  void tick();
  void onResumed();
  void goBack();
  void showState();
  QWidget* buildHeader(QWidget* parent);
  void refreshLeaveLabel();
  QWidget* buildCompleteBar(QWidget* parent);
  QWidget* buildChat(QWidget* parent);
  QWidget* buildPhone(QWidget* parent);
  QWidget* buildCall(QWidget* parent);
  void refreshTimes();
  void refreshPhone();
  void appendBubbles(const QList<ConsultationMessage>& added);
  void refreshChatInput();
  ConsultationCallController* ensureCall();
  CompanionConsultationRepository& repository();

  qint64 id_;
  std::optional<ConsultationWindow> window_;
  ConsultationRoomDeps deps_;
  const Clock& clock_;
  std::shared_ptr<CompanionConsultationRepository> repository_;
  std::optional<QString> loadError_;
  bool resumed_ = true;
  Timer* ticker_ = nullptr;
  Timer* poll_ = nullptr;
  QList<ConsultationMessage> messages_;
  qint64 lastReadId_ = 0;
  int fetching_ = 0;
  bool sending_ = false;
  std::optional<QString> customerPicture_;
  QList<CompanionReservationPet> selectedPets_;
  bool hasSelectedPets_ = false;
  bool phoneEnded_ = false;
  bool completing_ = false;
  QPointer<ConsultationCallController> call_;
  bool startingCall_ = false;
  bool shownExpired_ = false;

  QStackedLayout* stack_;
  QWidget* main_ = nullptr;
  StatusBadge* badge_ = nullptr;
  AppButton* leaveButton_ = nullptr;
  QWidget* completeBar_ = nullptr;
  AppButton* completeButton_ = nullptr;
  // Chat.
  ChatMessageModel* chatItems_ = nullptr;
  ChatMessageView* chatView_ = nullptr;
  QWidget* chatEmpty_ = nullptr;
  QWidget* inputBar_ = nullptr;
  QWidget* readOnlyBar_ = nullptr;
  AppTextField* input_ = nullptr;
  AppButton* sendButton_ = nullptr;
  // Phone.
  AppText* phoneLine_ = nullptr;
  AppText* phoneNote_ = nullptr;
  AppButton* dialButton_ = nullptr;
  AppButton* endPhoneButton_ = nullptr;
  AppButton* phoneBackButton_ = nullptr;
  // Call.
  ConsultationCallView* callView_ = nullptr;
};

}  // namespace brivel

