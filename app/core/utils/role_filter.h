// Keeps the catalogue services that belong to a provider role ("Clinic", "Coach", "Groomer").
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace brivel {

// The items whose role names hold `role` (any letter case). A list in which no item carries
// role information comes back whole. With `groomingCounts`, an item without role names whose
// "isGrooming" is true is kept as well.
QList<QJsonObject> filterAssistancesByRole(const QList<QJsonObject>& items, const QString& role,
                                           bool groomingCounts = false);

}  // namespace brivel
