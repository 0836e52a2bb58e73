#include "app/core/network/token_storage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brivel {
namespace {

struct ParseCase {
  const char* answer;
  std::optional<TokenPair> expected;
};

QJsonValue decoded(const char* text) {
  const QJsonDocument document = QJsonDocument::fromJson(text);
  if (document.isObject()) return document.object();
  if (document.isArray()) return document.array();
  return QJsonValue(QString::fromUtf8(text));
}

TEST(ParseSessionTokens, FindsTheFirstTokensOfADepthFirstWalkOverObjects) {
  const ParseCase cases[] = {
      {R"({"token":"a","refreshToken":"r"})", TokenPair{"a", "r"}},
      {R"({"data":{"accessToken":"  abc  ","refreshToken":"null"}})", TokenPair{"abc", std::nullopt}},
      {R"({"refresh_token":"r"})", std::nullopt},
      {R"({"items":[{"token":"a","refreshToken":"r"}]})", std::nullopt},
      {R"({"token":"null"})", std::nullopt},
      {"[]", std::nullopt},
      {"plain text", std::nullopt},
      // Key order of each kind decides, not the order in the answer.
      {R"({"AccessToken":"sixth","Token":"fifth","accessToken":"second","token":"first"})", TokenPair{"first", std::nullopt}},
      {R"({"RefreshToken":"fourth","jwt":"j","rtoken":"third"})", TokenPair{"j", "third"}},
      // Blank or non-text values give way to the next key.
      {R"({"token":"   ","accessToken":5,"access_token":"c","refreshToken":{"x":1},"refresh_token":" r "})", TokenPair{"c", "r"}},
      // An object's own keys come before anything nested in it.
      {R"({"data":{"token":"inner","refreshToken":"inner-r"},"token":"outer"})", TokenPair{"outer", "inner-r"}},
      // The first match of the walk wins, even over a shallower one in a later branch.
      {R"({"a":{"b":{"token":"deep"}},"z":{"token":"shallow"}})", TokenPair{"deep", std::nullopt}},
      {R"({"auth":{"token":"a"},"meta":{"rtoken":"r"}})", TokenPair{"a", "r"}},
      // Five levels below the top are searched, the sixth is not.
      {R"({"l1":{"l2":{"l3":{"l4":{"l5":{"token":"five"}}}}}})", TokenPair{"five", std::nullopt}},
      {R"({"l1":{"l2":{"l3":{"l4":{"l5":{"l6":{"token":"six"}}}}}}})", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(parseSessionTokens(decoded(c.answer)), c.expected);
  }
}

}  // namespace
}  // namespace brivel
