// The financial reading of a customer's invoice, as the server proposes it and the user reviews
// it: the analysis with its rows, the packages proposed for a row, and the identity of a stored
// attachment. Amounts are toman whatever the file prints; an absent number is unknown, zero is a
// real zero. Reading is strict about JSON types (json_strict.h).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brivel {

struct ReserveInvoiceCandidate {
  qint64 id = 0;
  QString name;
  QString service;
  std::optional<double> catalogUnitPrice;

  static ReserveInvoiceCandidate fromJson(const QJsonObject& json);
  bool operator==(const ReserveInvoiceCandidate&) const = default;
};

// One printed row. Mutable: the review edits rows in place.
struct ReserveInvoiceSuggestion {
  int index = 0;  // position in the server's list, 0-based
  QString name;
  std::optional<qint64> packageId;
  std::optional<double> quantity;
  std::optional<double> unitPrice;
  std::optional<double> netAmount;
  std::optional<double> taxAmount;
  std::optional<double> taxPercent;
  std::optional<double> discountAmount;
  std::optional<double> totalAmount;
  std::optional<double> catalogUnitPrice;
  // "exact", "similar", "model", "review", "none", "manual", "legacy" or whatever the server sent.
  QString matchSource = QStringLiteral("legacy");
  QList<ReserveInvoiceCandidate> candidates;
  bool accepted = false;
  bool restore = false;

  // The rule for a row nobody has accepted or refused yet: a bound package that was not merely
  // proposed (sources "review", "none" and "model" start unaccepted).
  static bool acceptedByDefault(const std::optional<qint64>& packageId, const QString& matchSource);
  // Throws JsonTypeError for a value of the wrong type.
  static ReserveInvoiceSuggestion fromJson(const QJsonObject& json, bool confirmed, int index);

  void choose(const ReserveInvoiceCandidate& candidate);
  // "name" (trimmed), "matchedPackageId" (only when accepted), the amounts (null when unknown).
  QJsonObject toFinancialJson() const;

  bool operator==(const ReserveInvoiceSuggestion&) const = default;
};

class ReserveInvoiceAnalysis {
 public:
  std::optional<double> finalAmount;
  std::optional<double> subtotal;
  std::optional<double> taxAmount;
  std::optional<double> taxPercent;
  std::optional<double> discountAmount;
  QString invoiceCurrency = QStringLiteral("IRT");  // unit printed on the file: "IRT" or "IRR"
  std::optional<QString> contentSha256;
  QStringList warnings;
  QList<ReserveInvoiceSuggestion> items;

  // `confirmed`: stored financials the user already confirmed (every bound row is accepted).
  // Throws JsonTypeError for a value of the wrong type.
  static ReserveInvoiceAnalysis fromJson(const QJsonObject& json, bool confirmed = false,
                                         const QString& currency = QStringLiteral("IRT"));

  // Accepted rows with a package, grouped by package id in the order the ids first appear.
  std::vector<std::pair<qint64, QList<ReserveInvoiceSuggestion>>> rowsByPackage() const;
  // The limits checked before financials are sent; throws StateError with the first violation.
  void validate() const;
  // "invoiceCurrency", "amountsCurrency" ("IRT"), the five amounts and the rows; warnings, hash
  // and candidates are not sent.
  QJsonObject toFinancialJson() const;

  bool operator==(const ReserveInvoiceAnalysis&) const = default;
};

// The identity of one stored attachment: an id above 0 and a 64-digit lower-case SHA-256.
struct ReserveInvoiceReference {
  qint64 invoiceId = 0;
  QString contentSha256;

  // "id" (or "invoiceId" when "id" is absent or null) and "contentSha256"; none unless both are
  // valid.
  static std::optional<ReserveInvoiceReference> fromMetadata(const std::optional<QJsonObject>& map);
  bool operator==(const ReserveInvoiceReference&) const = default;
};

// A warning of the analysis as the Persian text shown; known codes are translated.
QString invoiceWarning(const QJsonValue& value);

// Deep equality of JSON values where an integer equals the real number of the same value
// (a server's 1500 and a typed 1500.0).
bool invoiceJsonEqual(const QJsonValue& a, const QJsonValue& b);

}  // namespace brivel
