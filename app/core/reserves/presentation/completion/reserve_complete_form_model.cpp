/*
 * Works out a completion's amounts and package list from the opening inputs and a set of editable
 * fields, and checks them before a submit. Removals and additions are kept as differences beside
 * the given packages, so packages(), online() and the sums are computed afresh on each call.
 * Removing, restoring and picking packages end in syncTotal(), which renews the final amount
 * unless the user typed one; onFinalChanged() then lets the received amount follow. validate()
 * reads the same derived values and gives either a message or the body to send.
 */
#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "app/core/utils/digits.h"

namespace brivel {
namespace {

// Rounds to a whole amount, halves away from zero: 1250.5 becomes 1251.
qint64 roundedToman(double value) { return qint64(std::llround(value)); }

bool containsId(const QList<ReserveCompletionPackage>& rows, qint64 id) {
  return std::any_of(rows.cbegin(), rows.cend(), [id](const ReserveCompletionPackage& row) { return row.id == id; });
}

}  // namespace

// An empty kind compares unequal to both values, so it too ends up without a limit.
std::optional<int> reservePackageLimit(std::optional<ReserveKind> kind) {
  if (kind == ReserveKind::coach || kind == ReserveKind::groomer) return 5;
  return std::nullopt;
}

// The received field opens with what the online payment leaves: a total of 500000 with 200000 paid
// online gives 300000, and a payment covering the total leaves it empty. No edited flag is set, so
// both amounts still follow later package changes.
ReserveCompleteFormModel::ReserveCompleteFormModel(ReserveCompleteFormInputs inputs) : inputs_(std::move(inputs)) {
  // analysisPackages() dereferences the catalogue unchecked, so a null pointer becomes an empty
  // list here.
  if (!inputs_.catalog) inputs_.catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  fields_.finalText = formatAmount(double(inputs_.total));
  if (inputs_.onlinePaid < inputs_.total) fields_.receivedText = formatAmount(double(inputs_.total - inputs_.onlinePaid));
  if (inputs_.boarding && inputs_.boarding->days >= 1) fields_.daysText = QString::number(inputs_.boarding->days);
}

// Text that does not parse counts as 0 here; validate() parses the field itself to tell that case
// from a typed zero.
qint64 ReserveCompleteFormModel::finalValue() const { return parseAmount(fields_.finalText).value_or(0); }

// The static empty list gives operator mode something to return by reference, so callers can loop
// without asking whether packages are set.
const QList<ReserveCompletionPackage>& ReserveCompleteFormModel::ownPackages() const {
  static const QList<ReserveCompletionPackage> none;
  return inputs_.packages ? *inputs_.packages : none;
}

QList<ReserveCompletionPackage> ReserveCompleteFormModel::packages() const {
  QList<ReserveCompletionPackage> out;
  for (const ReserveCompletionPackage& row : ownPackages())
    if (!fields_.removedIds.contains(row.id)) out.append(row);
  out.append(fields_.added);
  return out;
}

QList<ReserveCompletionPackage> ReserveCompleteFormModel::removedOwnPackages() const {
  QList<ReserveCompletionPackage> out;
  for (const ReserveCompletionPackage& row : ownPackages())
    if (fields_.removedIds.contains(row.id)) out.append(row);
  return out;
}

qint64 ReserveCompleteFormModel::packageTotal() const {
  qint64 sum = 0;
  for (const ReserveCompletionPackage& row : packages()) sum += row.price;
  return sum;
}

qint64 ReserveCompleteFormModel::addedTotal() const {
  qint64 sum = 0;
  for (const ReserveCompletionPackage& row : fields_.added) sum += row.price;
  return sum;
}

// Covers own rows only. An added row that is removed is erased from the added list, so it drops
// out of addedTotal() and must not be subtracted again.
qint64 ReserveCompleteFormModel::removedTotal() const {
  qint64 sum = 0;
  for (const ReserveCompletionPackage& row : removedOwnPackages()) sum += row.price;
  return sum;
}

// A removed package takes its online share with it: 300000 paid online, less a removed row's
// 120000, leaves 180000. The inner max keeps the upper bound from falling below 0, since
// std::clamp requires ordered bounds.
qint64 ReserveCompleteFormModel::online() const {
  qint64 removedShare = 0;
  for (const ReserveCompletionPackage& row : removedOwnPackages()) removedShare += row.onlineAmount;
  return std::clamp<qint64>(inputs_.onlinePaid - removedShare, 0, std::max<qint64>(0, inputs_.onlinePaid));
}

// A typed amount wins even with notReceived set, so a part payment can stand beside a debt. It is
// returned unclamped; collected() and validate() handle its range. Without one, notReceived means
// 0 and otherwise the whole remainder counts as received.
qint64 ReserveCompleteFormModel::receivedValue() const {
  if (const std::optional<qint64> typed = parseAmount(fields_.receivedText)) return *typed;
  if (fields_.notReceived) return 0;
  return std::clamp<qint64>(finalValue() - online(), 0, kMaxAmount);
}

qint64 ReserveCompleteFormModel::maxDebt() const { return std::max<qint64>(0, inputs_.debtBasePrice - online()); }

// With a base of 200000, 50000 a day and 3 days the start is 350000; adding a package of 80000 and
// removing one of 30000 gives 400000. Days that do not parse leave the opening total as the start.
qint64 ReserveCompleteFormModel::automaticFinal() const {
  qint64 start = inputs_.total;
  if (inputs_.boarding) {
    if (const std::optional<qint64> days = parseAmount(fields_.daysText))
      start = roundedToman(inputs_.boarding->base + inputs_.boarding->daily * double(*days));
  }
  return start + addedTotal() - removedTotal();
}

bool ReserveCompleteFormModel::isAdded(qint64 id) const { return containsId(fields_.added, id); }

// Refills the received field from the new remainder until the user types in it. An empty text is
// right both for notReceived and for nothing due, as receivedValue() reads it as 0 in either case.
void ReserveCompleteFormModel::onFinalChanged() {
  if (!fields_.receivedEdited) {
    const qint64 rest = remainder();
    fields_.receivedText = fields_.notReceived || rest < 1 ? QString() : formatAmount(double(rest));
  }
  fields_.error.reset();
}

// A typed final amount stays, but onFinalChanged() must run even then: removing a package can
// lower online() and so raise the remainder.
void ReserveCompleteFormModel::syncTotal() {
  if (!fields_.finalEdited) fields_.finalText = formatAmount(double(automaticFinal()));
  onFinalChanged();
}

void ReserveCompleteFormModel::editFinal(const QString& text) {
  fields_.finalText = text;
  fields_.finalEdited = true;
  onFinalChanged();
}

void ReserveCompleteFormModel::editReceived(const QString& text) {
  fields_.receivedText = text;
  fields_.receivedEdited = true;
  fields_.error.reset();
}

// Days that parse replace even a typed final amount, and finalEdited keeps its value. Days that do
// not parse leave the last final amount standing.
void ReserveCompleteFormModel::editDays(const QString& text) {
  fields_.daysText = text;
  // The typed days count like a package change: the same rule makes the final amount, so neither
  // the stay nor the packages silently drop out of it.
  if (parseAmount(text)) fields_.finalText = formatAmount(double(automaticFinal()));
  onFinalChanged();
}

// Either way the switch drops a typed received amount and lets the field follow again: on empties
// it, off fills in the full remainder.
void ReserveCompleteFormModel::setNotReceived(bool value) {
  fields_.notReceived = value;
  fields_.receivedRequired = false;
  fields_.receivedEdited = false;
  const qint64 rest = finalValue() - online();
  fields_.receivedText = value || rest < 1 ? QString() : formatAmount(double(rest));
  fields_.error.reset();
}

void ReserveCompleteFormModel::recomputeFinal() {
  fields_.finalEdited = false;
  syncTotal();
}

// An added row is simply erased, while an own row is only noted by id so that it can be restored
// and sent as a removal. userRemovedIds records both, which makes analysisPackages() demand an
// explicit restore before an invoice brings the package back.
void ReserveCompleteFormModel::removePackage(qint64 id) {
  if (!fields_.userRemovedIds.contains(id)) fields_.userRemovedIds.append(id);
  const auto added = std::find_if(fields_.added.begin(), fields_.added.end(), [id](const ReserveCompletionPackage& row) { return row.id == id; });
  if (added != fields_.added.end())
    fields_.added.erase(added);
  else if (!fields_.removedIds.contains(id))
    fields_.removedIds.append(id);
  syncTotal();
}

// The row itself stays in the inputs, so clearing the marks brings it back at its old position in
// packages().
void ReserveCompleteFormModel::restorePackage(qint64 id) {
  fields_.removedIds.removeAll(id);
  fields_.userRemovedIds.removeAll(id);
  syncTotal();
}

// The limit is checked before any list changes, so a refused pick adds nothing, not even a part of
// it. A pick with nothing new returns true and leaves the fields alone.
bool ReserveCompleteFormModel::addPicked(const QList<ReserveCompletionPackage>& picked) {
  QList<qint64> held;
  for (const ReserveCompletionPackage& row : packages()) held.append(row.id);
  // One per id: the first position, the last data.
  QList<ReserveCompletionPackage> kept;
  for (const ReserveCompletionPackage& row : picked) {
    if (held.contains(row.id)) continue;
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const ReserveCompletionPackage& k) { return k.id == row.id; });
    if (same != kept.end())
      *same = row;
    else
      kept.append(row);
  }
  if (kept.isEmpty()) return true;
  // Held rows count too: under a limit of 5, 4 held and 2 new ones make 6 and are refused.
  if (const std::optional<int> limit = reservePackageLimit(inputs_.kind); limit && held.size() + kept.size() > *limit) {
    fields_.error = QStringLiteral("حداکثر ") + toPersianDigits(QString::number(*limit)) + QStringLiteral(" پکیج قابل انتخاب است.");
    return false;
  }
  for (const ReserveCompletionPackage& row : kept) {
    fields_.userRemovedIds.removeAll(row.id);
    // An own package picked again is un-removed, not appended; otherwise its id would be sent both
    // as added and as removed.
    if (fields_.removedIds.contains(row.id))
      fields_.removedIds.removeAll(row.id);
    else
      fields_.added.append(row);
  }
  syncTotal();
  return true;
}

std::optional<ReserveCompletionPackage> ReserveCompleteFormModel::ownPackage(qint64 id) const {
  for (const ReserveCompletionPackage& row : ownPackages())
    if (row.id == id) return row;
  return std::nullopt;
}

// Changes nothing in the model. The first accepted row that cannot be honoured refuses the whole
// analysis, so the caller never applies half of it.
std::variant<QString, QList<ReserveCompletionPackage>> ReserveCompleteFormModel::analysisPackages(
    const ReserveInvoiceAnalysis& analysis) const {
  const QList<ReserveCompletionPackage> current = packages();
  QList<ReserveCompletionPackage> chosen;
  for (const ReserveInvoiceSuggestion& row : analysis.items) {
    if (!row.accepted || !row.packageId) continue;
    const qint64 id = *row.packageId;
    if (fields_.userRemovedIds.contains(id) && !row.restore)
      return QStringLiteral("پکیج «") + row.name +
             QStringLiteral("» را قبلاً برداشته\u200cاید؛ بازگردانی را صریحاً تأیید یا پیشنهاد را رد کنید.");
    // Several invoice rows may name one package; it is taken once, and one already held is not
    // added again.
    if (containsId(current, id) || containsId(chosen, id)) continue;
    // Searched in order: own rows, removed ones included, then the catalogue, then the row's
    // candidates, of which only one with a catalogue price can be used.
    std::optional<ReserveCompletionPackage> package = ownPackage(id);
    if (!package) {
      const QList<ReserveCompletionPackage>& catalog = *inputs_.catalog;
      const auto found = std::find_if(catalog.cbegin(), catalog.cend(), [id](const ReserveCompletionPackage& r) { return r.id == id; });
      if (found != catalog.cend()) package = *found;
    }
    if (!package) {
      const auto candidate = std::find_if(row.candidates.cbegin(), row.candidates.cend(),
                                          [id](const ReserveInvoiceCandidate& c) { return c.id == id; });
      if (candidate != row.candidates.cend() && candidate->catalogUnitPrice) {
        ReserveCompletionPackage built;
        built.id = id;
        built.name = candidate->name;
        built.serviceName = candidate->service;
        built.price = roundedToman(*candidate->catalogUnitPrice);
        package = built;
      }
    }
    if (!package || !package->unavailableReason.isEmpty())
      return QStringLiteral("پکیج «") + row.name + QStringLiteral("» در کاتالوگ معتبر مرکز موجود نیست؛ تطبیق ردیف را بررسی کنید.");
    chosen.append(*package);
  }
  if (const std::optional<int> limit = reservePackageLimit(inputs_.kind); limit && chosen.size() + current.size() > *limit)
    return QStringLiteral("تعداد پکیج\u200cهای پذیرفته\u200cشده از سقف ") + toPersianDigits(QString::number(*limit)) +
           QStringLiteral(" بیشتر است؛ انتخاب\u200cها را بازبینی کنید.");
  return chosen;
}

// Expects the list analysisPackages() built, since rows are appended here without a check for
// duplicates or the limit.
void ReserveCompleteFormModel::applyAnalysis(const QList<ReserveCompletionPackage>& chosen, bool takeInvoiceAmount,
                                             std::optional<double> invoiceAmount) {
  for (const ReserveCompletionPackage& row : chosen) {
    fields_.userRemovedIds.removeAll(row.id);
    if (fields_.removedIds.contains(row.id))
      fields_.removedIds.removeAll(row.id);
    else
      fields_.added.append(row);
  }
  if (takeInvoiceAmount && invoiceAmount) {
    // The on-site amount follows the new final amount as it follows any other (the remainder
    // after the online payment) unless the user typed one: an emptied field read as nothing due.
    fields_.finalText = formatAmount(double(roundedToman(*invoiceAmount)));
    // Marked as edited so that later package changes do not recompute over the invoice's amount.
    fields_.finalEdited = true;
  }
  fields_.error.reset();
  onFinalChanged();
}

// The order carries meaning: the received amount is compared with what is due only once that is
// known not to be negative, and the debt only once the received amount lies within it.
std::variant<QString, ReserveCompleteInput> ReserveCompleteFormModel::validate() const {
  if (fields_.added.size() > kMaxChanges || fields_.removedIds.size() > kMaxChanges)
    return QStringLiteral("در یک تکمیل حداکثر ۱۰۰ افزودن و ۱۰۰ حذف پکیج مجاز است.");
  const std::optional<qint64> typedFinal = parseAmount(fields_.finalText);
  if (!typedFinal || *typedFinal < 0 || *typedFinal > kMaxAmount)
    return QStringLiteral("مبلغ نهایی بین صفر و ۱٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰ تومان وارد شود.");
  if (inputs_.packages) {
    const int minimum = inputs_.kind ? minimumPackages(*inputs_.kind) : 1;
    if (packages().size() < minimum)
      return QStringLiteral("حداقل یک پکیج اصلی باید باقی بماند؛ برای جایگزینی ابتدا پکیج جدید انتخاب کنید.");
  }
  // Only removed own packages need a reason; taking out one that was added in this form does not.
  const QString reason = fields_.removalReasonText.trimmed();
  if (!fields_.removedIds.isEmpty() && (reason.isEmpty() || reason.size() > kMaxReason))
    return QStringLiteral("علت برداشتن پکیج را بنویسید (حداکثر ۱۰۰۰ کاراکتر).");
  const qint64 finalAmount = *typedFinal;
  const qint64 due = finalAmount - online();
  if (due < 0)
    return QStringLiteral("مبلغ نهایی نمی\u200cتواند کمتر از مبلغی باشد که مشتری آنلاین پرداخت کرده است (") +
           formatAmount(double(online())) + QStringLiteral(" تومان).");
  if (fields_.receivedRequired && due > 0 && !parseAmount(fields_.receivedText))
    return QStringLiteral("مبلغی را که واقعاً در محل دریافت کرده\u200cاید وارد کنید؛ اگر دریافت نکرده\u200cاید صفر وارد کنید.");
  // With a final amount of 500000 and 200000 paid online, 300000 is due; receiving 100000 leaves
  // 200000, which under notReceived must not pass maxDebt(). With nothing due, text left in the
  // received field is ignored.
  const qint64 received = due == 0 ? 0 : receivedValue();
  if (received < 0 || received > due)
    return QStringLiteral("مبلغ دریافتی باید بین صفر و ") + formatAmount(double(due)) +
           QStringLiteral(" تومان (مبلغ نهایی منهای پرداخت آنلاین) باشد.");
  if (fields_.notReceived && due - received > maxDebt())
    return QStringLiteral("بدهی مشتری نمی\u200cتواند بیشتر از ") + formatAmount(double(maxDebt())) +
           QStringLiteral(" تومان (قیمت رزرو منهای پرداخت آنلاین) باشد. مبلغ دریافتی در محل را بیشتر کنید یا مبلغ نهایی را کم کنید.");
  const QString note = fields_.noteText.trimmed();
  if (note.size() > kMaxNote) return QStringLiteral("توضیحات حداکثر ۵۰۰ کاراکتر است.");

  QList<qint64> addIds;
  for (const ReserveCompletionPackage& row : fields_.added) addIds.append(row.id);
  return ReserveCompleteInput(finalAmount, received, due > 0 ? fields_.notReceived : false,
                              note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                              ReservePackageChanges(addIds, fields_.removedIds, reason));
}

}  // namespace brivel
