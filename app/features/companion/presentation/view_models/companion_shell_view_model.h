// The identity the centre's shell shows (the centre's, or on the school root the selected
// school's) and the centre's trainer capability, loaded when the shell opens and, on the school
// root, again on every school change. The newest load's identity is the one shown.
#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class CompanionCapabilities;
class CompanionRepository;

class CompanionShellViewModel : public ProviderIdentityModel {
  Q_OBJECT
 public:
  using SchoolIdentityLoader = std::function<QCoro::Task<std::optional<CompanionIdentity>>()>;

  // `capabilities` null: the process-wide holder.
  CompanionShellViewModel(std::shared_ptr<CompanionRepository> repository, SchoolIdentityLoader schoolIdentityLoader = {},
                          CompanionCapabilities* capabilities = nullptr, QObject* parent = nullptr);
  ~CompanionShellViewModel() override;

  CompanionIdentity identity() const override { return identity_; }
  CompanionRepository& repository() const { return *repository_; }

  // Every failure is swallowed: the identity stays what it was.
  QCoro::Task<void> load();

 Q_SIGNALS:
  // After each load, whether or not it changed anything.
  void loaded();

 private:
  // Shared with the loads in flight, which may outlive the view model.
  std::shared_ptr<CompanionRepository> repository_;
  SchoolIdentityLoader schoolIdentityLoader_;
  CompanionCapabilities& capabilities_;
  CompanionIdentity identity_;
  quint64 generation_ = 0;
};

}  // namespace brivel
