// The code reader over the reply's bytes gives the record the QJsonObject reader gives.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/rebates/data/venue_rebate_repository.h"
#include "tests/support/json_samples.h"

namespace brivel {
namespace {

using test::printed;
// Absent prints as "none", so an absent value and a zero give different dumps.
template <class T>
QString printed(const std::optional<T>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }

// Every field, so that two records print alike only when they are alike.
QString dump(const VenueRebate& r) {
  // The sent date texts stand beside the parsed dates, so a reader that gets the moment right but
  // alters the text still differs. The fixed order lets a failed comparison be read field by
  // field.
  return QStringList{QString::number(r.id), r.name, r.codeValue, printed(r.priceValue), QString::number(r.isPriceRebate), printed(r.minCartPrice),
                     printed(r.start), printed(r.end), r.startText, r.endText, QString::number(r.active), QString::number(r.useCount),
                     QString::number(r.usedCount), QString::number(r.maxUsePerUser), printed(r.siteFundedPercent), printed(r.providerFundedPercent),
                     printed(r.scopeType), printed(r.scopeId)}
      .join(QLatin1Char('|'));
}

// The total comes first and then one line per code, so a missing, added or reordered code changes
// the text as much as a wrong field does.
QString dump(const VenueRebatePage& page) {
  QStringList out{printed(page.totalCount)};
  for (const VenueRebate& r : page.codes) out << dump(r);
  return out.join(QLatin1Char('\n'));
}

// Both readers run on the same object and their dumps are compared as std::string, which gtest
// prints legibly. The ASSERT leaves just this helper, so the caller goes on with its next sample.
void expectSameRebate(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  ASSERT_EQ(dump(VenueRebate::fromJson(own)).toStdString(), dump(VenueRebate::fromJson(qt)).toStdString()) << where;
}

// The page reader over a whole document (the rows of the list, its "totalCount").
void expectSamePage(const QByteArray& bytes, const std::string& where) {
  // Qt's parser is the yardstick: a null document means it refused the text, and the byte parser
  // must then refuse it too.
  const QJsonDocument qt = QJsonDocument::fromJson(bytes);
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
  ASSERT_EQ(own.has_value(), !qt.isNull()) << where;
  // Both refused the text, so there are no pages to compare.
  if (!own) return;
  // The page reader takes a value and not a document, so the top level, object or array, is
  // wrapped first. An array is worth comparing as well: it must read as a page without codes on
  // both sides.
  const QJsonValue theirs = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
  ASSERT_EQ(dump(VenueRebatePage::fromJson(own->root())).toStdString(), dump(VenueRebatePage::fromJson(theirs)).toStdString()) << where;
}

TEST(VenueRebateBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  // Each sample object is read as a code whatever it describes. The lower bound keeps the test
  // from passing on a sample set that was not found or has shrunk.
  EXPECT_GT(test::forEachSampleObject(expectSameRebate), 1000);
  test::forEachJsonSample([](const std::string& name, const QByteArray& bytes) { expectSamePage(bytes, name); });
}

// The tolerance rules and the page's shapes, one odd body each.
TEST(VenueRebateBytes, OddRowsAndPagesReadAsFromQtsObject) {
  // No expected values are written down: each body must read the same through both readers, as a
  // code and as a page. Many rows put two spellings of one key side by side, such as a null
  // siteFundedPercent before a SiteFundedPercent of 30, to settle which one is used. Others repeat
  // a key, spell it with escapes or put a byte order mark in front of it.
  test::forEachOddText({
      R"({})",
      R"({"id":"12","Id":5,"name":null,"Name":"پاسکال","codeValue":12.5,"priceValue":"30","PriceValue":40,"isPriceRebate":"true"})",
      R"({"active":1,"Active":true,"useCount":1e16,"usedCount":-3.7,"maxUsePerUser":"2","minCartPrice":"1,000"})",
      R"({"startDatetime":"2026-12-20T00:00:00","endDatetime":"2026-12-20T23:59:59Z","StartDatetime":"x"})",
      R"({"startDatetime":"0001-01-01T00:00:00","endDatetime":"2026-12-20T10:00:00+03:30","siteFundedPercent":null,"SiteFundedPercent":30})",
      R"({"providerFundedPercent":"70","scopeType":2.9,"scopeId":"x","ScopeId":7,"name":true,"codeValue":[1]})",
      R"({"id":1,"id":2,"n\u0061me":"escaped key","codeValue":"\u0041B"})",
      "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"name\":\"\xEF\xBB\xBFwith mark\"}",
      // Keys near the wanted ones: of another letter case, length or first letter, empty, escaped.
      R"({"iddddddddddddddddddddddddddddddddd":9,"ID":8,"Nam\u0065":"escaped","NAME":"upper","":1,"\u0000id":3,"\u0069d":4,"uSeCount":5})",
      R"({"scopeId":1,"scopeIdd":2,"ScopeType":3,"sCopeType":4,"s\u0063opeType":"5","codeValue":"a","CodeValue":"b","cod\u00e9Value":"c"})",
      R"({"list":[{"id":1},2,null,[],{"id":3}],"totalCount":"5"})",
      R"({"list":{"id":1},"totalCount":1e300})",
      R"({"list":[],"totalCount":-2.5})",
  }, [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& body) {
    expectSameRebate(qt.object(), own.object(), body);
    expectSamePage(QByteArray::fromStdString(body), body);
  });
}

// Codes read one after another share the validity days they repeat: each still reads as on its
// own, whatever the codes before it sent.
TEST(VenueRebateBytes, CodesOfOnePageReadAsEachOnItsOwn) {
  // Neighbours differ in one detail that a shared day could wrongly hide. Codes 1 and 2 repeat
  // both dates; 3 has a space in place of the T; 4 adds a Z to the start and a leading blank to
  // the end; 6 sends a number; 8 spells the last digit as an escape, so its bytes differ while its
  // text is the same; 10 has an empty start after a run of full ones.
  const char* const codes[] = {
      R"({"id":1,"startDatetime":"2026-12-01T00:00:00","endDatetime":"2027-03-20T23:59:59"})",
      R"({"id":2,"startDatetime":"2026-12-01T00:00:00","endDatetime":"2027-03-20T23:59:59"})",
      R"({"id":3,"startDatetime":"2026-12-01 00:00:00","endDatetime":"2026-12-01T00:00:00"})",
      R"({"id":4,"startDatetime":"2026-12-01T00:00:00Z","endDatetime":" 2027-03-20T23:59:59"})",
      R"({"id":5,"startDatetime":"2026-12-01T00:00:00","EndDatetime":"2027-03-20T23:59:59","endDatetime":null})",
      R"({"id":6,"startDatetime":20261201,"endDatetime":"2027-03-20T23:59:59"})",
      R"({"id":7,"StartDatetime":"2026-12-01T00:00:00"})",
      R"({"id":8,"startDatetime":"2026-12-01T00:00:0\u0030","endDatetime":"0001-01-01T00:00:00"})",
      R"({"id":9,"startDatetime":"2026-12-01T00:00:00","endDatetime":"0001-01-01T00:00:00"})",
      R"({"id":10,"startDatetime":"","endDatetime":"2027-03-20T23:59:59"})",
  };
  QByteArray page = "{\"list\":[";
  for (const char* code : codes) page += QByteArray(code) + ',';
  // Each code was followed by a comma, so the last one is overwritten by the closing bracket. This
  // needs at least one code in the array.
  page.back() = ']';
  page += '}';
  // The second round begins with code 1 again, right after code 10, so anything remembered from
  // the end of one page would show in the next.
  for (int round = 0; round < 2; ++round) {
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(page);
    ASSERT_TRUE(own);
    const VenueRebatePage mine = VenueRebatePage::fromJson(own->root());
    ASSERT_EQ(mine.codes.size(), qsizetype(std::size(codes)));
    // The yardstick is each code parsed alone by Qt, so a date carried over from a neighbour
    // cannot appear on both sides.
    for (qsizetype i = 0; i < mine.codes.size(); ++i)
      ASSERT_EQ(dump(mine.codes[i]).toStdString(), dump(VenueRebate::fromJson(QJsonDocument::fromJson(codes[i]).object())).toStdString()) << codes[i];
  }
}

}  // namespace
}  // namespace brivel
