// The one client of a provider's bank cards (the cards the platform pays settlements to), and
// the reader of card, bank and settlement JSON into the finance records. Stateless over the
// transport it is given: every call goes to the server, nothing is cached or retried.
//
// The service may be destroyed while a call of it runs (a page that closed): calls keep what they
// need. Reads check the envelope: a reply with "isSuccess" false fails with the server's first message
// (a refusal never reads as "no cards"). Saves check the card before anything is sent, in this
// order: card digits, sheba digits, holder, issuing bank (a fresh bank list), current user; each
// failure is a StateError with its Persian sentence.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

#include "app/core/finance/finance_data.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/json_read.h"

namespace brivel {

class HttpClient;

class BankCardService {
 public:
  static inline const QString kBanksPath = QStringLiteral("/api/Common/BankCard");
  static inline const QString kCardsPath = QStringLiteral("/api/EndUser/UserBankCard");

  static inline const QString kInvalidCard = QStringLiteral("کارت بانکی معتبر نیست.");
  static inline const QString kCardDigitsWrong = QStringLiteral("شماره کارت باید ۱۶ رقم باشد.");
  static inline const QString kShebaDigitsWrong = QStringLiteral("شماره شبا باید ۲۴ رقم باشد.");
  static inline const QString kHolderTooShort = QStringLiteral("نام دارنده کارت را کامل وارد کنید.");
  static inline const QString kBankUnknown = QStringLiteral("بانک صادرکننده این شماره کارت شناسایی نشد.");
  static inline const QString kNoCurrentUser = QStringLiteral("شناسه کاربر جاری پیدا نشد.");
  static inline const QString kAddFailed = QStringLiteral("ثبت کارت بانکی انجام نشد.");
  static inline const QString kUpdateFailed = QStringLiteral("ویرایش کارت بانکی انجام نشد.");
  static inline const QString kDeleteFailed = QStringLiteral("حذف کارت بانکی انجام نشد.");
  static inline const QString kRefused = QStringLiteral("عملیات ناموفق بود.");

  // `client` must outlive the service and every call it started.
  explicit BankCardService(HttpClient& client);
  // Over DioClient::instance().
  BankCardService();
  ~BankCardService();
  BankCardService(const BankCardService&) = delete;
  BankCardService& operator=(const BankCardService&) = delete;

  // The banks the platform knows, in server order: options with an id of 1 or more and a prefix.
  QCoro::Task<QList<FinanceBankOption>> banks();
  // The signed-in user's cards with an id above 0, in server order.
  QCoro::Task<QList<FinanceBankCard>> cards();
  // One card; a reply without a card of id above 0 fails with kInvalidCard.
  QCoro::Task<FinanceBankCard> load(int id);
  QCoro::Task<void> add(QString cardHolderName, QString cardNumber, QString shebaNumber);
  QCoro::Task<void> update(int id, QString cardHolderName, QString cardNumber, QString shebaNumber);
  // DELETE with the query "id" (named so since `delete` is taken by the language).
  QCoro::Task<void> remove(int id);

  // --- Readers, shared by the data layers that read the same JSON ---------------------------

  // The objects of a list reply: "data" as a list, or its "list"/"items", or the body's own
  // "list"/"items"; elements that are not objects are left out.
  static QList<QJsonObject> listOf(const QJsonValue& body);
  static FinanceBankCard toCard(const QJsonObject& map);
  static FinanceBankOption toOption(const QJsonObject& map);
  static FinanceSettlement toSettlement(const QJsonObject& map);

  // Passes unless "isSuccess" is exactly false; then a StateError with the first "messages" (or
  // "errors") entry's "item1", else its "message", else kRefused; an element that is no object
  // gives its own text; without entries the body's "message", else kRefused.
  static void ensureSuccess(const QJsonValue& body);
  // Fails with kInvalidCard unless `id` is above 0.
  static void requireId(int id);
  // Stricter than jsonBool: true only for true or a text that is "true" in any letter case, as
  // sent (" true" is false).
  static bool asBool(const QJsonValue& value);
  // jsonInteger, 0 when unreadable (so "7.9" gives 0 and 7.9 gives 7).
  static qint64 asInt(const QJsonValue& value);
  // jsonNumber, 0 when unreadable.
  static double asNumber(const QJsonValue& value);
  // True when one of the option's six-digit prefixes starts `cardDigits`.
  static bool matches(const FinanceBankOption& option, const QString& cardDigits);

 private:
  QCoro::Task<void> save(bool isNew, int id, QString cardHolderName, QString cardNumber, QString shebaNumber);

  HttpClient& client_;
  // Saves whose answer and read-back were both lost: the next save of the same card reads first.
  // Shared with a save still running after the service is gone.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
};

}  // namespace brivel
