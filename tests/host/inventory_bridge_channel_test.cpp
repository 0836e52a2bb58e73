// The inventory bridge's handler: argument rules, the error for a missing window, the result
// maps with their integer widths, and workers that answer once from their own threads.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "channel/channel_names.h"
#include "host/host_messenger.h"
#include "host/inventory_bridge_channel.h"
#include "tests/host/fake_bridge_platform.h"

namespace brivel {
namespace {

using test::FakeBridge;
using test::Utf8;

// Builds call arguments the way the application sends them, as a map with string keys. The map
// converts to a ChannelValue on return.
ChannelValue Args(std::initializer_list<std::pair<const char*, ChannelValue>> entries) {
  ChannelMap map;
  for (const auto& [key, value] : entries) map.emplace(key, value);
  return map;
}

// What a responder was told, and on which thread.
struct Answers {
  // Guards both lists, since workers answer from several threads. Entries with the same index in
  // results and threads belong to the same answer.
  std::mutex mutex;
  std::vector<MethodResult> results;
  std::vector<std::thread::id> threads;

  // The responder keeps a plain pointer to this object, so Answers has to outlive every responder
  // made here, including those held by jobs that have not run.
  std::shared_ptr<MethodResponder> responder() {
    return std::make_shared<MethodResponder>([this](ChannelBytes bytes) {
      const std::lock_guard lock(mutex);
      auto decoded = decodeMethodResult(bytes);
      // Bytes that cannot be decoded are stored as an error with the decoder's message. The number
      // of answers stays right and the failing comparison shows the reason.
      results.push_back(decoded ? *decoded.value : MethodResult::error("undecodable", decoded.error));
      threads.push_back(std::this_thread::get_id());
    });
  }
};

// The value must hold a map, since the result of getIf is used unchecked. A missing key gives a
// reference to one shared null value, so it looks the same as an entry that is null. A found entry
// is a reference into the map and lives only as long as the map does.
const ChannelValue& Entry(const ChannelValue& map, const char* key) {
  static const ChannelValue missing;
  const auto& entries = *map.getIf<ChannelMap>();
  const auto found = entries.find(ChannelValue(key));
  return found == entries.end() ? missing : found->second;
}

TEST(InventoryBridgeArguments, IntegersAndNumbersAreReadByTheirCodecType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ChannelValue args = Args({{"int32", std::int32_t{5}},
                                  {"int64", std::int64_t{1} << 40},
                                  {"double", 0.5},
                                  {"integral double", 3.0},
                                  {"text", "7"},
                                  {"nan", nan},
                                  {"infinite", std::numeric_limits<double>::infinity()}});
  struct Case {
    const char* key;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
  };
  // The codec type decides, not the value. An int32 of 5 reads as the integer 5 and as the number
  // 5.0, but an int64 is no number and 3.0 is no integer. Text is not parsed, and NaN and infinity
  // count as absent, just like a missing key.
  const Case cases[] = {
      {"int32", 5, 5.0},   {"int64", std::int64_t{1} << 40, std::nullopt}, {"double", std::nullopt, 0.5},
      {"integral double", std::nullopt, 3.0}, {"text", std::nullopt, std::nullopt}, {"nan", std::nullopt, std::nullopt},
      {"infinite", std::nullopt, std::nullopt}, {"missing", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadIntArgument(args, c.key), c.integer) << c.key;
    EXPECT_EQ(ReadNumberArgument(args, c.key), c.number) << c.key;
  }
  // Arguments that are not a map count as a map without entries.
  EXPECT_EQ(ReadIntArgument(ChannelValue(ChannelList{std::int32_t{5}}), "handle"), std::nullopt);
  // The key here is the integer 1, which must not be found under the text "1".
  ChannelMap numberKeys;
  numberKeys.emplace(std::int32_t{1}, std::int32_t{5});
  EXPECT_EQ(ReadIntArgument(ChannelValue(numberKeys), "1"), std::nullopt);
}

struct HandlerFixture : ::testing::Test {
  Answers answers;  // outlives the bridge, whose unrun jobs answer "not implemented" when dropped
  FakeBridge bridge;

  // Every call gets a new responder, but all of them write to the same Answers. Tests that count
  // the answers of a single call clear the list first.
  void call(const std::string& method, ChannelValue arguments = {}) {
    HandleInventoryBridgeCall(bridge.platform, MethodCall{method, std::move(arguments)}, answers.responder());
  }
};

TEST_F(HandlerFixture, JobsWithoutAPositiveHandleAnswerInvalidWindowAtOnce) {
  // Covers no arguments, no handle, zero, a negative handle, and a handle of the wrong type. 42.0
  // and "42" are refused although they look like a usable number, because the handle is read as a
  // codec integer.
  const ChannelValue bad[] = {ChannelValue(),
                              Args({}),
                              Args({{"handle", std::int64_t{0}}}),
                              Args({{"handle", std::int32_t{-3}}}),
                              Args({{"handle", 42.0}}),
                              Args({{"handle", "42"}})};
  // Listing is not among these methods, since it needs no handle.
  for (const char* method : {kScanInventoryMethod, kCaptureWindowPreviewMethod, kCaptureWindowFramesMethod}) {
    for (const ChannelValue& arguments : bad) {
      answers.results.clear();
      call(method, arguments);
      ASSERT_EQ(answers.results.size(), 1u) << method;
      EXPECT_EQ(answers.results[0], MethodResult::error("invalid_window", "A valid target window is required."));
    }
  }
  // The refusal comes before any work is queued, so no worker was created for a bad handle.
  EXPECT_EQ(bridge.jobs->pending(), 0u);
}

TEST_F(HandlerFixture, MethodNamesAreExactInLetterCase) {
  for (const char* method : {"ListTargets", "scaninventory", "CaptureWindowPreview", "captureWindowframes", ""}) {
    answers.results.clear();
    // The handle is valid, so only the spelling of the method name can lead to the "not
    // implemented" answer.
    call(method, Args({{"handle", std::int64_t{42}}}));
    ASSERT_EQ(answers.results.size(), 1u) << method;
    EXPECT_TRUE(answers.results[0].isNotImplemented()) << method;
  }
  EXPECT_EQ(bridge.jobs->pending(), 0u);
}

TEST_F(HandlerFixture, PageLimitsAndRegionAreDefaultedAndClampedBeforeTheWorkerStarts) {
  struct ScanCase {
    ChannelValue maxPages;
    std::int32_t limit;
  };
  // The default is 200 and the range 1 to 500. 10000 becomes 500 and 0 becomes 1, while 7.0 is a
  // double, so it counts as absent and gives 200. The int64 values show that clamping comes before
  // narrowing: 4294967297 is 2^32 + 1 and would shrink to 1 if narrowed first, but has to give
  // 500.
  const ScanCase scans[] = {{ChannelValue(), 200},
                            {std::int64_t{10000}, 500},
                            {std::int32_t{0}, 1},
                            // Narrowed after the clamp only, this would run 296 pages.
                            {std::int64_t{-4294967000}, 1},
                            {std::int64_t{4294967297}, 500},
                            {7.0, 200}};
  for (const ScanCase& c : scans) {
    // A null maxPages stands for leaving the key out altogether.
    call(kScanInventoryMethod, c.maxPages.isNull() ? Args({{"handle", std::int64_t{42}}})
                                                   : Args({{"handle", std::int64_t{42}}, {"maxPages", c.maxPages}}));
    // The jobs are not run, only inspected: the newest one is last, and target() gives null if it
    // holds a different worker type. This shows the values the worker would start with.
    const auto* worker = bridge.jobs->job(bridge.jobs->pending() - 1).target<ScanInventoryThread>();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->handle, 42u);
    EXPECT_EQ(worker->pageLimit, c.limit);
  }

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct FramesCase {
    const char* name;
    ChannelValue arguments;
    std::int32_t limit;
    FrameRegion region;
  };
  // Here the default is 60 pages and the range 1 to 400. In "clamped", left -0.5 becomes 0, top
  // 2.0 becomes 1 and width 0.0 becomes 0.01, while height 0.5 stays. In "integers", the int32
  // width is read as 1, but the int64 left is no number and falls back to 0. NaN and infinity fall
  // back to the defaults 0, 0, 1, 1 rather than being clamped, and a page limit of -2^40 ends at
  // 1.
  const FramesCase frames[] = {
      {"defaults", Args({{"handle", std::int32_t{9}}}), 60, {0, 0, 1, 1}},
      {"clamped", Args({{"handle", std::int32_t{9}}, {"left", -0.5}, {"top", 2.0}, {"width", 0.0}, {"height", 0.5}}), 60,
       {0, 1, 0.01, 0.5}},
      {"integers", Args({{"handle", std::int32_t{9}}, {"width", std::int32_t{1}}, {"left", std::int64_t{1}},
                         {"maxPages", std::int32_t{1000}}}),
       400, {0, 0, 1, 1}},
      {"not finite", Args({{"handle", std::int32_t{9}}, {"left", nan}, {"top", -nan}, {"width", nan},
                           {"height", std::numeric_limits<double>::infinity()}, {"maxPages", std::int64_t{-1} << 40}}),
       1, {0, 0, 1, 1}},
  };
  for (const FramesCase& c : frames) {
    call(kCaptureWindowFramesMethod, c.arguments);
    const auto* worker = bridge.jobs->job(bridge.jobs->pending() - 1).target<CaptureFramesThread>();
    ASSERT_NE(worker, nullptr) << c.name;
    EXPECT_EQ(worker->pageLimit, c.limit) << c.name;
    EXPECT_EQ(worker->region.left, c.region.left) << c.name;
    EXPECT_EQ(worker->region.top, c.region.top) << c.name;
    EXPECT_EQ(worker->region.width, c.region.width) << c.name;
    EXPECT_EQ(worker->region.height, c.region.height) << c.name;
  }
  EXPECT_TRUE(answers.results.empty()) << "workers answer, the handler does not";
}

TEST(InventoryBridgeMaps, EntriesKeepTheirWidthsAndOptionalEntriesAreLeftOut) {
  // The title ends in half of a surrogate pair, which has no UTF-8 form. It has to come out as the
  // replacement character, bytes EF BF BD, with the rest of the title intact.
  const ChannelValue target = WindowTargetValue({5, u"انبار \xD800", u"stock.exe", true});
  EXPECT_EQ(target, ChannelValue(ChannelMap{{"handle", std::int64_t{5}},
                                            {"title", "\xD8\xA7\xD9\x86\xD8\xA8\xD8\xA7\xD8\xB1 \xEF\xBF\xBD"},
                                            {"processName", "stock.exe"},
                                            {"accessible", true}}));

  // A quantity of 0 is a known value and keeps its entry. Only values that are absent, as in the
  // bare row below, lose theirs.
  const InventoryRow full{u"desktop-1-2", u"Cat", u"X1", 12, 0, u"box"};
  EXPECT_EQ(InventoryRowValue(full),
            ChannelValue(ChannelMap{{"rowId", "desktop-1-2"}, {"name", "Cat"}, {"externalCode", "X1"},
                                    {"price", std::int64_t{12}}, {"quantity", std::int64_t{0}}, {"unit", "box"}}));
  const InventoryRow bare{u"desktop-1-3", u"Dog", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(InventoryRowValue(bare), ChannelValue(ChannelMap{{"rowId", "desktop-1-3"}, {"name", "Dog"}}));

  ScanResult scan;
  scan.rows = {full, bare};
  scan.warnings = {u"w1", u"w2"};
  scan.pagesScanned = 2;
  scan.duplicateCount = 1;
  // Equality covers the codec type as well: prices and quantities are int64, page and duplicate
  // counts int32. Without an error the map has no "error" key at all.
  EXPECT_EQ(ScanResultValue(scan), ChannelValue(ChannelMap{{"rows", ChannelList{InventoryRowValue(full), InventoryRowValue(bare)}},
                                                           {"warnings", ChannelList{"w1", "w2"}},
                                                           {"pagesScanned", std::int32_t{2}},
                                                           {"duplicateCount", std::int32_t{1}}}));
  scan.error = u"e";
  // The map is a temporary that lives to the end of this statement, so the reference Entry returns
  // must not be kept.
  EXPECT_EQ(Entry(ScanResultValue(scan), "error"), ChannelValue("e"));

  FramesResult frames;
  frames.frames = {{1, 2}, {3}};
  frames.pagesScanned = 2;
  // An empty warnings list is still sent, unlike an absent error. Each frame is a byte value of
  // its own within the list.
  EXPECT_EQ(FramesResultValue(frames), ChannelValue(ChannelMap{{"frames", ChannelList{ChannelBytes{1, 2}, ChannelBytes{3}}},
                                                               {"warnings", ChannelList{}},
                                                               {"pagesScanned", std::int32_t{2}}}));
  PreviewResult preview;
  preview.error = u"gone";
  // A failed preview keeps all its entries, with empty bytes and zero sizes, and the error is
  // added to them.
  EXPECT_EQ(PreviewResultValue(preview), ChannelValue(ChannelMap{{"png", ChannelBytes{}},
                                                                 {"width", std::int32_t{0}},
                                                                 {"height", std::int32_t{0}},
                                                                 {"error", "gone"}}));
}

TEST_F(HandlerFixture, ListingAnswersAtOnceSortedAndWorkersOnceFromTheirOwnThreads) {
  test::FakeWindow window;
  window.title = u"Stock";
  bridge.desktop->add(42, window);
  // The argument is text instead of a map, to show that listing does not look at its arguments.
  call(kListTargetsMethod, ChannelValue("ignored"));
  ASSERT_EQ(answers.results.size(), 1u);
  const auto& targets = *answers.results[0].value().getIf<ChannelList>();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(Entry(targets[0], "title"), ChannelValue("Stock"));

  call(kCaptureWindowPreviewMethod, Args({{"handle", std::int64_t{42}}}));
  call(kCaptureWindowFramesMethod, Args({{"handle", std::int64_t{42}}}));
  call(kScanInventoryMethod, Args({{"handle", std::int64_t{42}}}));
  // The three calls have only queued their workers, so the listing is still the sole answer.
  EXPECT_EQ(answers.results.size(), 1u);
  bridge.jobs->run();

  // Results are read without the mutex from here on, which relies on run() returning only after
  // the workers have answered.
  ASSERT_EQ(answers.results.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(answers.results[i].isSuccess());
    EXPECT_NE(answers.threads[i], std::this_thread::get_id());
  }
  EXPECT_NE(answers.threads[1], answers.threads[2]);
  EXPECT_NE(answers.threads[2], answers.threads[3]);
  // The workers run side by side, so their answers come in any order.
  auto answerWith = [&](const char* key) -> const ChannelValue& {
    // Starts at 1 because answer 0 is the listing, whose value is a list, while Entry needs a map.
    // A worker is recognised by a key that only its own result carries: "png", "frames" or "rows".
    for (std::size_t i = 1; i < answers.results.size(); ++i) {
      if (!Entry(answers.results[i].value(), key).isNull()) return answers.results[i].value();
    }
    static const ChannelValue none;
    return none;
  };
  EXPECT_EQ(Entry(answerWith("png"), "width"), ChannelValue(std::int32_t{200}));
  EXPECT_EQ(Entry(answerWith("frames"), "pagesScanned"), ChannelValue(std::int32_t{1}));
  // The fake window offers no root element to read. The call itself still succeeds, and the reason
  // travels in the "error" entry of the result map.
  EXPECT_EQ(Entry(answerWith("rows"), "error"), ChannelValue(ToUtf8(kNoRootElementText)));
}

TEST(InventoryBridgeWorkers, WorkerThatAnswersAfterTheMessengerIsGoneTouchesNothingOfIt) {
  FakeBridge bridge;
  bridge.desktop->add(42, {});
  // Shared with the reply callback, so the answers stay valid however long the worker holds on to
  // it.
  auto answers = std::make_shared<Answers>();
  {
    auto messenger = std::make_unique<Messenger>();
    // The handler captures the platform by value and not the bridge or the messenger, so nothing
    // it hands to a worker points back into the messenger.
    messenger->setHandler(kInventoryBridgeChannel, [platform = bridge.platform](const MethodCall& call, auto result) {
      HandleInventoryBridgeCall(platform, call, std::move(result));
    });
    const ChannelBytes message =
        encodeMethodCall({kCaptureWindowPreviewMethod, Args({{"handle", std::int64_t{42}}})});
    messenger->dispatch(kInventoryBridgeChannel, message, [answers](ChannelBytes bytes) {
      const std::lock_guard lock(answers->mutex);
      answers->results.push_back(*decodeMethodResult(bytes).value);
    });
  }
  // The messenger is destroyed by now and the preview has not run, so its answer is certain to
  // come afterwards.
  ASSERT_EQ(bridge.jobs->pending(), 1u);
  bridge.jobs->run();
  ASSERT_EQ(answers->results.size(), 1u);
  EXPECT_TRUE(answers->results[0].isSuccess());
}

TEST(InventoryBridgeWorkers, HostMessengerDropsAnswersGivenAfterItClosed) {
  struct Reply {
    // Atomic, because a wrongly delivered answer could arrive on the worker's thread.
    std::atomic<int> calls{0};
    // The messenger takes a plain function pointer and a context, so this is static and gets its
    // object back through the context.
    static void receive(void* context, const std::uint8_t*, std::size_t) {
      ++static_cast<Reply*>(context)->calls;
    }
  };
  FakeBridge bridge;
  bridge.desktop->add(42, {});
  // Declared outside the block below, because the messenger holds a raw pointer to it and a late
  // answer would still write here.
  Reply reply;
  {
    HostMessenger messenger;
    messenger.channels().setHandler(kInventoryBridgeChannel, [platform = bridge.platform](const MethodCall& call, auto result) {
      HandleInventoryBridgeCall(platform, call, std::move(result));
    });
    const ChannelBytes message =
        encodeMethodCall({kCaptureWindowPreviewMethod, Args({{"handle", std::int64_t{42}}})});
    messenger.send(kInventoryBridgeChannel, message.data(), message.size(), &Reply::receive, &reply);
    const ChannelBytes second = encodeMethodCall({kListTargetsMethod, {}});
    // Listing answers during its call, while the preview sent before it is only queued. When the
    // block ends, one reply has been given and one is still open.
    messenger.send(kInventoryBridgeChannel, second.data(), second.size(), &Reply::receive, &reply);
  }
  bridge.jobs->run();  // the preview answers from its thread after the messenger is gone
  QCoreApplication::processEvents();  // delivers what was queued for the UI thread
  // A count of 2 would mean that the preview's answer got through after the messenger had closed.
  EXPECT_EQ(reply.calls.load(), 1) << "only the listing, answered while the messenger was there";
}

}  // namespace
}  // namespace brivel
