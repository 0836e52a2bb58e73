// The state of the clinic, trainer and groomer profile wizard, without widgets: it loads the
// profile (or seeds a new one from the user's service centre), holds the form, moves between
// steps by the step rules, uploads the logo and saves the profile, its pets and its zones in
// order.
//
// A save sends each write at most once: the id of a profile it created is kept, so a new press
// after a later failure sends no second create and repeats only the steps not done; a write
// whose answer was lost is settled by reading back what the server holds before anything is
// sent again.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/features/role_panel/domain/role_profile_wizard.h"

namespace brivel {

class HttpClient;
class Preferences;
class RolePanelSession;
class RoleRepository;

struct RoleWizardOptions {
  bool edit = false;
  int step = 0;
  bool fromCompanion = false;
  // Null: the application's.
  Preferences* preferences = nullptr;
};

class RoleProfileWizardModel : public QObject {
  Q_OBJECT
 public:
  RoleProfileWizardModel(RolePanelSession& session, RoleWizardOptions options, QObject* parent = nullptr);
  ~RoleProfileWizardModel() override;

  const RolePanelDescriptor& descriptor() const;
  const RoleWizardOptions& options() const { return options_; }
  const RoleWizardTexts& texts() const;
  RoleRepository& repository() const { return *repository_; }
  const std::shared_ptr<RoleRepository>& repositoryPointer() const { return repository_; }

  // --- State ---
  bool loading() const { return loading_; }
  // Edit mode whose profile could not be read: no form, only the error and a retry.
  const std::optional<QString>& loadError() const { return loadError_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }
  int step() const { return step_; }
  // Editing a stored profile (not one this wizard created).
  bool editing() const { return profile_.has_value(); }
  const std::optional<RoleProfile>& profile() const { return profile_; }
  std::optional<qint64> createdId() const { return createdId_; }
  const RoleProfileForm& form() const { return form_; }
  // Text fields and switches change the form in place; no view is rebuilt.
  RoleProfileForm& editForm() { return form_; }
  const QList<CompanionLookupOption>& states() const { return states_; }
  const QList<CompanionLookupOption>& cities() const { return cities_; }
  const QList<CompanionLookupOption>& pets() const { return pets_; }
  bool citiesLoading() const { return citiesLoading_; }
  bool zonesLoading() const { return zonesLoading_; }
  const std::optional<QString>& imageUrl() const { return imageUrl_; }
  const std::optional<QByteArray>& pickedBytes() const { return pickedBytes_; }
  QString nextLabel() const;
  // Something entered since the load, or an upload running, and not saved yet.
  bool hasUnsavedInput() const;

  // --- Actions ---
  QCoro::Task<void> load();
  // The step rules: forward validates each step on the way and stops at the first that fails.
  void goTo(int target);
  // Validates the current step; true when the last step asks to save.
  bool next();
  // Back one step; true on the first step (the page leaves).
  bool back();
  // `confirm` asks the resubmit question of an edit. True once saved; the page then leaves.
  QCoro::Task<bool> save(std::function<QCoro::Task<bool>()> confirm);
  QCoro::Task<void> upload(QByteArray bytes, QString fileName);
  QCoro::Task<void> chooseState(CompanionLookupOption state);
  void chooseCity(CompanionLookupOption city);
  void setAddress(QString address, std::optional<double> latitude, std::optional<double> longitude);
  void setPets(QList<qint64> ids);
  void toggleType(qint64 id);
  // A picked city with its rows replaces every zone of that city.
  void addZones(const ServiceZonePick& pick);
  void removeZone(int index);
  void skipZones();
  // Reads the stored zones again after a failed read.
  QCoro::Task<void> retryZones();
  // Leaving without a save drops the session's pending images.
  void leaving(bool saved);
  // The neighbourhood ids already chosen in a city.
  QSet<int> neighborhoodsOf(int cityId) const;

 Q_SIGNALS:
  // Loading, the step or its error changed: the page shows the frame and, on a new step, builds it.
  void changed();
  // Only the logo, the city list or the zones changed: the page updates that part in place.
  void pictureChanged();
  void citiesChanged();
  void zonesChanged();
  void toast(const QString& text, bool error);

 private:
  void setError(std::optional<QString> error);
  std::optional<QString> firstFailing(int upTo, int* failing) const;
  QCoro::Task<qint64> createOnce(QJsonObject body);
  QCoro::Task<void> updateProfile(qint64 id, QJsonObject body);
  QCoro::Task<void> storePets(qint64 id, QList<qint64> ids);
  QCoro::Task<void> storeZones(qint64 id, QList<RoleZone> zones);

  RolePanelSession& session_;
  RoleWizardOptions options_;
  std::shared_ptr<RoleRepository> repository_;
  bool loading_ = true;
  std::optional<QString> loadError_;
  bool saving_ = false;
  std::optional<QString> error_;
  int step_ = 0;
  std::optional<RoleProfile> profile_;
  RoleProfileForm form_;
  std::optional<RoleProfileForm> read_;
  QList<CompanionLookupOption> states_;
  QList<CompanionLookupOption> cities_;
  QList<CompanionLookupOption> pets_;
  bool citiesLoading_ = false;
  bool zonesLoading_ = false;
  quint64 citiesGeneration_ = 0;
  std::optional<QString> imageUrl_;
  std::optional<QByteArray> pickedBytes_;
  bool saved_ = false;
  QMetaObject::Connection sessionWait_;

  // What this wizard's writes are known to have stored (none: not written yet).
  std::optional<qint64> createdId_;
  std::optional<QSet<qint64>> profilesBefore_;
  std::optional<QJsonObject> storedBody_;
  std::optional<QList<qint64>> storedPets_;
  std::optional<QList<RoleZone>> storedZones_;
  bool confirmed_ = false;
  WriteDoubts doubts_;
};

}  // namespace brivel
