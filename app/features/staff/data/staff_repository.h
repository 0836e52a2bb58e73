// The staff desk's reads on the operator endpoints: the workplaces (the panel selection reads them
// too when the account works as staff) and, per role, the reserves entrusted to the user.
#pragma once

#include <QCoroTask>
#include <QList>

#include <exception>

#include "app/features/staff/domain/staff_reserve.h"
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
  // GET "/api/Operator/<Wire>Reserve", "pageIndex" from 1, "pageSize" 100, until a short page,
  // "totalCount" reached or page 20; a row repeated on a later page (the list moved while it was
  // read) is kept once. Newest first. A failure on any page fails the whole read.
  QCoro::Task<QList<StaffReserve>> assigned(StaffKind kind);

  static constexpr int kPageSize = 100;
  static constexpr int kMaxPages = 20;

 private:
  HttpClient& client_;
};

// One Persian sentence for any failure of the desk; a server text only when it is readable.
QString staffErrorText(std::exception_ptr error);

}  // namespace brivel
