// The service wizard's save for the clinic, trainer and groomer: the service (created at most
// once), the deletes of removed packages, each package, then the people. Its progress stays in
// the wizard (the created service's id, deleted ids dropped, saved packages with their ids), so
// saving again continues. A create whose outcome is not known (no answer, a 5xx, an answer
// without an id) is settled on the next try by reading the services before anything is sent.
#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <memory>

#include "app/features/role_panel/domain/role_service_wizard.h"

namespace brivel {

class RoleRepository;

// The writes still in doubt between two tries of one wizard.
struct RoleSaveDoubts {
  bool service = false;
  QSet<QString> packages;  // by name and price
  QSet<qint64> deletes;
};

inline const QString kRoleServiceNoId = QStringLiteral("شناسه‌ی خدمت از سرور دریافت نشد؛ پیش از تلاش دوباره، خدمت‌های ثبت‌شده بررسی می‌شوند.");
inline const QString kRolePackageNoId = QStringLiteral("شناسه‌ی بسته از سرور دریافت نشد؛ پیش از تلاش دوباره، بسته‌های ثبت‌شده بررسی می‌شوند.");

// Writes `wizard` for the owner `ownerId`; throws the first failure with the progress kept.
QCoro::Task<void> saveRoleService(std::shared_ptr<RoleRepository> repository, qint64 ownerId, std::shared_ptr<RoleServiceWizard> wizard,
                                  std::shared_ptr<RoleSaveDoubts> doubts);

}  // namespace brivel
