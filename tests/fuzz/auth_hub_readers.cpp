// The readers of the panel selection on any answer: the panel choices built from the current
// user, the profiles of clinics, trainers and groomers, the pansions, memberships, workplaces and
// identities, the id and picture helpers; the staff invitations request; and the onboarding
// request's look-ups (mobile, store types, neighbourhoods).
//
// Every answer's body is also read as user records (JSON elements as a list), and the records answer
// the requests in turn (see fuzz_support.h).
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/auth/data/application_request_repository.h"
#include "app/features/auth/data/collaboration_repository.h"
#include "app/features/auth/domain/role_selection_data.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

QList<QJsonObject> objectsOf(const QJsonValue& value) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : value.toArray())
    if (v.isObject()) out.append(v.toObject());
  return out;
}

void readUser(const QJsonObject& user) {
  RoleSelectionSources sources;
  sources.user = user;
  for (const QJsonObject& row : objectsOf(user.value(QStringLiteral("clinics")))) sources.clinics.append(ProviderProfileBasics::fromJson(row));
  for (const QJsonObject& row : objectsOf(user.value(QStringLiteral("coaches")))) sources.coaches.append(ProviderProfileBasics::fromJson(row));
  for (const QJsonObject& row : objectsOf(user.value(QStringLiteral("groomers")))) sources.groomers.append(ProviderProfileBasics::fromJson(row));
  for (const QJsonObject& row : objectsOf(user.value(QStringLiteral("memberships"))))
    sources.memberships.append(ProviderMembership::fromJson(row));
  sources.pansions = objectsOf(user.value(QStringLiteral("pansions")));
  sources.store = user.value(QStringLiteral("store")).toObject();
  sources.driver = user.value(QStringLiteral("driver")).toObject();
  sources.isStaff = user.value(QStringLiteral("isStaff")).toBool();
  sources.isProvider = user.value(QStringLiteral("isProvider")).toBool();
  const RoleSelectionData data = RoleSelectionData::fromCurrentUser(sources);
  for (const RoleChoice& choice : data.choices) {
    (void)choice.key();
    (void)choice.profileId();
    // A rejected tile is always a pending one.
    if (choice.rejected && !choice.pending) std::abort();
  }
  (void)data.ownedKinds();
  (void)data.availableKinds();
  (void)RoleSelectionData::extractId(user, {QStringLiteral("id"), QStringLiteral("data.id"), QStringLiteral("list.0.id"),
                                            QStringLiteral("data.list.0.companion.id")});
  (void)RoleSelectionData::displayName(user, {QStringLiteral("name"), QStringLiteral("fullName")}, QStringLiteral("—"));
  (void)RoleSelectionData::imageFrom(user);
  (void)RoleSelectionData::entityImage(user);
  (void)RoleSelectionData::userNameOf(user);
  (void)RoleChoice::resolveImageUrl(user.value(QStringLiteral("picture")));
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readRequests(HttpClient& client) {
  CollaborationRepository collaboration(client);
  // Never fails.
  for (const CollaborationInvite& invite : (co_await collaboration.load()).invites) (void)invite.headline();
  ApplicationRequestRepository requests(client, QUrl(QStringLiteral("https://files.brivel.test")));
  // None of these fails.
  (void)co_await requests.currentMobile();
  (void)co_await requests.loadStoreTypes();
  (void)co_await requests.loadNeighborhoods(3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  for (const QJsonObject& row : fuzz::answerObjects(answers)) readUser(row);
  fuzz::finish(readRequests(*fuzz::scriptedClient(answers)));
  return 0;
}
