// The byte reader of JSON on any text, against QJsonDocument: both accept or both refuse, and
// what both accept reads alike (every value, every key's look-up, and the shared readers' rules).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <array>
#include <cmath>
#include <cstdlib>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_read.h"
#include "tests/support/json_samples.h"

using namespace brivel;

namespace {

void sameRules(const QJsonValue& qt, const JsonBytesValue& own) {
  if (jsonText(qt) != jsonText(own) || jsonInteger(qt) != jsonInteger(own) || jsonBool(qt) != jsonBool(own)) std::abort();
  if (jsonFlag(qt) != jsonFlag(own) || jsonModeId(qt) != jsonModeId(own) || jsonPicturePath(qt) != jsonPicturePath(own)) std::abort();
  if (jsonWholeNumber(qt) != jsonWholeNumber(own) || jsonBoolOrTrueText(qt) != jsonBoolOrTrueText(own)) std::abort();
  // Numbers compare as bits: a NaN never comes out of either, and -0 must stay -0.
  const double a = jsonAmount(qt), b = jsonAmount(own);
  if (!(a == b) || std::signbit(a) != std::signbit(b)) std::abort();
  if (parseTehranWallClock(qt) != parseTehranWallClock(own)) std::abort();
  const std::optional<double> n = jsonNumber(qt), m = jsonNumber(own);
  if (bool(n) != bool(m) || (n && (!(*n == *m) || std::signbit(*n) != std::signbit(*m)))) std::abort();
  // A plain ASCII text's view of the bytes is its jsonText.
  if (const std::optional<QLatin1StringView> ascii = jsonAsciiText(own); ascii && QString(*ascii) != jsonText(qt)) std::abort();
}

constexpr std::array<QLatin1StringView, 6> kKeys{QLatin1StringView("a"), QLatin1StringView("data"), QLatin1StringView("id"),
                                                 QLatin1StringView("list"), QLatin1StringView("name"), QLatin1StringView("price")};

void walk(const QJsonValue& qt, const JsonBytesValue& own, int depth) {
  if (qt.type() != own.type()) std::abort();
  sameRules(qt, own);
  if (depth > 64) return;  // the values were compared whole already
  if (qt.isObject()) {
    const QJsonObject object = qt.toObject();
    const JsonBytesObject mine = own.toObject();
    std::array<JsonBytesValue, kKeys.size()> fields;
    const quint64 present = mine.readFields(kKeys, fields);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (bool(present & (quint64(1) << i)) != object.contains(kKeys[i])) std::abort();
      if (test::canonicalJson(fields[i]) != test::canonicalJson(object.value(kKeys[i]))) std::abort();
    }
    // The same list made once for good reads the same.
    static const JsonFieldKeys fixed{kKeys};
    std::array<JsonBytesValue, kKeys.size()> again;
    if (mine.readFields(fixed, again) != present) std::abort();
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      if (test::canonicalJson(again[i]) != test::canonicalJson(fields[i])) std::abort();
    // Paired by the byte reader's members: Qt's iteration gives keys as texts, which may not be
    // the keys (a leading byte order mark dropped).
    QMap<QString, JsonBytesValue> members;
    mine.forEach([&members](const JsonBytesValue& k, const JsonBytesValue& v) { members.insert(k.keyText(), v); });
    if (members.size() != object.size()) std::abort();
    for (auto it = members.cbegin(); it != members.cend(); ++it) walk(object.value(it.key()), it.value(), depth + 1);
  } else if (qt.isArray()) {
    const QJsonArray array = qt.toArray();
    const JsonBytesArray mine = own.toArray();
    if (array.size() != mine.size()) std::abort();
    auto at = mine.begin();
    for (const QJsonValue& element : array) {
      walk(element, *at, depth + 1);
      ++at;
    }
    if (!(at == mine.end())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes: a read past the end is the sanitiser's finding.
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QJsonParseError error{};
  const QJsonDocument qt = QJsonDocument::fromJson(bytes, &error);
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
  if ((error.error == QJsonParseError::NoError) != own.has_value()) std::abort();
  if (!own) return 0;
  const QJsonValue top = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
  if (test::canonicalJson(own->root()) != test::canonicalJson(top)) std::abort();
  walk(top, own->root(), 0);
  return 0;
}
