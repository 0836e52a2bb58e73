// The bank-card and seller-finance readers on any answers: the seller's combined finance load
// (six requests, each taking the next record), a card's save (bank list, current user, save),
// and the record readers over the first answer's body.
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/finance/bank_card_service.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/finance/data/finance_repository.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readFinance(FinanceRepository& repository, BankCardService& cards) {
  try {
    const FinanceLoad load = co_await repository.loadFinanceData();
    // The breakdown is all or nothing: three rows, five with platform-funded discounts, or none.
    const qsizetype rows = load.data.breakdown.size();
    if (rows != 0 && rows != 3 && rows != 5) std::abort();
  } catch (const HttpError&) {
  } catch (const ApiException&) {
  }
  try {
    co_await cards.add(QStringLiteral("سارا رضایی"), QStringLiteral("6104331234567890"), QStringLiteral("IR060170000000123456789012"));
  } catch (const HttpError&) {
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const ApiException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  if (!answers.isEmpty()) {
    const QJsonValue body = QJsonDocument::fromJson(fuzz::answerFrom(answers.first()).body).object();
    for (const QJsonObject& row : BankCardService::listOf(body)) {
      (void)BankCardService::toCard(row);
      (void)BankCardService::toOption(row);
      (void)BankCardService::toSettlement(row);
      (void)BankCard::fromJson(row);
    }
    for (const QJsonObject& row : FinanceRepository::collectListMaps(body)) (void)FinanceRepository::toTransaction(row);
    (void)FinanceStore::fromJson(body.toObject());
  }
  static fuzz::ScriptedNetwork network;
  network.setScript(fuzz::inTurn(answers));
  HttpClient client(HttpClientConfig{QUrl(QStringLiteral("https://api.brivel.test")), {}, {}, {}, {}}, &network);
  FinanceRepository repository(client);
  BankCardService cards(client);
  fuzz::finish(readFinance(repository, cards));
  return 0;
}
