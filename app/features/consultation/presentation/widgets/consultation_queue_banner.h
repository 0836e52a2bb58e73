// A compact banner over the queue of paid consultations: hidden until the first load, an idle
// card when nothing waits or runs, otherwise the urgent form (customers waiting, a pulsing dot,
// one pill per channel) or the running form, with a tile and a live clock for each of the first
// three running sessions. It reloads every 20 foreground seconds and on every return to the
// foreground; its one-second tick redraws only while sessions run and does nothing in the
// background. Only the newest load applies.
#pragma once

#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class Clock;
class CompanionConsultationRepository;
class MotionAnimation;
class StatusBadge;
class Timer;
class TimerSource;

class ConsultationQueueBanner : public QWidget {
  Q_OBJECT
 public:
  enum class Form { hidden, idle, urgent, running };
  static constexpr std::chrono::seconds kTick{1};
  static constexpr int kReloadTicks = 20;
  static constexpr int kShownTiles = 3;
  static constexpr int kPulseMs = 1100;

  // Without `onOpen` the banner goes to the centre's consultation view. Without a repository it
  // makes one of the signed-in centre.
  explicit ConsultationQueueBanner(std::function<void()> onOpen = {}, std::shared_ptr<CompanionConsultationRepository> repository = nullptr,
                                   QWidget* parent = nullptr);
  ConsultationQueueBanner(std::function<void()> onOpen, std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock,
                          TimerSource& timers, QWidget* parent = nullptr);
  ~ConsultationQueueBanner() override;

  Form form() const { return form_; }
  // How often the content was built: a test sees that an idle tick builds nothing.
  int builds() const { return builds_; }
  int inFlight() const { return inFlight_; }
  int tickCount() const { return ticks_; }
  bool pulsing() const;
  qreal dotOpacity() const;
  // The texts shown now, in order (title, badge, line, pills, tiles, "+ " line, button).
  QStringList shownTexts() const;
  AppButton* openButton() const { return open_; }
  QList<AppButton*> enterButtons() const { return enter_; }
  // The badge clocks of the running tiles and whether each warns (red).
  QList<std::pair<QString, bool>> tileClocks() const;

  // Persian digits grouped by thousands.
  static QString fa(qint64 n);
  // "MM:SS" with Latin digits, minutes uncapped (75:00).
  static QString clockText(std::chrono::milliseconds d);

  void load();

 Q_SIGNALS:
  // A "ورود" button asked for the room of this purchase.
  void enterRequested(qint64 purchaseId);

 private:
  QCoro::Task<void> runLoad();
  void onTick();
  void open();
  void rebuild();
  QWidget* idleCard();
  QWidget* busyBox();
  QWidget* activeTile(const ConsultationSessionRow& row);
  QList<ConsultationSessionRow> waiting() const;
  QList<ConsultationSessionRow> active() const;

  std::function<void()> onOpen_;
  std::shared_ptr<CompanionConsultationRepository> repository_;
  const Clock& clock_;
  Timer* tick_;
  MotionAnimation* pulse_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  QWidget* dot_ = nullptr;
  AppButton* open_ = nullptr;
  QList<AppButton*> enter_;
  QList<StatusBadge*> clocks_;
  std::optional<QList<ConsultationSessionRow>> sessions_;
  bool failed_ = false;
  Form form_ = Form::hidden;
  int ticks_ = 0;
  int builds_ = 0;
  int inFlight_ = 0;
  quint64 issued_ = 0;
  quint64 applied_ = 0;
  qreal heldOpacity_ = 0.35;
};

}  // namespace brivel
