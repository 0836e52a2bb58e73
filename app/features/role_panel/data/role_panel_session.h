// The process-wide state of a clinic, trainer or groomer panel: the account's profiles of the
// role, the one the panel shows, whether they are loading, the load's failure text, the reserves
// waiting for the owner's decision, pictures uploaded before the profile could be saved and the
// pictures of the shown venue's services. One class for the three roles, fed by the descriptor.
//
// Every answer is applied only while it is current: the session's generation (moved by reset,
// load and select), the account (sign-in and sign-out; not a token renewal) and, for a load, the
// provider acted for are what they were when it started.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/reserves/presentation/completion/venue_service_images.h"
#include "app/core/setup/profile_session.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class HttpClient;
class ProviderActing;
class RoleRepository;
class TokenStorage;

// What the session talks through; null members are the application's own.
struct RoleSessionServices {
  HttpClient* client = nullptr;
  TokenStorage* tokens = nullptr;
  const ProviderActing* acting = nullptr;
};

class RolePanelSession : public ProfileSession {
  Q_OBJECT
 public:
  explicit RolePanelSession(const RolePanelDescriptor& descriptor, RoleSessionServices services = {}, QObject* parent = nullptr);
  ~RolePanelSession() override;

  const RolePanelDescriptor& descriptor() const { return descriptor_; }
  // The owner-mode repository every page of the panel sends through; made on first use and kept
  // across resets.
  const std::shared_ptr<RoleRepository>& repository();

  const QList<RoleProfile>& profiles() const { return profiles_; }
  const std::optional<RoleProfile>& profile() const { return profile_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  const std::optional<QString>& error() const { return error_; }
  int pendingCount() const { return pendingCount_; }
  // "فهرست مالک: <n>" of the last profile list; empty before the first.
  QString lookupInfo() const;

  // Pictures uploaded while the profile could not be saved yet (the profile page fills it, the
  // wizard takes it over); none until then.
  std::optional<PendingRoleImages>& pendingImages() { return pendingImages_; }
  VenueServiceImages& venueImages() { return venueImages_; }

  // Lists the profiles and shows the one asked for, else the one shown, else the first. Does
  // nothing while a load runs, or after a load unless `force`. Never fails: a failure ends in
  // error().
  QCoro::Task<void> load(bool force = false);
  QCoro::Task<void> reload() { return load(true); }
  // Shows another profile at once and refreshes it and the pending count in the background.
  void select(RoleProfile profile);
  // Recounts the shown profile's reserves waiting for a decision; failures keep the count.
  QCoro::Task<void> refreshPending();
  // Notifies only when the count changes.
  void setPending(int count);
  // The shown venue's service and package pictures, loaded once per venue.
  QCoro::Task<void> ensureServiceImages();

 protected:
  void clearPanelState() override;

 private:
  struct Stamp {
    quint64 generation = 0;
    qint64 account = 0;
    std::optional<int> actingFor;
  };
  Stamp stamp() const;
  // Generation and account unchanged (and, with `acting`, the provider acted for).
  bool current(const Stamp& taken, bool acting) const;
  qint64 account() const;
  std::optional<int> actingFor() const;
  // A load's answer that came too late: when no newer step has begun, the load still ends.
  void dropLoad(const Stamp& taken);
  QCoro::Task<void> selectDetail(Stamp taken, RoleProfile profile);
  QCoro::Task<RoleProfile> withDetail(RoleProfile profile);
  QString loadFailureText(std::exception_ptr failure) const;

  const RolePanelDescriptor& descriptor_;
  RoleSessionServices services_;
  std::shared_ptr<RoleRepository> repository_;
  QList<RoleProfile> profiles_;
  std::optional<RoleProfile> profile_;
  bool loading_ = false;
  bool loaded_ = false;
  std::optional<QString> error_;
  int pendingCount_ = 0;
  quint64 pendingSets_ = 0;  // setPending calls, so an older recount is dropped
  std::optional<PendingRoleImages> pendingImages_;
  VenueServiceImages venueImages_;
};

}  // namespace brivel
