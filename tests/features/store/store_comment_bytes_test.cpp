// The comment reader over the reply's bytes gives the record the QJsonObject reader gives.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/store/domain/store_comment.h"
#include "tests/support/json_samples.h"

namespace brivel {
namespace {

// toString() prints every field, so two records print alike only when they are alike.
void expectSameComment(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  // Both readers start from the same body. The texts are compared first because a mismatch then
  // shows the differing field, which the plain equality after them cannot.
  const StoreComment theirs = StoreComment::parseJson(qt);
  const StoreComment mine = StoreComment::parseJson(own);
  ASSERT_EQ(mine.toString().toStdString(), theirs.toString().toStdString()) << where;
  ASSERT_TRUE(mine == theirs) << where;
}

TEST(StoreCommentBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  // The lower bound keeps the test from passing on an empty or shrunken sample set, where no
  // comparison would run.
  EXPECT_GT(test::forEachSampleObject(expectSameComment), 1000);
}

// The tolerance rules, one odd row each, and the list shapes the rows are found in.
TEST(StoreCommentBytes, OddRowsAndListShapesReadAsFromQtsObject) {
  // The bodies hold repeated keys, escaped keys, numbers sent as text and wrong types. The row
  // with the UTF-8 byte order mark is an ordinary literal, since a raw one would not turn \xEF
  // into a byte.
  test::forEachOddText({
      R"({})",
      R"({"id":"12","rate":"4","statusId":"2","likeCount":1.0,"disLikeCount":2.5,"storeId":null})",
      R"({"id":7,"name":12,"text":1.5,"answer":true,"createDate":{"a":[1,2]},"statusId":null,"status":{"id":"3"}})",
      R"({"name":[1,"x"],"text":null,"answer":"  ","status":{"label":"Comment_Accept"},"statusId":1})",
      R"({"status":{"name":" ویژه "},"statusId":99,"user":{"fullName":"  ","firstName":" علی ","lastName":null}})",
      R"({"user":{"fullName":"null","firstName":"","lastName":"رضایی","mobile":912,"email":"","pictureId":"5"}})",
      R"({"user":{"pictureId":0,"mobile":"null"},"user":{"pictureId":-1,"fullName":"دوم"}})",
      R"({"user":"x","status":"Comment_Accept","id":1,"id":2,"\u0061nswer":"escaped key","text":"\u0633\u0644\u0627\u0645"})",
      "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"text\":\"\xEF\xBB\xBFwith mark\",\"\\ufeffname\":\"x\"}",
      R"({"isSuccess":true,"data":[{"id":1},2,null,{"id":3,"rate":5}]})",
      R"({"data":{"list":[{"id":4}],"items":[{"id":5}]}})",
      R"({"data":{"items":[{"id":6}]}})",
      R"({"list":{"id":7},"items":[{"id":8}]})",
      R"({"items":[{"id":9},[{"id":10}]]})",
      R"([{"id":11}])",
  }, [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& body) {
    // An envelope is also read as if it were a comment itself: it has few matching keys, and both
    // readers must agree on that too.
    if (qt.isObject()) expectSameComment(qt.object(), own.object(), body);
    const QList<QJsonObject> theirRows = storeCommentRows(qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array()));
    const QList<JsonBytesObject> myRows = storeCommentRows(own.root());
    // The sizes must agree before the loop indexes both lists. An assertion leaves only this
    // callback, so the remaining bodies are still tried.
    ASSERT_EQ(myRows.size(), theirRows.size()) << body;
    for (qsizetype i = 0; i < myRows.size(); ++i) expectSameComment(theirRows[i], myRows[i], body);
  });
}

}  // namespace
}  // namespace brivel
