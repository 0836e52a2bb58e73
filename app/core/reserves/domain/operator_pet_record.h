// A pet's earlier clinical record, as the operator desk writes it and every reserve view shows
// it, read tolerantly from the server's loosely shaped JSON (alternative keys, numbers as text).
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

struct OperatorPetRecord {
  qint64 id = 0;
  QString title;
  QString petName;
  QString ownerName;
  QString operatorName;
  QString dateLabel;
  QString description;
  std::optional<QDateTime> createDate;

  static OperatorPetRecord fromJson(const QJsonObject& row);
  bool operator==(const OperatorPetRecord&) const = default;
};

// Newest first by creation date (records without one last; ties and undated by larger id first).
void sortPetRecords(QList<OperatorPetRecord>& records);

// The operator desk's reading of a date: parseTehranWallClock; none when unreadable.
std::optional<QDateTime> operatorLocalDateTime(const QString& raw);
// Its Jalali date and time; empty for an empty text, the text as sent when unreadable.
QString operatorDateLabel(const QString& raw);

}  // namespace brivel
