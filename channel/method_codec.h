// The method codec of the channels between the application and the host: typed binary values,
// method calls and result envelopes. Plain C++ without Qt (the Windows backend uses it too).
//
// Wire format, little-endian, lengths and counts as unsigned 32-bit:
//   value     = tag payload
//     0x00 null            0x01 false            0x02 true
//     0x03 int32 (4 bytes) 0x04 int64 (8 bytes)  0x05 double (8 bytes, IEEE 754)
//     0x06 text            length, UTF-8 bytes
//     0x07 bytes           length, bytes
//     0x08 int32 list      count, count × 4 bytes
//     0x09 int64 list      count, count × 8 bytes
//     0x0A double list     count, count × 8 bytes
//     0x0B list            count, count values
//     0x0C map             count, count × (key value, value)
//   call      = text value (method name), value (arguments)
//   result    = 0x00 value                        success (null when there is no value)
//             | 0x01 text code, text message, value details   error
//             | nothing (an empty message)        not implemented
// A decoder refuses trailing bytes, unknown tags, invalid UTF-8, repeated map keys, lengths past
// the end of the message and nesting deeper than kMaxNestingDepth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "channel/channel_value.h"

namespace brivel {

inline constexpr int kMaxNestingDepth = 64;

// A decoded message, or why it was refused.
template <typename T>
struct Decoded {
  std::optional<T> value;
  std::string error;

  explicit operator bool() const { return value.has_value(); }
};

struct MethodCall {
  std::string method;
  ChannelValue arguments;

  friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// The answer to one method call.
class MethodResult {
 public:
  enum class Kind { Success, Error, NotImplemented };

  static MethodResult success(ChannelValue value = {});
  static MethodResult error(std::string code, std::string message, ChannelValue details = {});
  static MethodResult notImplemented();

  Kind kind() const { return kind_; }
  bool isSuccess() const { return kind_ == Kind::Success; }
  bool isError() const { return kind_ == Kind::Error; }
  bool isNotImplemented() const { return kind_ == Kind::NotImplemented; }

  // The success value (null for an error or not implemented).
  const ChannelValue& value() const { return kind_ == Kind::Success ? payload_ : null_; }
  const std::string& errorCode() const { return code_; }
  const std::string& errorMessage() const { return message_; }
  const ChannelValue& errorDetails() const { return kind_ == Kind::Error ? payload_ : null_; }

  friend bool operator==(const MethodResult&, const MethodResult&) = default;

 private:
  MethodResult(Kind kind, ChannelValue payload, std::string code, std::string message)
      : kind_(kind), payload_(std::move(payload)), code_(std::move(code)), message_(std::move(message)) {}

  Kind kind_;
  ChannelValue payload_;
  std::string code_;
  std::string message_;
  ChannelValue null_;
};

ChannelBytes encodeValue(const ChannelValue& value);
Decoded<ChannelValue> decodeValue(std::span<const std::uint8_t> message);

ChannelBytes encodeMethodCall(const MethodCall& call);
Decoded<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message);

// Not implemented encodes as an empty message.
ChannelBytes encodeMethodResult(const MethodResult& result);
Decoded<MethodResult> decodeMethodResult(std::span<const std::uint8_t> message);

}  // namespace brivel
