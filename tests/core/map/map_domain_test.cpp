/*
 * Checks the map's value types, reply parsers and style validator as plain calls: literal
 * coordinates or JSON go in, and the returned value is compared field by field. The tests share
 * only a few helpers that build JSON or a style, so they can run in any order. Points come first
 * because the address and search parsers reject positions by the same validity rule, and the
 * validator tests go from the root of a style inwards to its layers.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "app/core/map/data/brivel_map_repository.h"
#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/map/domain/brivel_map_point.h"
#include "app/core/map/domain/brivel_map_style_validator.h"

namespace brivel {
namespace {

// Text that does not parse yields an empty object rather than an error, so a typo in one of the
// literals below shows up as missing keys.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Both limits are inclusive: 90 and 180 pass, 90.0001 and 180.5 do not. One zero coordinate is a
// real place; only the pair (0, 0) is refused. NaN has its own row because it compares false with
// everything, so a check written as "below -90 or above 90" would let it through.
TEST(BrivelMapPoint, ValidExactlyWithinTheGlobeAndNotAtZeroZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double lat, lng; bool valid; };
  for (const Case& c : {Case{35.6892, 51.389, true}, Case{0, 0, false}, Case{0, 51.4, true}, Case{35.7, 0, true},
                        Case{90, 180, true}, Case{-90, -180, true}, Case{90.0001, 51, false}, Case{35, 180.5, false},
                        Case{nan, 51, false}, Case{35, inf, false}}) {
    EXPECT_EQ(BrivelMapPoint(c.lat, c.lng).isValid(), c.valid) << c.lat << ", " << c.lng;
  }
}

// Latitude is clamped and longitude is turned by 360: 190 becomes -170 and -190 becomes 170. A
// longitude already in range stays as it is, so 180 remains 180, while 540 has to be wrapped and
// ends at -180, the other name of the same meridian.
TEST(BrivelMapPoint, IsWrappedAndClampedForTheMap) {
  struct Case { double lat, lng, mapLat, mapLng; };
  for (const Case& c : {Case{95, 51, 90, 51}, Case{-91, 51, -90, 51}, Case{35, 190, 35, -170}, Case{35, -190, 35, 170},
                        Case{35, 540, 35, 180 - 360}, Case{35, 180, 35, 180}, Case{35, -180, 35, -180}}) {
    // The label is given only so that the check below can show that forMap() drops it.
    const BrivelMapPoint p = BrivelMapPoint(c.lat, c.lng, QStringLiteral("x")).forMap();
    EXPECT_DOUBLE_EQ(p.lat(), c.mapLat) << c.lat << ", " << c.lng;
    EXPECT_DOUBLE_EQ(p.lng(), c.mapLng) << c.lat << ", " << c.lng;
    EXPECT_FALSE(p.label().has_value());
  }
  // Small differences are rounding, not movement: 5e-8 degrees on both axes is ignored, 1.5e-7 on
  // one axis counts. The threshold lies between the two.
  EXPECT_FALSE(BrivelMapPoint(35.7, 51.4).movedFrom(BrivelMapPoint(35.7 + 5e-8, 51.4 - 5e-8)));
  EXPECT_TRUE(BrivelMapPoint(35.7, 51.4).movedFrom(BrivelMapPoint(35.7, 51.4 + 1.5e-7)));
}

// One row of the table below. Rows are filled by position, so a reordered field changes the
// meaning of each row, often without a compile error because most fields are plain strings. The
// texts are UTF-8 and an empty one means the field must come out empty.
struct ParseCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* record;
  // Second object given to parse(). It supplies the address or the point when the record has none.
  const char* root;
  const char* address;
  const char* city;
  const char* neighborhood;
  const char* plaque;
  const char* receiver;
  // Latitude first, then longitude, whatever order the JSON uses.
  std::optional<std::pair<double, double>> point;
  // Not derived from the other fields: a neighbourhood alone still counts as empty, while a postal
  // code alone does not, although no other column shows it.
  bool empty;
};

class BrivelAddressInfoParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BrivelAddressInfoParse, ReadsTolerantKeys) {
  const ParseCase& c = GetParam();
  const BrivelAddressInfo info = BrivelAddressInfo::parse(object(c.record), object(c.root));
  EXPECT_EQ(info.address(), QString::fromUtf8(c.address));
  EXPECT_EQ(info.city(), QString::fromUtf8(c.city));
  EXPECT_EQ(info.neighborhood(), QString::fromUtf8(c.neighborhood));
  EXPECT_EQ(info.plaque(), QString::fromUtf8(c.plaque));
  EXPECT_EQ(info.receiverName(), QString::fromUtf8(c.receiver));
  // Fatal on purpose: the lines below dereference the parsed point, which must not happen when it
  // is absent.
  ASSERT_EQ(info.point().has_value(), c.point.has_value());
  EXPECT_EQ(info.hasPoint(), c.point.has_value());
  if (c.point) {
    EXPECT_DOUBLE_EQ(info.point()->lat(), c.point->first);
    EXPECT_DOUBLE_EQ(info.point()->lng(), c.point->second);
  }
  EXPECT_EQ(info.isEmpty(), c.empty);
}

// Each row pins one rule. Blank text, null, the word "null" and objects are passed over until a
// usable key turns up. In a location, x is the longitude, so x 51.4 and y 35.7 give (35.7, 51.4).
// A location of (0, 0) is invalid, so the flat "35.75" and "51.41" are read instead, as numbers
// although they are text. Latitude and longitude are looked up separately: "north" is skipped for
// lat 35.8, which then pairs with longitude 51.43. Name parts are trimmed before they are joined.
INSTANTIATE_TEST_SUITE_P(Records, BrivelAddressInfoParse, ::testing::Values(
    ParseCase{"FirstUsableKeyWins", R"({"addressValue": "  ", "address": null, "text": "خیابان ولیعصر"})", "{}",
              "خیابان ولیعصر", "", "", "", "", std::nullopt, false},
    ParseCase{"TheWordNullAndObjectsAreSkipped", R"({"address": {"x": 1}, "text": "null", "detail": "کوچه یاس"})", "{}",
              "کوچه یاس", "", "", "", "", std::nullopt, false},
    ParseCase{"AddressOnlyUnderTheRootsUserAddress", "{}", R"({"userAddress": "تهران، پونک"})",
              "تهران، پونک", "", "", "", "", std::nullopt, false},
    ParseCase{"CityAndNeighbourhoodObjectsOrFlatNames",
              R"({"city": {"title": "تهران"}, "neighborhood": {"name": ""}, "neighborhoodName": "ونک"})", "{}",
              "", "تهران", "ونک", "", "", std::nullopt, false},
    ParseCase{"NumbersAsTexts", R"({"pelak": 12, "firstName": "مریم", "receiverLastName": " رضایی "})", "{}",
              "", "", "", "12", "مریم رضایی", std::nullopt, false},
    ParseCase{"LocationXYIsLongitudeLatitude", R"({"location": {"x": 51.4, "y": 35.7}})", "{}",
              "", "", "", "", "", std::make_pair(35.7, 51.4), false},
    ParseCase{"InvalidLocationFallsBackToFlatNumbersAsText", R"({"location": {"x": 0, "y": 0}, "lat": "35.75", "long": "51.41"})", "{}",
              "", "", "", "", "", std::make_pair(35.75, 51.41), false},
    ParseCase{"TextThatIsNotANumberCountsAsMissing", R"({"latitude": "north", "lat": 35.8, "longitude": 51.43})", "{}",
              "", "", "", "", "", std::make_pair(35.8, 51.43), false},
    ParseCase{"PointFromTheRootWhenTheRecordHasNone", R"({"address": "میدان تجریش"})", R"({"latitude": 35.8048, "longitude": 51.4336})",
              "میدان تجریش", "", "", "", "", std::make_pair(35.8048, 51.4336), false},
    ParseCase{"InvalidPointIsNeverKept", R"({"latitude": 95, "longitude": 51})", "{}",
              "", "", "", "", "", std::nullopt, true},
    ParseCase{"OnlyANeighbourhoodIsEmpty", R"({"neighborhoodName": "ونک", "mobile": "0912"})", "{}",
              "", "", "ونک", "", "", std::nullopt, true},
    ParseCase{"OnlyAPostalCodeIsNotEmpty", R"({"zipCode": "1969713311"})", "{}",
              "", "", "", "", "", std::nullopt, false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// City and neighbourhood are put before the address, in that order, each left out if the address
// already has it. The first two cases therefore reach the same text from different records.
TEST(BrivelAddressInfo, FullTextNamesCityAndNeighbourhoodOnlyWhenTheAddressDoesNot) {
  EXPECT_EQ(BrivelAddressInfo::parse(object(R"({"address": "تهران، ونک، کوچه نیلوفر", "cityName": "تهران", "neighborhoodName": "ونک"})")).fullText(),
            QStringLiteral("تهران، ونک، کوچه نیلوفر"));
  EXPECT_EQ(BrivelAddressInfo::parse(object(R"({"address": "کوچه نیلوفر", "cityName": "تهران", "neighborhoodName": "ونک"})")).fullText(),
            QStringLiteral("تهران، ونک، کوچه نیلوفر"));
  EXPECT_EQ(BrivelAddressInfo::parse(object(R"({"cityName": "تهران"})")).fullText(), QStringLiteral("تهران"));
  // QString() equals any empty string, so this asks for no text and does not tell null from empty.
  EXPECT_EQ(BrivelAddressInfo().fullText(), QString());
}

// Of seven entries four survive. The one at (0, 0), the one without a latitude and the bare string
// are dropped, and the rest keep their relative order.
TEST(BrivelMapRepositoryReplies, SearchKeepsValidResultsInServerOrder) {
  const auto reply = QJsonDocument::fromJson(R"({"results": [
      {"lat": 35.6997, "lng": 51.338, "address": "برج آزادی", "title": "نادیده"},
      {"latitude": "35.7448", "longitude": "51.3753", "title": "برج میلاد"},
      {"lat": 0, "lng": 0, "title": "صفر"},
      {"lng": 51.4, "title": "بی عرض"},
      "not an object",
      {"lat": 35.75, "lng": 51.41, "address": null},
      {"lat": 35.76, "lng": 51.42, "address": 7}]})").object();
  const QList<BrivelMapSearchResult> results = BrivelMapRepository::parseSearch(reply);
  // Fatal, because the lines below index up to 3.
  ASSERT_EQ(results.size(), 4);
  // The address wins over the title when both are present; the next entry has only a title and
  // uses that.
  EXPECT_EQ(results[0].label(), QStringLiteral("برج آزادی"));
  EXPECT_EQ(results[1].label(), QStringLiteral("برج میلاد"));
  EXPECT_DOUBLE_EQ(results[1].lat(), 35.7448);
  // A missing name does not cost the result its place. The label is present but empty, since an
  // unset optional would not equal QString().
  EXPECT_EQ(results[2].label(), QString());
  EXPECT_EQ(results[3].label(), QStringLiteral("7"));
  // A reply of the wrong shape, be it a bare array or a "results" that is no list, gives no
  // results instead of an error.
  EXPECT_TRUE(BrivelMapRepository::parseSearch(QJsonArray{}).isEmpty());
  EXPECT_TRUE(BrivelMapRepository::parseSearch(QJsonObject{{QStringLiteral("results"), 3}}).isEmpty());
}

// The fallback text depends on the address alone: a city without an address is not enough, and a
// null address or a reply that is not an object ends the same way.
TEST(BrivelMapRepositoryReplies, ReverseWithoutAnAddressIsUnknownLocation) {
  EXPECT_EQ(BrivelMapRepository::parseReverse(object(R"({"address": "برج آزادی", "city": "تهران"})")).address, QStringLiteral("برج آزادی"));
  EXPECT_EQ(BrivelMapRepository::parseReverse(object(R"({"city": "تهران"})")).address, QStringLiteral("موقعیت نامشخص"));
  EXPECT_EQ(BrivelMapRepository::parseReverse(object(R"({"address": null})")).address, QStringLiteral("موقعیت نامشخص"));
  EXPECT_EQ(BrivelMapRepository::parseReverse(QJsonArray{1}).address, QStringLiteral("موقعیت نامشخص"));
}

// Comparing the whole list pins the wording, the number and the order of the problems at once.
QStringList problems(const QString& style) { return BrivelMapStyleValidator::validate(style).problems; }

// A member without outer braces, to be spliced into a style. It satisfies the source check, so
// tests that use it see only problems of their layers.
const char* kSource = R"("sources": {"protomaps": {"type": "vector", "url": "pmtiles://https://web.brivel.pet/tiles/iran.pmtiles"}})";

QString styleWith(const QString& layers) {
  // Both placeholders are filled in one pass, so a percent sign followed by a digit inside the
  // layers would not be replaced in turn.
  return QStringLiteral(R"({"version": 8, %1, "layers": %2})").arg(QLatin1String(kSource), layers);
}

// Neither kind of input goes on to the version, source and layer checks, which would otherwise add
// their own problems to the list.
TEST(BrivelMapStyleValidator, MalformedTextAndNonObjectRootsStopAtOneProblem) {
  EXPECT_EQ(problems(QStringLiteral("not json")), QStringList{QStringLiteral("Style JSON is malformed.")});
  EXPECT_EQ(problems(QStringLiteral("{\"version\": 8,")), QStringList{QStringLiteral("Style JSON is malformed.")});
  EXPECT_EQ(problems(QStringLiteral("[1, 2]")), QStringList{QStringLiteral("Style root must be an object.")});
  // A lone string is valid JSON, so it counts as a wrong root and not as malformed text.
  EXPECT_EQ(problems(QStringLiteral("\"text\"")), QStringList{QStringLiteral("Style root must be an object.")});
}

TEST(BrivelMapStyleValidator, VersionSourceAndEmptyLayersAreReportedInOrderWithoutTheRoadsProblem) {
  // The pmtiles prefix is right here; the plain http behind it is what fails the source check.
  const QString style = QStringLiteral(R"({"version": 7, "sources": {"protomaps": {"url": "pmtiles://http://web.brivel.pet/t.pmtiles"}}, "layers": []})");
  EXPECT_EQ(problems(style), (QStringList{QStringLiteral("Style version must be 8."),
                                          QStringLiteral("The protomaps source must use a secure PMTiles URL."),
                                          QStringLiteral("Style must contain at least one layer.")}));
  // The text "8" is not the number 8, a missing source is reported like an insecure one, and
  // layers that are not a list count as none.
  EXPECT_EQ(problems(QStringLiteral(R"({"version": "8", "layers": 3})")),
            (QStringList{QStringLiteral("Style version must be 8."), QStringLiteral("The protomaps source must use a secure PMTiles URL."),
                         QStringLiteral("Style must contain at least one layer.")}));
}

TEST(BrivelMapStyleValidator, LayerIdsSourceLayersAndRoads) {
  EXPECT_TRUE(problems(styleWith(QStringLiteral(R"([{"id": "roads", "source-layer": "roads"}])"))).isEmpty());
  // Ids that differ only by a leading blank are not duplicates; equal ids are.
  EXPECT_EQ(problems(styleWith(QStringLiteral(R"([{"id": "roads", "source-layer": "roads"}, {"id": " roads"}, {"id": "roads"}])"))),
            QStringList{QStringLiteral("Duplicate layer id: roads.")});
  // One bad layer does not stop the others, and a layer can have two problems: the third lacks an
  // id and names "streets", so its second message calls it null. A null source-layer counts as
  // absent, so layer r adds nothing. Since no layer draws "roads", that problem closes the list.
  EXPECT_EQ(problems(styleWith(QStringLiteral(R"([7, {"id": "  "}, {"source-layer": "streets"}, {"id": "r", "source-layer": null}, {"id": "x", "source-layer": 5}, {"id": "y", "source-layer": 1e300}])"))),
            (QStringList{QStringLiteral("Every style layer must be an object."),
                         QStringLiteral("Every style layer must have a non-empty id."),
                         QStringLiteral("Every style layer must have a non-empty id."),
                         QStringLiteral("Unsupported source-layer in null: streets."),
                         QStringLiteral("Unsupported source-layer in x: 5."),
                         // A number beyond the 64-bit range was cast to an integer (undefined behaviour).
                         QStringLiteral("Unsupported source-layer in y: 1e+300."),
                         QStringLiteral("Style does not render the roads source.")}));
}

TEST(BrivelMapStyleValidator, LegacyPropertiesAnywhereInALayerAreReportedWhereTheyStandInWrittenOrder) {
  // The old names are found as object keys and as array elements, at any depth shown here. In the
  // second layer "layout" is written before "a", while QJsonObject iterates its keys sorted; the
  // expected order, min_zoom before kind, therefore cannot come from walking a QJsonObject.
  const QString layers = QStringLiteral(R"([
      {"id": "roads", "source-layer": "roads", "filter": ["==", ["get", "pmap:kind"], "highway"]},
      {"source-layer": "earth", "layout": {"z": {"pmap:min_zoom": 3}}, "a": ["pmap:kind"]}])");
  EXPECT_EQ(problems(styleWith(layers)),
            (QStringList{QStringLiteral("Legacy property pmap:kind is used in layer roads."),
                         QStringLiteral("Every style layer must have a non-empty id."),
                         QStringLiteral("Legacy property pmap:min_zoom is used in layer unknown."),
                         QStringLiteral("Legacy property pmap:kind is used in layer unknown.")}));
}

}  // namespace
}  // namespace brivel
