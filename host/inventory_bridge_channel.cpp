/*
 * Answers the inventory bridge's method calls. The handler checks the method and the window
 * handle, reads the remaining arguments while the call is still there, and hands long work to a
 * worker that owns all it needs. The worker runs the scan or capture, turns the result record into
 * a channel map and answers through the responder it was given. Listing targets is the exception
 * and is answered directly on the calling thread.
 */
#include "host/inventory_bridge_channel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace brivel {
namespace {

// Null both for a missing key and for arguments that are not a map. The pointer leads into
// `arguments` and is valid only as long as that value is.
const ChannelValue* Argument(const ChannelValue& arguments, std::string_view key) {
  const auto* map = arguments.getIf<ChannelMap>();
  if (map == nullptr) return nullptr;
  const auto found = map->find(ChannelValue(std::string(key)));
  return found != map->end() ? &found->second : nullptr;
}

// Clamped in 64 bits before narrowing, so a large negative count cannot wrap into a large one.
std::int32_t PageLimit(const ChannelValue& arguments, std::int64_t fallback, std::int32_t most) {
  // A maxPages of 0 becomes 1, and 4294967297 becomes `most`, where narrowing first would have
  // made it 1. The fallback goes through the same clamp.
  const std::int64_t pages = ReadIntArgument(arguments, "maxPages").value_or(fallback);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(pages, 1, most));
}

// A left of 1.7 becomes 1, and a width of 0 becomes 0.01 as its `least`. NaN cannot reach the
// clamp, since the reader turns it into the fallback. Each value is clamped alone: left 0.8 with
// width 0.5 passes unchanged.
double Fraction(const ChannelValue& arguments, std::string_view key, double fallback, double least) {
  return std::clamp(ReadNumberArgument(arguments, key).value_or(fallback), least, 1.0);
}

ChannelValue Texts(const std::vector<Text>& texts) {
  ChannelList list;
  list.reserve(texts.size());
  for (const Text& text : texts) list.emplace_back(ToUtf8(text));
  return list;
}

// No error means no key, rather than an empty text.
void PutError(ChannelMap& map, const Text& error) {
  if (!error.empty()) map.emplace("error", ToUtf8(error));
}

template <typename Worker>
void StartWorker(const BridgePlatform& platform, Worker worker) {
  platform.jobs->start(std::move(worker));
}

}  // namespace

std::optional<std::int64_t> ReadIntArgument(const ChannelValue& arguments, std::string_view key) {
  const ChannelValue* value = Argument(arguments, key);
  if (value == nullptr) return std::nullopt;
  if (const auto* wide = value->getIf<std::int64_t>()) return *wide;
  if (const auto* narrow = value->getIf<std::int32_t>()) return *narrow;
  return std::nullopt;
}

std::optional<double> ReadNumberArgument(const ChannelValue& arguments, std::string_view key) {
  const ChannelValue* value = Argument(arguments, key);
  if (value == nullptr) return std::nullopt;
  if (const auto* number = value->getIf<double>()) {
    if (!std::isfinite(*number)) return std::nullopt;
    return *number;
  }
  // Lets a whole fraction, 0 or 1, arrive as an integer.
  if (const auto* narrow = value->getIf<std::int32_t>()) return static_cast<double>(*narrow);
  return std::nullopt;
}

void HandleInventoryBridgeCall(const std::shared_ptr<const BridgePlatform>& platform, const MethodCall& call,
                               std::shared_ptr<MethodResponder> result) {
  const std::string& method = call.method;
  if (method == kListTargetsMethod) {
    ChannelList targets;
    for (const WindowTarget& target : ListWindowTargets(*platform)) targets.push_back(WindowTargetValue(target));
    result->success(std::move(targets));
    return;
  }
  // Checked before the arguments, so an unknown method is reported as not implemented even when
  // its handle is bad too.
  if (method != kScanInventoryMethod && method != kCaptureWindowPreviewMethod && method != kCaptureWindowFramesMethod) {
    result->notImplemented();
    return;
  }
  const ChannelValue& arguments = call.arguments;
  const auto handle = ReadIntArgument(arguments, "handle");
  // A missing handle, one of another type, zero and negative numbers all end here, before a thread
  // is started.
  if (!handle || *handle <= 0) {
    result->error(kInvalidWindowCode, kInvalidWindowMessage);
    return;
  }
  const auto window = static_cast<WindowHandle>(*handle);
  if (method == kScanInventoryMethod) {
    // `call` is only borrowed, so the page limit is worked out now and the worker takes values. It
    // also takes the responder, which this function must not use afterwards.
    StartWorker(*platform, ScanInventoryThread{platform, window, PageLimit(arguments, kDefaultScanPages, kScanMaxPages),
                                               std::move(result)});
  } else if (method == kCaptureWindowPreviewMethod) {
    StartWorker(*platform, CapturePreviewThread{platform, window, std::move(result)});
  } else {
    // Without these arguments the region is the whole window: left and top 0, width and height 1.
    const FrameRegion region{Fraction(arguments, "left", 0, 0), Fraction(arguments, "top", 0, 0),
                             Fraction(arguments, "width", 1, 0.01), Fraction(arguments, "height", 1, 0.01)};
    StartWorker(*platform, CaptureFramesThread{platform, window, PageLimit(arguments, kDefaultFramesPages, kFramesMaxPages),
                                               region, std::move(result)});
  }
}

void ScanInventoryThread::operator()() {
  result->success(ScanResultValue(RunInventoryScan(*platform, handle, pageLimit)));
  // Drops the responder and then the platform on this thread as soon as the answer is given, not
  // whenever the finished worker object is destroyed. The other two workers do the same.
  result.reset();
  platform.reset();
}

void CapturePreviewThread::operator()() {
  result->success(PreviewResultValue(RunPreviewCapture(*platform, handle)));
  result.reset();
  platform.reset();
}

void CaptureFramesThread::operator()() {
  result->success(FramesResultValue(RunFramesCapture(*platform, handle, pageLimit, region)));
  result.reset();
  platform.reset();
}

ChannelValue WindowTargetValue(const WindowTarget& target) {
  // Sent as a 64-bit integer, which ReadIntArgument() accepts when the handle comes back with a
  // later call.
  return ChannelMap{{"handle", static_cast<std::int64_t>(target.handle)},
                    {"title", ToUtf8(target.title)},
                    {"processName", ToUtf8(target.processName)},
                    {"accessible", target.accessible}};
}

ChannelValue InventoryRowValue(const InventoryRow& row) {
  ChannelMap map{{"rowId", ToUtf8(row.rowId)}, {"name", ToUtf8(row.name)}};
  // A value that was not found leaves its key out, so a missing price stays distinct from a price
  // of 0.
  if (row.externalCode) map.emplace("externalCode", ToUtf8(*row.externalCode));
  if (row.price) map.emplace("price", *row.price);
  if (row.quantity) map.emplace("quantity", *row.quantity);
  if (row.unit) map.emplace("unit", ToUtf8(*row.unit));
  return map;
}

ChannelValue ScanResultValue(const ScanResult& result) {
  ChannelList rows;
  rows.reserve(result.rows.size());
  for (const InventoryRow& row : result.rows) rows.push_back(InventoryRowValue(row));
  ChannelMap map{{"rows", std::move(rows)},
                 {"warnings", Texts(result.warnings)},
                 {"pagesScanned", result.pagesScanned},
                 {"duplicateCount", result.duplicateCount}};
  // The error joins the rows instead of replacing them, so whatever the result holds from before a
  // failure is still delivered.
  PutError(map, result.error);
  return map;
}

ChannelValue FramesResultValue(const FramesResult& result) {
  ChannelList frames;
  frames.reserve(result.frames.size());
  // The result is const, so each frame's bytes are copied into the list.
  for (const auto& frame : result.frames) frames.emplace_back(ChannelBytes(frame));
  ChannelMap map{{"frames", std::move(frames)}, {"warnings", Texts(result.warnings)}, {"pagesScanned", result.pagesScanned}};
  PutError(map, result.error);
  return map;
}

ChannelValue PreviewResultValue(const PreviewResult& result) {
  // The picture and its size are put in even beside an error, so a receiver has to look for the
  // error key.
  ChannelMap map{{"png", ChannelBytes(result.png)}, {"width", result.width}, {"height", result.height}};
  PutError(map, result.error);
  return map;
}

}  // namespace brivel
