// "/school/wizard[?id=]": creates or edits a training school in four steps (picture and name,
// location, rules and description, review) inside AppWizard, and saves it through SchoolWrites:
// the picture uploaded first (its id kept while the same picture stays chosen, so a retry
// uploads nothing new), then the school sent once. An edit whose school could not be loaded is
// never saved as a new school. Only the cities of the state chosen last apply; the steps update
// their fields in place, so an answer never takes the focus from a field being typed in.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/domain/companion_school_data.h"

namespace brivel {

class AppAddressField;
class AppChoiceChip;
class AppHint;
class AppPickerField;
class AppTextField;
class AppWizard;
class CompanionSchoolRepository;
class PansionCoverPicture;
class RulesController;
class SchoolWrites;
struct BrivelAddressPickResult;

inline const QStringList kSchoolWizardSteps{QStringLiteral("تصویر و نام"), QStringLiteral("موقعیت"), QStringLiteral("قوانین"), QStringLiteral("بازبینی")};
inline const QStringList kSchoolTopics{QStringLiteral("تربیت پایه"),          QStringLiteral("اجتماعی\u200cسازی"), QStringLiteral("رفتارشناسی"),
                                       QStringLiteral("آموزش قلاده و پیاده\u200cروی"), QStringLiteral("آموزش دستشویی"), QStringLiteral("دوره\u200cی توله"),
                                       QStringLiteral("چابکی (Agility)")};

// What a step's check reads.
struct SchoolWizardFields {
  bool hasPicture = false;
  QString name;
  bool stateChosen = false;
  bool cityChosen = false;
  QString address;
  std::optional<double> latitude;
  std::optional<double> longitude;
  QStringList rules;  // the non-empty rules
};
// The first failing check of `step`, or none.
std::optional<QString> schoolWizardProblem(int step, const SchoolWizardFields& fields);
// The description with `topic` added: unchanged when it holds it, the topic alone when blank,
// else the trimmed text, "، " and the topic.
QString addSchoolTopic(const QString& description, const QString& topic);

struct CompanionSchoolWizardSeams {
  // Leaves the wizard with whether it saved; the router by default.
  std::function<void(bool saved)> exit;
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget*)> pickImage;
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QWidget*, QString, std::optional<double>, std::optional<double>)> pickAddress;
  // The support dialog with the message; the kit's dialog and callBrivelSupport by default.
  std::function<QCoro::Task<void>(QWidget*, QString)> support;
};

class CompanionSchoolWizardPage : public QWidget {
  Q_OBJECT
 public:
  CompanionSchoolWizardPage(int id, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                            CompanionSchoolWizardSeams seams = {}, QWidget* parent = nullptr);
  ~CompanionSchoolWizardPage() override;

  QCoro::Task<void> load();
  void goTo(int target);
  QCoro::Task<void> next();
  void back();
  QCoro::Task<void> save();
  QCoro::Task<void> pickImage();
  QCoro::Task<void> pickState();
  QCoro::Task<void> pickCity();
  QCoro::Task<void> pickAddress();
  // Chooses `state` as the state picker does, and loads its cities.
  QCoro::Task<void> chooseState(SchoolOption state);
  void addTopic(const QString& topic);

  int step() const { return step_; }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool editing() const { return loaded_.has_value(); }
  // Something entered since the load that no save has stored yet.
  bool hasUnsavedInput() const;
  const std::optional<QString>& message() const { return message_; }
  const QList<SchoolOption>& cityOptions() const { return cities_; }
  const std::optional<SchoolOption>& chosenState() const { return state_; }
  const std::optional<SchoolOption>& chosenCity() const { return city_; }
  AppWizard* wizard() const { return wizard_; }
  QString name() const;
  QString description() const;
  RulesController* rules() const { return rules_; }
  SchoolWizardFields fields() const;

 private:
  void render();
  void showStep();
  QWidget* introStep();
  QWidget* locationStep();
  QWidget* rulesStep();
  QWidget* reviewStep();
  void refreshCity();
  void refreshPoint();
  void refreshTopics();
  void setMessage(std::optional<QString> message);
  QString submitLabel() const;
  SchoolDraft currentDraft() const;

  int id_;
  std::shared_ptr<CompanionSchoolRepository> repository_;
  std::shared_ptr<SchoolWrites> writes_;
  CompanionSchoolWizardSeams seams_;
  QWidget* states_;
  QPointer<AppWizard> wizard_;
  RulesController* rules_;
  QString name_;
  QString description_;
  QString address_;
  std::optional<double> latitude_;
  std::optional<double> longitude_;
  std::optional<CompanionSchool> loaded_;
  QList<SchoolOption> stateOptions_;
  QList<SchoolOption> cities_;
  std::optional<SchoolOption> state_;
  std::optional<SchoolOption> city_;
  std::optional<int> existingPictureId_;
  std::optional<QString> existingPictureUrl_;
  std::optional<AppCroppedImage> newPicture_;
  // The upload of newPicture_ that went through: a retry of the save sends it again without
  // uploading the same picture twice.
  std::optional<int> uploadedPictureId_;
  int step_ = 0;
  bool loading_ = true;
  bool saving_ = false;
  bool saved_ = false;
  // What the fields held once loaded: leaving asks only when they differ from it.
  std::optional<SchoolDraft> baseline_;
  std::optional<QString> message_;
  quint64 cityLoads_ = 0;
  // The shown step's fields that change in place.
  QPointer<AppPickerField> cityField_;
  QPointer<AppHint> pointMissing_;
  QPointer<AppHint> pointSet_;
  QPointer<AppAddressField> addressField_;
  QPointer<PansionCoverPicture> picture_;
  QList<QPointer<AppChoiceChip>> topicChips_;
};

}  // namespace brivel
