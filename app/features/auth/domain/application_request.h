// Requests to become a store, a pet-taxi driver or a service centre: the kinds, what the form
// holds, the rule that refuses an incomplete form (the first failing one wins) and the body that
// is sent. No widgets here: the request page and its tests share these rules.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"

namespace brivel {

// Declaration order is the order the wizard offers them in.
enum class RequestKind { driver, store, companion };

struct RequestKindInfo {
  QString name;      // the route segment: "driver", "store", "companion"
  QString title;
  QString subtitle;  // shown by the wizard
  QString endpoint;  // where the request is posted
};

const RequestKindInfo& requestKindInfo(RequestKind kind);
QList<RequestKind> allRequestKinds();
// "/requests/" followed by the kind's name.
QString requestKindRoute(RequestKind kind);
// The kind whose name equals `name` exactly, or none.
std::optional<RequestKind> requestKindFromName(const QString& name);

// --- The form --------------------------------------------------------------------------------

enum class RequestPictureCrop { square, circle, landscape };

// A picture slot of the form, keyed by the body key its id is sent under.
struct RequestPictureSlot {
  QString key;
  QString label;
  RequestPictureCrop crop;
};
// The slots a kind asks for, in the order the form shows them.
QList<RequestPictureSlot> requestPictureSlots(RequestKind kind);

struct RequestPicture {
  std::optional<int> id;  // the uploaded picture's id
  QByteArray bytes;       // the cropped picture, for the preview; empty when none
  bool uploading = false;
};

struct ApplicationRequestForm {
  RequestKind kind = RequestKind::store;
  QString name;
  QString phone;
  QString mobile;
  QString address;
  QString vehicle;
  QString plate;
  QString summary;
  // Whether `plate` is a whole plate; the plate field knows its format.
  bool plateComplete = false;
  QMap<QString, RequestPicture> pictures;
  std::optional<CompanionLookupOption> state;
  std::optional<CompanionLookupOption> city;
  std::optional<CompanionLookupOption> storeType;
  std::optional<CompanionLookupOption> neighborhood;
  std::optional<double> latitude;
  std::optional<double> longitude;

  // The phone and mobile texts trimmed, with Persian and Arabic-Indic digits made Latin.
  QString phoneValue() const;
  QString mobileValue() const;
  bool anyPictureUploading() const;
  std::optional<int> pictureId(const QString& key) const;
};

// The message of the first rule the form breaks, or none when it may be sent.
std::optional<QString> validateApplicationRequest(const ApplicationRequestForm& form);

// The body, keys in the order the server documents them; absent values are null and are dropped
// when the request is sent.
using RequestPayload = QList<QPair<QString, QJsonValue>>;
RequestPayload applicationRequestPayload(const ApplicationRequestForm& form);

// The summary a request starts with when services were chosen in the wizard; empty without any.
QString requestedServicesSummary(const QStringList& services);

// --- The wizard ------------------------------------------------------------------------------

// The services a centre may offer, in the order they are shown and sent.
QStringList requestServiceLabels();

struct RequestChoice {
  RequestChoice(RequestKind kind, QStringList services = {}) : kind(kind), services(std::move(services)) {}
  RequestKind kind;
  QStringList services;  // empty unless the kind is companion
};

// The kinds the wizard offers: `available` as given, plus companion for a provider who lacks it.
QList<RequestKind> offeredRequestKinds(const QList<RequestKind>& available, bool isProvider);
// `chosen` in the order of requestServiceLabels.
QStringList orderedServices(const QStringList& chosen);
// The profile wizard a provider opens for another service, by the service's label.
QString providerServiceWizardRoute(const QString& service);

}  // namespace brivel
