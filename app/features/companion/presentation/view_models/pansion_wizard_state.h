// The centre wizard's state apart from its step widgets: what the owner entered on each of the
// five steps, loading an existing centre, the kinds' exclusivity, the step checks and moves, the
// draft, the save with its confirmations, and the species sync after it. The page gives it the
// dialogs, toasts and the exit it needs (`Host`), so every rule runs without widgets.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_centre_draft.h"
#include "app/features/companion/domain/pansion_species_rates.h"

namespace brivel {

class CompanionPansionRepository;
class PansionCentreWrites;
class RulesController;

// The nightly boarding kinds; the server keeps only whether a centre is infectious.
enum class PansionBoarding { normal, infectious, nonInfectious };
QString pansionBoardingTitle(PansionBoarding kind);
QString pansionBoardingSubtitle(PansionBoarding kind);

class PansionWizardState : public QObject {
  Q_OBJECT
 public:
  enum class ToastKind { error, warning };
  struct Host {
    // A dialog with "انصراف" and `confirmLabel`; true only for the confirm button.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirm;
    std::function<void(QString text, ToastKind kind)> toast;
    // The save failed for want of the boarding role: offer a call to support.
    std::function<void(QString message)> roleRefused;
    // Closes the page with the saved flag.
    std::function<void(bool saved)> exit;
  };

  static constexpr int kSteps = 5;
  static constexpr int kMaxGallery = 8;

  PansionWizardState(int id, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes, Host host,
                     QObject* parent = nullptr);
  ~PansionWizardState() override;

  // Reads the look-ups and, for an existing centre, the centre itself. Until the centre has been
  // read the wizard shows the failure with a retry and refuses to save.
  QCoro::Task<void> load();

  // --- What the owner entered ---
  int id() const { return id_; }
  bool editing() const { return id_ > 0; }
  QString name, description, address;
  std::optional<double> latitude, longitude;
  QString nightPrice, hourPrice;  // the fields' texts
  QTime openTime{8, 0}, closeTime{20, 0};
  RulesController& rules() const { return *rules_; }

  std::optional<PansionBoarding> boarding() const { return boarding_; }
  bool daycare() const { return daycare_; }
  void tapBoarding(PansionBoarding kind);
  void tapDaycare();
  QString servicesTitle() const;

  // --- Look-ups ---
  const QList<CompanionLookupOption>& speciesOptions() const { return species_; }
  const QList<CompanionLookupOption>& states() const { return states_; }
  const QList<CompanionLookupOption>& cities() const { return cities_; }
  const std::optional<CompanionLookupOption>& state() const { return state_; }
  const std::optional<CompanionLookupOption>& city() const { return city_; }
  // Sets the province, empties the city and reads the province's cities (again, when the same
  // province is chosen once more); an empty answer is reported as a failed look-up.
  QCoro::Task<void> chooseState(CompanionLookupOption state);
  void chooseCity(CompanionLookupOption city);

  // --- Species rows ---
  const QList<PansionPetItem>& petRows() const { return rows_; }
  const QList<PansionPetItem>& loadedPetRows() const { return loadedRows_; }
  QList<PansionPetItem> ratesOf(int speciesId) const;
  void togglePet(const CompanionLookupOption& species);
  // Replaces `edited` (a row of ratesOf) in place, or appends a new row when it is none.
  void applyRate(int speciesId, const PansionPetItem* edited, const PansionPetRate& rate);
  void removeRate(const PansionPetItem& row);
  // "همه‌ی حیوانات" without rows, else the names of the species with rows.
  QString petNames() const;

  // --- Pictures ---
  std::optional<int> pictureId;
  std::optional<QString> pictureUrl;
  QByteArray pickedPicture;
  bool pictureUploading = false;
  QList<int> galleryIds;
  QList<QByteArray> galleryPictures;
  bool galleryUploading = false;
  // Uploads the picked main picture (or a gallery picture) and keeps its id; failures toast.
  QCoro::Task<void> uploadPicture(QByteArray bytes, QString fileName);
  QCoro::Task<void> uploadGalleryPicture(QByteArray bytes, QString fileName);
  void removeGalleryPicture(int index);
  void addAmenity(const QString& text);

  // --- Moving and saving ---
  int step() const { return step_; }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  int savedId() const { return savedId_; }
  // The failure under the step; `loadFailed` when the centre itself could not be read.
  const std::optional<QString>& errorText() const { return error_; }
  bool loadFailed() const { return loadFailed_; }
  std::optional<PansionApproval> approval() const { return approval_; }
  const QString& rejectionReason() const { return rejectionReason_; }
  bool loadedInfectious() const { return loadedInfectious_; }

  std::optional<QString> validate(int step) const;
  void goTo(int target);
  // The main action: checks the step, then moves on or, on the last step, saves.
  QCoro::Task<void> next();
  void back();
  PansionDraft draft() const;
  QCoro::Task<void> save();

  // "H:m" texts as a time (seconds ignored), else `fallback`; and back as "HH:mm".
  static QTime timeOf(const QString& text, QTime fallback);
  static QString formatTime(QTime time);
  static qint64 priceOf(const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<int> syncPets();
  void showIssue(const QString& message);

  int id_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
  Host host_;
  RulesController* rules_;
  std::optional<PansionBoarding> boarding_ = PansionBoarding::normal;
  bool daycare_ = false;
  bool loadedInfectious_ = false;
  QList<PansionPetItem> loadedRows_;
  QList<PansionPetItem> rows_;
  int savedId_;
  bool saved_ = false;
  std::optional<PansionApproval> approval_;
  QString rejectionReason_;
  QList<CompanionLookupOption> species_, states_, cities_;
  std::optional<CompanionLookupOption> state_, city_;
  int step_ = 0;
  bool loading_ = true;
  bool saving_ = false;
  bool loadFailed_ = false;
  std::optional<QString> error_;
  quint64 cityGeneration_ = 0;
};

}  // namespace brivel
