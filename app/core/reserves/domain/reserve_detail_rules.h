// The pure rules of the reserve detail views: whether a service is medical, the in-app call's
// state text, whether a pet record is too sparse to show in full, how a fetched user pet completes
// the pet a reserve arrived with, and the breed list of one pet kind.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"

namespace brivel {

// Type 1 is medical, 2 and above are not; an unknown type (0 or below) is medical when the group
// and service names hold a medical word.
bool isMedicalService(qint64 typeId, const QString& serviceName, const QString& groupName = {});

// "رزرو لغو شده است", "در جریان", "هنوز شروع نشده", "تماس پایان یافت" with its minutes.
QString reserveCallStatus(bool cancelled, const QString& callEnd, const QString& callStart);

// True for no pet, or one whose kind, breed, weight, birthday, age, disease, medicine and
// microchip are all empty (sex, size and the sterilised flag do not count).
bool reservePetIsSparse(const std::optional<CompanionReservationPet>& pet);

// The pet shown when a user pet was fetched for the one a reserve arrived with: the reserve's id
// and name unless the fetched ones say more, every fetched fact that is not empty.
std::optional<CompanionReservationPet> mergeReservePet(const std::optional<CompanionReservationPet>& given,
                                                       const std::optional<CompanionReservationPet>& fetched);

// The breeds of GET "/api/PetBreed": breed id to name, from "list", else data's "list", else
// "data" itself; empty when the reply holds no list. None for a refusal ("isSuccess" false): a
// refused look-up is a failure, and nothing may be cached for it.
std::optional<QHash<qint64, QString>> breedNamesFromReply(const QJsonObject& reply);

}  // namespace brivel
