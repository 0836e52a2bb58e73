/*
 * Reads an invoice analysis from JSON, checks its limits and writes the financial body back.
 * ReserveInvoiceAnalysis::fromJson builds a suggestion from each object in "items", and each
 * suggestion reads its own candidates. choose can then rebind a row, and the accepted flag decides
 * whether rowsByPackage and toFinancialJson use its package. toFinancialJson does not call
 * validate, so a caller who needs the limits must run validate first. Unknown numbers stay empty
 * optionals and are written as null, not as zero.
 */
#include "app/core/reserves/domain/reserve_invoice_models.h"
#include "app/core/utils/exact_integer.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// Below 2^53 (about 9.007e15), so every whole amount up to this limit is held exactly by a double.
constexpr double kMaxAmount = 1e15;
const QString kNoFinalAmount = QStringLiteral("مبلغ نهایی فاکتور را وارد کنید.");
const QString kEmptyRowName = QStringLiteral("نام ردیف فاکتور خالی است.");
const QString kOutOfRange = QStringLiteral("مبلغ، تعداد یا درصد فاکتور معتبر نیست.");

QString textOr(const QJsonObject& json, const QString& key, const QString& fallback) {
  return jsonTextForm(json.value(key)).value_or(fallback);
}

QJsonValue orNull(const std::optional<double>& n) { return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null); }

bool inRange(const std::optional<double>& n, double low, double high, bool lowOpen = false) {
  if (!n) return true;
  if (!std::isfinite(*n)) return false;
  return (lowOpen ? *n > low : *n >= low) && *n <= high;
}

void require(bool ok, const QString& message) {
  if (!ok) throw StateError(message);
}

}  // namespace

ReserveInvoiceCandidate ReserveInvoiceCandidate::fromJson(const QJsonObject& json) {
  ReserveInvoiceCandidate c;
  c.id = strictInteger(json, QStringLiteral("id")).value_or(0);
  c.name = textOr(json, QStringLiteral("name"), {});
  c.service = textOr(json, QStringLiteral("service"), {});
  c.catalogUnitPrice = strictNumber(json, QStringLiteral("catalogUnitPrice"));
  return c;
}

// Works by exclusion: any source other than these three, even one this code does not know, is
// accepted once a package is bound.
bool ReserveInvoiceSuggestion::acceptedByDefault(const std::optional<qint64>& packageId, const QString& matchSource) {
  return packageId && matchSource != QLatin1String("review") && matchSource != QLatin1String("none") &&
         matchSource != QLatin1String("model");
}

ReserveInvoiceSuggestion ReserveInvoiceSuggestion::fromJson(const QJsonObject& json, bool confirmed, int index) {
  ReserveInvoiceSuggestion row;
  row.index = index;
  const QJsonValue rawSuggestion = json.value(QStringLiteral("suggestion"));
  // Anything but an object is read as an empty object, so a malformed suggestion does not stop the
  // row's own fields from being read.
  const QJsonObject s = rawSuggestion.isObject() ? rawSuggestion.toObject() : QJsonObject();
  // The first key wins even when it holds null.
  const QString idKey = json.contains(QStringLiteral("matchedPackageId")) ? QStringLiteral("matchedPackageId") : QStringLiteral("packageId");
  row.packageId = strictInteger(json, idKey);
  row.name = textOr(json, QStringLiteral("name"), {});
  row.quantity = strictNumber(json, QStringLiteral("quantity"));
  row.unitPrice = strictNumber(json, QStringLiteral("unitPrice"));
  row.netAmount = strictNumber(json, QStringLiteral("netAmount"));
  row.taxAmount = strictNumber(json, QStringLiteral("taxAmount"));
  row.taxPercent = strictNumber(json, QStringLiteral("taxPercent"));
  row.discountAmount = strictNumber(json, QStringLiteral("discountAmount"));
  // Presence of the key decides, not its value: a "totalAmount" holding null does not fall back to
  // "price".
  row.totalAmount = json.contains(QStringLiteral("totalAmount")) ? strictNumber(json, QStringLiteral("totalAmount"))
                                                                  : strictNumber(json, QStringLiteral("price"));
  row.catalogUnitPrice = strictNumber(s, QStringLiteral("catalogUnitPrice"));
  // Without a source, a bound row becomes "legacy", which acceptedByDefault lets through, and an
  // unbound row becomes "none". This must follow the reading of packageId.
  row.matchSource = jsonTextForm(s.value(QStringLiteral("matchSource")))
                        .value_or(row.packageId ? QStringLiteral("legacy") : QStringLiteral("none"));
  if (const std::optional<QJsonArray> list = strictArray(s, QStringLiteral("candidates")))
    for (const QJsonValue& c : *list)
      if (c.isObject()) row.candidates.append(ReserveInvoiceCandidate::fromJson(c.toObject()));
  // For confirmed financials the binding alone decides. A row with package 7 and source "review"
  // is accepted when confirmed is true and left unaccepted otherwise.
  row.accepted = confirmed ? row.packageId.has_value() : acceptedByDefault(row.packageId, row.matchSource);
  return row;
}

// Changes only the binding: the row's name, quantity and amounts stay as read from the invoice.
// Setting accepted here is what lets the package reach rowsByPackage and the financial body.
void ReserveInvoiceSuggestion::choose(const ReserveInvoiceCandidate& candidate) {
  packageId = candidate.id;
  catalogUnitPrice = candidate.catalogUnitPrice;
  matchSource = QStringLiteral("manual");
  accepted = true;
}

QJsonObject ReserveInvoiceSuggestion::toFinancialJson() const {
  // A row that is not accepted is still written with its name and amounts; only its package id
  // becomes null.
  return QJsonObject{
      {QStringLiteral("name"), name.trimmed()},
      {QStringLiteral("matchedPackageId"), accepted && packageId ? QJsonValue(*packageId) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("quantity"), orNull(quantity)},
      {QStringLiteral("unitPrice"), orNull(unitPrice)},
      {QStringLiteral("netAmount"), orNull(netAmount)},
      {QStringLiteral("discountAmount"), orNull(discountAmount)},
      {QStringLiteral("taxAmount"), orNull(taxAmount)},
      {QStringLiteral("taxPercent"), orNull(taxPercent)},
      {QStringLiteral("totalAmount"), orNull(totalAmount)},
  };
}

ReserveInvoiceAnalysis ReserveInvoiceAnalysis::fromJson(const QJsonObject& json, bool confirmed, const QString& currency) {
  ReserveInvoiceAnalysis a;
  a.finalAmount = strictNumber(json, QStringLiteral("finalAmount"));
  a.subtotal = strictNumber(json, QStringLiteral("subtotal"));
  a.taxAmount = strictNumber(json, QStringLiteral("taxAmount"));
  a.taxPercent = strictNumber(json, QStringLiteral("taxPercent"));
  a.discountAmount = strictNumber(json, QStringLiteral("discountAmount"));
  a.invoiceCurrency = textOr(json, QStringLiteral("invoiceCurrency"), currency);
  a.contentSha256 = strictString(json, QStringLiteral("contentSha256"));
  if (const std::optional<QJsonArray> warnings = strictArray(json, QStringLiteral("warnings")))
    for (const QJsonValue& w : *warnings) a.warnings.append(invoiceWarning(w));
  // The index counts skipped entries too: for an object, a string and an object, the two rows get
  // indexes 0 and 2. It can therefore differ from a row's position in items.
  if (const std::optional<QJsonArray> items = strictArray(json, QStringLiteral("items")))
    for (int i = 0; i < items->size(); ++i)
      if (items->at(i).isObject()) a.items.append(ReserveInvoiceSuggestion::fromJson(items->at(i).toObject(), confirmed, i));
  return a;
}

std::vector<std::pair<qint64, QList<ReserveInvoiceSuggestion>>> ReserveInvoiceAnalysis::rowsByPackage() const {
  // A vector of pairs keeps the order of first appearance, which a map or hash would lose.
  // Accepted rows with packages 7, 3, 7 give package 7 with two rows, then package 3 with one.
  std::vector<std::pair<qint64, QList<ReserveInvoiceSuggestion>>> out;
  for (const ReserveInvoiceSuggestion& row : items) {
    if (!row.accepted || !row.packageId) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == *row.packageId; });
    if (it == out.end()) {
      out.emplace_back(*row.packageId, QList<ReserveInvoiceSuggestion>{});
      // emplace_back may reallocate and invalidates the old end iterator, so the position has to
      // be taken again before it is used.
      it = out.end() - 1;
    }
    it->second.append(row);
  }
  return out;
}

void ReserveInvoiceAnalysis::validate() const {
  // Comes before the range checks because inRange would let a missing final amount pass.
  require(finalAmount.has_value(), kNoFinalAmount);
  for (const auto* amount : {&finalAmount, &subtotal, &taxAmount, &discountAmount}) require(inRange(*amount, 0, kMaxAmount), kOutOfRange);
  require(inRange(taxPercent, 0, 100), kOutOfRange);
  // Rows that are not accepted are checked as well, since toFinancialJson sends them too.
  for (const ReserveInvoiceSuggestion& row : items) {
    require(!row.name.trimmed().isEmpty(), kEmptyRowName);
    // Quantity is the one number that must be above zero; the amounts may be zero.
    require(inRange(row.quantity, 0, kMaxAmount, true), kOutOfRange);
    require(inRange(row.taxPercent, 0, 100), kOutOfRange);
    for (const auto* amount : {&row.unitPrice, &row.netAmount, &row.taxAmount, &row.discountAmount, &row.totalAmount})
      require(inRange(*amount, 0, kMaxAmount), kOutOfRange);
  }
}

QJsonObject ReserveInvoiceAnalysis::toFinancialJson() const {
  QJsonArray rows;
  for (const ReserveInvoiceSuggestion& row : items) rows.append(row.toFinancialJson());
  // "amountsCurrency" is fixed whatever invoiceCurrency says: the latter only records the unit
  // printed on the file, and no amount is converted here.
  return QJsonObject{
      {QStringLiteral("invoiceCurrency"), invoiceCurrency}, {QStringLiteral("amountsCurrency"), QStringLiteral("IRT")},
      {QStringLiteral("subtotal"), orNull(subtotal)},       {QStringLiteral("taxAmount"), orNull(taxAmount)},
      {QStringLiteral("taxPercent"), orNull(taxPercent)},   {QStringLiteral("discountAmount"), orNull(discountAmount)},
      {QStringLiteral("finalAmount"), orNull(finalAmount)}, {QStringLiteral("items"), rows},
  };
}

std::optional<ReserveInvoiceReference> ReserveInvoiceReference::fromMetadata(const std::optional<QJsonObject>& map) {
  if (!map) return std::nullopt;
  QJsonValue id = map->value(QStringLiteral("id"));
  if (id.isUndefined() || id.isNull()) id = map->value(QStringLiteral("invoiceId"));
  // Only a JSON number is accepted, so an id sent as text yields no reference.
  const std::optional<qint64> read = id.isDouble() ? truncatedInteger(id.toDouble()) : std::nullopt;
  if (!read) return std::nullopt;
  const qint64 invoiceId = *read;
  // Lower-casing before the match lets an upper-case hash through and stores it in the one form
  // the reference allows, so equal hashes compare equal.
  const QString hash = jsonTextForm(map->value(QStringLiteral("contentSha256"))).value_or(QString()).toLower();
  static const QRegularExpression hex(QStringLiteral("^[a-f0-9]{64}$"));
  if (invoiceId <= 0 || !hex.match(hash).hasMatch()) return std::nullopt;
  return ReserveInvoiceReference{invoiceId, hash};
}

QString invoiceWarning(const QJsonValue& value) {
  QString text;
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    // "message" wins over "code"; an object with neither gives an empty text.
    text = jsonTextForm(o.value(QStringLiteral("message"))).value_or(jsonTextForm(o.value(QStringLiteral("code"))).value_or(QString()));
  } else {
    text = jsonTextForm(value).value_or(QStringLiteral("null"));
  }
  static const QList<std::pair<const char*, const char*>> known = {
      {"INVOICE_NUMBER_UNREADABLE", "بعضی اعداد خوانا نبودند؛ فیلدهای خالی را دستی بررسی کنید."},
      {"INVOICE_CATALOG_TRUNCATED", "همهٔ کاتالوگ در تحلیل بررسی نشده است؛ جست\u200cوجوی دستی در دسترس است."},
      {"SPREADSHEET_CACHED_FORMULAS", "برای سلول\u200cهای فرمولدار اکسل، مقدار ذخیره\u200cشدهٔ سلول خوانده شده است."},
  };
  // The comparison runs on the text whichever way it was obtained, so a bare string holding a
  // known code is translated like an object's "code". Other text is returned unchanged.
  for (const auto& [code, shown] : known)
    if (text == QLatin1String(code)) return QString::fromUtf8(shown);
  return text;
}

bool invoiceJsonEqual(const QJsonValue& a, const QJsonValue& b) {
  if (a.isObject() && b.isObject()) {
    const QJsonObject x = a.toObject(), y = b.toObject();
    // With equal sizes, finding every key of x in y proves the key sets are the same, so y needs
    // no second pass.
    if (x.size() != y.size()) return false;
    for (auto it = x.begin(); it != x.end(); ++it)
      if (!y.contains(it.key()) || !invoiceJsonEqual(it.value(), y.value(it.key()))) return false;
    return true;
  }
  if (a.isArray() && b.isArray()) {
    const QJsonArray x = a.toArray(), y = b.toArray();
    if (x.size() != y.size()) return false;
    // Order counts in arrays: the same elements in another order are not equal.
    for (int i = 0; i < x.size(); ++i)
      if (!invoiceJsonEqual(x.at(i), y.at(i))) return false;
    return true;
  }
  if (a.isDouble() && b.isDouble()) {
    // Two values stored as integers are compared as integers, because doubles merge neighbours
    // above 2^53: 9007199254740992 and 9007199254740993 would look equal. A mixed pair such as
    // 1500 and 1500.0 is compared as doubles.
    const bool ai = a.toVariant().typeId() == QMetaType::LongLong, bi = b.toVariant().typeId() == QMetaType::LongLong;
    if (ai && bi) return a.toInteger() == b.toInteger();
    return a.toDouble() == b.toDouble();
  }
  // Reached by other types and by mixed ones, so the text "1500" does not equal the number 1500.
  return a == b;
}

}  // namespace brivel
