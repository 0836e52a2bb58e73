#include "app/features/companion/presentation/view_models/companion_shell_view_model.h"

#include <QPointer>

#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {

CompanionShellViewModel::CompanionShellViewModel(std::shared_ptr<CompanionRepository> repository, SchoolIdentityLoader schoolIdentityLoader,
                                                 CompanionCapabilities* capabilities, QObject* parent)
    : ProviderIdentityModel(parent),
      repository_(std::move(repository)),
      schoolIdentityLoader_(std::move(schoolIdentityLoader)),
      capabilities_(capabilities ? *capabilities : CompanionCapabilities::instance()),
      identity_(CompanionRepository::placeholderIdentity()) {}

CompanionShellViewModel::~CompanionShellViewModel() = default;

QCoro::Task<void> CompanionShellViewModel::load() {
  QPointer<CompanionShellViewModel> self(this);
  // A school change starts a load while the previous one may still run: only the newest one may
  // put its identity on screen, whichever answers last.
  const quint64 generation = ++generation_;
  const std::shared_ptr<CompanionRepository> repository = repository_;
  const SchoolIdentityLoader schoolIdentity = schoolIdentityLoader_;
  std::optional<CompanionIdentity> identity;
  try {
    if (schoolIdentity) identity = co_await schoolIdentity();
    if (!self) co_return;
    if (!identity) identity = co_await repository->loadIdentity();
  } catch (...) {
    identity.reset();
  }
  if (!self) co_return;
  if (identity && generation == generation_) {
    identity_ = *identity;
    Q_EMIT changed();
  }
  // A named loader: g++ 12 destroys a closure temporary inside a co_await expression twice.
  const CompanionCapabilities::Loader loadIsTrainer = [repository]() -> QCoro::Task<bool> { co_return co_await repository->loadIsTrainer(); };
  co_await capabilities_.ensureLoaded(loadIsTrainer);
  if (!self) co_return;
  Q_EMIT changed();
  Q_EMIT loaded();
}

}  // namespace brivel
