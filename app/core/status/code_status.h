// The back end's status codes of reservations, operator results, boarding reservations,
// comments, product orders and pet-taxi trips. Code names are the server's, letter for letter
// ("CompanianReserveState_Registered", "ProductOrderStatus_Proccess", "TripStatus_Compeleted").
#pragma once

#include "app/core/status/companion_status_kind.h"
#include "app/core/utils/json_bytes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brivel {

struct CodeStatus {
  CompanionStatusKind kind = CompanionStatusKind::neutral;
  QString title;
};

// The tone and Persian title of a code name; none for an empty or unknown name.
std::optional<CodeStatus> codeStatus(const QString& name);

// The numeric id of a code name, or 0 when it is not in the table.
int codeIdOf(const QString& name);

// The code name of the state field `field` of an object: the field object's trimmed "label", else
// the id under field + "Id" or the field object's "id", looked up in the table. Empty when none.
QString codeLabelOf(const QJsonObject& json, const QString& field);
// The same over values already taken out of the object: the field's value and its "…Id" value.
QString codeLabelOf(const QJsonValue& field, const QJsonValue& id);

// The code name a service reservation shows; never empty.
QString reserveStatusLabel(const QJsonObject& json);

// The fields reserveStatusLabel reads, for a reader that has already taken them out of the row
// (undefined when missing).
struct ReserveStateFields {
  QJsonValue operatorState, operatorStateId, state, stateId, isCancel, isReserved;
};
QString reserveStatusLabel(const ReserveStateFields& fields);

// Whether a service reservation counts as paid.
bool isServiceReservePaid(const QJsonObject& json);
bool isServiceReservePaid(const JsonBytesObject& json);

// The fields isServiceReservePaid reads, for a reader that has already taken them out of the row
// (undefined when the key is missing; a null member is present), so the row is not read twice.
template <class V>
struct ServicePaidFields {
  V isReserved, operatorState, operatorStateId, paymentPrice, state, stateId, walletPrice;
};
bool isServiceReservePaid(const ServicePaidFields<QJsonValue>& fields);
bool isServiceReservePaid(const ServicePaidFields<JsonBytesValue>& fields);

}  // namespace brivel
