// The records of online consultation: who owns the data (and so which endpoints and keys), the
// channel, status and timeline kinds, the queue's session rows, a started session, messages,
// team members, packages and their groups, pet profiles and the online status. All are plain
// values built by the readers below from the back end's tolerant JSON and never changed after.
//
// The readers keep their own rules: a flag is only the JSON true, and a date drops its zone
// designator and is read as local wall-clock time (the back end sends its own wall clock, whatever
// zone it names); remaining times are measured with the server's clock (`countdown`).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/utils/state_error.h"

namespace brivel {

class Clock;

// --- Owner -------------------------------------------------------------------------------------

enum class ConsultationOwnerKind { companion, clinic, coach };

struct ConsultationOwner {
  ConsultationOwnerKind kind = ConsultationOwnerKind::companion;
  qint64 id = 0;  // the centre's is looked up when needed, so a centre owner carries 0

  QString onlinePath() const;   // "/api/Provider/[Clinic|Coach]ConsultationOnline"
  QString packagePath() const;  // "/api/Provider/[Clinic|Coach]ConsultationPackage"
  QueryItems packageQuery() const;  // {"clinicId"|"coachId": id}; empty for a centre
  QString onlineIdKey() const;      // "companionId", "clinicId" or "coachId"
  std::chrono::hours onlineWindow() const;  // 3 h; 6 h for a trainer

  bool operator==(const ConsultationOwner&) const = default;
};

// --- Channels, statuses, timeline kinds ----------------------------------------------------------

// The back end's ids: the order of every channel list in the system.
enum class ConsultationChannel { chat = 1, inAppCall = 2, videoCall = 3, phone = 4 };
inline constexpr std::array<ConsultationChannel, 4> kConsultationChannels{ConsultationChannel::chat, ConsultationChannel::inAppCall,
                                                                          ConsultationChannel::videoCall, ConsultationChannel::phone};
inline int consultationChannelId(ConsultationChannel c) { return int(c); }
QString consultationChannelLabel(ConsultationChannel c);
std::optional<ConsultationChannel> consultationChannelFromId(qint64 id);

enum class ConsultationStatus { paid, active, completed, other };
int consultationStatusId(ConsultationStatus s);  // 2, 3, 4; 0 for other
QString consultationStatusLabel(ConsultationStatus s);
// The first status with that id, never `other` by id: every unknown id is `other`.
ConsultationStatus consultationStatusFromId(qint64 id);

enum class ConsultationTimelineKind { record, clinicVisit, pastConsultation };
QString consultationTimelineLabel(ConsultationTimelineKind k);

// A deadline of the server measured with the server's clock, corrected by the local time passed
// since the reply arrived; never negative. None without a deadline or a server clock.
std::optional<std::chrono::milliseconds> countdown(const QDateTime& deadline, const QDateTime& serverNow, const QDateTime& receivedAt,
                                                   const QDateTime& localNow);
std::optional<std::chrono::milliseconds> countdown(const QDateTime& deadline, const QDateTime& serverNow, const QDateTime& receivedAt,
                                                   const Clock& clock);

// --- Records -----------------------------------------------------------------------------------

struct ConsultationAgent {
  qint64 userId = 0;
  QString fullName;
  std::optional<QString> pictureUrl;

  bool operator==(const ConsultationAgent&) const = default;
};

struct ConsultationSessionRow {
  qint64 id = 0;  // the purchase id every session request takes
  ConsultationChannel channel = ConsultationChannel::chat;
  int durationMinutes = 0;
  ConsultationStatus status = ConsultationStatus::other;
  QString customerName;
  QString customerMobile;
  qint64 userId = 0;
  std::optional<QString> customerPictureUrl;
  QString companionName;
  QString packageName;
  QDateTime startDeadline;  // invalid: none
  QDateTime expireDate;
  bool canStart = false;
  bool canEnter = false;
  QString agentName;
  bool canAssign = false;
  QList<ConsultationAgent> agents;
  QList<CompanionReservationPet> pets;
  bool hasSelectedPets = false;
  QDateTime serverNow;
  QDateTime receivedAt;

  std::optional<std::chrono::milliseconds> remaining(const Clock& clock) const;
  std::optional<std::chrono::milliseconds> startRemaining(const Clock& clock) const;
};

// A started or entered session; also the consultation room's route extra.
struct ConsultationWindow {
  qint64 sessionId = 0;  // the online session id of messages and calls
  ConsultationChannel channel = ConsultationChannel::chat;
  QString customerName;
  QString customerMobile;
  qint64 userId = 0;
  QDateTime expireDate;
  QDateTime serverNow;
  QDateTime receivedAt;

  std::optional<std::chrono::milliseconds> remaining(const Clock& clock) const;
  bool operator==(const ConsultationWindow&) const = default;
};

struct ConsultationMessage {
  qint64 id = 0;
  QString content;
  bool isMine = false;  // sent from the provider's side
  std::optional<QString> imageUrl;  // as sent, not through the file host
  QDateTime createDate;

  bool operator==(const ConsultationMessage&) const = default;
};

struct ConsultationPackage {
  std::optional<bool> approved;  // none: no review result given
  qint64 id = 0;                 // 0: not saved yet
  QString name;
  ConsultationChannel channel = ConsultationChannel::chat;
  int durationMinutes = 0;
  qint64 price = 0;  // toman
  bool active = false;
  QString description;
  std::optional<qint64> pictureId;
  std::optional<QString> pictureUrl;
  int sortOrder = 0;

  bool visibleToCustomer() const { return active && price >= 1 && approved != false; }
  bool pendingApproval() const { return active && approved == false; }
  // The body of a save; `approved` and `sortOrder` are never sent.
  QByteArray toJson() const;  // the save body, keys in the server's order
  // A Persian sentence naming the first broken rule, or none.
  std::optional<QString> validate() const;

  bool operator==(const ConsultationPackage&) const = default;
};

// The packages of one offer (one name, one length) across channels.
struct ConsultationPackageGroup {
  QString name;  // normalised
  int durationMinutes = 0;
  QMap<ConsultationChannel, ConsultationPackage> packages;  // at most one per channel

  // Groups in the order their keys first appear; a package whose channel its key's groups already
  // hold opens a further group of the same name and length (every stored package is shown).
  static QList<ConsultationPackageGroup> from(const QList<ConsultationPackage>& list);

  QList<ConsultationPackage> members() const;  // channel order
  const ConsultationPackage& first() const;    // a group always has one
  std::optional<QString> pictureUrl() const { return first().pictureUrl; }
  std::optional<qint64> pictureId() const { return first().pictureId; }
  QString description() const { return first().description; }
  bool active() const;
  bool unapproved() const;
  bool allApproved() const;
  bool approvalKnown() const;
  bool visibleToCustomer() const;
  bool pendingApproval() const;
};

struct ConsultationTimelineItem {
  ConsultationTimelineKind kind = ConsultationTimelineKind::record;
  QString title;
  QString subtitle;  // who wrote it or where it happened
  QString note;
  QDateTime date;

  bool operator==(const ConsultationTimelineItem&) const = default;
};

struct ConsultationPetProfile {
  CompanionReservationPet pet;
  QList<ConsultationTimelineItem> timeline;  // newest first, undated last
};

struct ConsultationOnlineStatus {
  bool online = false;
  QDateTime expiresAt;
};

// The back end refused the online status or switch, or the account has no centre.
class ConsultationOnlineDenied : public StateError {
 public:
  using StateError::StateError;
};

// --- Texts -------------------------------------------------------------------------------------

// Arabic yeh and kaf made Persian, trimmed, runs of white space made one blank.
QString normalizeConsultationName(const QString& name);
// "یک ساعته", "یک ساعت و نیم", else the minutes and " دقیقه".
QString consultationDurationLabel(int minutes);

// --- Readers (the repository's; public for their tests) ------------------------------------------

namespace consultation_json {
QString text(const QJsonValue& v);
qint64 integer(const QJsonValue& v);
bool flag(const QJsonValue& v);
QDateTime date(const QJsonValue& v);
std::optional<QString> pictureUrl(const QJsonValue& v);

// The list of a list reply: "list", "items", or those of "data" (or "data" itself); elements that
// are not objects are skipped.
QList<QJsonObject> list(const QJsonValue& body);

// "channelId" as the lists read it: the entry is skipped when this gives none.
std::optional<ConsultationChannel> channelOf(const QJsonObject& entry);

ConsultationSessionRow sessionRow(const QJsonObject& entry, const QDateTime& receivedAt);
// The rows of a queue reply: its list (as `list` reads it) without the entries whose channel is
// unknown. A reply repeats the centre's team on every row, so each run of one same
// "assignableAgents" list is read once.
QList<ConsultationSessionRow> sessionRows(const QJsonValue& body, const QDateTime& receivedAt);
// None when "channelId" matches no channel.
std::optional<ConsultationWindow> window(const QJsonObject& data, const QDateTime& receivedAt);
ConsultationMessage message(const QJsonObject& entry);
ConsultationPackage package(const QJsonObject& entry);
QList<ConsultationAgent> agents(const QJsonValue& list);
QList<CompanionReservationPet> customerPets(const QJsonValue& list);
QList<CompanionReservationPet> selectedPets(const QJsonObject& entry);
ConsultationPetProfile petProfile(const QJsonObject& entry);
ConsultationOnlineStatus onlineStatus(const QJsonObject& data);
}  // namespace consultation_json

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::ConsultationWindow)
