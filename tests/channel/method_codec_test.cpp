/*
 * Checks the binary form of values, method calls and results in both directions. Good values are
 * encoded, decoded and compared; hand-built bad bytes must come back as a failed decode, with a
 * reason for plain values. A call is an encoded text name followed by one encoded value. A result
 * starts with an envelope byte, 0x00 before a value or 0x01 before code, message and details,
 * while the empty message means not implemented.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "channel/method_codec.h"

namespace brivel {
namespace {

ChannelBytes bytes(std::initializer_list<int> list) {
  ChannelBytes out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

ChannelBytes concat(ChannelBytes a, const ChannelBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Wraps a text in depth lists, so nested(2) is [["leaf"]]. The leaf itself does not count towards
// the nesting limit.
ChannelValue nested(int depth) {
  ChannelValue v("leaf");
  for (int i = 0; i < depth; ++i) v = ChannelList{v};
  return v;
}

struct RoundTrip {
  const char* name;
  ChannelValue value;
};

TEST(MethodCodec, EveryKindOfValueComesBackAsItWasSent) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // Keys are told apart by kind and by sign: int32 7 and int64 7 are two entries, and so are -0.0
  // and 0.0.
  ChannelMap keysOfSeveralKinds{
      {ChannelValue(), "null key"},
      {true, "bool key"},
      {7, "int32 key"},
      {std::int64_t{7}, "int64 key, distinct from int32 7"},
      {-0.0, "negative zero"},
      {0.0, "positive zero"},
      {nan, "nan"},
      {"نام", "text key"},
      {ChannelBytes{1, 2}, "bytes key"},
      {ChannelList{1, "a"}, "list key"},
      {ChannelMap{{"k", 1}}, "map key"},
  };
  // The NUL text passes its length of 3, since a plain literal would end at the NUL. The big bytes
  // (1048576) and the big text (300000) have lengths that need a third length byte.
  const std::vector<RoundTrip> cases{
      {"null", ChannelValue()},
      {"false", false},
      {"true", true},
      {"int32 extremes", ChannelList{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}},
      {"int64 extremes", ChannelList{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}},
      {"double", 3.141592653589793},
      {"double specials", ChannelList{std::numeric_limits<double>::infinity(), -0.0, nan,
                                      std::numeric_limits<double>::denorm_min()}},
      {"empty text", ""},
      {"Persian text", "سلام، ۱۲۳ تومان"},
      {"text with NUL", std::string("a\0b", 3)},
      {"four-byte UTF-8", "🐾"},
      {"bytes", ChannelBytes{0, 127, 128, 255}},
      {"empty bytes", ChannelBytes{}},
      {"int32 list", std::vector<std::int32_t>{-1, 0, 1 << 30}},
      {"int64 list", std::vector<std::int64_t>{std::int64_t{1} << 40, -5}},
      {"double list", std::vector<double>{0.5, -1e300}},
      {"empty list", ChannelList{}},
      {"mixed list", ChannelList{ChannelValue(), 1, "two", ChannelList{3.0}}},
      {"map with keys of several kinds", keysOfSeveralKinds},
      {"deepest allowed nesting", nested(kMaxNestingDepth)},
      {"big bytes", ChannelBytes(1 << 20, 0xAB)},
      {"big text", std::string(300000, 'x')},
      {"long list", ChannelList(10000, ChannelValue(42))},
  };
  for (const auto& c : cases) {
    const auto encoded = encodeValue(c.value);
    const auto decoded = decodeValue(encoded);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error;
    // This equality must hold for NaN against NaN, which the == of double does not.
    EXPECT_TRUE(*decoded.value == c.value) << c.name;
    // The kind must survive too: an int32 list may not return as a general list of int32 values.
    EXPECT_EQ(decoded.value->index(), c.value.index()) << c.name;
  }
}

TEST(MethodCodec, SignedZeroAndNanKeysStayDistinctMapEntries) {
  const ChannelMap map{{0.0, 1}, {-0.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 3}};
  // Tests the map's own key comparison before the codec is involved. Under the == of double, 0.0
  // and -0.0 would be one key.
  ASSERT_EQ(map.size(), 3u);
  const auto decoded = decodeValue(encodeValue(map));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.value->getIf<ChannelMap>()->size(), 3u);
}

TEST(MethodCodec, CallsAndResultEnvelopesRoundTrip) {
  // 123456789012 is above the int32 maximum of 2147483647, so it needs an int64, while 60 stays an
  // int32. Both widths must come back unchanged.
  const MethodCall call{"scanInventory", ChannelMap{{"handle", std::int64_t{123456789012}}, {"maxPages", 60}}};
  const auto decodedCall = decodeMethodCall(encodeMethodCall(call));
  ASSERT_TRUE(decodedCall) << decodedCall.error;
  EXPECT_EQ(*decodedCall.value, call);

  for (const auto& result : {MethodResult::success(), MethodResult::success(ChannelList{1, "x"}),
                             MethodResult::error("sound_unavailable", "Custom notification sound could not be played."),
                             MethodResult::error("bad", "", ChannelMap{{"why", "detail"}}),
                             MethodResult::notImplemented()}) {
    const auto decoded = decodeMethodResult(encodeMethodResult(result));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.value, result);
  }
}

TEST(MethodCodec, SuccessWithoutValueReachesTheCallerAsNull) {
  // The encoder writes a null after the success byte; an envelope byte with nothing behind it is
  // refused further down.
  const auto decoded = decodeMethodResult(encodeMethodResult(MethodResult::success()));
  ASSERT_TRUE(decoded && decoded.value->isSuccess());
  EXPECT_TRUE(decoded.value->value().isNull());
}

TEST(MethodCodec, NotImplementedIsTheEmptyMessage) {
  EXPECT_TRUE(encodeMethodResult(MethodResult::notImplemented()).empty());
  // Empty is valid for a result alone: decoding a call or a value from no bytes fails.
  const auto decoded = decodeMethodResult({});
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded.value->isNotImplemented());
}

TEST(MethodCodec, EveryTruncationOfAValidMessageIsRefused) {
  const ChannelValue value = ChannelMap{{"list", ChannelList{1, std::int64_t{2}, 3.5, "four", ChannelBytes{5}}},
                                        {9, std::vector<double>{1.0, 2.0}}};
  const auto encoded = encodeValue(value);
  // Tries each prefix from no bytes up to one byte short. The map promises two entries, so a
  // prefix always lacks something that was announced.
  for (std::size_t size = 0; size < encoded.size(); ++size) {
    const auto decoded = decodeValue(std::span(encoded.data(), size));
    EXPECT_FALSE(decoded) << "accepted " << size << " of " << encoded.size() << " bytes";
    EXPECT_FALSE(decoded.error.empty());
  }
  const auto call = encodeMethodCall({"playNotifSound", value});
  for (std::size_t size = 0; size < call.size(); ++size) {
    EXPECT_FALSE(decodeMethodCall(std::span(call.data(), size))) << size;
  }
  const auto result = encodeMethodResult(MethodResult::error("code", "message", value));
  // Starts at 1 because zero bytes are a valid result, namely not implemented.
  for (std::size_t size = 1; size < result.size(); ++size) {
    EXPECT_FALSE(decodeMethodResult(std::span(result.data(), size))) << size;
  }
}

struct Malformed {
  const char* name;
  ChannelBytes message;
};

TEST(MethodCodec, MalformedValuesAreRefusedWithAReason) {
  ChannelBytes deepLists;
  // The <= makes one list more than the limit. Each is five bytes: the list tag and a count of 1,
  // low byte first. The null pushed afterwards completes the innermost list, which leaves depth as
  // the sole reason to refuse.
  for (int i = 0; i <= kMaxNestingDepth; ++i) deepLists = concat(deepLists, bytes({0x0B, 1, 0, 0, 0}));
  deepLists.push_back(0x00);
  // Text, bytes, lists and maps carry a four-byte length after the tag, low byte first: {0x06, 5,
  // 0, 0, 0, 'a'} promises five bytes and brings one. The overflowing int64 list claims 0x3FFFFFFF
  // items of 8 bytes, that is 8589934584 bytes, more than 32 bits can hold. The repeated key is
  // int32 1 twice with different values, and is refused instead of letting one of them win.
  const std::vector<Malformed> cases{
      {"unknown tag", bytes({0x42})},
      {"trailing byte", bytes({0x00, 0x00})},
      {"text longer than the message", bytes({0x06, 5, 0, 0, 0, 'a'})},
      {"huge text length", bytes({0x06, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge bytes length", bytes({0x07, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2})},
      {"huge list count", bytes({0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})},
      {"huge map count", bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {"int32 list count past the end", bytes({0x08, 2, 0, 0, 0, 1, 0, 0, 0})},
      {"int64 list count overflowing", bytes({0x09, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"double list count past the end", bytes({0x0A, 1, 0, 0, 0, 0, 0, 0})},
      {"short int32", bytes({0x03, 1, 2})},
      {"short int64", bytes({0x04, 1, 2, 3, 4, 5, 6, 7})},
      {"short double", bytes({0x05, 0})},
      {"invalid UTF-8", bytes({0x06, 1, 0, 0, 0, 0xFF})},
      {"overlong UTF-8", bytes({0x06, 2, 0, 0, 0, 0xC0, 0xAF})},
      {"UTF-8 surrogate", bytes({0x06, 3, 0, 0, 0, 0xED, 0xA0, 0x80})},
      {"UTF-8 beyond U+10FFFF", bytes({0x06, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80})},
      {"cut UTF-8 sequence", bytes({0x06, 2, 0, 0, 0, 0xE2, 0x82})},
      {"repeated map key", bytes({0x0C, 2, 0, 0, 0, 0x03, 1, 0, 0, 0, 0x00, 0x03, 1, 0, 0, 0, 0x01})},
      {"map without its last value", bytes({0x0C, 1, 0, 0, 0, 0x00})},
      {"nesting one level too deep", deepLists},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeValue(c.message);
    EXPECT_FALSE(decoded) << c.name;
    // A refusal must explain itself, so an empty error text fails as well.
    EXPECT_FALSE(decoded.error.empty()) << c.name;
  }
}

TEST(MethodCodec, MalformedCallsAndResultsAreRefused) {
  // A call without arguments still has to carry a null. Adding {} to the encoded name adds no
  // bytes, so that case ends right after the name.
  const std::vector<Malformed> calls{
      {"empty call", {}},
      {"method name not text", bytes({0x03, 1, 0, 0, 0, 0x00})},
      {"no arguments", concat(encodeValue("m"), {})},
      {"bytes after the arguments", concat(encodeMethodCall({"m", {}}), bytes({0x00}))},
  };
  for (const auto& c : calls) EXPECT_FALSE(decodeMethodCall(c.message)) << c.name;

  // The error cases break one slot each: a null as the code, the number 1 as the message, then no
  // details at all. Details that are null must still be written.
  const std::vector<Malformed> results{
      {"unknown envelope", bytes({0x07, 0x00})},
      {"success without its value", bytes({0x00})},
      {"error code not text", concat(bytes({0x01, 0x00}), concat(encodeValue("m"), encodeValue({})))},
      {"error message not text", concat(bytes({0x01}), concat(encodeValue("c"), concat(encodeValue(1), encodeValue({}))))},
      {"error without details", concat(bytes({0x01}), concat(encodeValue("c"), encodeValue("m")))},
      {"bytes after the success value", bytes({0x00, 0x00, 0x00})},
  };
  for (const auto& c : results) EXPECT_FALSE(decodeMethodResult(c.message)) << c.name;
}

}  // namespace
}  // namespace brivel
