// The readers of acting for other providers and of the staff and operator desks on any answer:
// a membership, an invitation, an admin and a role, the permission catalogue's walk, the
// memberships, invitations, admins, roles, catalogue and workplaces requests, and the
// operator's reserve rows (with their look-ups), pet records and paging, the desk's identity,
// its reserves of every state merged and sorted, and the operator's account.
//
// Every answer's body is also read as rows (JSON elements as a list), and the records answer the
// requests in turn (see fuzz_support.h).
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/domain/operator_pet_record.h"
#include "app/core/utils/state_error.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/domain/operator_records.h"
#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/staff/data/staff_repository.h"
#include "app/features/staff/domain/staff_board.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void readRow(const QJsonObject& row) {
  const ProviderMembership membership = ProviderMembership::fromJson(row);
  for (const ProviderMembershipCenter& center : membership.centers()) (void)center.label();
  (void)ProviderInvite::fromJson(row);
  const ProviderStaffMember member = ProviderStaffMember::fromJson(row);
  if (member.title().isEmpty() != (member.name.isEmpty() && member.mobile.isEmpty())) std::abort();
  const ProviderRole role = ProviderRole::fromJson(row);
  if (QSet<QString>(role.permissionKeys.cbegin(), role.permissionKeys.cend()).size() != role.permissionKeys.size()) std::abort();
  // Every key the walk finds matches the pattern, once.
  const QStringList keys = permissionKeysIn(row);
  for (const QString& key : keys)
    if (!permissionKeyPattern().match(key).hasMatch() || keys.count(key) != 1) std::abort();
  (void)OperatorReserveSources::of(row);
  (void)OperatorReserveItem::fromRow(row);
  QList<OperatorPetRecord> records{OperatorPetRecord::fromJson(row), OperatorPetRecord::fromJson(row.value(QStringLiteral("data")).toObject()),
                                   OperatorPetRecord{}};
  sortPetRecords(records);
  // An entrusted reserve of any role: a booker always, nothing completable or joinable undated.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<StaffReserve> entrusted;
  for (StaffKind kind : {StaffKind::clinic, StaffKind::coach, StaffKind::groomer}) {
    const StaffReserve r = StaffReserve::fromJson(kind, row);
    if (r.bookerName.isEmpty()) std::abort();
    if (!r.doDate && (r.canComplete(now) || r.canJoinCall(now) || r.isToday(now))) std::abort();
    if (r.kind == StaffKind::groomer && r.canChat()) std::abort();
    entrusted.append(r);
  }
  if (staffDailyCounts(entrusted, now).size() != 30) std::abort();
  const StaffOnlineGroups groups = staffOnlineGroups(entrusted, now);
  if (groups.joinable.size() + groups.ahead.size() != groups.aheadCount) std::abort();
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readTeam(HttpClient& client) {
  ProviderTeamRepository team(client);
  try {
    (void)co_await team.memberships();
    (void)co_await team.invites();
    (void)co_await team.staff();
    (void)co_await team.roles();
    (void)co_await team.permissionKeys();
  } catch (const ApiFailure&) {
  }
  StaffRepository staff(client);
  try {
    for (const StaffWorkplace& place : co_await staff.workplaces())
      if (place.name.isEmpty()) std::abort();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const StaffNotReady&) {
  }
  try {
    // Each reserve once, newest first, the undated ones last.
    const QList<StaffReserve> reserves = co_await staff.assigned(StaffKind::clinic);
    QSet<qint64> ids;
    bool undated = false;
    for (qsizetype i = 0; i < reserves.size(); ++i) {
      const StaffReserve& r = reserves[i];
      if (r.id > 0 && ids.contains(r.id)) std::abort();
      if (r.id > 0) ids.insert(r.id);
      if (undated && r.doDate) std::abort();
      if (!r.doDate) undated = true;
      if (i > 0 && r.doDate && reserves[i - 1].doDate && *reserves[i - 1].doDate < *r.doDate) std::abort();
    }
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const StaffNotReady&) {
  }
}

QCoro::Task<> readOperator(HttpClient& client) {
  OperatorRepository desk(client);
  // Never fails.
  (void)co_await desk.loadReserve(7001);
  (void)co_await desk.loadPetRecords(3001);
  try {
    (void)co_await desk.loadPetRecordsStrict(3001);
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    if (co_await desk.loadIdentity() == CompanionIdentity{}) std::abort();  // never nameless
  } catch (const ApiFailure&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  } catch (const HttpError&) {
  }
  try {
    // One item per id, in the desk's order.
    const QList<OperatorReserveItem> items = co_await desk.loadReserves();
    QSet<qint64> ids;
    for (const OperatorReserveItem& item : items) ids.insert(item.id);
    if (ids.size() != items.size()) std::abort();
    QList<OperatorReserveItem> sorted = items;
    sortReserves(sorted);
    for (qsizetype i = 0; i < items.size(); ++i)
      if (sorted[i].id != items[i].id) std::abort();
    if (OperatorRepository::statsOf(items, QDateTime::currentDateTime()).dailyCounts.size() != 30) std::abort();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const HttpError&) {
  }
  try {
    if (!(co_await desk.loadAccount()).value(QStringLiteral("canSetExpertise")).isBool()) std::abort();
  } catch (const ApiFailure&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  } catch (const HttpError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  for (const QJsonObject& row : fuzz::answerObjects(answers)) readRow(row);
  fuzz::finish(readTeam(*fuzz::scriptedClient(answers)));
  fuzz::finish(readOperator(*fuzz::scriptedClient(answers)));
  return 0;
}
