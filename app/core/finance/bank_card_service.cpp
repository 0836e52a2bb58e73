/*
 * Reads and writes the user's bank cards over HTTP and turns loosely shaped JSON replies into
 * typed records. List replies pass through ensureSuccess, listOf, a parser and a filter, so
 * unusable rows never reach a caller. A save first checks its input locally, then looks up the
 * bank by card prefix and the current user, and only then sends the write, with a read-back check
 * for a lost answer. Coroutines copy what they need from the service before their first await,
 * because the service may be destroyed while they are suspended.
 */
#include "app/core/finance/bank_card_service.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/core/finance/finance_cards.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/current_user.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

const QString kCardsDefaultBank = QStringLiteral("کارت بانکی");

// Anything but an object becomes an empty one, so lookups on a missing or odd value find nothing
// instead of needing a check at each level.
QJsonObject bankCardMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// "data" when it is an object, else the body itself.
QJsonObject bankCardUnwrap(const QJsonValue& body) {
  // {"data": {"id": 7}} and {"id": 7} both give the object with id 7.
  const QJsonObject map = bankCardMap(body);
  const QJsonValue data = map.value(QStringLiteral("data"));
  return data.isObject() ? data.toObject() : map;
}

std::optional<QDateTime> bankCardDate(const QJsonObject& map, const char* key) {
  const QDateTime at = parseTehranWallClock(map.value(QLatin1String(key)));
  if (!at.isValid()) return std::nullopt;
  return at;
}

// Typed numbers and numbers from the server both pass through here, so the read-back in save()
// compares them in the same form.
QString bankCardDigits(const QString& text) { return amountDigits(text); }

// The save body in the order the server documents (QJsonObject would sort the keys). A plain
// function: braced lists inside a coroutine trip g++ 12.
RequestBody bankCardSaveBody(int id, qint64 userId, const QString& card, const QString& sheba, int bankId, const QString& holder) {
  // `sheba` comes without its country letters, which are added here; passing it with them would
  // send them twice.
  const QByteArray out = orderedJsonObject({orderedField("id", id), orderedField("userId", userId), orderedField("cardNumber", card),
                                            orderedField("shebaNumber", QStringLiteral("IR") + sheba), orderedField("bankCardId", bankId),
                                            orderedField("cardHolderName", holder),
                                            // Every save, new or edited, goes back to the platform's review.
                                            orderedField("approved", false)});
  return RawBody{out, QStringLiteral("application/json")};
}

QueryItems bankCardQuery(const QString& pageSize, bool sorted) {
  // Only the first page is ever asked for, so the page size is also the upper limit on the records
  // a caller can see.
  QueryItems query{{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), pageSize}};
  if (sorted) query.append({QStringLiteral("SortBy"), QStringLiteral("1")});
  return query;
}

QueryItems bankCardIdQuery(int id) { return {{QStringLiteral("id"), QString::number(id)}}; }

QString bankCardUserIdKey(const QJsonObject& user) {
  // Chosen by presence alone: an "id" that is there wins over "userId" whatever its value.
  return user.contains(QStringLiteral("id")) ? QStringLiteral("id") : QStringLiteral("userId");
}

// Plain function: g++ 12 corrupts a coroutine that throws inside a catch handler. A request
// failure becomes the Persian sentence of the operation; anything else passes unchanged.
[[noreturn]] void raiseBankCardWriteFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    // `failure` must not be null; both callers test it first. Only HttpError is translated, so a
    // StateError keeps its own text.
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, fallback);
  }
}

}  // namespace

// The client is kept by reference and must outlive the service and any request still running on
// it.
BankCardService::BankCardService(HttpClient& client) : client_(client) {}
BankCardService::BankCardService() : BankCardService(DioClient::instance().httpClient()) {}
BankCardService::~BankCardService() = default;

// --- Readers ---------------------------------------------------------------------------------

QList<QJsonObject> BankCardService::listOf(const QJsonValue& body) {
  const QJsonObject map = bankCardMap(body);
  const QJsonValue data = map.value(QStringLiteral("data"));
  QJsonValue found;
  // Accepts {"data": [...]}, or "list" or "items" inside "data" or at the top level. "list" wins
  // when present, even if it holds no array, and anything that is not an array yields no rows.
  if (data.isArray()) {
    found = data;
  } else {
    const QJsonObject holder = data.isObject() ? data.toObject() : map;
    found = holder.contains(QStringLiteral("list")) ? holder.value(QStringLiteral("list")) : holder.value(QStringLiteral("items"));
  }
  QList<QJsonObject> rows;
  // The array is named in the loop's header because a range-for over a temporary's contents needs
  // that temporary to stay alive for the whole loop.
  for (const QJsonArray jsonList = found.toArray(); const QJsonValue& row : jsonList)
    if (row.isObject()) rows.append(row.toObject());
  return rows;
}

FinanceBankCard BankCardService::toCard(const QJsonObject& map) {
  FinanceBankCard card;
  // An id that cannot be read becomes 0, which cards() filters out and load() refuses.
  card.id = int(asInt(map.value(QStringLiteral("id"))));
  card.cardNumber = jsonText(map, {"cardNumber"});
  card.shebaNumber = jsonText(map, {"shebaNumber"});
  card.cardHolderName = jsonText(map, {"cardHolderName"});
  card.bankName = jsonText(bankCardMap(map.value(QStringLiteral("bankCard"))), {"bankName", "name"}, kCardsDefaultBank);
  card.approved = asBool(map.value(QStringLiteral("approved")));
  card.createDate = bankCardDate(map, "createDate");
  card.lastUpdateDate = bankCardDate(map, "lastUpdateDate");
  card.adminDetail = jsonText(map, {"adminDetail"});
  return card;
}

FinanceBankOption BankCardService::toOption(const QJsonObject& map) {
  FinanceBankOption option;
  // The bank's own "id" is what a save later sends as "bankCardId".
  option.bankCardId = int(asInt(map.value(QStringLiteral("id"))));
  option.bankName = jsonText(map, {"bankName", "name"}, QStringLiteral("بانک"));
  option.prefix = toLatinDigits(jsonText(map, {"cardPrefix", "prefix"}));
  return option;
}

FinanceSettlement BankCardService::toSettlement(const QJsonObject& map) {
  // The card's details sit one level down and its bank one level below that; if either is missing,
  // the lookups run on an empty object and the settlement is still returned.
  const QJsonObject card = bankCardMap(map.value(QStringLiteral("userBankCard")));
  FinanceSettlement settlement;
  settlement.id = int(asInt(map.value(QStringLiteral("id"))));
  settlement.cardNumber = jsonText(card, {"cardNumber"});
  settlement.shebaNumber = jsonText(card, {"shebaNumber"});
  settlement.cardHolderName = jsonText(card, {"cardHolderName"});
  settlement.bankName = jsonText(bankCardMap(card.value(QStringLiteral("bankCard"))), {"bankName", "name"}, kCardsDefaultBank);
  settlement.date = bankCardDate(map, "createDate");
  settlement.amount = asNumber(jsonValue(map, {"paidPrice", "amount", "price"}));
  settlement.trackingCode = jsonText(map, {"trackingCode"});
  settlement.itemCount = int(asInt(map.value(QStringLiteral("itemCount"))));
  return settlement;
}

void BankCardService::ensureSuccess(const QJsonValue& body) {
  const QJsonObject map = bankCardMap(body);
  // Only a literal false is a refusal. A reply without the flag, or with the text "false", passes.
  if (map.value(QStringLiteral("isSuccess")) != QJsonValue(false)) return;
  QJsonValue messages = map.value(QStringLiteral("messages"));
  // "errors" is read only when "messages" is missing or null, not when it is an empty array.
  if (messages.isUndefined() || messages.isNull()) messages = map.value(QStringLiteral("errors"));
  if (messages.isArray() && !messages.toArray().isEmpty()) {
    const QJsonValue first = messages.toArray().first();
    // Only the first message is reported. {"isSuccess": false, "messages": [{"item1": "X"}]}
    // throws X; without a usable entry the top-level "message" is tried, then the general
    // sentence.
    if (first.isObject()) throw StateError(jsonText(first.toObject(), {"item1", "message"}, kRefused));
    const QString own = jsonText(first);
    throw StateError(own.isEmpty() ? kRefused : own);
  }
  throw StateError(jsonText(map, {"message"}, kRefused));
}

void BankCardService::requireId(int id) {
  if (id <= 0) throw StateError(kInvalidCard);
}

bool BankCardService::asBool(const QJsonValue& value) {
  // The text comparison ignores case: "True" counts as true, while the number 1 counts as false.
  if (value.isBool()) return value.toBool();
  // The text as sent, untrimmed: " true" is no flag.
  return value.isString() && value.toString().toLower() == QLatin1String("true");
}

// Zero stands for a missing or unreadable number, and the id checks in this class treat it as no
// id.
qint64 BankCardService::asInt(const QJsonValue& value) { return jsonInteger(value).value_or(0); }

double BankCardService::asNumber(const QJsonValue& value) { return jsonNumber(value).value_or(0); }

bool BankCardService::matches(const FinanceBankOption& option, const QString& cardDigits) {
  // One fitting prefix is enough. startsWith is true for an empty string, so an empty prefix here
  // would claim every card.
  for (const QString& prefix : bankPrefixes(option))
    if (cardDigits.startsWith(prefix)) return true;
  return false;
}

// --- Requests --------------------------------------------------------------------------------

namespace {

// The records of a list reply that pass `keep`, in server order; a refusal fails.
template <typename T>
QList<T> bankCardRecords(const QJsonValue& body, T (*parse)(const QJsonObject&), bool (*keep)(const T&)) {
  // Checked before the rows are read; otherwise a refusal without a list would look like an empty
  // list.
  BankCardService::ensureSuccess(body);
  QList<T> records;
  for (const QJsonObject& row : BankCardService::listOf(body)) {
    T record = parse(row);
    if (keep(record)) records.append(std::move(record));
  }
  return records;
}

// save() uses bank id 0 for "no bank found", so an option must have an id of at least 1 to be told
// apart from that.
bool bankCardUsableOption(const FinanceBankOption& option) { return option.bankCardId >= 1 && !option.prefix.isEmpty(); }
bool bankCardUsableCard(const FinanceBankCard& card) { return card.id > 0; }

}  // namespace

QCoro::Task<QList<FinanceBankOption>> BankCardService::banks() {
  // Taken before the await: after it `this` may be gone, and the parsers used then are static.
  HttpClient& client = client_;
  const QueryItems query = bankCardQuery(QStringLiteral("200"), false);
  const HttpResponse response = co_await client.get(kBanksPath, query);
  co_return bankCardRecords<FinanceBankOption>(response.data, &toOption, &bankCardUsableOption);
}

QCoro::Task<QList<FinanceBankCard>> BankCardService::cards() {
  HttpClient& client = client_;
  const QueryItems query = bankCardQuery(QStringLiteral("100"), true);
  const HttpResponse response = co_await client.get(kCardsPath, query);
  co_return bankCardRecords<FinanceBankCard>(response.data, &toCard, &bankCardUsableCard);
}

QCoro::Task<FinanceBankCard> BankCardService::load(int id) {
  // Thrown inside a coroutine, so the caller meets the error when it awaits the task, not at the
  // call.
  requireId(id);
  HttpClient& client = client_;
  const QString path = kCardsPath + QLatin1Char('/') + QString::number(id);
  const HttpResponse response = co_await client.get(path);
  // Comes before the id check so that a refusal is reported in the server's words rather than as
  // an invalid card.
  ensureSuccess(response.data);
  FinanceBankCard card = toCard(bankCardUnwrap(response.data));
  // An empty or foreign answer would open an edit sheet whose save can only fail.
  if (card.id <= 0) throw StateError(kInvalidCard);
  co_return card;
}

QCoro::Task<void> BankCardService::add(QString cardHolderName, QString cardNumber, QString shebaNumber) {
  co_await save(true, 0, std::move(cardHolderName), std::move(cardNumber), std::move(shebaNumber));
}

QCoro::Task<void> BankCardService::update(int id, QString cardHolderName, QString cardNumber, QString shebaNumber) {
  // Id 0 is what a new card is sent with, so an edit must not reach save() without a real id.
  requireId(id);
  co_await save(false, id, std::move(cardHolderName), std::move(cardNumber), std::move(shebaNumber));
}

QCoro::Task<void> BankCardService::save(bool isNew, int id, QString cardHolderName, QString cardNumber, QString shebaNumber) {
  // Held here: the service may go away while a save runs (its page closed).
  HttpClient& client = client_;
  // Shares ownership of the doubts, so the raw pointer given to settledWrite below stays valid if
  // the service is destroyed meanwhile.
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const QString card = bankCardDigits(cardNumber);
  // The three input checks run before any request, so a mistyped field costs no network traffic
  // and fails with its own sentence.
  if (card.size() != kCardDigits) throw StateError(kCardDigitsWrong);
  const QString sheba = bankCardDigits(shebaNumber);
  if (sheba.size() != kShebaDigits) throw StateError(kShebaDigitsWrong);
  const QString holder = cardHolderName.trimmed();
  // Counted after trimming, so spaces around a short name do not help it pass.
  if (holder.size() < 3) throw StateError(kHolderTooShort);

  // Asked afresh: the page's list may be stale, and the first match in server order decides.
  BankCardService fresh(client);
  const QList<FinanceBankOption> options = co_await fresh.banks();
  int bankId = 0;
  for (const FinanceBankOption& option : options) {
    if (matches(option, card)) {
      bankId = option.bankCardId;
      // Stops at the first match: if two banks' prefixes both fit, the one earlier in the server's
      // list is sent.
      break;
    }
  }
  if (bankId == 0) throw StateError(kBankUnknown);

  const QJsonObject user = co_await fetchCurrentUserRecord(client);
  const qint64 userId = asInt(user.value(bankCardUserIdKey(user)));
  // Without a user id the body would carry 0 as the owner, so the save stops before writing.
  if (userId <= 0) throw StateError(kNoCurrentUser);

  const RequestBody body = bankCardSaveBody(isNew ? 0 : id, userId, card, sheba, bankId, holder);
  // A lost answer: the card as sent is looked for among the user's cards.
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<bool>()> holds = [&client, isNew, id, card, sheba, holder]() -> QCoro::Task<bool> {
    BankCardService reader(client);
    const QList<FinanceBankCard> cards = co_await reader.cards();
    co_return std::any_of(cards.cbegin(), cards.cend(), [&](const FinanceBankCard& c) {
      // Every save sends the card back to review: an approved card is not this save.
      return (isNew || c.id == id) && !c.approved && bankCardDigits(c.cardNumber) == card && bankCardDigits(c.shebaNumber) == sheba &&
          c.cardHolderName.trimmed() == holder;
    });
  };
  // Both kinds of save use the same path: POST for a new card, PUT for an edit, whose id travels
  // in the body.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, isNew, body]() { return isNew ? client.post(kCardsPath, body) : client.put(kCardsPath, body); };
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    // Keeps doubts about different saves apart: editing card 12 gives "12/" plus the card digits,
    // a new card "new/" plus its digits.
    const QString key = (isNew ? QStringLiteral("new/") : QString::number(id) + QLatin1Char('/')) + card;
    SettledWriteDoubt doubt{doubts.get(), key, {}};
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    failure = std::current_exception();
  }
  // Raised outside the handler, so no exception leaves a catch block of this coroutine.
  if (failure) raiseBankCardWriteFailure(failure, isNew ? kAddFailed : kUpdateFailed);
  // A reply that arrived can still be a refusal in its body. With neither a failure nor a response
  // the save counts as done.
  if (response) ensureSuccess(response->data);
}

QCoro::Task<void> BankCardService::remove(int id) {
  requireId(id);
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  // Sent once; a lost answer is not read back: a card missing from the list could as well never
  // have been the user's. The list reloads after the failure.
  try {
    const QueryItems query = bankCardIdQuery(id);
    // The id goes in the query and the body stays empty, unlike a save, which carries the id in
    // its body.
    const HttpResponse answer = co_await client.del(kCardsPath, RequestBody(), query);
    response = answer;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseBankCardWriteFailure(failure, kDeleteFailed);
  // An HTTP success is not enough here either: isSuccess false in the body makes the delete fail
  // with the server's message.
  if (response) ensureSuccess(response->data);
}

}  // namespace brivel
