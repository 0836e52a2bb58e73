// The online consultation page of a clinic or a trainer: the add box, the online switch, how
// pricing works, the review note, and the owner's package cards with their sale switches, edit
// and delete. Loads apply newest first; a change (sale switch, delete) keeps the cards' switches
// disabled until the reload after it has come.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"

class QVBoxLayout;

namespace brivel {

class AppPage;
class Clock;
class CompanionConsultationRepository;
class ConsultationOnlineSwitch;
class ConsultationPackageGroupsModel;
class ConsultationPackagesSection;
class TimerSource;

class ConsultationOnlinePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kReviewNote = QStringLiteral("بسته\u200cهای شما در انتظار تأیید بریول است؛ هنوز چیزی برای مشتری نمایش داده نمی\u200cشود.");

  explicit ConsultationOnlinePage(ConsultationOwner owner, QWidget* parent = nullptr);
  ConsultationOnlinePage(ConsultationOwner owner, std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock,
                         TimerSource& timers, QWidget* parent = nullptr);
  ~ConsultationOnlinePage() override;

  const ConsultationOwner& owner() const { return owner_; }
  ConsultationPackageGroupsModel& model() const { return *groups_; }
  const QList<ConsultationPackageGroup>& groups() const;
  bool loaded() const;
  bool busy() const;
  const std::optional<QString>& errorText() const;
  int inFlight() const;
  ConsultationOnlineSwitch* onlineSwitch() const { return switch_; }
  ConsultationPackagesSection* section() const { return section_; }
  AppPage* page() const { return page_; }
  // The texts of the part below the switch (hints, header, cards), for tests and the snapshot tool.
  QStringList listTexts() const;

  QCoro::Task<void> load();
  // The card actions, as the section runs them.
  QCoro::Task<void> edit(std::optional<ConsultationPackageGroup> group);
  QCoro::Task<void> remove(ConsultationPackageGroup group);
  QCoro::Task<void> setActive(ConsultationPackageGroup group, bool active);

 private:
  void rebuildList();

  ConsultationOwner owner_;
  ConsultationPackageGroupsModel* groups_;
  AppPage* page_ = nullptr;
  QWidget* addBox_ = nullptr;
  ConsultationOnlineSwitch* switch_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  ConsultationPackagesSection* section_ = nullptr;
};

}  // namespace brivel
