// The signed-in user's notification inbox on the back end: pages of items, marking one or all
// read. Requests go through the shared client (token, renewal, error mapping are its own).
#pragma once

#include <QCoroTask>

#include "app/core/notifications/domain/brivel_inbox_notification.h"

namespace brivel {

class HttpClient;

class NotificationInboxRepository {
 public:
  // `client` must outlive the repository.
  explicit NotificationInboxRepository(HttpClient& client);
  // Over DioClient::instance().
  NotificationInboxRepository();

  // GET "/api/EndUser/notifications". A refused envelope ("isSuccess" false) throws StateError
  // with the server's Persian sentence; transport and HTTP failures are the client's.
  QCoro::Task<BrivelInboxPage> fetch(int pageSize, int pageIndex = 1, bool unreadOnly = false);
  // POST ".../<id>/read"; sends nothing for an id of 0 or below.
  QCoro::Task<void> markRead(qint64 id);
  QCoro::Task<void> markAllRead();

 private:
  HttpClient& client_;
};

}  // namespace brivel
