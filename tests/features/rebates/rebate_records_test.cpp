// The discount-code records as tables: the tolerant reader, the eleven draft rules in their
// order, the request body and the scope options.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/features/rebates/data/venue_rebate_repository.h"

namespace brivel {
namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object, so a typo
// in a table row shows up as missing fields and not as a parse error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// One record with its values in mixed types: numbers sent as text are read as numbers ("15" gives
// 15, "21" gives 21), and the fractions sent for whole-number fields are cut, so 2.8 gives scope
// type 2.
TEST(VenueRebate, FromJsonToleratesMissingAndMistypedValues) {
  const VenueRebate full = VenueRebate::fromJson(object(R"({"id": 7.9, "name": "پاییز", "codeValue": "autumn10", "priceValue": "15",
      "isPriceRebate": false, "minCartPrice": 0, "startDatetime": "2026-03-05T00:00:00", "endDatetime": "2026-03-06T23:59:59",
      "active": true, "useCount": "100", "usedCount": 3.7, "maxUsePerUser": 2, "siteFundedPercent": 30, "scopeType": 2.8, "scopeId": "21"})"));
  // Cut towards zero, not rounded: 7.9 gives 7, as 3.7 gives 3 for usedCount below.
  EXPECT_EQ(full.id, 7);
  EXPECT_EQ(full.codeValue, QStringLiteral("autumn10"));
  EXPECT_EQ(full.priceValue, 15);
  EXPECT_EQ(full.useCount, 100);
  EXPECT_EQ(full.usedCount, 3);
  EXPECT_TRUE(full.active);
  // An ASSERT and not an EXPECT, because the next line dereferences start.
  ASSERT_TRUE(full.start && full.end);
  EXPECT_EQ(full.start->date(), QDate(2026, 3, 5));
  EXPECT_EQ(full.scopeType, 2);
  EXPECT_EQ(full.scopeId, 21);
  // A site share above zero takes the code out of the provider's hands; the table below has a
  // share of 0 and a missing share, and both leave it manageable.
  EXPECT_FALSE(full.canManage());
  // The record sends no provider share, so it is worked out as what the site leaves: 100 - 30 =
  // 70.
  EXPECT_EQ(full.effectiveProviderPercent(), 70);

  // The rows fix three fallbacks. Only a JSON true makes a code active, so "true" and 1 both read
  // as false. A key with a capital first letter is accepted when the usual spelling is absent. A
  // provider share that is sent wins over the computed one: with a site share of 40 the remainder
  // would be 60, but the 55 in the reply is what counts.
  const struct {
    const char* json;
    double price;
    bool active;
    bool hasStart;
    // Optional, because absent and zero differ here: a missing or null share is no value, while
    // the text "abc" is a value that reads as 0. The scope type below follows the same rule.
    std::optional<double> site;
    std::optional<qint64> scopeType;
    bool canManage;
    double providerShare;
  } cases[] = {
      {R"({})", 0, false, false, std::nullopt, std::nullopt, true, 100},
      {R"({"priceValue": "x", "active": "true", "startDatetime": "tomorrow"})", 0, false, false, std::nullopt, std::nullopt, true, 100},
      {R"({"priceValue": null, "active": 1, "siteFundedPercent": null, "scopeType": null})", 0, false, false, std::nullopt, std::nullopt, true, 100},
      {R"({"siteFundedPercent": "abc", "scopeType": "abc"})", 0, false, false, 0.0, 0, true, 100},
      {R"({"siteFundedPercent": 40, "providerFundedPercent": 55})", 0, false, false, 40.0, std::nullopt, false, 55},
      {R"({"PriceValue": 12, "Active": true, "StartDatetime": "2026-01-02T10:00:00"})", 12, true, true, std::nullopt, std::nullopt, true, 100},
  };
  for (const auto& c : cases) {
    // The checks below go on after a failure, so each one streams the row's JSON to tell which row
    // broke.
    const VenueRebate r = VenueRebate::fromJson(object(c.json));
    EXPECT_EQ(r.priceValue, c.price) << c.json;
    EXPECT_EQ(r.active, c.active) << c.json;
    EXPECT_EQ(r.start.has_value(), c.hasStart) << c.json;
    EXPECT_EQ(r.siteFundedPercent, c.site) << c.json;
    EXPECT_EQ(r.scopeType, c.scopeType) << c.json;
    EXPECT_EQ(r.canManage(), c.canManage) << c.json;
    EXPECT_EQ(r.effectiveProviderPercent(), c.providerShare) << c.json;
  }
}

// Validity dates by the one date reader: no offset is Tehran wall-clock time as written, an
// offset is moved to Tehran, a placeholder year is no date.
TEST(VenueRebate, DatesAreTehranWallClock) {
  // The expected moments carry no zone of their own, which is why date and time are compared apart
  // from each other and not as instants. 22:00 UTC plus 3:30 is 01:30 on the next day, so that row
  // also moves the date from the 5th to the 6th; the row already at +03:30 keeps its time as
  // written.
  const struct {
    const char* text;
    std::optional<QDateTime> tehran;
  } cases[] = {
      {"2026-03-05T00:00:00", QDateTime(QDate(2026, 3, 5), QTime(0, 0))},
      {"2026-03-05T22:00:00Z", QDateTime(QDate(2026, 3, 6), QTime(1, 30))},
      {"2026-03-05T23:59:59+03:30", QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59))},
      {"0001-01-01T00:00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const QJsonObject row{{QStringLiteral("startDatetime"), QString::fromUtf8(c.text)}};
    const VenueRebate r = VenueRebate::fromJson(row);
    ASSERT_EQ(r.start.has_value(), c.tehran.has_value()) << c.text;
    // Presence was matched just above, so rows without a date end here and the dereferences below
    // have a value.
    if (!c.tehran) continue;
    EXPECT_EQ(r.start->date(), c.tehran->date()) << c.text;
    EXPECT_EQ(r.start->time(), c.tehran->time()) << c.text;
    // The text is kept exactly as sent next to the parsed moment, offset included.
    EXPECT_EQ(r.startText, QString::fromUtf8(c.text));
  }
}

// Entries of the list that are not objects are skipped without failing the page, so four entries
// with a 3 and an "x" among them give two codes. The total is stricter than the fields of a code:
// 250.7 is cut to 250, but the text "250" counts as no total. A "list" that is not an array, or
// rows under another key, give a page with no codes.
TEST(VenueRebatePage, ListAndTotalCount) {
  const struct {
    const char* json;
    int codes;
    std::optional<qint64> total;
  } cases[] = {
      {R"({"list": [{"id": 1}, 3, "x", {"id": 2}], "totalCount": 250.7})", 2, 250},
      {R"({"list": [{"id": 1}], "totalCount": "250"})", 1, std::nullopt},
      {R"({"list": {"id": 1}})", 0, std::nullopt},
      {R"({"data": [{"id": 1}]})", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const VenueRebatePage page = VenueRebatePage::fromJson(QJsonDocument::fromJson(QByteArray(c.json)).object());
    EXPECT_EQ(page.codes.size(), c.codes) << c.json;
    EXPECT_EQ(page.totalCount, c.total) << c.json;
  }
  // A bare array is not taken for the list itself: the page reads as empty.
  EXPECT_TRUE(VenueRebatePage::fromJson(QJsonValue(QJsonArray{1, 2})).codes.isEmpty());
}

// Pages read onto a listing, over either kind of value: each page's own count and total, its
// codes after the earlier pages', whatever "totalCount" announces (far more than fifty pages,
// less than nothing, not a number: the room made at the first page stays within fifty pages).
TEST(VenueRebatePage, PagesAddedOntoAListing) {
  // The codes column is what one page adds, not the length of the listing so far. A total of 1e300
  // comes back as 1e15, a bound that still fits the integer, while -5 is passed on as it is.
  const struct {
    const char* json;
    qsizetype codes;
    std::optional<qint64> total;
  } pages[] = {
      {R"({"list":[{"id":1},{"id":2}],"totalCount":1e300})", 2, qint64(1e15)},
      {R"({"list":[{"id":3},7,{"id":4}],"totalCount":-5})", 2, -5},
      {R"({"list":[],"totalCount":"x"})", 0, std::nullopt},
      {R"({"data":[{"id":9}]})", 0, std::nullopt},
      {R"({"list":[{"id":5}]})", 1, std::nullopt},
  };
  // The starting page decides which total is met while the listing is still empty: from 0 it is
  // the huge one, from 1 it is -5.
  for (const std::size_t first : {0, 1}) {
    // Both listings live across the inner loop, so each page is added after what the earlier pages
    // left there.
    QList<VenueRebate> fromQt, fromBytes;
    for (std::size_t i = first; i < std::size(pages); ++i) {
      const QByteArray json(pages[i].json);
      const VenueRebatePage::Added qt = VenueRebatePage::addTo(fromQt, QJsonValue(object(pages[i].json)));
      const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(json);
      ASSERT_TRUE(doc);
      // The same page goes through the byte reader onto its own listing; the two must agree page
      // by page here and as whole lists after the loop.
      const VenueRebatePage::Added bytes = VenueRebatePage::addTo(fromBytes, doc->root());
      EXPECT_EQ(qt.codes, pages[i].codes) << pages[i].json;
      EXPECT_EQ(qt.totalCount, pages[i].total) << pages[i].json;
      EXPECT_EQ(bytes.codes, qt.codes) << pages[i].json;
      EXPECT_EQ(bytes.totalCount, qt.totalCount) << pages[i].json;
    }
    QList<qint64> ids;
    for (const VenueRebate& code : fromQt) ids.append(code.id);
    // Order is part of the check. Starting from the second page leaves out ids 1 and 2, and the
    // skipped 7 leaves no gap between 3 and 4.
    EXPECT_EQ(ids, first == 0 ? QList<qint64>({1, 2, 3, 4, 5}) : QList<qint64>({3, 4, 5}));
    EXPECT_EQ(fromBytes, fromQt);
    // Capacity and not size: a listing that made room for the announced 1e15 codes would fail
    // here, although it holds five codes at most.
    EXPECT_LE(fromQt.capacity(), VenueRebateRepository::kMaxPages * VenueRebateRepository::kPageSize);
  }
}

// A draft that passes every rule, for each case to spoil in its own way. isPriceRebate and
// minCartPrice stay at their defaults, a percentage without a minimum, so the 10 is read as
// percent.
VenueRebateDraft validPercent() {
  VenueRebateDraft d;
  d.name = QStringLiteral("پاییز");
  d.code = QStringLiteral("autumn10");
  d.priceValue = 10;
  d.useCount = 100;
  d.maxUsePerUser = 1;
  d.start = QDate(2026, 3, 5);
  d.end = QDate(2026, 4, 4);
  return d;
}

// Several rows break more than one rule to fix the order. The blank name also comes with an empty
// code, 500 percent and no uses, yet the name's message is the one returned; "no uses" breaks the
// per-user limit as well, and the total's message comes first. A new rule has to be placed with
// these rows in mind.
TEST(VenueRebateDraft, ValidationErrorFirstFailingRuleWins) {
  // Limits are tried on both sides. A fixed amount of 5000 needs a minimum of 5000 + 1000 = 6000,
  // so 5999 fails and 6000 passes; a percentage passes at 99 and fails at 0 and 100; 5 uses per
  // user out of 5 pass and 6 fail; an end on the start day passes and one day earlier fails.
  const struct {
    const char* what;
    // The scope rows depend on type and id together: an id needs a type, types 3 and 4 take no id,
    // type 2 needs one, and type 7 is accepted with or without.
    std::function<void(VenueRebateDraft&)> change;
    const char* message;  // empty: valid
  } cases[] = {
      {"valid percent", [](VenueRebateDraft&) {}, ""},
      {"blank name beats everything", [](VenueRebateDraft& d) { d.name = QStringLiteral("   "); d.code = {}; d.priceValue = 500; d.useCount = 0; },
       "عنوان کد را بنویسید."},
      {"blank code", [](VenueRebateDraft& d) { d.code = QStringLiteral(" "); }, "کد تخفیف را بنویسید یا تولید کنید."},
      {"fixed zero", [](VenueRebateDraft& d) { d.isPriceRebate = true; d.priceValue = 0; d.minCartPrice = 5000; }, "مبلغ تخفیف باید بیشتر از صفر باشد."},
      {"fixed 5000 min 5999", [](VenueRebateDraft& d) { d.isPriceRebate = true; d.priceValue = 5000; d.minCartPrice = 5999; },
       "حداقل رزرو برای تخفیف مبلغی باید دست‌کم مبلغ تخفیف + ۱٬۰۰۰ تومان باشد."},
      {"fixed 5000 min 6000", [](VenueRebateDraft& d) { d.isPriceRebate = true; d.priceValue = 5000; d.minCartPrice = 6000; }, ""},
      {"percent 100", [](VenueRebateDraft& d) { d.priceValue = 100; }, "درصد تخفیف باید بین ۱ تا ۹۹ باشد."},
      {"percent 0", [](VenueRebateDraft& d) { d.priceValue = 0; }, "درصد تخفیف باید بین ۱ تا ۹۹ باشد."},
      {"percent 99 without minimum", [](VenueRebateDraft& d) { d.priceValue = 99; d.minCartPrice = 0; }, ""},
      {"no uses", [](VenueRebateDraft& d) { d.useCount = 0; d.maxUsePerUser = 0; }, "سقف کل استفاده حداقل ۱ است."},
      {"per user equal to total", [](VenueRebateDraft& d) { d.useCount = 5; d.maxUsePerUser = 5; }, ""},
      {"per user above total", [](VenueRebateDraft& d) { d.useCount = 5; d.maxUsePerUser = 6; }, "سقف استفاده‌ی هر مشتری از ۱ تا سقف کل است."},
      {"per user zero", [](VenueRebateDraft& d) { d.maxUsePerUser = 0; }, "سقف استفاده‌ی هر مشتری از ۱ تا سقف کل است."},
      {"one-day code", [](VenueRebateDraft& d) { d.end = d.start; }, ""},
      {"end a day early", [](VenueRebateDraft& d) { d.end = d.start.addDays(-1); }, "پایان اعتبار قبل از شروع است."},
      {"id without type", [](VenueRebateDraft& d) { d.scopeId = 4; }, "هدف تخفیف نامعتبر است."},
      {"daycare with id", [](VenueRebateDraft& d) { d.scopeType = 3; d.scopeId = 4; }, "هدف مهد یا اقامت شناسه ندارد."},
      {"stay with id", [](VenueRebateDraft& d) { d.scopeType = 4; d.scopeId = 4; }, "هدف مهد یا اقامت شناسه ندارد."},
      {"daycare", [](VenueRebateDraft& d) { d.scopeType = 3; }, ""},
      {"type 2 without id", [](VenueRebateDraft& d) { d.scopeType = 2; }, "هدف تخفیف را انتخاب کنید."},
      {"type 5 with id", [](VenueRebateDraft& d) { d.scopeType = 5; d.scopeId = 9; }, ""},
      {"type 7 without id", [](VenueRebateDraft& d) { d.scopeType = 7; }, ""},
      {"type 7 with id", [](VenueRebateDraft& d) { d.scopeType = 7; d.scopeId = 9; }, ""},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so one row's change cannot reach the next.
    VenueRebateDraft d = validPercent();
    c.change(d);
    // No error becomes an empty string, which is how an empty message in the table stands for a
    // valid draft.
    EXPECT_EQ(d.validationError().value_or(QString()), QString::fromUtf8(c.message)) << c.what;
  }
}

TEST(VenueRebateDraft, ToJsonKeysInOrderWithTheWholeLastDay) {
  VenueRebateDraft d = validPercent();
  // Blanks around the name and the code are trimmed in the body, while the draft itself keeps what
  // was typed.
  d.name = QStringLiteral("  پاییز ");
  d.code = QStringLiteral(" autumn10 ");
  // Start and end on one day must still give a whole day: the body runs from 00:00:00 to 23:59:59
  // of the same date.
  d.end = d.start;
  // Compared as bytes, since QJsonObject sorts its keys and a parsed body could not show their
  // order. An unset scope is sent as explicit nulls, not left out.
  EXPECT_EQ(d.toJson(), QStringLiteral(R"({"name":"پاییز","codeValue":"autumn10","priceValue":10,"isPriceRebate":false,"minCartPrice":0,)"
                                       R"("useCount":100,"maxUsePerUser":1,"startDatetime":"2026-03-05T00:00:00",)"
                                       R"("endDatetime":"2026-03-05T23:59:59","active":true,"scopeType":null,"scopeId":null})")
                            .toUtf8());
  d.scopeType = 2;
  d.scopeId = 21;
  // Parsed this time, because just the two scope values are of interest and not their place.
  const QJsonObject body = QJsonDocument::fromJson(d.toJson()).object();
  EXPECT_EQ(body.value(QStringLiteral("scopeType")).toInt(), 2);
  EXPECT_EQ(body.value(QStringLiteral("scopeId")).toInt(), 21);
  // The year is padded to four digits, so 33 is written as 0033.
  EXPECT_EQ(rebateStartIso(QDate(33, 1, 2)), QStringLiteral("0033-01-02T00:00:00"));
}

// A row is kept only if its type reads as a number, which is stricter than the code record, where
// an unreadable type becomes 0. Of the six rows in the last case three stay: 3 without an id, "5"
// with "31" as 5 and 31, and 1.9 with 2.2 as 1 and 2. The name that is a number does not cost that
// last row its place.
TEST(RebateScopeOption, FixedOptionFirstThenIntegerTypes) {
  const struct {
    const char* json;
    QList<std::pair<std::optional<qint64>, std::optional<qint64>>> options;  // after the fixed one
  } cases[] = {
      {R"({"data": {"a": 1}})", {}},
      {R"({"isSuccess": true})", {}},
      {R"({"data": [{"scopeType": 3, "name": "مهد"}, {"scopeType": "x", "scopeId": 2}, 7, {"scopeType": "5", "scopeId": "31"},
                    {"scopeType": 1.9, "scopeId": 2.2, "name": 4}, {"name": "بدون نوع"}]})",
       {{3, std::nullopt}, {5, 31}, {1, 2}}},
  };
  for (const auto& c : cases) {
    const QList<RebateScopeOption> options = rebateScopeOptions(QJsonDocument::fromJson(QByteArray(c.json)).object());
    // The extra one is the fixed option, present even when "data" is missing or not a list. The
    // sizes must match before the indexing below.
    ASSERT_EQ(options.size(), c.options.size() + 1) << c.json;
    EXPECT_TRUE(options[0].wholeCentre);
    EXPECT_EQ(options[0].name, kWholeCentreScope);
    EXPECT_FALSE(options[0].scopeType || options[0].scopeId);
    // Parsed options start at index 1, behind the fixed one, hence the shift.
    for (int i = 0; i < c.options.size(); ++i) {
      EXPECT_FALSE(options[i + 1].wholeCentre) << c.json;
      EXPECT_EQ(options[i + 1].scopeType, c.options[i].first) << c.json << " " << i;
      EXPECT_EQ(options[i + 1].scopeId, c.options[i].second) << c.json << " " << i;
    }
  }
}

// The segment goes into the request path and the label is what people read, so a changed segment
// breaks requests while a changed label changes just the text.
TEST(RebateTarget, SegmentsAndLabels) {
  const struct {
    RebateTarget target;
    const char* segment;
    const char* label;
  } cases[] = {{RebateTarget::coach, "Coach", "مربی"}, {RebateTarget::clinic, "Clinic", "کلینیک"}, {RebateTarget::groomer, "Groomer", "آرایشگاه"},
               {RebateTarget::pansion, "Pansion", "پانسیون"}, {RebateTarget::school, "School", "مدرسه"}};
  for (const auto& c : cases) {
    EXPECT_EQ(rebatePathSegment(c.target), QLatin1String(c.segment));
    EXPECT_EQ(rebateTargetLabel(c.target), QString::fromUtf8(c.label));
  }
  // The path is put together from the target's segment and the centre's id; the listing and the
  // writes in the repository tests use paths of this shape.
  EXPECT_EQ(VenueRebateRepository::basePath(RebateTarget::school, 12), QStringLiteral("/api/Provider/Rebate/School/12"));
}

}  // namespace
}  // namespace brivel
