// The small texts every page of a clinic, trainer or groomer panel uses: numbers, rates, clock
// times and countdowns in Persian digits, a package's per-mode prices, the Persian sentence of a
// failure and the routes of a reserve's chat, call and prescription pages.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_services.h"

class QJsonValue;

namespace brivel {

struct RoleReserve;

// Rounded half away from zero, Persian digits grouped by "٬".
QString faNumber(double value);
// One decimal after "٫", Persian digits.
QString faRate(double value);
// "HH:mm" of the local time, two Persian digits each.
QString roleClock(const QDateTime& at);
// "mm:ss" under an hour, else "h:mm:ss" with the hours ungrouped of leading zeros; below zero
// counts as zero.
QString roleCountdown(std::chrono::seconds remaining);

// One line: each row's mode and what it costs in full (a boarding course with every day) in the
// rows' order, joined by " · "; "همه‌ی شیوه‌ها" without rows.
QString packageModesLine(const RolePackage& package);
// A line per row in the role's mode order (unknown modes last), parts joined by " — ", with the
// boarding course's prepayment and days and an at-home course's sessions; "همه‌ی شیوه‌ها"
// without rows.
QString packageModesLines(const RolePackage& package);

// The first readable message of a validation answer: the first non-blank first element of the
// lists of its "errors" map (in key order: Qt's JSON keeps no other), else its "title"; none
// otherwise.
std::optional<QString> roleValidationText(const QJsonValue& body);
// A failure as one Persian sentence: for a failed request with an answer, the server's message or
// the validation answer's first message when it reads as a short Persian sentence; otherwise
// the shared error text with `fallback`.
QString roleErrorText(std::exception_ptr failure, const QString& fallback = QStringLiteral("انجام نشد."));

// "/<root>/chat?id=…&name=…" and the call and prescription pages alike; the name is encoded.
QString roleChatPath(const RolePanelDescriptor& descriptor, const RoleReserve& reserve);
QString roleCallPath(const RolePanelDescriptor& descriptor, const RoleReserve& reserve);
QString rolePrescriptionPath(const RolePanelDescriptor& descriptor, const RoleReserve& reserve);

}  // namespace brivel
