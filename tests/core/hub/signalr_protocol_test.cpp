/*
 * Checks the byte and JSON layer of the hub protocol without any connection. Frames go through the
 * splitter, which cuts them into records at the 0x1e separator; a record goes to the reader, which
 * gives a message or a reason for refusing it. The writer is checked against the reader by a round
 * trip, and the handshake has its own pair of functions. The splitter keeps state between frames,
 * so the order of feeds matters, while each read stands alone.
 */
#include "app/core/hub/signalr_protocol.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace brivel::signalr {
namespace {

TEST(RecordSplitter, SplitsRecordsWithinAndAcrossFrames) {
  // leftOver counts the bytes after the last separator: feeding a, 0x1e, bc gives the record a and
  // leaves 2. The literals are split after \x1e because a hex escape swallows any hex digits that
  // follow, so a b written directly behind it would become part of the escape.
  const struct {
    const char* name;
    QList<QByteArray> frames;
    QList<QByteArray> records;
    qsizetype leftOver;
  } cases[] = {
      {"one per frame", {"{\"type\":6}\x1e"}, {"{\"type\":6}"}, 0},
      {"two in one frame", {"a\x1e" "b\x1e"}, {"a", "b"}, 0},
      {"one across three frames", {"{\"ty", "pe\":", "6}\x1e"}, {"{\"type\":6}"}, 0},
      {"tail kept for the next frame", {"a\x1e" "bc"}, {"a"}, 2},
      {"empty record", {"\x1e"}, {""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSplitter splitter;
    QList<QByteArray> got;
    // feed returns the records that this frame completed, so the pieces of a split record give
    // nothing until the last one arrives.
    for (const QByteArray& f : c.frames) got += splitter.feed(f);
    EXPECT_EQ(got, c.records);
    EXPECT_EQ(splitter.pendingBytes(), c.leftOver);
    EXPECT_FALSE(splitter.overflowed());
  }
}

TEST(RecordSplitter, ARecordOverTheLimitStopsTheSplitterEvenWhenItArrivesInPieces) {
  // The limit counts the record without its separator: exactly 8 bytes pass. Then 5 kept bytes and
  // 4 new ones make 9, which overflows, and the complete record ok behind them is lost as well.
  RecordSplitter splitter(8);
  EXPECT_EQ(splitter.feed("12345678\x1e"), QList<QByteArray>{"12345678"});
  EXPECT_TRUE(splitter.feed("12345").isEmpty());
  EXPECT_TRUE(splitter.feed("6789\x1e" "ok\x1e").isEmpty());
  EXPECT_TRUE(splitter.overflowed());
  // Overflow is final: even a short, well-formed record is no longer returned.
  EXPECT_TRUE(splitter.feed("ok\x1e").isEmpty());
}

TEST(HubMessageReader, ReadsEveryMessageTypeOfTheProtocol) {
  const auto invocation = readHubMessage(R"({"type":1,"invocationId":"3","target":"signal","arguments":["ice","{}"]})");
  ASSERT_TRUE(invocation);
  EXPECT_EQ(invocation->type, MessageType::Invocation);
  EXPECT_EQ(invocation->invocationId, "3");
  EXPECT_EQ(invocation->arguments, (QJsonArray{"ice", "{}"}));

  const auto noArgs = readHubMessage(R"({"type":1,"target":"callEnded"})");
  ASSERT_TRUE(noArgs);
  EXPECT_TRUE(noArgs->invocationId.isEmpty());
  EXPECT_TRUE(noArgs->arguments.isEmpty());

  const auto item = readHubMessage(R"({"type":2,"invocationId":"1","item":42})");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->item.toInt(), 42);

  const auto result = readHubMessage(R"({"type":3,"invocationId":"1","result":null})");
  ASSERT_TRUE(result);
  // The outer check says that a result was sent, the next that its value is null. A call that
  // returned null must stay distinct from a completion without a result.
  ASSERT_TRUE(result->result);
  EXPECT_TRUE(result->result->isNull());
  EXPECT_FALSE(result->error);

  const auto error = readHubMessage(R"({"type":3,"invocationId":"1","error":"no"})");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error, QStringLiteral("no"));
  EXPECT_FALSE(error->result);

  const auto stream = readHubMessage(R"({"type":4,"invocationId":"9","target":"Counter","arguments":[3],"streamIds":["s1"]})");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->streamIds, QStringList{"s1"});

  EXPECT_TRUE(readHubMessage(R"({"type":5,"invocationId":"9"})"));
  // A field the reader does not know is ignored, not refused.
  EXPECT_TRUE(readHubMessage(R"({"type":6,"extra":true})"));

  const auto close = readHubMessage(R"({"type":7,"error":"bye","allowReconnect":true})");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->error, QStringLiteral("bye"));
  EXPECT_TRUE(close->allowReconnect);
}

TEST(HubMessageReader, RefusesMalformedMessages) {
  // Each row breaks one rule: the text is no JSON object, the type is no whole number from 1 to 7,
  // a required field is missing, a field has the wrong JSON type, or a completion carries both an
  // error and a result.
  const char* cases[] = {
      "",
      "not json",
      "[1]",
      R"({"type":"1"})",
      R"({"type":0})",
      R"({"type":8})",
      R"({"type":1.5})",
      // Found by fuzzing: a type beyond int's range was cast to int (undefined).
      R"({"type":2.4e50})",
      R"({"type":1,"arguments":[]})",
      R"({"type":1,"target":"x","arguments":{}})",
      R"({"type":1,"target":"x","invocationId":3})",
      R"({"type":1,"target":"x","streamIds":[1]})",
      R"({"type":2,"item":1})",
      R"({"type":3})",
      R"({"type":3,"invocationId":"1","error":"a","result":1})",
      R"({"type":3,"invocationId":"1","error":5})",
      R"({"type":4,"target":"x"})",
      R"({"type":5})",
      R"({"type":7,"allowReconnect":"yes"})",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    QString why;
    EXPECT_FALSE(readHubMessage(QByteArray(c), &why));
    // A refusal must also give its reason.
    EXPECT_FALSE(why.isEmpty());
  }
}

TEST(HubMessageWriter, WritesRecordsTheReaderReadsBack) {
  // The first message holds a negative number and a string with quotes in it, so escaping is part
  // of the round trip.
  const HubMessage messages[] = {
      HubMessage::invocation("SendSignal", {-57, "offer", "{\"sdp\":\"v=0\"}"}, "4"),
      HubMessage::invocation("waitingForPeer", {}),
      HubMessage::completion("4", QJsonValue(QJsonValue::Null)),
      HubMessage::completion("5", std::nullopt, QStringLiteral("refused")),
      HubMessage::ping(),
      HubMessage::close(QStringLiteral("bye"), true),
  };
  for (const HubMessage& m : messages) {
    const QByteArray bytes = writeHubMessage(m);
    ASSERT_TRUE(bytes.endsWith('\x1e'));
    // The reader takes a bare record, as the splitter would hand it over, so the separator is cut
    // off first.
    const auto back = readHubMessage(bytes.chopped(1));
    ASSERT_TRUE(back) << bytes.constData();
    EXPECT_EQ(back->type, m.type);
    EXPECT_EQ(back->invocationId, m.invocationId);
    EXPECT_EQ(back->target, m.target);
    EXPECT_EQ(back->arguments, m.arguments);
    EXPECT_EQ(back->result, m.result);
    EXPECT_EQ(back->error, m.error);
    EXPECT_EQ(back->allowReconnect, m.allowReconnect);
  }
  EXPECT_EQ(handshakeRequest(), QByteArray("{\"protocol\":\"json\",\"version\":1}\x1e"));
  // Three outcomes: an empty text means accepted, a text is the server's error, and no value means
  // that the record was no handshake response.
  EXPECT_EQ(readHandshakeResponse("{}"), QString());
  EXPECT_EQ(readHandshakeResponse(R"({"error":"bad"})"), QStringLiteral("bad"));
  EXPECT_FALSE(readHandshakeResponse(R"({"type":6})"));
}

}  // namespace
}  // namespace brivel::signalr
