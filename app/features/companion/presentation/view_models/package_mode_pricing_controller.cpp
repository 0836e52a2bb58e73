/*
 * Keeps the amounts as typed text and turns them into numbers only when they are read. The
 * constructor makes one row per id from modeIds(), and no row is added or removed afterwards, so
 * the setters look a row up by id and ignore an unknown one. value() parses the rows that are
 * switched on and cheapest() builds on it. Neither checks the amounts, so validate() has to pass
 * before their results are relied on.
 */
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"

#include <algorithm>
#include <utility>

#include "app/core/utils/digits.h"

namespace brivel {
namespace {

// A zero amount opens as an empty field, and amountOf() reads an empty field back as 0.
QString pricingAmountText(double amount) { return amount > 0 ? formatAmount(amount) : QString(); }

}  // namespace

PackageModePricingController::PackageModePricingController(QList<CompanionPackageModePrice> prices, double fallbackPrice, double fallbackPrePayment,
                                                           QList<int> fallbackModeIds, QObject* parent)
    : QObject(parent) {
  for (const int id : modeIds()) {
    Row row;
    row.id = id;
    const auto own = std::find_if(prices.cbegin(), prices.cend(), [id](const CompanionPackageModePrice& p) { return p.companionAssistanceTypeId == id; });
    if (own != prices.cend()) {
      row.enabled = true;
      row.priceText = pricingAmountText(own->price);
      row.prePaymentText = pricingAmountText(own->prePaymentPrice);
    } else if (prices.isEmpty() && fallbackPrice > 0 && fallbackModeIds.contains(id)) {
      // Reached only when the package has no mode price at all: with a price stored for 38 alone,
      // 39 opens switched off even if fallbackModeIds contains it.
      row.enabled = true;
      row.priceText = pricingAmountText(fallbackPrice);
      row.prePaymentText = pricingAmountText(fallbackPrePayment);
    }
    rows_.append(row);
  }
}

QList<int> PackageModePricingController::modeIds() {
  QList<int> ids;
  for (const CompanionLookupOption& mode : companion_services::packageDeliveryModes()) ids.append(mode.id);
  return ids;
}

const PackageModePricingController::Row* PackageModePricingController::row(int id) const {
  for (const Row& r : rows_)
    if (r.id == id) return &r;
  return nullptr;
}

PackageModePricingController::Row* PackageModePricingController::find(int id) {
  for (Row& r : rows_)
    if (r.id == id) return &r;
  return nullptr;
}

// toLongLong() answers 0 for an empty string and for digits beyond the qint64 range, so validate()
// refuses both as a price.
qint64 PackageModePricingController::amountOf(const QString& text) { return amountDigits(text).toLongLong(); }

QList<CompanionPackageModePrice> PackageModePricingController::value() const {
  QList<CompanionPackageModePrice> out;
  for (const Row& r : rows_)
    if (r.enabled) out.append({r.id, double(amountOf(r.priceText)), double(amountOf(r.prePaymentText))});
  return out;
}

std::optional<CompanionPackageModePrice> PackageModePricingController::cheapest() const {
  const QList<CompanionPackageModePrice> enabled = value();
  if (enabled.isEmpty()) return std::nullopt;
  CompanionPackageModePrice best = enabled.first();
  for (const CompanionPackageModePrice& p : enabled)
    if (p.price < best.price) best = p;
  return best;
}

bool PackageModePricingController::validate() {
  formError_.clear();
  bool valid = true;
  int enabled = 0;
  for (Row& r : rows_) {
    r.priceError.clear();
    r.prePaymentError.clear();
    if (!r.enabled) continue;
    ++enabled;
    const qint64 price = amountOf(r.priceText);
    if (price < 1) {
      r.priceError = QStringLiteral("قیمت معتبر وارد کنید");
      valid = false;
    }
    // A prepayment equal to the price passes. With an empty price and a prepayment of 5, 5 > 0
    // adds this error to the price's own.
    if (amountOf(r.prePaymentText) > price) {
      r.prePaymentError = QStringLiteral("بیشتر از قیمت است");
      valid = false;
    }
  }
  if (enabled == 0) {
    formError_ = QStringLiteral("حداقل یک نحوه ارائه را فعال کنید.");
    valid = false;
  }
  // Sent on success too, because the errors of the previous run were cleared above.
  Q_EMIT changed();
  return valid;
}

void PackageModePricingController::setEnabled(int id, bool enabled) {
  Row* r = find(id);
  if (!r) return;
  // The texts stay, so switching a mode off and on again brings its amounts back.
  r->enabled = enabled;
  r->priceError.clear();
  r->prePaymentError.clear();
  formError_.clear();
  Q_EMIT changed();
}

void PackageModePricingController::setPriceText(int id, const QString& text) {
  if (Row* r = find(id)) r->priceText = text;
}

void PackageModePricingController::setPrePaymentText(int id, const QString& text) {
  if (Row* r = find(id)) r->prePaymentText = text;
}

void PackageModePricingController::clearError(int id) {
  Row* r = find(id);
  if (!r || (r->priceError.isEmpty() && r->prePaymentError.isEmpty())) return;
  r->priceError.clear();
  r->prePaymentError.clear();
  Q_EMIT changed();
}

}  // namespace brivel
