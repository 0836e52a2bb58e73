// The records that travel through one reserve completion: the rows of a reserve and of a
// venue's catalogue, what the reserve's items reply holds, and the body a completion sends.
// Immutable values; nothing here sends a request. Amounts are whole toman.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

// One package of a reserve or of a venue's catalogue (for a stay or school: one extra service).
struct ReserveCompletionPackage {
  qint64 id = 0;
  QString name;
  qint64 price = 0;               // toman, rounded from the server's number
  QString serviceName;            // empty when absent
  qint64 serviceId = 0;           // 0 when absent
  qint64 onlineAmount = 0;        // already paid online; 0 for catalogue rows
  QString unavailableReason;      // Persian; empty when the row can be chosen
  std::optional<QString> pictureUrl;
  std::optional<QString> servicePictureUrl;
  QString description;

  // This row's identity, price and payment with the catalogue row's presentation where this row
  // has none (service name, pictures, description). `catalogRow` may be null.
  ReserveCompletionPackage withPresentation(const ReserveCompletionPackage* catalogRow) const;

  bool operator==(const ReserveCompletionPackage&) const = default;
};

// What the reserve items endpoint returns for one reserve.
class ReserveCompletionSnapshot {
 public:
  ReserveCompletionSnapshot() = default;
  ReserveCompletionSnapshot(QJsonObject data, QList<ReserveCompletionPackage> items)
      : data_(std::move(data)), items_(std::move(items)) {}

  const QJsonObject& data() const { return data_; }
  const QList<ReserveCompletionPackage>& items() const { return items_; }

  // data["basePrice"] / data["onlineAmount"] as numbers; none when absent or null. Any other type
  // throws JsonTypeError.
  std::optional<double> basePrice() const;
  std::optional<double> onlineAmount() const;
  // hasCompletionDate of "doneDate", else of "completedAt".
  bool completed() const;

  // The value's text form (null is the word null) parsed as an ISO 8601 date or date-time with a
  // year above 1900: a server's empty date 0001-01-01T00:00:00 is no completion.
  static bool hasCompletionDate(const QJsonValue& value);

 private:
  QJsonObject data_;
  QList<ReserveCompletionPackage> items_;
};

// Display record of one package picture of a reserve sheet.
struct ReservePackageInfo {
  QString name;
  QString subtitle;  // a secondary line such as the service name
  double price = 0;  // toman; 0 when not shown
  std::optional<QString> imageUrl;

  bool operator==(const ReservePackageInfo&) const = default;
};

class ReservePackageChanges {
 public:
  ReservePackageChanges() = default;
  ReservePackageChanges(QList<qint64> addPackageIds, QList<qint64> removePackageIds, QString removalReason)
      : addPackageIds_(std::move(addPackageIds)), removePackageIds_(std::move(removePackageIds)),
        removalReason_(std::move(removalReason)) {}

  // In the order they were added / removed in the form.
  const QList<qint64>& addPackageIds() const { return addPackageIds_; }
  const QList<qint64>& removePackageIds() const { return removePackageIds_; }
  const QString& removalReason() const { return removalReason_; }

  // Both id lists empty; the reason does not count.
  bool isEmpty() const { return addPackageIds_.isEmpty() && removePackageIds_.isEmpty(); }
  // "addPackageIds", "removePackageIds", and "removalReason" (trimmed) only with removals.
  QJsonObject toJson() const;

  bool operator==(const ReservePackageChanges&) const = default;

 private:
  QList<qint64> addPackageIds_;
  QList<qint64> removePackageIds_;
  QString removalReason_;
};

// The body of every reserve-completion request.
class ReserveCompleteInput {
 public:
  ReserveCompleteInput(qint64 finalAmount, qint64 receivedAtVenue, bool notReceived, std::optional<QString> detail = std::nullopt,
                       ReservePackageChanges packageChanges = {})
      : finalAmount_(finalAmount), receivedAtVenue_(receivedAtVenue), notReceived_(notReceived), detail_(std::move(detail)),
        packageChanges_(std::move(packageChanges)) {}

  qint64 finalAmount() const { return finalAmount_; }
  qint64 receivedAtVenue() const { return receivedAtVenue_; }
  // The uncollected rest becomes the customer's debt.
  bool notReceived() const { return notReceived_; }
  const std::optional<QString>& detail() const { return detail_; }
  const ReservePackageChanges& packageChanges() const { return packageChanges_; }

  // "finalAmount", "receivedAtVenue", "notReceived", then "detail" only when non-empty and
  // "packageChanges" only when not empty.
  QJsonObject toJson() const;

  bool operator==(const ReserveCompleteInput&) const = default;

 private:
  qint64 finalAmount_;
  qint64 receivedAtVenue_;
  bool notReceived_;
  std::optional<QString> detail_;
  ReservePackageChanges packageChanges_;
};

}  // namespace brivel
