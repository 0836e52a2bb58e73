// The provider's online switch for consultation: a refusal notice, a failed-read notice with a
// retry, or a panel with the state, the countdown to the automatic switch-off and the switch.
// Stands on a clinic's or trainer's online page (with that page's repository) and on the centre's
// services page (without one: a repository of the signed-in centre).
#pragma once

#include <QWidget>

#include <memory>

namespace brivel {

class AppButton;
class AppSpinner;
class AppSwitch;
class AppText;
class Clock;
class CompanionConsultationRepository;
class ConsultationIconTile;
class ConsultationOnlineSwitchModel;
class TimerSource;

class ConsultationOnlineSwitch : public QWidget {
  Q_OBJECT
 public:
  // Without a repository: one of the signed-in centre on DioClient's client.
  explicit ConsultationOnlineSwitch(std::shared_ptr<CompanionConsultationRepository> repository = nullptr, QWidget* parent = nullptr);
  ConsultationOnlineSwitch(std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock, TimerSource& timers,
                           QWidget* parent = nullptr);
  ~ConsultationOnlineSwitch() override;

  ConsultationOnlineSwitchModel& model() const { return *model_; }
  // The switch of the panel; null while a notice or nothing is shown.
  AppSwitch* control() const;
  AppButton* retryButton() const;
  // The texts shown now (title and line of the panel or notice), for tests and the snapshot tool.
  QStringList shownTexts() const;


 private:
  enum class Form { none, denied, error, online, offline };
  void refresh();
  void rebuild(Form form);

  ConsultationOnlineSwitchModel* model_;
  Form form_ = Form::none;
  QWidget* body_ = nullptr;
  ConsultationIconTile* tile_ = nullptr;
  AppText* title_ = nullptr;
  AppText* line_ = nullptr;
  AppSwitch* switch_ = nullptr;
  AppSpinner* spinner_ = nullptr;
  AppButton* retry_ = nullptr;
};

}  // namespace brivel
