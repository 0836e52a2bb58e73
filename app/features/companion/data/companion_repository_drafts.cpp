// The centre editor's drafts: one entity's read and save per kind, the member look-up and
// duplicate check before an invitation, and the two switches built on drafts.
#include <QJsonValue>

#include <utility>

#include "app/core/network/http/http_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {
namespace {

using namespace companion_json;
namespace cd = companion_drafts;

// saveDraft asks this path twice: in the duplicate check before an invitation, and in the read
// that finds a row left by a lost answer.
const QString kDraftMembersPath = QStringLiteral("/api/Companion/CompanionUser");

RequestBody draftJsonBody(QByteArray bytes) { return RawBody{std::move(bytes), QStringLiteral("application/json")}; }

// Collects the ids of the rows `keep` accepts. A row whose id does not read as a number is
// skipped, so it cannot pass for a newly made row when createOnce compares ids.
QList<int> draftRowIds(const QList<QJsonObject>& rows, const std::function<bool(const QJsonObject&)>& keep) {
  QList<int> ids;
  for (const QJsonObject& row : rows)
    if (keep(row))
      if (const std::optional<int> id = asNullableInt(row.value(QLatin1StringView("id")))) ids.append(*id);
  return ids;
}

void checkTeamAnswer(const QJsonValue& reply) {
  // The team endpoint's own refusal is looked for first, so its sentence is the one thrown. Other
  // refusals are left to ensureSuccess.
  if (const std::optional<QString> refusal = cd::teamSaveRefusal(reply)) throw StateError(*refusal);
  ensureSuccess(reply);
}

}  // namespace

QCoro::Task<CompanionEntityDraft> CompanionRepository::loadDraft(CompanionModule module, int id) {
  // An id below 1 stands for an entity not stored yet: the editor gets a blank draft and no
  // request goes out.
  if (id < 1) co_return CompanionEntityDraft::fresh(module);
  QJsonObject row = co_await getMap(companionModuleEndpoint(module) + QLatin1Char('/') + QString::number(id));
  // Packages need one more awaited step before mapping, because entityDraft only sees what is
  // already in the row.
  if (module == CompanionModule::packages) row = co_await resolvePackagePicture(row);
  const CompanionEntityDraft draft = cd::entityDraft(module, row);
  // The id read back must be the one asked for. Were a row without an id let through as a draft
  // with id 0, saveDraft would take its create path instead of updating the entity.
  if (draft.id != id) throw StateError(QStringLiteral("اطلاعات این مورد از سرور دریافت نشد؛ دوباره تلاش کنید."));
  co_return draft;
}

QCoro::Task<void> CompanionRepository::saveDraft(CompanionEntityDraft draft) {
  HttpClient& transport = transport_;
  const int companionId = co_await currentCompanionId();
  const QString path = companionModuleEndpoint(draft.module);
  std::optional<int> foundUserId;
  // An invitation knows the person by mobile number only, so the user id has to be found before
  // the body can be built.
  const bool invitation = draft.module == CompanionModule::team && draft.userId < 1;
  QString memberKey;
  if (invitation) {
    const QString mobile = normalizeMobile(draft.phone);
    const QJsonObject user = co_await getMap(QStringLiteral("/api/Companion/CompanionUserGetMobile/") + mobile);
    const QJsonValue idValue = user.value(QLatin1StringView("id"));
    // "userId" is read only when "id" is missing or null. An answer with "id" 0 and "userId" 7
    // therefore gives 0 and is refused below.
    const qint64 userId = asInt(idValue.isUndefined() || idValue.isNull() ? user.value(QLatin1StringView("userId")) : idValue);
    // The range is checked on the 64-bit value, before it is narrowed to int.
    if (userId < 1 || userId > INT_MAX) throw StateError(QStringLiteral("کاربری با این شماره پیدا نشد."));
    foundUserId = int(userId);
    // User 42 gives "member:42". The same key goes to createOnce below, which is how a repeated
    // invitation recognises its own unsettled attempt.
    memberKey = QStringLiteral("member:%1").arg(userId);
    // A retry after a lost answer finds its own invitation here: the create below settles it.
    if (!uncertainCreates_.contains(memberKey)) {
      const QueryItems query{{QStringLiteral("CompanionId"), QString::number(companionId)},
                             {QStringLiteral("UserId"), QString::number(userId)},
                             {QStringLiteral("AllUserAccept"), QStringLiteral("true")}};
      const CompanionRawCollection rows = co_await getCollection(kDraftMembersPath, 10, query);
      // A single row blocks the invitation whatever its state. That includes a declined one, which
      // is why the message tells the user to delete that row first.
      if (!rows.items.isEmpty())
        throw StateError(QStringLiteral("این کاربر قبلاً دعوت شده یا عضو تیم است. اگر دعوتش را رد کرده، ردیف او را از فهرست حذف کنید و دوباره دعوت بفرستید."));
    }
  }
  // Built once, because these exact bytes are both sent and, for an update, compared with the row
  // read back. foundUserId is set only for an invitation.
  const QByteArray body = cd::entityBody(draft, companionId, foundUserId);
  // Left empty for the other kinds, and an empty function means a plain ensureSuccess, both here
  // and in createOnce.
  const std::function<void(const QJsonValue&)> check = draft.module == CompanionModule::team ? checkTeamAnswer : std::function<void(const QJsonValue&)>();
  if (draft.id >= 1) {
    // A lost answer: the row read back gives the body that was sent.
    const CompanionModule module = draft.module;
    const int id = draft.id;
    // Rebuilds a body from the stored row and compares it byte for byte with the one sent. One
    // differing field is enough to make it false. The captures are copies, so the check does not
    // depend on the draft.
    std::function<QCoro::Task<bool>()> holds = [this, module, id, companionId, body]() -> QCoro::Task<bool> {
      const CompanionEntityDraft now = co_await loadDraft(module, id);
      co_return cd::entityBody(now, companionId, std::nullopt) == body;
    };
    const std::optional<HttpResponse> response = co_await settleWrite(transport.put(path, draftJsonBody(body)), std::move(holds));
    // Without a response there is no answer to check, and the update counts as done.
    if (response) check ? check(response->data) : ensureSuccess(response->data);
    co_return;
  }
  if (draft.module == CompanionModule::pansions) {
    // Boarding centres are made by their wizard; this path only serves a direct call.
    const HttpResponse response = co_await transport.post(path, draftJsonBody(body));
    ensureSuccess(response.data);
    co_return;
  }
  // The row a lost answer made: the invited user's membership, the package of that name under
  // its service, the service of that catalogue entry and type.
  QString key;
  // Each branch below must describe one identity twice: `key` remembers an unsettled create under
  // it, and `matching` lists the stored rows that have it.
  std::function<QCoro::Task<QList<int>>()> matching;
  if (draft.module == CompanionModule::team) {
    key = memberKey;
    const int userId = *foundUserId;
    matching = [this, companionId, userId]() -> QCoro::Task<QList<int>> {
      const QueryItems query{{QStringLiteral("CompanionId"), QString::number(companionId)},
                             {QStringLiteral("UserId"), QString::number(userId)},
                             {QStringLiteral("AllUserAccept"), QStringLiteral("true")}};
      const CompanionRawCollection rows = co_await getCollection(kDraftMembersPath, 10, query);
      // The query has already narrowed the rows to this centre and user, so each of them counts.
      co_return draftRowIds(rows.items, [](const QJsonObject&) { return true; });
    };
  } else if (draft.module == CompanionModule::packages) {
    const int serviceId = draft.companionAssistanceId;
    const QString name = draft.name.trimmed();
    // Name "Bath" under service 7 gives "package:7:Bath". saveServicePackage builds its key the
    // same way, so a create left in doubt by one is settled by the other.
    key = QStringLiteral("package:%1:%2").arg(serviceId).arg(name);
    matching = [this, serviceId, name]() -> QCoro::Task<QList<int>> {
      const QueryItems query{{QStringLiteral("CompanionAssistanceId"), QString::number(serviceId)}};
      const CompanionRawCollection rows = co_await getCollection(QStringLiteral("/api/Companion/CompanionAssistancePackage"), 100, query);
      co_return draftRowIds(rows.items, [&](const QJsonObject& row) { return text(row, {"name"}) == name; });
    };
  } else {
    const int assistanceId = draft.assistanceId;
    const int typeId = draft.companionTypeId;
    // The same form as in saveService, so both ways of creating a service share one entry in
    // uncertainCreates_.
    key = QStringLiteral("service:%1:%2").arg(assistanceId).arg(typeId);
    matching = [this, assistanceId, typeId]() -> QCoro::Task<QList<int>> {
      const CompanionRawCollection rows = co_await getCollection(QStringLiteral("/api/Companion/CompanionAssistance"), 500);
      co_return draftRowIds(rows.items, [&](const QJsonObject& row) {
        // Both ids must agree: the same catalogue entry under another type is a different service.
        return asInt(row.value(QLatin1StringView("assistanceId"))) == assistanceId && asInt(row.value(QLatin1StringView("companionTypeId"))) == typeId;
      });
    };
  }
  QSet<int> before;
  // The ids present before the post tell a new row from older ones. With {3, 5} before and {3, 5,
  // 9} after a lost answer, 9 is the new row. When the key is already in doubt, createOnce uses
  // the set it stored then, so this read is skipped.
  if (!uncertainCreates_.contains(key)) {
    const QList<int> existing = co_await matching();
    before = QSet<int>(existing.cbegin(), existing.cend());
  }
  co_await createOnce(key, before, path, body, matching, check);
}

QCoro::Task<void> CompanionRepository::setTeamMemberActive(int id, bool active) {
  const CompanionEntityDraft draft = co_await loadDraft(CompanionModule::team, id);
  // Anything but an accepted invitation is refused here, before a write is sent.
  if (draft.userAccept != true) throw StateError(QStringLiteral("دسترسی پس از پذیرفتن دعوت توسط عضو قابل تغییر است."));
  // Only `active` changes. The other values come from the row just read, because saveDraft sends a
  // whole body and not a single field.
  CompanionDraftChanges changes;
  changes.active = active;
  co_await saveDraft(draft.copyWith(changes));
}

QCoro::Task<void> CompanionRepository::setPackageActive(int id, bool active) {
  // Read first for the same reason as a team member: the save writes the whole package back.
  const CompanionEntityDraft draft = co_await loadDraft(CompanionModule::packages, id);
  CompanionDraftChanges changes;
  changes.active = active;
  co_await saveDraft(draft.copyWith(changes));
}

QCoro::Task<QList<CompanionLookupOption>> CompanionRepository::loadCities(int stateId) {
  QueryItems query{{QStringLiteral("StateId"), QString::number(stateId)}};
  QList<QByteArray> labels{"name", "title", "label"};
  // loadLookup puts its own page parameters ahead of StateId and hands the label keys on to
  // lookupOptions.
  QList<CompanionLookupOption> cities = co_await loadLookup(QStringLiteral("/api/Common/City"), std::move(query), std::move(labels));
  co_return cities;
}

}  // namespace brivel
