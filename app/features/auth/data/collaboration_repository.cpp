/*
 * Loads staff invitations of three kinds into one CollaborationData and sends the user's answer to
 * one of them. load has a request per kind under way at once, and staffInvites turns a failed one
 * into an empty list so the others still show. respond does the opposite and lets failures reach
 * its caller.
 */
#include "app/features/auth/data/collaboration_repository.h"

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

QString pathOf(CollaborationKind kind) { return QStringLiteral("/api/EndUser/") + collaborationSegment(kind) + QStringLiteral("StaffInvite"); }

}  // namespace

QCoro::Task<QList<CollaborationInvite>> CollaborationRepository::staffInvites(CollaborationKind kind) {
  QList<CollaborationInvite> out;
  QJsonValue body;
  bool failed = false;
  try {
    body = (co_await client_.get(pathOf(kind))).data;
  } catch (...) {
    failed = true;
  }
  // A failing kind only shows none of its invitations.
  if (failed) co_return out;
  // Takes off the "data" wrapper, so {"data": [...]} and a bare [...] read alike. {"data": null}
  // stays an object and gives no invitations at the next test.
  if (body.isObject() && !body.toObject().value(QStringLiteral("data")).isNull() && body.toObject().contains(QStringLiteral("data")))
    body = body.toObject().value(QStringLiteral("data"));
  if (!body.isArray()) co_return out;
  for (const QJsonArray jsonList = body.toArray(); const QJsonValue& entry : jsonList) {
    if (entry.isObject()) out.append(CollaborationInvite::fromJson(kind, entry.toObject()));
  }
  co_return out;
}

QCoro::Task<CollaborationData> CollaborationRepository::load() {
  // Started together, awaited in order: each task runs from its first suspension on.
  auto groomer = staffInvites(CollaborationKind::groomer);
  auto clinic = staffInvites(CollaborationKind::clinic);
  auto coach = staffInvites(CollaborationKind::coach);
  CollaborationData data;
  // Awaiting in this order fixes the order of the list, groomer then clinic then coach, whichever
  // reply arrives first.
  data.invites += co_await std::move(groomer);
  data.invites += co_await std::move(clinic);
  data.invites += co_await std::move(coach);
  co_return data;
}

QCoro::Task<void> CollaborationRepository::respond(CollaborationInvite invite, bool accept) {
  const QueryItems query{{QStringLiteral("id"), QString::number(invite.id)},
                         {QStringLiteral("accept"), accept ? QStringLiteral("true") : QStringLiteral("false")}};
  const HttpResponse response = co_await client_.put(pathOf(invite.kind), {}, query);
  // Just an exact false is a refusal: an empty reply or one without "isSuccess" counts as
  // accepted. A failed request throws from the put itself.
  if (response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false))
    throw ApiFailure::fromResponse(response);
}

}  // namespace brivel
