// The texts the reserve views derive from their records: the three money forms, the visit type,
// a customer's cleaned name and initial, the number a phone text dials, a pet's weight.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include "app/core/reserves/domain/companion_reservation_mode.h"

namespace brivel {

// The result sheets' money: the "#,###" pattern and " تومان" (2.5 gives "2 تومان").
QString formatMoney(double value);
// The detail body's money: rounded, Latin digits grouped with ",", " تومان".
QString reserveMoneyText(double amount);
// The cards' and payment section's toman form: rounded, the "fa" decimal pattern, " تومان".
QString reserveTomanText(double amount);

// "آنلاین", "در مرکز", "در محل کاربر", "نوع مراجعه نامشخص".
QString reserveVisitTypeText(CompanionReservationMode mode);

// The name without zero-width characters and directional marks, its white space runs made one
// space; empty when what is left is blank or holds U+FFFD (a name decoded from broken bytes).
QString normalizeCustomerName(const QString& name);

// The first user-perceived character of the trimmed name (a letter with its combining marks),
// or "؟" for a blank name.
QString nameInitial(const QString& name);

// "tel:" and the phone's digits (Persian and Arabic-Indic ones as Latin) and plus signs; none when
// nothing is left. Every call button of the panels dials through it.
std::optional<QUrl> reserveDialUrl(const QString& phone);

// The trimmed weight with " کیلوگرم" when it reads as a decimal number, else unchanged.
QString reservePetWeightText(const QString& weight);

}  // namespace brivel
