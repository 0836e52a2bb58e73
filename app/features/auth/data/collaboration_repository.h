// The staff invitations of clinics, trainers and groomers: reading the ones waiting for the
// user's answer, and sending the answer.
#pragma once

#include <QCoroTask>

#include "app/features/auth/domain/collaboration_invite.h"

namespace brivel {

class HttpClient;

class CollaborationRepository {
 public:
  // `client` must outlive the repository.
  explicit CollaborationRepository(HttpClient& client) : client_(client) {}

  // The three kinds at once; a kind whose request fails in any way contributes nothing.
  // Groomer invitations first, then clinic, then trainer, each in the server's order. Never fails.
  QCoro::Task<CollaborationData> load();
  // PUT ".../<Kind>StaffInvite?id=&accept=" without a body. A reply whose "isSuccess" is exactly
  // false throws ApiFailure; request failures pass through.
  QCoro::Task<void> respond(CollaborationInvite invite, bool accept);

 private:
  QCoro::Task<QList<CollaborationInvite>> staffInvites(CollaborationKind kind);

  HttpClient& client_;
};

}  // namespace brivel
