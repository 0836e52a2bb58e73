#include "app/features/consultation/domain/companion_consultation_data.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/ordered_json.h"

namespace brivel {

namespace {

const QString kProviderPrefix = QStringLiteral("/api/Provider/");

QString ownerInfix(ConsultationOwnerKind kind) {
  switch (kind) {
    case ConsultationOwnerKind::clinic: return QStringLiteral("Clinic");
    case ConsultationOwnerKind::coach: return QStringLiteral("Coach");
    case ConsultationOwnerKind::companion: break;
  }
  return {};
}

// The first value of `keys` that is present and not null; null when none.
QJsonValue firstNonNull(const QJsonObject& o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return QJsonValue::Null;
}

QJsonObject objectOf(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// A positive id under "userPetId", or "id" when that is null; none otherwise.
std::optional<qint64> positivePetId(const QJsonObject& o) {
  const qint64 id = consultation_json::integer(firstNonNull(o, {"userPetId", "id"}));
  if (id < 1) return std::nullopt;
  return id;
}

CompanionReservationPet petOfSession(const QJsonObject& o, qint64 id) {
  CompanionReservationPet pet;
  pet.id = id;
  pet.name = consultation_json::text(o.value(QLatin1String("name")));
  pet.kindName = consultation_json::text(firstNonNull(o, {"petName", "kind"}));
  pet.pictureUrl = consultation_json::pictureUrl(o.value(QLatin1String("picture")));
  return pet;
}

// The top-level keys a session row (and a room's window) is read by, in one pass over the row:
// a list of a thousand rows would otherwise search each row some thirty times.
namespace consultation_row {
enum : std::size_t {
  agentName,
  assignableAgents,
  booker,
  canAssign,
  canEnter,
  canStart,
  channelId,
  companionName,
  customer,
  customerFullName,
  customerMobile,
  customerName,
  customerPets,
  durationMinutes,
  expireDate,
  hasSelectedPets,
  id,
  mobile,
  onlineSessionId,
  packageName,
  purchaseId,
  serverNow,
  startDeadline,
  status,
  user,
  userFullName,
  userId,
  userMobile,
  userPet,
  userPetId,
  userPicture,
  count
};
}  // namespace consultation_row

// In the order an object walks its keys.
constexpr std::array<QLatin1StringView, consultation_row::count> kConsultationRowKeys{
    QLatin1StringView("agentName"),
    QLatin1StringView("assignableAgents"),
    QLatin1StringView("booker"),
    QLatin1StringView("canAssign"),
    QLatin1StringView("canEnter"),
    QLatin1StringView("canStart"),
    QLatin1StringView("channelId"),
    QLatin1StringView("companionName"),
    QLatin1StringView("customer"),
    QLatin1StringView("customerFullName"),
    QLatin1StringView("customerMobile"),
    QLatin1StringView("customerName"),
    QLatin1StringView("customerPets"),
    QLatin1StringView("durationMinutes"),
    QLatin1StringView("expireDate"),
    QLatin1StringView("hasSelectedPets"),
    QLatin1StringView("id"),
    QLatin1StringView("mobile"),
    QLatin1StringView("onlineSessionId"),
    QLatin1StringView("packageName"),
    QLatin1StringView("purchaseId"),
    QLatin1StringView("serverNow"),
    QLatin1StringView("startDeadline"),
    QLatin1StringView("status"),
    QLatin1StringView("user"),
    QLatin1StringView("userFullName"),
    QLatin1StringView("userId"),
    QLatin1StringView("userMobile"),
    QLatin1StringView("userPet"),
    QLatin1StringView("userPetId"),
    QLatin1StringView("userPicture"),
};

using ConsultationRowValues = std::array<QJsonValue, consultation_row::count>;

ConsultationRowValues consultationRowValues(const QJsonObject& row) {
  ConsultationRowValues v;
  jsonReadFields(row, kConsultationRowKeys, v);
  return v;
}

bool consultationMissing(const QJsonValue& v) { return v.isNull() || v.isUndefined(); }

// firstNonNull over values already read.
QJsonValue firstNonNullOf(std::initializer_list<const QJsonValue*> values) {
  for (const QJsonValue* v : values)
    if (!consultationMissing(*v)) return *v;
  return QJsonValue::Null;
}

struct ConsultationCustomer {
  QString name;
  QString mobile;
  qint64 userId = 0;
  QJsonObject object;
};

ConsultationCustomer customerOf(const ConsultationRowValues& v) {
  using namespace consultation_json;
  namespace f = consultation_row;
  ConsultationCustomer c;
  c.object = objectOf(firstNonNullOf({&v[f::customer], &v[f::user], &v[f::booker]}));
  QJsonValue name = firstNonNullOf({&v[f::customerName], &v[f::customerFullName], &v[f::userFullName]});
  if (name.isNull()) name = c.object.value(QLatin1String("fullName"));
  c.name = text(name);
  if (c.name.isEmpty()) c.name = QStringLiteral("کاربر بریول");
  QJsonValue mobile = firstNonNullOf({&v[f::customerMobile], &v[f::userMobile], &v[f::mobile]});
  if (mobile.isNull()) mobile = c.object.value(QLatin1String("mobile"));
  c.mobile = text(mobile);
  c.userId = integer(consultationMissing(v[f::userId]) ? c.object.value(QLatin1String("id")) : v[f::userId]);
  return c;
}

// The pets a session is about: its chosen pet among the customer's, the chosen pet alone when
// it is not among them, or all of them when none is chosen.
QList<CompanionReservationPet> selectedPetsOf(const QJsonValue& customerPets, const QJsonValue& userPet, const QJsonValue& userPetId) {
  const QList<CompanionReservationPet> all = consultation_json::customerPets(customerPets);
  const QJsonObject chosen = objectOf(userPet);
  QJsonValue chosenValue = userPetId;
  if (consultationMissing(chosenValue)) chosenValue = firstNonNull(chosen, {"userPetId", "id"});
  const qint64 chosenId = consultation_json::integer(chosenValue);
  if (chosenId <= 0) return all;
  QList<CompanionReservationPet> matching;
  for (const CompanionReservationPet& p : all)
    if (p.id == chosenId) matching.append(p);
  if (!matching.isEmpty()) return matching;
  if (chosen.isEmpty()) return all;
  return {petOfSession(chosen, chosenId)};
}

// The entries of a timeline key: a list, or an object holding "list" or "items".
QJsonArray timelineEntries(const QJsonValue& v) {
  if (v.isArray()) return v.toArray();
  if (v.isObject()) {
    const QJsonObject o = v.toObject();
    const QJsonValue inner = firstNonNull(o, {"list", "items"});
    if (inner.isArray()) return inner.toArray();
  }
  return {};
}

QString ageText(qint64 months) {
  if (months <= 0) return {};
  QStringList parts;
  if (months >= 12) parts << QString::number(months / 12) + QStringLiteral(" سال");
  if (months % 12 > 0) parts << QString::number(months % 12) + QStringLiteral(" ماه");
  return parts.join(QStringLiteral(" و "));
}

}  // namespace

// --- Owner -------------------------------------------------------------------------------------

QString ConsultationOwner::onlinePath() const { return kProviderPrefix + ownerInfix(kind) + QStringLiteral("ConsultationOnline"); }
QString ConsultationOwner::packagePath() const { return kProviderPrefix + ownerInfix(kind) + QStringLiteral("ConsultationPackage"); }

QueryItems ConsultationOwner::packageQuery() const {
  if (kind == ConsultationOwnerKind::companion) return {};
  return {{onlineIdKey(), QString::number(id)}};
}

QString ConsultationOwner::onlineIdKey() const {
  switch (kind) {
    case ConsultationOwnerKind::clinic: return QStringLiteral("clinicId");
    case ConsultationOwnerKind::coach: return QStringLiteral("coachId");
    case ConsultationOwnerKind::companion: break;
  }
  return QStringLiteral("companionId");
}

std::chrono::hours ConsultationOwner::onlineWindow() const {
  return kind == ConsultationOwnerKind::coach ? std::chrono::hours(6) : std::chrono::hours(3);
}

// --- Channels, statuses, timeline kinds ----------------------------------------------------------

QString consultationChannelLabel(ConsultationChannel c) {
  switch (c) {
    case ConsultationChannel::chat: return QStringLiteral("چت");
    case ConsultationChannel::inAppCall: return QStringLiteral("تماس درون\u200cبرنامه\u200cای");
    case ConsultationChannel::videoCall: return QStringLiteral("تماس تصویری");
    case ConsultationChannel::phone: return QStringLiteral("تماس تلفنی");
  }
  return {};
}

std::optional<ConsultationChannel> consultationChannelFromId(qint64 id) {
  for (ConsultationChannel c : kConsultationChannels)
    if (consultationChannelId(c) == id) return c;
  return std::nullopt;
}

int consultationStatusId(ConsultationStatus s) {
  switch (s) {
    case ConsultationStatus::paid: return 2;
    case ConsultationStatus::active: return 3;
    case ConsultationStatus::completed: return 4;
    case ConsultationStatus::other: break;
  }
  return 0;
}

QString consultationStatusLabel(ConsultationStatus s) {
  switch (s) {
    case ConsultationStatus::paid: return QStringLiteral("منتظر شروع");
    case ConsultationStatus::active: return QStringLiteral("در جریان");
    case ConsultationStatus::completed: return QStringLiteral("پایان\u200cیافته");
    case ConsultationStatus::other: break;
  }
  return QStringLiteral("نامشخص");
}

ConsultationStatus consultationStatusFromId(qint64 id) {
  for (ConsultationStatus s : {ConsultationStatus::paid, ConsultationStatus::active, ConsultationStatus::completed})
    if (consultationStatusId(s) == id) return s;
  return ConsultationStatus::other;
}

QString consultationTimelineLabel(ConsultationTimelineKind k) {
  switch (k) {
    case ConsultationTimelineKind::record: return QStringLiteral("سابقه ثبت\u200cشده");
    case ConsultationTimelineKind::clinicVisit: return QStringLiteral("ویزیت کلینیک");
    case ConsultationTimelineKind::pastConsultation: return QStringLiteral("مشاوره قبلی");
  }
  return {};
}

std::optional<std::chrono::milliseconds> countdown(const QDateTime& deadline, const QDateTime& serverNow, const QDateTime& receivedAt,
                                                   const QDateTime& localNow) {
  if (!deadline.isValid() || !serverNow.isValid()) return std::nullopt;
  const qint64 elapsed = receivedAt.isValid() ? receivedAt.msecsTo(localNow) : 0;
  const qint64 left = serverNow.msecsTo(deadline) - elapsed;
  return std::chrono::milliseconds(std::max<qint64>(0, left));
}

std::optional<std::chrono::milliseconds> countdown(const QDateTime& deadline, const QDateTime& serverNow, const QDateTime& receivedAt,
                                                   const Clock& clock) {
  return countdown(deadline, serverNow, receivedAt, clock.now());
}

std::optional<std::chrono::milliseconds> ConsultationSessionRow::remaining(const Clock& clock) const {
  return countdown(expireDate, serverNow, receivedAt, clock);
}

std::optional<std::chrono::milliseconds> ConsultationSessionRow::startRemaining(const Clock& clock) const {
  return countdown(startDeadline, serverNow, receivedAt, clock);
}

std::optional<std::chrono::milliseconds> ConsultationWindow::remaining(const Clock& clock) const {
  return countdown(expireDate, serverNow, receivedAt, clock);
}

// --- Packages ----------------------------------------------------------------------------------

QByteArray ConsultationPackage::toJson() const {
  // Written field by field: QJsonObject would sort the keys, and the server documents this order.
  return orderedJsonObject({orderedField("id", id),
                            orderedField("name", normalizeConsultationName(name)),
                            orderedField("channelId", consultationChannelId(channel)),
                            orderedField("durationMinutes", durationMinutes),
                            orderedField("price", price),
                            orderedField("active", active),
                            orderedField("description", description.trimmed()),
                            orderedField("pictureId", pictureId ? QJsonValue(*pictureId) : QJsonValue(QJsonValue::Null))});
}

std::optional<QString> ConsultationPackage::validate() const {
  const qsizetype nameLength = normalizeConsultationName(name).size();
  if (nameLength < 2 || nameLength > 100) return QStringLiteral("نام پکیج باید بین 2 تا 100 کاراکتر باشد.");
  static constexpr int kLengths[] = {15, 30, 45, 60, 90};
  if (std::find(std::begin(kLengths), std::end(kLengths), durationMinutes) == std::end(kLengths))
    return QStringLiteral("مدت انتخاب\u200cشده مجاز نیست.");
  const qsizetype descriptionLength = description.trimmed().size();
  if (descriptionLength > 500)
    return QStringLiteral("سرور برای توضیح پکیج مشاوره حداکثر 500 کاراکتر می\u200cپذیرد؛ متن فعلی ") + QString::number(descriptionLength) +
           QStringLiteral(" کاراکتر است.");
  if (price < 0) return QStringLiteral("قیمت نمی\u200cتواند منفی باشد.");
  if (active && price < 1) return QStringLiteral("برای فعال\u200cکردن پکیج، قیمت بزرگتر از صفر وارد کنید.");
  return std::nullopt;
}

QList<ConsultationPackageGroup> ConsultationPackageGroup::from(const QList<ConsultationPackage>& list) {
  QList<ConsultationPackageGroup> groups;
  QHash<QString, QList<qsizetype>> byKey;
  for (const ConsultationPackage& p : list) {
    const QString name = normalizeConsultationName(p.name);
    const QString key = name + QLatin1Char('|') + QString::number(p.durationMinutes);
    QList<qsizetype>& same = byKey[key];
    // A second package of a channel the key's groups already hold (a duplicate the server
    // keeps) opens a group of its own, so that it is shown and can be deleted, never hidden.
    const auto free = std::find_if(same.cbegin(), same.cend(), [&](qsizetype g) { return !groups[g].packages.contains(p.channel); });
    qsizetype at = 0;
    if (free != same.cend()) {
      at = *free;
    } else {
      at = groups.size();
      same.append(at);
      groups.append(ConsultationPackageGroup{name, p.durationMinutes, {}});
    }
    groups[at].packages.insert(p.channel, p);
  }
  return groups;
}

QList<ConsultationPackage> ConsultationPackageGroup::members() const {
  QList<ConsultationPackage> out;
  for (ConsultationChannel c : kConsultationChannels)
    if (const auto it = packages.constFind(c); it != packages.constEnd()) out.append(*it);
  return out;
}

const ConsultationPackage& ConsultationPackageGroup::first() const {
  for (ConsultationChannel c : kConsultationChannels)
    if (const auto it = packages.constFind(c); it != packages.constEnd()) return *it;
  static const ConsultationPackage kNone;
  return kNone;
}

bool ConsultationPackageGroup::active() const {
  return std::any_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.active && p.price > 0; });
}
bool ConsultationPackageGroup::unapproved() const {
  return std::any_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.approved == false; });
}
bool ConsultationPackageGroup::allApproved() const {
  return std::all_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.approved != false; });
}
bool ConsultationPackageGroup::approvalKnown() const {
  return std::any_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.approved.has_value(); });
}
bool ConsultationPackageGroup::visibleToCustomer() const {
  return std::any_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.visibleToCustomer(); });
}
bool ConsultationPackageGroup::pendingApproval() const {
  return std::any_of(packages.cbegin(), packages.cend(), [](const ConsultationPackage& p) { return p.pendingApproval(); });
}

// --- Texts -------------------------------------------------------------------------------------

QString normalizeConsultationName(const QString& name) {
  QString out = name;
  out.replace(QChar(0x064A), QChar(0x06CC));
  out.replace(QChar(0x0643), QChar(0x06A9));
  out = out.trimmed();
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  out.replace(kSpaces, QStringLiteral(" "));
  return out;
}

QString consultationDurationLabel(int minutes) {
  if (minutes == 60) return QStringLiteral("یک ساعته");
  if (minutes == 90) return QStringLiteral("یک ساعت و نیم");
  return QString::number(minutes) + QStringLiteral(" دقیقه");
}

// --- Readers -----------------------------------------------------------------------------------

namespace consultation_json {

QString text(const QJsonValue& v) { return jsonText(v); }

qint64 integer(const QJsonValue& v) { return jsonInteger(v).value_or(0); }

bool flag(const QJsonValue& v) { return v.isBool() && v.toBool(); }

QDateTime date(const QJsonValue& v) { return parseTehranWallClock(text(v)); }

std::optional<QString> pictureUrl(const QJsonValue& v) {
  const QString path = text(firstNonNull(objectOf(v), {"url", "path", "filePath"}));
  if (path.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(path);
}

QList<QJsonObject> list(const QJsonValue& body) {
  const QJsonObject o = objectOf(body);
  auto pick = [](const QJsonObject& from) {
    const QJsonValue found = from.value(QLatin1String("list"));
    return found.isNull() || found.isUndefined() ? from.value(QLatin1String("items")) : found;
  };
  QJsonValue found = pick(o);
  if (found.isNull() || found.isUndefined()) {
    found = o.value(QLatin1String("data"));
    if (found.isObject()) found = pick(found.toObject());
  }
  QList<QJsonObject> out;
  if (!found.isArray()) return out;
  for (const QJsonArray jsonList = found.toArray(); const QJsonValue& v : jsonList)
    if (v.isObject()) out.append(v.toObject());
  return out;
}

std::optional<ConsultationChannel> channelOf(const QJsonObject& entry) {
  return consultationChannelFromId(integer(entry.value(QLatin1String("channelId"))));
}

QList<ConsultationAgent> agents(const QJsonValue& list) {
  QList<ConsultationAgent> out;
  if (!list.isArray()) return out;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& item : jsonList) {
    if (!item.isObject()) continue;
    const QJsonObject o = item.toObject();
    const qint64 userId = integer(o.value(QLatin1String("userId")));
    if (userId < 1) continue;
    ConsultationAgent agent{userId, text(o.value(QLatin1String("fullName"))), std::nullopt};
    const QString url = text(firstNonNull(o, {"pictureUrl", "imageUrl"}));
    agent.pictureUrl = url.isEmpty() ? pictureUrl(o.value(QLatin1String("picture"))) : DioClient::fileUrl(url);
    out.append(agent);
  }
  return out;
}

QList<CompanionReservationPet> customerPets(const QJsonValue& list) {
  QList<CompanionReservationPet> out;
  if (!list.isArray()) return out;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& item : jsonList) {
    if (!item.isObject()) continue;
    const QJsonObject o = item.toObject();
    if (const std::optional<qint64> id = positivePetId(o)) out.append(petOfSession(o, *id));
  }
  return out;
}

QList<CompanionReservationPet> selectedPets(const QJsonObject& entry) {
  return selectedPetsOf(entry.value(QLatin1String("customerPets")), entry.value(QLatin1String("userPet")),
                        entry.value(QLatin1String("userPetId")));
}

}  // namespace consultation_json

namespace {

// The agents of the row read last, kept while the next rows carry the same list.
struct ConsultationAgentsMemo {
  QJsonValue json;
  QList<ConsultationAgent> agents;
};

ConsultationSessionRow consultationRowOf(const ConsultationRowValues& v, const QDateTime& receivedAt, ConsultationAgentsMemo* memo) {
  using namespace consultation_json;
  namespace f = consultation_row;
  ConsultationSessionRow row;
  row.id = integer(firstNonNullOf({&v[f::purchaseId], &v[f::id]}));
  row.channel = consultationChannelFromId(integer(v[f::channelId])).value_or(ConsultationChannel::chat);
  row.durationMinutes = int(integer(v[f::durationMinutes]));
  row.status = consultationStatusFromId(integer(v[f::status]));
  const ConsultationCustomer customer = customerOf(v);
  row.customerName = customer.name;
  row.customerMobile = customer.mobile;
  row.userId = customer.userId;
  row.customerPictureUrl = pictureUrl(consultationMissing(v[f::userPicture]) ? customer.object.value(QLatin1String("picture")) : v[f::userPicture]);
  row.companionName = text(v[f::companionName]);
  row.packageName = text(v[f::packageName]);
  row.startDeadline = date(v[f::startDeadline]);
  row.expireDate = date(v[f::expireDate]);
  row.canStart = flag(v[f::canStart]);
  row.canEnter = flag(v[f::canEnter]);
  row.agentName = text(v[f::agentName]);
  row.canAssign = flag(v[f::canAssign]);
  if (memo == nullptr) {
    row.agents = agents(v[f::assignableAgents]);
  } else {
    // Comparing two lists reads no text; reading one makes every name and address anew.
    if (memo->json != v[f::assignableAgents]) {
      memo->json = v[f::assignableAgents];
      memo->agents = agents(memo->json);
    }
    row.agents = memo->agents;
  }
  row.pets = selectedPetsOf(v[f::customerPets], v[f::userPet], v[f::userPetId]);
  row.hasSelectedPets = flag(v[f::hasSelectedPets]);
  row.serverNow = date(v[f::serverNow]);
  row.receivedAt = receivedAt;
  return row;
}

}  // namespace

namespace consultation_json {

ConsultationSessionRow sessionRow(const QJsonObject& e, const QDateTime& receivedAt) {
  return consultationRowOf(consultationRowValues(e), receivedAt, nullptr);
}

QList<ConsultationSessionRow> sessionRows(const QJsonValue& body, const QDateTime& receivedAt) {
  namespace f = consultation_row;
  const QList<QJsonObject> entries = list(body);
  QList<ConsultationSessionRow> rows;
  rows.reserve(entries.size());
  ConsultationAgentsMemo memo;
  for (const QJsonObject& e : entries) {
    const ConsultationRowValues v = consultationRowValues(e);
    if (!consultationChannelFromId(integer(v[f::channelId]))) continue;
    rows.append(consultationRowOf(v, receivedAt, &memo));
  }
  return rows;
}

std::optional<ConsultationWindow> window(const QJsonObject& d, const QDateTime& receivedAt) {
  namespace f = consultation_row;
  const ConsultationRowValues v = consultationRowValues(d);
  const std::optional<ConsultationChannel> channel = consultationChannelFromId(integer(v[f::channelId]));
  if (!channel) return std::nullopt;
  const ConsultationCustomer customer = customerOf(v);
  return ConsultationWindow{integer(v[f::onlineSessionId]),
                            *channel,
                            customer.name,
                            customer.mobile,
                            customer.userId,
                            date(v[f::expireDate]),
                            date(v[f::serverNow]),
                            receivedAt};
}

ConsultationMessage message(const QJsonObject& e) {
  ConsultationMessage m;
  m.id = integer(e.value(QLatin1String("id")));
  m.content = text(e.value(QLatin1String("content")));
  m.isMine = flag(e.value(QLatin1String("isMine"))) || flag(e.value(QLatin1String("isMe"))) || flag(e.value(QLatin1String("fromMe")));
  const QString image = text(firstNonNull(e, {"imageThumbnailUrl", "imageUrl"}));
  if (!image.isEmpty()) m.imageUrl = image;
  m.createDate = date(e.value(QLatin1String("createDate")));
  return m;
}

ConsultationPackage package(const QJsonObject& e) {
  ConsultationPackage p;
  const QJsonValue approved = e.value(QLatin1String("approved"));
  if (approved.isBool()) p.approved = approved.toBool();
  p.id = integer(e.value(QLatin1String("id")));
  p.name = text(e.value(QLatin1String("name")));
  p.channel = channelOf(e).value_or(ConsultationChannel::chat);
  p.durationMinutes = int(integer(e.value(QLatin1String("durationMinutes"))));
  p.price = integer(e.value(QLatin1String("price")));
  p.active = flag(e.value(QLatin1String("active")));
  p.description = text(e.value(QLatin1String("description")));
  const QJsonObject picture = objectOf(e.value(QLatin1String("picture")));
  QJsonValue pictureId = e.value(QLatin1String("pictureId"));
  if (pictureId.isNull() || pictureId.isUndefined()) pictureId = picture.value(QLatin1String("id"));
  if (const qint64 id = integer(pictureId); id >= 1) p.pictureId = id;
  QJsonValue url = firstNonNull(picture, {"url", "path", "filePath"});
  if (url.isNull()) url = e.value(QLatin1String("pictureUrl"));
  if (const QString path = text(url); !path.isEmpty()) p.pictureUrl = DioClient::fileUrl(path);
  p.sortOrder = int(integer(e.value(QLatin1String("sortOrder"))));
  return p;
}

ConsultationPetProfile petProfile(const QJsonObject& e) {
  ConsultationPetProfile profile;
  auto addEntries = [&](const char* key, ConsultationTimelineKind kind, const char* title, const char* subtitle, const char* note,
                        const char* dateKey) {
    for (const QJsonValue& item : timelineEntries(e.value(QLatin1String(key)))) {
      if (!item.isObject()) continue;
      const QJsonObject o = item.toObject();
      profile.timeline.append({kind, text(o.value(QLatin1String(title))), text(o.value(QLatin1String(subtitle))),
                               note ? text(o.value(QLatin1String(note))) : QString(), date(o.value(QLatin1String(dateKey)))});
    }
  };
  addEntries("records", ConsultationTimelineKind::record, "text", "operatorName", nullptr, "createDate");
  addEntries("clinicVisits", ConsultationTimelineKind::clinicVisit, "title", "venueName", "note", "date");
  addEntries("pastConsultations", ConsultationTimelineKind::pastConsultation, "title", "venueName", nullptr, "date");
  std::stable_sort(profile.timeline.begin(), profile.timeline.end(), [](const ConsultationTimelineItem& a, const ConsultationTimelineItem& b) {
    if (!a.date.isValid()) return false;
    if (!b.date.isValid()) return true;
    return a.date > b.date;
  });

  CompanionReservationPet& pet = profile.pet;
  pet.id = integer(e.value(QLatin1String("userPetId")));
  pet.name = text(e.value(QLatin1String("name")));
  pet.pictureUrl = pictureUrl(e.value(QLatin1String("picture")));
  pet.kindName = text(e.value(QLatin1String("petName")));
  pet.breedName = text(e.value(QLatin1String("breedName")));
  const QString second = text(e.value(QLatin1String("breed2Name")));
  if (flag(e.value(QLatin1String("isMixBreed"))) && !second.isEmpty()) pet.breedName += QStringLiteral(" و ") + second;
  const QJsonValue male = e.value(QLatin1String("isMale"));
  if (male.isBool()) pet.sex = male.toBool() ? QStringLiteral("نر") : QStringLiteral("ماده");
  pet.weight = text(e.value(QLatin1String("weight")));
  pet.size = text(e.value(QLatin1String("size")));
  pet.birthday = text(e.value(QLatin1String("birthday")));
  pet.microChipCode = text(e.value(QLatin1String("microChipCode")));
  pet.isSterile = flag(e.value(QLatin1String("isSterile")));
  pet.specificDisease = text(e.value(QLatin1String("specificDisease")));
  pet.specificMedicine = text(e.value(QLatin1String("specificMedicine")));
  pet.age = ageText(integer(e.value(QLatin1String("ageMonths"))));
  return profile;
}

ConsultationOnlineStatus onlineStatus(const QJsonObject& d) {
  return {flag(d.value(QLatin1String("online"))), date(d.value(QLatin1String("expiresAt")))};
}

}  // namespace consultation_json

}  // namespace brivel
