// The staff desk's requests on the operator endpoints. Only the workplaces so far: the panel
// selection reads them when the account works as staff.
#pragma once

#include <QCoroTask>
#include <QList>

#include <exception>

#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

class HttpClient;

// The server does not offer the staff endpoints yet (it answered 404).
class StaffNotReady : public std::exception {
 public:
  static inline const QString kMessage = QStringLiteral("پنل اپراتور مراکز هنوز روی سرور فعال نشده است؛ بعد از بهروزرسانی سرور کار می\u200cکند.");
  const char* what() const noexcept override;
};

class StaffRepository {
 public:
  // `client` must outlive the repository.
  explicit StaffRepository(HttpClient& client) : client_(client) {}

  // GET "/api/Operator/Workplace": one entry per kind and venue (a later row replaces an earlier
  // one in its place), rows of an unknown kind left out. A refused envelope throws StateError
  // with the server's text, a 404 StaffNotReady, other failures ApiFailure.
  QCoro::Task<QList<StaffWorkplace>> workplaces();

 private:
  HttpClient& client_;
};

}  // namespace brivel
