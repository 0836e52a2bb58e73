/*
 * Checks byte ranges, place search, reverse lookup, the tile archive and the reservation routes.
 * The range arithmetic is tested first by calling byteRangeResponse directly on a ten-byte body,
 * without a server. The rest sends requests to the fixture's web app and API hosts. The tile test
 * points the server at its archive through an environment variable, which belongs to the whole
 * process and so has to be cleared at its end.
 */
#include "tests/support/backend_fixture.h"

#include <QJsonArray>
#include <QTemporaryFile>

namespace brivel::test {
namespace {

using backend::byteRangeResponse;

// One row of the range table. The name becomes part of the GoogleTest name, so it must be unique
// and made of letters and digits only.
struct RangeCase {
  const char* name;
  const char* range;
  int status;
  const char* body;          // expected body
  const char* contentRange;  // expected Content-Range, "" when none
};

class ByteRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRange, AnswersOneRangeOrTheWholeBody) {
  const RangeCase& c = GetParam();
  // Each digit of the body equals its own offset, so an expected body shows directly which bytes
  // were taken.
  const backend::HttpResponse r = byteRangeResponse(c.range, "0123456789", "application/octet-stream");
  EXPECT_EQ(r.status, c.status);
  // For an unsatisfiable range only the status and the headers are fixed; the body is left open.
  if (c.status != 416) {
    EXPECT_EQ(r.body, QByteArray(c.body));
  }
  EXPECT_EQ(r.header("Content-Range"), QByteArray(c.contentRange));
  EXPECT_EQ(r.header("Accept-Ranges"), QByteArray("bytes"));
}

INSTANTIATE_TEST_SUITE_P(Ranges, ByteRange, ::testing::Values(
    RangeCase{"NoRange", "", 200, "0123456789", ""},
    RangeCase{"FirstBytes", "bytes=0-3", 206, "0123", "bytes 0-3/10"},
    RangeCase{"FromOffset", "bytes=7-", 206, "789", "bytes 7-9/10"},
    RangeCase{"Suffix", "bytes=-2", 206, "89", "bytes 8-9/10"},
    RangeCase{"SuffixLongerThanBody", "bytes=-20", 206, "0123456789", "bytes 0-9/10"},
    RangeCase{"PastTheEnd", "bytes=5-100", 206, "56789", "bytes 5-9/10"},
    RangeCase{"OneByte", "bytes=4-4", 206, "4", "bytes 4-4/10"},
    RangeCase{"Unsatisfiable", "bytes=10-12", 416, "", "bytes */10"},
    RangeCase{"Reversed", "bytes=5-2", 200, "0123456789", ""},
    RangeCase{"Several", "bytes=0-1,4-5", 200, "0123456789", ""},
    RangeCase{"OtherUnit", "items=0-1", 200, "0123456789", ""},
    RangeCase{"Unreadable", "bytes=x-3", 200, "0123456789", ""}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

class MapRoutes : public BackendFixture {
 protected:
  // A missing or mistyped field reads as an empty array, so a failed request looks like no matches
  // unless the status is checked as well.
  static QJsonArray results(const HttpResult& r) { return r.json().value(QStringLiteral("results")).toArray(); }
  static HttpResult searchFor(const QString& q) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), q);
    // Fully encoded, because the query holds Persian letters and spaces that must be
    // percent-encoded in a URL.
    return send("GET", webapp(QStringLiteral("/api/location/search?") + query.toString(QUrl::FullyEncoded)));
  }
};

TEST_F(MapRoutes, SearchFindsGazetteerPlacesByEveryWordAndIgnoresLetterForms) {
  const HttpResult tower = searchFor(QStringLiteral("برج آزادی"));
  ASSERT_EQ(tower.status, 200);
  // Exactly one match means that both words have to fit.
  ASSERT_EQ(results(tower).size(), 1);
  const QJsonObject first = results(tower).first().toObject();
  EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("برج آزادی"));
  EXPECT_NEAR(first.value(QStringLiteral("lat")).toDouble(), 35.6997, 1e-9);
  EXPECT_NEAR(first.value(QStringLiteral("lng")).toDouble(), 51.3380, 1e-9);
  EXPECT_FALSE(first.value(QStringLiteral("address")).toString().isEmpty());

  // Arabic yeh and kaf as some keyboards type them.
  EXPECT_EQ(results(searchFor(QStringLiteral("ونك"))).size(), results(searchFor(QStringLiteral("ونک"))).size());
  // A lower bound, so adding places to the gazetteer does not break the test.
  EXPECT_GE(results(searchFor(QStringLiteral("میدان"))).size(), 6);
  // This letter begins the word searched just above, so the empty result comes from the query
  // being too short and not from a lack of places.
  EXPECT_TRUE(results(searchFor(QStringLiteral("م"))).isEmpty());
  EXPECT_TRUE(results(searchFor(QStringLiteral("ناکجاآباد"))).isEmpty());
}

TEST_F(MapRoutes, ReverseNamesTheNearestPlaceAndNothingFarFromAll) {
  // The point lies 0.0003 degrees north and 0.0005 east of the tower's coordinates above, some 55
  // metres away.
  const HttpResult near = send("GET", webapp(QStringLiteral("/api/location/reverse?lat=35.7000&lng=51.3385")));
  ASSERT_EQ(near.status, 200);
  EXPECT_EQ(near.json().value(QStringLiteral("address")).toString(), QStringLiteral("تهران، میدان آزادی، برج آزادی"));
  EXPECT_EQ(near.json().value(QStringLiteral("city")).toString(), QStringLiteral("تهران"));

  // Finding nothing nearby is no error: the answer stays 200 and only the address field is absent.
  const HttpResult desert = send("GET", webapp(QStringLiteral("/api/location/reverse?lat=33.0&lng=55.0")));
  ASSERT_EQ(desert.status, 200);
  EXPECT_FALSE(desert.json().contains(QStringLiteral("address")));

  EXPECT_EQ(send("GET", webapp(QStringLiteral("/api/location/reverse?lat=abc&lng=51"))).status, 400);
  // 95 parses as a number but lies beyond the 90 degrees a latitude can have, so the range is
  // checked too.
  EXPECT_EQ(send("GET", webapp(QStringLiteral("/api/location/reverse?lat=95&lng=51"))).status, 400);
}

TEST_F(MapRoutes, TileArchiveIsServedInByteRangesAcrossOrigins) {
  QTemporaryFile archive;
  ASSERT_TRUE(archive.open());
  QByteArray bytes;
  // The pattern repeats every 251 bytes, which does not line up with round offsets: byte 1000
  // holds 247 where byte 0 holds 0, so a slice taken from the wrong place shows.
  for (int i = 0; i < 4096; ++i) bytes.append(char(i % 251));
  archive.write(bytes);
  // The server opens the file by its name, so bytes still in this object's write buffer would be
  // missing from what it reads.
  archive.flush();
  qputenv("BRIVEL_TILES_FILE", archive.fileName().toLocal8Bit());

  const HttpResult head = send("GET", webapp(QStringLiteral("/tiles/iran.pmtiles")), {}, {{"Range", "bytes=0-126"}});
  EXPECT_EQ(head.status, 206);
  EXPECT_EQ(head.body, bytes.left(127));
  EXPECT_EQ(head.header("Content-Range"), QByteArray("bytes 0-126/4096"));
  EXPECT_EQ(head.header("Access-Control-Allow-Origin"), QByteArray("*"));
  // Script from another origin can read Content-Range only when it is exposed by name.
  EXPECT_TRUE(head.header("Access-Control-Expose-Headers").contains("Content-Range"));
  EXPECT_FALSE(head.header("ETag").isEmpty());

  const HttpResult middle = send("GET", webapp(QStringLiteral("/tiles/iran.pmtiles")), {}, {{"Range", "bytes=1000-1999"}});
  EXPECT_EQ(middle.status, 206);
  EXPECT_EQ(middle.body, bytes.mid(1000, 1000));

  const HttpResult whole = send("GET", webapp(QStringLiteral("/tiles/iran.pmtiles")));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, bytes);

  const HttpResult preflight = send("OPTIONS", webapp(QStringLiteral("/tiles/iran.pmtiles")), {},
                                    {{"Origin", "qrc://"}, {"Access-Control-Request-Headers", "range"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_TRUE(preflight.header("Access-Control-Allow-Headers").contains("Range"));

  // The change has to take effect on the next request, so the server may not hold on to the path
  // it used before.
  qputenv("BRIVEL_TILES_FILE", QByteArray("/nonexistent/iran.pmtiles"));
  EXPECT_EQ(send("GET", webapp(QStringLiteral("/tiles/iran.pmtiles"))).status, 404);
  // Later tests in this process would otherwise inherit the nonexistent path. Only EXPECT checks
  // stand since the variable was first set, so a failed one does not skip this line.
  qunsetenv("BRIVEL_TILES_FILE");
}

TEST_F(MapRoutes, ReserveLocationsAndTimeSlotsNeedASessionAndAnswerInEnvelopes) {
  // The same path is asked again with a token below, so the token alone makes the difference
  // between 401 and 200.
  EXPECT_EQ(sendJson("GET", api(QStringLiteral("/api/Companion/CompanionReserve/7001/location"))).status, 401);
  const QString access = signIn(QStringLiteral("companion")).access;
  const HttpResult centre = sendJson("GET", api(QStringLiteral("/api/Companion/CompanionReserve/7001/location")), QJsonValue::Undefined, access);
  ASSERT_EQ(centre.status, 200);
  EXPECT_TRUE(centre.json().value(QStringLiteral("isSuccess")).toBool());
  const QJsonObject address = centre.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("address")).toObject();
  EXPECT_FALSE(address.value(QStringLiteral("addressText")).toString().isEmpty());
  EXPECT_EQ(sendJson("GET", api(QStringLiteral("/api/Operator/CompanionReserve/7002/location")), QJsonValue::Undefined, access).status, 200);

  const HttpResult missing = sendJson("GET", api(QStringLiteral("/api/Companion/CompanionReserve/9999/location")), QJsonValue::Undefined, access);
  EXPECT_EQ(missing.status, 404);
  // The default is true, so an answer lacking the field fails here instead of passing as a
  // refusal.
  EXPECT_FALSE(missing.json().value(QStringLiteral("isSuccess")).toBool(true));

  const HttpResult slot = sendJson("GET", api(QStringLiteral("/api/CompanionAssistanceTime/1")), QJsonValue::Undefined, access);
  ASSERT_EQ(slot.status, 200);
  EXPECT_EQ(slot.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("startTime")).toString(), QStringLiteral("09:00"));
}

}  // namespace
}  // namespace brivel::test
