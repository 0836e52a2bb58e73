// The invoice financials: strict reading, the accept rule, the limits checked before sending,
// the JSON sent, stored references, failure codes and retry times.
#include "app/core/reserves/data/reserve_completion_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// Text that is not valid JSON gives an empty object here, so a typing slip in a case reads like
// "{}" and does not stop the parse.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// QJsonObject keeps its keys sorted, so the compact text is the same for the same content and can
// be compared with one literal.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

TEST(ReserveInvoiceAnalysis, ReadsTypesStrictly) {
  // Each entry has one value of the wrong JSON type, such as a number written as text or an object
  // where a list belongs. The reader must throw and not convert it.
  const char* refused[] = {
      R"({"finalAmount":"1500"})",          R"({"items":{}})",
      R"({"warnings":"x"})",                R"({"contentSha256":12})",
      R"({"items":[{"quantity":"2"}]})",   R"({"items":[{"packageId":"12"}]})",
      R"({"items":[{"suggestion":{"candidates":{}}}]})", R"({"items":[{"suggestion":{"candidates":[{"id":"3"}]}}]})",
  };
  for (const char* json : refused) EXPECT_THROW(ReserveInvoiceAnalysis::fromJson(parse(json)), JsonTypeError) << json;

  // The false says that nobody has confirmed these financials, and "IRR" is the currency to fall
  // back on. The reply names its own currency here, so the fallback is not used.
  const ReserveInvoiceAnalysis a = ReserveInvoiceAnalysis::fromJson(parse(R"({"finalAmount":1500,"subtotal":null,"invoiceCurrency":5,
      "contentSha256":null,"warnings":["INVOICE_CATALOG_TRUNCATED",{"code":"X_CODE"},{"message":"پیام","code":"Y"},7],
      "items":[5,{"name":12,"quantity":2,"price":30,"suggestion":[]},{"name":"b","totalAmount":null,"price":9}]})"),
                                                                    false, QStringLiteral("IRR"));
  EXPECT_EQ(a.finalAmount, 1500);
  EXPECT_EQ(a.subtotal, std::nullopt);
  // Text fields are lenient where amounts are strict: the number 5 becomes "5", and the row name
  // 12 below becomes "12".
  EXPECT_EQ(a.invoiceCurrency, QStringLiteral("5"));
  // The four forms of a warning: a known code turns into its sentence, an unknown code is shown as
  // it is, a message wins over the code beside it, and a bare value is written as text.
  EXPECT_EQ(a.warnings, (QStringList{QStringLiteral("همهٔ کاتالوگ در تحلیل بررسی نشده است؛ جست\u200cوجوی دستی در دسترس است."),
                                     QStringLiteral("X_CODE"), QStringLiteral("پیام"), QStringLiteral("7")}));
  // The reply lists three entries, but the first is the number 5 and not an object, so it is
  // skipped.
  ASSERT_EQ(a.items.size(), 2);
  EXPECT_EQ(a.items[0].index, 1);  // positions count the skipped entry
  EXPECT_EQ(a.items[0].name, QStringLiteral("12"));
  EXPECT_EQ(a.items[0].totalAmount, 30);  // "price" stands in for an absent total
  EXPECT_EQ(a.items[1].totalAmount, std::nullopt);  // a present null total wins over "price"
  // Without an invoiceCurrency in the reply, the fallback is taken.
  EXPECT_EQ(ReserveInvoiceAnalysis::fromJson(parse("{}"), false, QStringLiteral("IRR")).invoiceCurrency, QStringLiteral("IRR"));
}

TEST(ReserveInvoiceSuggestion, AcceptRule) {
  struct Row {
    const char* json;
    // Whether the JSON comes from financials already confirmed; then a bound package counts as
    // accepted even if a model proposed it.
    bool confirmed;
    std::optional<qint64> packageId;
    const char* source;
    bool accepted;
  };
  // A package without a suggestion is "legacy" and accepted. A matchedPackageId that is present
  // wins over packageId even when null, 12.7 is cut to 12, and without a package nothing is
  // accepted, not even in confirmed financials.
  const Row rows[] = {
      {R"({})", false, std::nullopt, "none", false},
      {R"({"packageId":12})", false, 12, "legacy", true},
      {R"({"matchedPackageId":null,"packageId":12})", false, std::nullopt, "none", false},
      {R"({"packageId":12.7,"suggestion":{"matchSource":"exact"}})", false, 12, "exact", true},
      {R"({"packageId":12,"suggestion":{"matchSource":"similar"}})", false, 12, "similar", true},
      {R"({"packageId":12,"suggestion":{"matchSource":"model"}})", false, 12, "model", false},
      {R"({"packageId":12,"suggestion":{"matchSource":"review"}})", false, 12, "review", false},
      {R"({"packageId":12,"suggestion":{"matchSource":"model"}})", true, 12, "model", true},
      {R"({"suggestion":{"matchSource":"exact"}})", true, std::nullopt, "exact", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    const ReserveInvoiceSuggestion s = ReserveInvoiceSuggestion::fromJson(parse(r.json), r.confirmed, 0);
    EXPECT_EQ(s.packageId, r.packageId);
    EXPECT_EQ(s.matchSource, QLatin1String(r.source));
    EXPECT_EQ(s.accepted, r.accepted);
  }
  // Starts as a review row with no package, which is not accepted by itself.
  ReserveInvoiceSuggestion open = ReserveInvoiceSuggestion::fromJson(parse(R"({"name":"x","suggestion":{"matchSource":"review"}})"), false, 0);
  // A choice by hand sets the package and its catalogue price, and turns the row into an accepted
  // "manual" one.
  open.choose(ReserveInvoiceCandidate{7, QStringLiteral("پکیج"), QStringLiteral("خدمت"), 900});
  EXPECT_EQ(open.packageId, 7);
  EXPECT_EQ(open.catalogUnitPrice, 900);
  EXPECT_EQ(open.matchSource, QStringLiteral("manual"));
  EXPECT_TRUE(open.accepted);
}

TEST(ReserveInvoiceAnalysis, RowsByPackageKeepsFirstAppearance) {
  // Rows a and c are accepted for package 5 and b for package 3. Row d also names 3, but a model
  // match is not accepted, and e has no package, so neither is grouped.
  ReserveInvoiceAnalysis a = ReserveInvoiceAnalysis::fromJson(parse(R"({"items":[
      {"name":"a","packageId":5},{"name":"b","packageId":3},{"name":"c","packageId":5},
      {"name":"d","packageId":3,"suggestion":{"matchSource":"model"}},{"name":"e"}]})"));
  const auto groups = a.rowsByPackage();
  ASSERT_EQ(groups.size(), 2u);
  // Package 5 comes first because row a is the first to name it; the groups are not sorted by id.
  EXPECT_EQ(groups[0].first, 5);
  EXPECT_EQ(groups[0].second.size(), 2);
  EXPECT_EQ(groups[1].first, 3);
  EXPECT_EQ(groups[1].second.size(), 1);
}

TEST(ReserveInvoiceAnalysis, Validate) {
  const QString kFinal = QStringLiteral("مبلغ نهایی فاکتور را وارد کنید.");
  const QString kName = QStringLiteral("نام ردیف فاکتور خالی است.");
  const QString kRange = QStringLiteral("مبلغ، تعداد یا درصد فاکتور معتبر نیست.");
  struct Row {
    const char* json;
    QString error;  // empty: passes
  };
  // The limits at their edges: an amount may be 0 and at most 10^15, a percentage at most 100, and
  // a quantity must be above 0, so 0.5 passes and 0 does not. The final amount is required, and a
  // name of blanks counts as empty.
  const Row rows[] = {
      {R"({"finalAmount":1000000000000000})", {}},
      {R"({"finalAmount":1000000000000001})", kRange},
      {R"({})", kFinal},
      {R"({"finalAmount":-1})", kRange},
      {R"({"finalAmount":1,"taxPercent":100})", {}},
      {R"({"finalAmount":1,"taxPercent":100.5})", kRange},
      {R"({"finalAmount":1,"discountAmount":-0.01})", kRange},
      {R"({"finalAmount":1,"items":[{"name":"  "}]})", kName},
      {R"({"finalAmount":1,"items":[{"name":"a","quantity":0}]})", kRange},
      {R"({"finalAmount":1,"items":[{"name":"a","quantity":0.5,"taxPercent":100,"unitPrice":0}]})", {}},
      {R"({"finalAmount":1,"items":[{"name":"a","taxPercent":101}]})", kRange},
      {R"({"finalAmount":1,"items":[{"name":"a","totalAmount":-5}]})", kRange},
      // The first violation in order is the one reported.
      {R"({"finalAmount":1,"items":[{"name":"","quantity":0}]})", kName},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    // Reading checks types and not ranges, so a negative or too large number gets this far and is
    // left for validate.
    const ReserveInvoiceAnalysis a = ReserveInvoiceAnalysis::fromJson(parse(r.json));
    if (r.error.isEmpty()) {
      EXPECT_NO_THROW(a.validate());
      continue;
    }
    try {
      a.validate();
      // ADD_FAILURE records the miss without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "passed";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), r.error);
    }
  }
}

TEST(ReserveInvoiceAnalysis, FinancialJsonSendsOnlyAcceptedBindings) {
  // The first row's package 12 comes from a model match and was not accepted. The second row has a
  // package and no suggestion, so it is accepted as a legacy binding.
  ReserveInvoiceAnalysis a = ReserveInvoiceAnalysis::fromJson(parse(R"({"finalAmount":1500,"taxPercent":9,"invoiceCurrency":"IRR",
      "contentSha256":"abc","warnings":["w"],"items":[
        {"name":" ویزیت ","packageId":12,"quantity":1,"unitPrice":1500,"suggestion":{"matchSource":"model","candidates":[{"id":1}]}},
        {"name":"دارو","packageId":13,"totalAmount":200}]})"));
  // Package 12 is therefore sent as null and 13 as itself. Names are trimmed and absent amounts
  // are written as null, while the digest, the warnings and the candidates stay out.
  EXPECT_EQ(compact(a.toFinancialJson()),
            QStringLiteral(R"({"amountsCurrency":"IRT","discountAmount":null,"finalAmount":1500,"invoiceCurrency":"IRR","items":[)"
                           R"({"discountAmount":null,"matchedPackageId":null,"name":"ویزیت","netAmount":null,"quantity":1,"taxAmount":null,"taxPercent":null,"totalAmount":null,"unitPrice":1500},)"
                           R"({"discountAmount":null,"matchedPackageId":13,"name":"دارو","netAmount":null,"quantity":null,"taxAmount":null,"taxPercent":null,"totalAmount":200,"unitPrice":null}],)"
                           R"("subtotal":null,"taxAmount":null,"taxPercent":9})"));
  // What was sent reads back as the same financials once confirmed.
  const ReserveInvoiceAnalysis back = ReserveInvoiceAnalysis::fromJson(a.toFinancialJson(), true);
  EXPECT_TRUE(invoiceJsonEqual(back.toFinancialJson(), a.toFinancialJson()));
}

TEST(InvoiceJsonEqual, IntegersEqualTheirRealNumbers) {
  // Key order does not matter and numbers compare by value, inside nested lists and objects too.
  EXPECT_TRUE(invoiceJsonEqual(parse(R"({"a":1500,"b":[1,{"c":null}]})"), parse(R"({"b":[1.0,{"c":null}],"a":1500.0})")));
  EXPECT_FALSE(invoiceJsonEqual(parse(R"({"a":1500})"), parse(R"({"a":1500.5})")));
  // A missing key is not the same as a null one, so an extra null field counts as a difference.
  // Below, the order of a list and the type of a value count as well.
  EXPECT_FALSE(invoiceJsonEqual(parse(R"({"a":1})"), parse(R"({"a":1,"b":null})")));
  EXPECT_FALSE(invoiceJsonEqual(parse(R"({"a":[1,2]})"), parse(R"({"a":[2,1]})")));
  EXPECT_FALSE(invoiceJsonEqual(parse(R"({"a":"1"})"), parse(R"({"a":1})")));
}

TEST(ReserveInvoiceReference, FromMetadata) {
  // 64 hexadecimal digits, the length of a SHA-256 digest; the cases below vary from this one.
  const QString hash(64, QLatin1Char('a'));
  struct Row {
    QString json;
    // Empty when the metadata must give no reference at all.
    std::optional<qint64> id;
  };
  // An id that is absent or null gives way to invoiceId, but a present 0 does not and refuses the
  // whole reference. 9.8 is cut to 9, the text "9" is not taken, and a digest of 63 digits or with
  // a letter beyond f is refused.
  const Row rows[] = {
      {QStringLiteral(R"({"id":9,"contentSha256":"%1"})").arg(hash), 9},
      {QStringLiteral(R"({"id":9.8,"contentSha256":"%1"})").arg(hash.toUpper()), 9},
      {QStringLiteral(R"({"id":0,"invoiceId":9,"contentSha256":"%1"})").arg(hash), std::nullopt},
      {QStringLiteral(R"({"invoiceId":9,"contentSha256":"%1"})").arg(hash), 9},
      {QStringLiteral(R"({"id":null,"invoiceId":9,"contentSha256":"%1"})").arg(hash), 9},
      {QStringLiteral(R"({"id":"9","contentSha256":"%1"})").arg(hash), std::nullopt},
      {QStringLiteral(R"({"id":9,"contentSha256":"%1"})").arg(hash.left(63)), std::nullopt},
      {QStringLiteral(R"({"id":9,"contentSha256":"%1"})").arg(QString(64, QLatin1Char('g'))), std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json.toStdString());
    const auto ref = ReserveInvoiceReference::fromMetadata(QJsonDocument::fromJson(r.json.toUtf8()).object());
    // Reduces both sides to an optional id, so a missing reference and a wrong id are caught by
    // one comparison.
    EXPECT_EQ(ref ? std::optional(ref->invoiceId) : std::nullopt, r.id);
    if (ref) {
      // Compared with the lower-case digest, so the upper-case row also shows that the reader
      // changes the case.
      EXPECT_EQ(ref->contentSha256, hash);
    }
  }
  EXPECT_EQ(ReserveInvoiceReference::fromMetadata(std::nullopt), std::nullopt);
}

// Builds a response without any request. The header is set only when given, so a row can test the
// body's wait alone.
HttpResponse reply(int status, const char* body, std::optional<QString> retryAfter = std::nullopt) {
  HttpResponse r;
  r.statusCode = status;
  r.data = QJsonDocument::fromJson(QByteArray(body)).object();
  if (retryAfter) r.headers.set(QStringLiteral("Retry-After"), *retryAfter);
  return r;
}

TEST(ReserveInvoiceFailure, RetryTimesAndCodes) {
  // Fixed in UTC because an HTTP date is given in GMT: 12:05:00 is then exactly 300 seconds after
  // this noon.
  const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
  struct Row {
    HttpResponse response;
    std::optional<qint64> waitSeconds;  // none: no retry time
  };
  // Fractions round up, so 2.2 gives 3 seconds, and a negative wait gives 0. An unreadable header
  // gives way to the body, a null there to the value under data, and with neither the wait is 120
  // seconds. The cap is 366 * 24 * 3600 = 31,622,400 seconds. A 503 gets no retry time even with
  // the header.
  const Row rows[] = {
      {reply(429, "{}", QStringLiteral("2.2")), 3},
      {reply(429, "{}", QStringLiteral("-5")), 0},
      {reply(429, "{}", QStringLiteral("۳۰")), 30},
      {reply(429, R"({"data":{"retryAfterSeconds":30}})"), 30},
      {reply(429, R"({"retryAfterSeconds":null,"data":{"retryAfterSeconds":7}})"), 7},
      {reply(429, R"({"retryAfterSeconds":12})", QStringLiteral("soon")), 12},
      {reply(429, "{}", QStringLiteral("Mon, 10 Mar 2025 12:05:00 GMT")), 300},
      {reply(429, "{}"), 120},
      // Waits beyond whole seconds (once undefined behaviour) are held to a year.
      {reply(429, "{}", QStringLiteral("1e300")), 366 * 24 * 3600},
      {reply(429, R"({"data":{"retryAfterSeconds":1e300}})"), 366 * 24 * 3600},
      {reply(503, "{}", QStringLiteral("10")), std::nullopt},
  };
  for (const Row& r : rows) {
    const std::optional<QDateTime> at = invoiceRetryTime(r.response, now);
    // The function returns a point in time; secsTo turns it back into the seconds the table
    // states.
    EXPECT_EQ(at ? std::optional(now.secsTo(*at)) : std::nullopt, r.waitSeconds);
  }

  struct CodeRow {
    const char* body;
    const char* code;
  };
  // The code may sit in errorCode, in message or in item2 of a messages entry. In the second row
  // "OTHER" and the number 5 are passed over until INVOICE_X is found in message.
  const CodeRow codes[] = {
      {R"({"errorCode":"INVOICE_FILE_CHANGED"})", "INVOICE_FILE_CHANGED"},
      {R"({"errorCode":"OTHER","code":5,"message":"INVOICE_X"})", "INVOICE_X"},
      {R"({"messages":[{"item1":"متن","item2":"INVOICE_TOO_MANY"}]})", "INVOICE_TOO_MANY"},
      {R"({"message":"خطا"})", ""},
  };
  // The empty text in the table stands for no code found.
  for (const CodeRow& c : codes) EXPECT_EQ(invoiceCodeOf(QJsonDocument::fromJson(c.body).object()).value_or(QString()), QLatin1String(c.code));

  // A 409 counts as a changed file even though its body carries no code.
  const ReserveInvoiceFailure conflict = ReserveInvoiceFailure::fromResponse(reply(409, R"({"isSuccess":false,"message":"فایل تغییر کرد"})"), now);
  EXPECT_TRUE(conflict.fileChanged());
  EXPECT_EQ(conflict.message(), QStringLiteral("فایل تغییر کرد"));
  // With a 400 the code decides: INVOICE_FILE_CHANGED means a changed file, another invoice code
  // does not.
  EXPECT_TRUE(ReserveInvoiceFailure::fromResponse(reply(400, R"({"errorCode":"INVOICE_FILE_CHANGED"})"), now).fileChanged());
  EXPECT_FALSE(ReserveInvoiceFailure::fromResponse(reply(400, R"({"errorCode":"INVOICE_OTHER"})"), now).fileChanged());
}

}  // namespace
}  // namespace brivel
