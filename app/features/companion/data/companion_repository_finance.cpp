// CompanionRepository's finance: the centre's and the boarding centres' finance reports with the
// bank cards, banks and settlements around them, one settlement's details.
#include "app/features/companion/data/companion_repository.h"

#include <QJsonArray>

#include <algorithm>
#include <exception>

#include "app/core/finance/bank_card_service.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_repository_tasks.h"
#include "app/features/companion/domain/companion_finance_rows.h"

namespace brivel {

using namespace companion_json;

// --- Finance ---------------------------------------------------------------------------------

QCoro::Task<QJsonObject> CompanionRepository::financeReport(bool pansion, std::optional<int> pansionId, std::optional<bool> permitted) {
  HttpClient& transport = transport_;
  QueryItems query;
  QString path = QStringLiteral("/api/Companion/FinanceCompanion");
  // Each report has its own filter: pansionId is ignored for the centre and `permitted` for
  // boarding centres. An unset filter sends no parameter, so the report comes back unfiltered,
  // while `permitted` false is sent as "false".
  if (pansion) {
    path = QStringLiteral("/api/Provider/PansionFinance");
    if (pansionId) query.append({QStringLiteral("pansionId"), QString::number(*pansionId)});
  } else if (permitted) {
    query.append({QStringLiteral("Permitted"), *permitted ? QStringLiteral("true") : QStringLiteral("false")});
  }
  const QString refused = pansion ? QStringLiteral("دسترسی ندارید.") : QStringLiteral("این حساب به کلینیک/نمایندگی متصل نیست.");
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await transport.get(path, std::move(query));
  } catch (const HttpError& error) {
    // The caught reference ends with the handler, so a clone carries the error to the code after
    // it.
    failed = error.clone();
  }
  if (failed) {
    // The status may be absent. An empty optional equals neither 404 nor 403, so such a failure
    // keeps the general sentence.
    const std::optional<int> status = failed->statusCode();
    QString fallback = QStringLiteral("دریافت گزارش مالی انجام نشد.");
    // A 404 has its own meaning for the boarding report only; for the centre it keeps the general
    // sentence. A 403 is worded as a refusal for both.
    if (status == 404 && pansion) fallback = QStringLiteral("گزارش مالی پانسیون هنوز روی سرور فعال نشده است.");
    if (status == 403) fallback = refused;
    throw ApiFailure::fromDio(*failed, fallback);
  }
  const QJsonObject body = asMap(response->data);
  // The server's own words: the readable text has its English codes already translated.
  const QJsonObject first = asMap(jsonArray(body, {"messages", "errors"}).first());
  // The two texts are joined with a space so that one search covers both the top-level message and
  // the first listed one.
  const QString message = text(body, {"message"}) + QLatin1Char(' ') + text(first, {"item1", "message"});
  if (message.contains(QLatin1String("accessdenied"), Qt::CaseInsensitive)) {
    // The code names no sentence of its own for this report: the centre's refusal does.
    const ApiFailure read = ApiFailure::fromResponse(*response, refused);
    throw ApiFailure(refused, read.method(), read.path(), read.statusCode(), read.body(), read.kind());
  }
  // Only a JSON false counts as a refusal. A body with no "isSuccess" at all passes on to
  // unwrapMap.
  if (body.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(*response, refused);
  co_return unwrapMap(response->data);
}

QCoro::Task<FinanceData> CompanionRepository::loadFinance(bool pansion, std::optional<int> pansionId, std::optional<bool> school) {
  const QueryItems newestFirst{{QStringLiteral("SortBy"), QStringLiteral("1")}};
  // The main report is the only one of the six not wrapped: without it there is nothing to show.
  // The others fall back to an empty value when they fail. All are started before the first is
  // awaited, so the waits overlap.
  auto mainTask = financeReport(pansion, pansionId, std::nullopt);
  // The centre's report is asked for again with Permitted=false here and Permitted=true below, for
  // the totals used further down. Boarding reports take no such filter, so they get a ready empty
  // object.
  auto unsettledTask = pansion ? companionReady(QJsonObject())
                               : companionSafely(financeReport(false, std::nullopt, false), QJsonObject());
  auto settledTask = pansion ? companionReady(QJsonObject())
                             : companionSafely(financeReport(false, std::nullopt, true), QJsonObject());
  auto cardsTask = companionSafely(getCollection(QStringLiteral("/api/EndUser/UserBankCard"), 100, newestFirst), CompanionRawCollection());
  auto banksTask = companionSafely(getCollection(QStringLiteral("/api/Common/BankCard"), 200), CompanionRawCollection());
  const QString settlementPath = pansion ? QStringLiteral("/api/Provider/PansionSettlement") : QStringLiteral("/api/Companion/Settlement");
  auto settlementsTask = companionSafely(getCollection(settlementPath, 100, newestFirst), CompanionRawCollection());

  QJsonObject report;
  // The failure is captured, not thrown, so the other five tasks are still awaited before this
  // method leaves.
  const CompanionFailure mainFailure = co_await companionCapture(std::move(mainTask), &report);
  const QJsonObject unsettled = co_await std::move(unsettledTask);
  const QJsonObject settled = co_await std::move(settledTask);
  const CompanionRawCollection cards = co_await std::move(cardsTask);
  const CompanionRawCollection banks = co_await std::move(banksTask);
  const CompanionRawCollection settlements = co_await std::move(settlementsTask);
  // Rethrown only now that no task is left running. Nothing below, lastPansions_ included, is
  // touched after a failed report.
  if (mainFailure) std::rethrow_exception(mainFailure.error);

  if (pansion) {
    QList<PansionFinanceInfo> pansions;
    // The array is named in the loop's own initialiser so that it lives as long as the loop.
    // Entries that are not objects are skipped.
    for (const QJsonArray jsonList = report.value(QLatin1StringView("pansions")).toArray(); const QJsonValue& row : jsonList)
      if (row.isObject()) pansions.append(PansionFinanceInfo::fromJson(row.toObject()));
    // Replaced only by a boarding report; a centre report leaves the earlier list in place.
    lastPansions_ = std::move(pansions);
  }

  FinanceData data;
  for (const QJsonObject& row : companion_finance::financeRows(report)) {
    FinanceTransaction t = companion_finance::toFinanceTransaction(row);
    if (t.isPansion != pansion) continue;
    // With `school` unset both kinds stay. With it set, only rows of that kind reach the list and
    // the sums below.
    if (school && t.isSchool != *school) continue;
    data.transactions.append(std::move(t));
  }
  // Newest first, with undated rows after the dated ones. Two undated rows compare as equal, which
  // keeps the ordering valid, and the stable sort leaves equals in the order they came.
  std::stable_sort(data.transactions.begin(), data.transactions.end(), [](const FinanceTransaction& a, const FinanceTransaction& b) {
    if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
    return a.date && *a.date > *b.date;
  });
  // Summed over the filtered rows only. A settled row with a provider share of 80 and an unsettled
  // one of 50 give settledSum 80 and unsettledSum 50.
  double unsettledSum = 0;
  double settledSum = 0;
  for (const FinanceTransaction& t : data.transactions) {
    data.totalIncome += t.totalAmount;
    data.siteShare += t.siteShare;
    (t.settled ? settledSum : unsettledSum) += t.providerShare;
  }
  data.itemCount = int(data.transactions.size());
  // The Permitted reports are requested without a school filter, so their totals cannot stand for
  // school rows alone. Boarding centres have no such reports. Both take the payable amount from
  // the rows.
  const bool bySums = pansion || school.value_or(false);
  // The server's own total is preferred for the centre. The sum of the rows is the fallback, for
  // instance when the unsettled report failed and is empty.
  data.payableAmount = bySums ? unsettledSum
                              : firstNumber({unsettled},
                                            {"totalCompanionShare", "availableBalance", "walletBalance", "balance", "settleableAmount", "payableAmount"},
                                            unsettledSum);
  data.settledAmount = pansion ? settledSum
                               : firstNumber({settled}, {"totalCompanionShare", "settledAmount", "paidAmount", "totalSettlement"}, settledSum);
  data.availableBalance = data.payableAmount;
  // Cards without a positive id are dropped, since updating, loading and deleting a card all go by
  // its id.
  for (const QJsonObject& row : cards.items)
    if (FinanceBankCard card = BankCardService::toCard(row); card.id > 0) data.bankCards.append(std::move(card));
  // A bank needs both a positive id and a prefix to be offered.
  for (const QJsonObject& row : banks.items)
    if (FinanceBankOption bank = BankCardService::toOption(row); bank.bankCardId > 0 && !bank.prefix.isEmpty()) data.bankOptions.append(std::move(bank));
  for (const QJsonObject& row : settlements.items) data.settlements.append(BankCardService::toSettlement(row));
  co_return data;
}

QCoro::Task<FinanceSettlement> CompanionRepository::loadSettlement(int id) {
  // Refused before a path is built from an id that names no record.
  if (id <= 0) throw StateError(QStringLiteral("رکورد تسویه معتبر نیست."));
  HttpClient& transport = transport_;
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await transport.get(QStringLiteral("/api/Companion/Settlement/") + QString::number(id));
  } catch (const HttpError& error) {
    // Cloned for the same reason as in financeReport: it is thrown after the handler has ended.
    failed = error.clone();
  }
  if (failed) throw ApiFailure::fromDio(*failed, QStringLiteral("دریافت جزئیات تسویه انجام نشد."));
  // A request that succeeded can still carry a refusal in its body; it is reported as missing
  // access.
  if (asMap(response->data).value(QLatin1StringView("isSuccess")) == QJsonValue(false))
    throw ApiFailure::fromResponse(*response, QStringLiteral("دسترسی به این تسویه مجاز نیست."));
  co_return BankCardService::toSettlement(unwrapMap(response->data));
}

QCoro::Task<void> CompanionRepository::addBankCard(QString cardHolderName, QString cardNumber, QString shebaNumber) {
  // The service's task is returned as it is. This is a plain function, not a coroutine, so the
  // arguments are moved straight through and failures surface where the caller awaits.
  return bankCardService_->add(std::move(cardHolderName), std::move(cardNumber), std::move(shebaNumber));
}

QCoro::Task<void> CompanionRepository::updateBankCard(QString cardHolderName, QString cardNumber, int id, QString shebaNumber) {
  // The service takes the id first, unlike this method; keep the order in mind when changing
  // either one.
  return bankCardService_->update(id, std::move(cardHolderName), std::move(cardNumber), std::move(shebaNumber));
}

QCoro::Task<FinanceBankCard> CompanionRepository::loadBankCard(int id) { return bankCardService_->load(id); }

QCoro::Task<void> CompanionRepository::deleteBankCard(int id) { return bankCardService_->remove(id); }

}  // namespace brivel
