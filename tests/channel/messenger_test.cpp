/*
 * Checks how an encoded call reaches the handler of its channel and how one encoded answer comes
 * back. A test registers a handler, dispatches bytes made by call, and the handler answers through
 * a shared responder whose sink stores the reply in Replies. Reading it with only both decodes the
 * answer and proves there was exactly one. Some tests build a MethodResponder directly to check
 * the answer-once rule without a Messenger.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "channel/messenger.h"

namespace brivel {
namespace {

// Collects the encoded answers a caller receives.
struct Replies {
  // Guards received, because answers can arrive on worker threads.
  std::mutex mutex;
  std::vector<ChannelBytes> received;

  // The sink keeps a pointer to this object, so a Replies must outlive each responder that was
  // given its sink.
  ReplySink sink() {
    return [this](ChannelBytes reply) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(reply));
    };
  }
  // With no answer or several it returns an error result instead of reading front, which would be
  // undefined on an empty vector. A failed decode also comes back as an error, so the caller's
  // comparison fails as well.
  MethodResult only() {
    std::lock_guard lock(mutex);
    EXPECT_EQ(received.size(), 1u);
    if (received.size() != 1) return MethodResult::error("test", "not exactly one answer");
    auto decoded = decodeMethodResult(received.front());
    EXPECT_TRUE(decoded) << decoded.error;
    return decoded ? *decoded.value : MethodResult::error("test", decoded.error);
  }
};

ChannelBytes call(const std::string& method, ChannelValue args = {}) { return encodeMethodCall({method, std::move(args)}); }

TEST(Messenger, RoutesACallByChannelNameToItsHandler) {
  Messenger messenger;
  std::string seenOn;
  messenger.setHandler("a", [&](const MethodCall& c, auto result) {
    seenOn = "a:" + c.method;
    result->success(c.arguments);
  });
  messenger.setHandler("b", [&](const MethodCall&, auto result) {
    seenOn = "b";
    result->success();
  });
  Replies replies;
  messenger.dispatch("a", call("echo", ChannelList{1, "x"}), replies.sink());
  // The text proves both the channel that was chosen and the method name after decoding.
  EXPECT_EQ(seenOn, "a:echo");
  EXPECT_EQ(replies.only(), MethodResult::success(ChannelList{1, "x"}));
}

TEST(Messenger, UnknownOrRemovedChannelAnswersNotImplemented) {
  Messenger messenger;
  messenger.setHandler("gone", [](const MethodCall&, auto result) { result->success(); });
  // An empty handler removes the registration, so the channel behaves like one that never had a
  // handler.
  messenger.setHandler("gone", {});
  for (const char* channel : {"gone", "never-registered", ""}) {
    // Fresh for each channel, as only demands a single answer in total.
    Replies replies;
    messenger.dispatch(channel, call("m"), replies.sink());
    EXPECT_TRUE(replies.only().isNotImplemented()) << channel;
  }
}

TEST(Messenger, HandlerErrorsReachTheCallerWithCodeMessageAndDetails) {
  Messenger messenger;
  messenger.setHandler("c", [](const MethodCall&, auto result) {
    result->error("sound_unavailable", "Custom notification sound could not be played.", ChannelMap{{"n", 1}});
  });
  Replies replies;
  messenger.dispatch("c", call("m"), replies.sink());
  EXPECT_EQ(replies.only(),
            MethodResult::error("sound_unavailable", "Custom notification sound could not be played.", ChannelMap{{"n", 1}}));
}

TEST(Messenger, UndecodableCallAnswersAnErrorWithoutReachingTheHandler) {
  Messenger messenger;
  bool reached = false;
  messenger.setHandler("c", [&](const MethodCall&, auto result) {
    reached = true;
    result->success();
  });
  auto truncated = call("playNotifSound");
  // With no arguments given, the call ends in the one-byte null value. Cutting that byte leaves a
  // method name without arguments.
  truncated.pop_back();
  Replies replies;
  messenger.dispatch("c", truncated, replies.sink());
  EXPECT_FALSE(reached);
  const auto result = replies.only();
  EXPECT_EQ(result.errorCode(), kMalformedCallCode);
  EXPECT_NE(result.errorDetails().getIf<std::string>(), nullptr);
}

TEST(Messenger, ThrowingHandlerAnswersAnError) {
  Messenger messenger;
  // The responder is left unanswered here too, yet the one answer must be the failure with the
  // exception's text, not the notImplemented of a dropped result.
  messenger.setHandler("c", [](const MethodCall&, auto) { throw std::runtime_error("boom"); });
  Replies replies;
  messenger.dispatch("c", call("m"), replies.sink());
  const auto result = replies.only();
  EXPECT_EQ(result.errorCode(), kHandlerFailedCode);
  EXPECT_EQ(result.errorMessage(), "boom");
}

TEST(Messenger, AResultIsAnsweredOnceAndLaterAnswersAreIgnored) {
  Replies replies;
  MethodResponder result(replies.sink());
  EXPECT_TRUE(result.success("first"));
  // The return value tells whether this answer was the one delivered; a late one gives false and
  // sends nothing.
  EXPECT_FALSE(result.error("late", "ignored"));
  EXPECT_FALSE(result.notImplemented());
  EXPECT_TRUE(result.answered());
  EXPECT_EQ(replies.only(), MethodResult::success("first"));
}

TEST(Messenger, AResultDroppedWithoutAnswerAnswersNotImplemented) {
  Messenger messenger;
  // Letting go of the last reference to the responder is what triggers the answer.
  messenger.setHandler("c", [](const MethodCall&, auto) {});
  Replies replies;
  messenger.dispatch("c", call("m"), replies.sink());
  EXPECT_TRUE(replies.only().isNotImplemented());
}

TEST(Messenger, WorkerThreadAnswersTheCallAfterTheHandlerReturned) {
  Messenger messenger;
  std::thread worker;
  messenger.setHandler("c", [&](const MethodCall& c, std::shared_ptr<MethodResponder> result) {
    // The responder moves into the thread and keeps the call open after the handler returns. The
    // arguments are copied because c is a reference that may not live that long.
    worker = std::thread([result = std::move(result), args = c.arguments] { result->success(args); });
  });
  Replies replies;
  messenger.dispatch("c", call("scan", 41), replies.sink());
  // Must come before only, or the answer may not have arrived yet. Destroying a thread that was
  // not joined would also end the program.
  worker.join();
  EXPECT_EQ(replies.only(), MethodResult::success(41));
}

TEST(Messenger, RacingAnswersFromManyThreadsDeliverExactlyOne) {
  // Repeated because a race shows up under some thread timings and not others.
  for (int round = 0; round < 50; ++round) {
    Replies replies;
    auto result = std::make_shared<MethodResponder>(replies.sink());
    std::atomic<int> winners = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([result, i, &winners] {
        if (result->success(i)) ++winners;
      });
    }
    for (auto& t : threads) t.join();
    // Drops the last reference before counting, so a wrongly added notImplemented would show up as
    // a second reply.
    result.reset();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_TRUE(replies.only().isSuccess());
  }
}

}  // namespace
}  // namespace brivel
