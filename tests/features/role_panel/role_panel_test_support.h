// What the role-panel tests share: JSON written inline and the three descriptors to run a table
// over.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <string>

#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel::test {

inline QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

inline std::string roleName(const RolePanelDescriptor& d) { return d.noun.toStdString(); }

// A Tehran wall-clock instant.
inline QDateTime tehran(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, 12600);
}

}  // namespace brivel::test
