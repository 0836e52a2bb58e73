// The stand-in back end as the bank-card and seller-finance tests use it: a signed-in seller,
// answers and failures ordered for one method and path, and what reached the server.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

#include "tests/support/dio_client_fixture.h"

namespace brivel::test {

class FinanceBackendTest : public DioClientFixture {
 protected:
  static inline const QString kCards = QStringLiteral("/api/EndUser/UserBankCard");
  static inline const QString kBanks = QStringLiteral("/api/Common/BankCard");
  static inline const QString kCurrentUser = QStringLiteral("/api/EndUser/CurrentUser");
  static inline const QString kSummary = QStringLiteral("/api/Seller/FinanceStore");
  static inline const QString kSettlement = QStringLiteral("/api/Seller/Settlement");

  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }

  // The requests that reached the server for `method` (any when empty) and `path` (without the
  // query; a path that starts with it counts when `prefix`).
  static QList<backend::LoggedRequest> requests(const QByteArray& method, const QString& path, bool prefix = false) {
    QList<backend::LoggedRequest> out;
    for (const auto& entry : backend().requestLog()) {
      const bool samePath = prefix ? entry.path.startsWith(path, Qt::CaseInsensitive) : entry.path.compare(path, Qt::CaseInsensitive) == 0;
      if (samePath && (method.isEmpty() || entry.method == method)) out.append(entry);
    }
    return out;
  }
  // Paths of the API requests in the order they arrived.
  static QStringList pathsSent() {
    QStringList out;
    for (const auto& entry : backend().requestLog()) out << QString::fromLatin1(entry.method) + QLatin1Char(' ') + entry.path;
    return out;
  }

  static void answer(const QString& method, const QString& path, const QJsonValue& body, int status = 200, int delayMs = 0, int times = 1) {
    backend::FaultRule rule = backend::FaultRule::jsonBody(method, path, status, body, times);
    rule.delayMs = delayMs;
    backend().addFault(rule);
  }
  static void refuse(const QString& method, const QString& path, const QString& message) {
    answer(method, path, QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), message}}}}});
  }
  static void fail(const QString& method, const QString& path, int status, int times = 1) {
    backend::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    rule.times = times;
    backend().addFault(rule);
  }
  // The connection closes without an answer; after the route ran and stored the write with
  // `afterServe`.
  static void drop(const QString& method, const QString& path, bool afterServe) {
    backend::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.drop = true;
    rule.afterServe = afterServe;
    rule.times = 2;  // a second would show up as a second request in the log
    backend().addFault(rule);
  }

  // The cards the server holds for a user, by id.
  static QList<QJsonObject> storedCards(int userId = 1001) {
    return backend().store().where(QStringLiteral("user_bank_cards"), [&](const QJsonObject& card) {
      return card.value(QStringLiteral("userId")).toInt() == userId;
    });
  }
  static std::optional<QJsonObject> storedCard(int id) { return backend().store().byId(QStringLiteral("user_bank_cards"), id); }
};

}  // namespace brivel::test
