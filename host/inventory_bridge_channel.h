// The handler of "pet.brivel.provider/inventory_bridge": argument rules, one worker thread per
// asynchronous call, and the result records as channel maps. Plain C++: the Windows backend
// shares it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "channel/messenger.h"
#include "host/inventory_platform.h"
#include "host/stock_grid_scan.h"
#include "host/window_capture.h"

namespace brivel {

inline constexpr char kListTargetsMethod[] = "listTargets";
inline constexpr char kScanInventoryMethod[] = "scanInventory";
inline constexpr char kCaptureWindowPreviewMethod[] = "captureWindowPreview";
inline constexpr char kCaptureWindowFramesMethod[] = "captureWindowFrames";
inline constexpr char kInvalidWindowCode[] = "invalid_window";
inline constexpr char kInvalidWindowMessage[] = "A valid target window is required.";

inline constexpr std::int64_t kDefaultScanPages = 200;
inline constexpr std::int64_t kDefaultFramesPages = 60;

// Runs on the main thread. "listTargets" answers before it returns; the three jobs answer from
// a thread of their own, once, also after the window closed (the answer is then dropped).
void HandleInventoryBridgeCall(const std::shared_ptr<const BridgePlatform>& platform, const MethodCall& call,
                               std::shared_ptr<MethodResponder> result);

// A 64-bit integer, or a 32-bit one widened; anything else, or a missing key, is nothing.
std::optional<std::int64_t> ReadIntArgument(const ChannelValue& arguments, std::string_view key);
// A finite double, or a 32-bit integer; anything else, NaN and infinities too, is nothing.
std::optional<double> ReadNumberArgument(const ChannelValue& arguments, std::string_view key);

// What each worker owns: its arguments, the platform and the call's responder.
struct ScanInventoryThread {
  std::shared_ptr<const BridgePlatform> platform;
  WindowHandle handle = 0;
  std::int32_t pageLimit = 0;
  std::shared_ptr<MethodResponder> result;

  void operator()();
};

struct CapturePreviewThread {
  std::shared_ptr<const BridgePlatform> platform;
  WindowHandle handle = 0;
  std::shared_ptr<MethodResponder> result;

  void operator()();
};

struct CaptureFramesThread {
  std::shared_ptr<const BridgePlatform> platform;
  WindowHandle handle = 0;
  std::int32_t pageLimit = 0;
  FrameRegion region;
  std::shared_ptr<MethodResponder> result;

  void operator()();
};

ChannelValue WindowTargetValue(const WindowTarget& target);
ChannelValue InventoryRowValue(const InventoryRow& row);
ChannelValue ScanResultValue(const ScanResult& result);
ChannelValue FramesResultValue(const FramesResult& result);
ChannelValue PreviewResultValue(const PreviewResult& result);

}  // namespace brivel
