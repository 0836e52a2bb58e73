/*
 * Saves a service, its packages and its people as a chain of awaited writes, each needing the
 * service id that the first step settles. Finished steps are written back into the shared wizard,
 * and a create or delete with an unknown outcome is marked in the shared doubts, so a retry must
 * be given both objects again. A doubt is settled from the stored services and cleared once that
 * read has succeeded. The people keep no doubt: they are sent on each try that gets that far.
 */
#include "app/features/role_panel/data/role_service_save.h"

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/state_error.h"
#include "app/features/role_panel/data/role_repository.h"

namespace brivel {
namespace {

// Format 'f' keeps a large price out of exponent form: name A at 2500000 gives "A|2500000".
QString packageKey(const RolePackage& p) { return p.name + QLatin1Char('|') + QString::number(p.price, 'f', 0); }

// The result points into `services`, so it holds only while that list lives unchanged; null when
// the id is not listed.
const RoleService* serviceIn(const QList<RoleService>& services, qint64 id) {
  for (const RoleService& s : services)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

QCoro::Task<void> saveRoleService(std::shared_ptr<RoleRepository> repository, qint64 ownerId, std::shared_ptr<RoleServiceWizard> wizard,
                                  std::shared_ptr<RoleSaveDoubts> doubts) {
  if (!wizard->picked) throw StateError(kRoleWizardPickService);
  const QString description = wizard->description.trimmed();
  const qint64 assistanceId = wizard->picked->id;
  const qint64 minutes = wizard->duration;
  // What the server holds, read once per try and only when a doubt needs it.
  std::optional<QList<RoleService>> stored;
  // The returned pointer leads into `stored`, which is filled once and stays until the save ends.
  // A failed load leaves it empty and ends the try with the doubts intact.
  const auto read = [&]() -> QCoro::Task<const QList<RoleService>*> {
    if (!stored) stored = co_await repository->loadServices(ownerId);
    co_return &*stored;
  };

  // A service created by an earlier try has its id by now, so the retry updates it instead of
  // adding a second one.
  if (wizard->serviceId > 0) {
    co_await repository->updateService(wizard->serviceId, ownerId, assistanceId, minutes, description);
  } else {
    if (doubts->service) {
      const QList<RoleService>* now = co_await read();
      // The lost create gave no id, so the kind of assistance identifies it; with several matches
      // the last one wins.
      for (const RoleService& s : *now)
        if (s.assistanceId == assistanceId) wizard->serviceId = s.id;
      doubts->service = false;
    }
    if (wizard->serviceId < 1) {
      qint64 id = 0;
      std::exception_ptr failure;
      try {
        id = co_await repository->addService(ownerId, assistanceId, minutes, description);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        doubts->service = writeOutcomeUnknown(failure);
        std::rethrow_exception(failure);
      }
      if (id < 1) {
        // Stored or not, no package may go under 0: the next try reads first.
        doubts->service = true;
        throw StateError(kRoleServiceNoId);
      }
      // Kept before any package is sent, so a later failure cannot lead to a second create.
      wizard->serviceId = id;
    }
  }
  const qint64 serviceId = wizard->serviceId;

  // A copy, because the loop removes finished ids from the wizard's own list.
  const QList<qint64> removed = wizard->removedPackageIds;
  for (const qint64 id : removed) {
    bool gone = false;
    if (doubts->deletes.contains(id)) {
      const QList<RoleService>* now = co_await read();
      const RoleService* mine = serviceIn(*now, serviceId);
      // With 7 in doubt, stored packages 5 and 7 send the delete again, while 5 alone, or no such
      // service, counts as deleted.
      gone = true;
      if (mine)
        for (const RolePackage& p : mine->packages) gone = gone && p.id != id;
    }
    if (!gone) {
      std::exception_ptr failure;
      try {
        co_await repository->deletePackage(id);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        if (writeOutcomeUnknown(failure)) doubts->deletes.insert(id);
        std::rethrow_exception(failure);
      }
    }
    doubts->deletes.remove(id);
    wizard->removedPackageIds.removeOne(id);
  }

  // The id is written back by index after the awaits, so the wizard's packages must not be
  // reordered or shortened while a save runs.
  for (qsizetype i = 0; i < wizard->packages.size(); ++i) {
    const RolePackage package = wizard->packages.at(i);
    if (package.id > 0) {
      co_await repository->savePackage(serviceId, package);
      continue;
    }
    const QString key = packageKey(package);
    qint64 id = 0;
    if (doubts->packages.contains(key)) {
      // Ids the wizard already holds cannot be claimed again: with A at 100 saved as 11 and a
      // second A at 100 in doubt, stored 11 and 12 settle the second as 12.
      QSet<qint64> known;
      for (const RolePackage& p : wizard->packages) known.insert(p.id);
      const QList<RoleService>* now = co_await read();
      if (const RoleService* mine = serviceIn(*now, serviceId))
        for (const RolePackage& p : mine->packages)
          if (!id && !known.contains(p.id) && p.name == package.name && p.price == package.price) id = p.id;
      doubts->packages.remove(key);
    }
    if (id < 1) {
      std::exception_ptr failure;
      try {
        id = co_await repository->savePackage(serviceId, package);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        if (writeOutcomeUnknown(failure)) doubts->packages.insert(key);
        std::rethrow_exception(failure);
      }
      if (id < 1) {
        doubts->packages.insert(key);
        throw StateError(kRolePackageNoId);
      }
    }
    wizard->packages[i].id = id;
  }

  // The people are sent last and always; a lost answer is settled by the service's stored list.
  const QList<qint64> userIds = wizard->userIds;
  std::exception_ptr failure;
  try {
    co_await repository->setServiceUsers(serviceId, userIds);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (!writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  // Read afresh, since `stored` may date from before this try's writes.
  std::optional<QList<RoleService>> now;
  try {
    now = co_await repository->loadServices(ownerId);
  } catch (...) {
  }
  if (!now) throw StateError(kWriteOutcomeUnknown);
  // Compared as sets, so order and duplicates do not matter: 3, 1, 3 equals 1, 3.
  const QSet<qint64> wanted(userIds.begin(), userIds.end());
  if (const RoleService* mine = serviceIn(*now, serviceId); mine && QSet<qint64>(mine->userIds.begin(), mine->userIds.end()) == wanted) co_return;
  raiseNotStored(failure);
}

}  // namespace brivel
