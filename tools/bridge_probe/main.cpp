// Calls the inventory bridge of this desktop through its channel handler and shows the answers:
//   brivel_bridge_probe list
//   brivel_bridge_probe preview HANDLE OUT.png
//   brivel_bridge_probe frames HANDLE OUT_FOLDER [--max-pages N] [--left F] [--top F] [--width F] [--height F]
//   brivel_bridge_probe scan HANDLE [--max-pages N]
// Maps and lists are printed as JSON (byte arrays as their length); pictures go to files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>

#include "host/inventory_bridge_channel.h"

namespace {

using namespace brivel;

// Tries the value's possible types one after another and calls itself for list items, map keys and
// map entries, so nesting is followed to any depth. A type that no branch names ends in the
// placeholder of the last branch.
void PrintJson(const ChannelValue& value, std::ostream& out) {
  if (value.isNull()) {
    out << "null";
  } else if (const auto* flag = value.getIf<bool>()) {
    out << (*flag ? "true" : "false");
  } else if (const auto* narrow = value.getIf<std::int32_t>()) {
    out << *narrow;
  } else if (const auto* wide = value.getIf<std::int64_t>()) {
    out << *wide;
  } else if (const auto* number = value.getIf<double>()) {
    out << *number;
  } else if (const auto* text = value.getIf<std::string>()) {
    out << '"';
    for (const char c : *text) {
      if (c == '"' || c == '\\') {
        // Quotes and backslashes need a backslash of their own, or the string would end early or
        // change its meaning.
        out << '\\' << c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out << escaped;
      } else {
        out << c;
      }
    }
    out << '"';
  } else if (const auto* bytes = value.getIf<ChannelBytes>()) {
    out << "\"<" << bytes->size() << " bytes>\"";
  } else if (const auto* list = value.getIf<ChannelList>()) {
    out << '[';
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) out << ", ";
      PrintJson((*list)[i], out);
    }
    out << ']';
  } else if (const auto* map = value.getIf<ChannelMap>()) {
    out << '{';
    bool first = true;
    for (const auto& [key, entry] : *map) {
      if (!first) out << ", ";
      first = false;
      PrintJson(key, out);
      out << ": ";
      PrintJson(entry, out);
    }
    out << '}';
  } else {
    out << "\"<number list>\"";
  }
}

// Calls the handler and waits for the answer, from whichever thread it comes.
MethodResult Call(const std::shared_ptr<const BridgePlatform>& platform, const std::string& method, ChannelMap args) {
  // A std::promise cannot be copied, so the callback shares it through a pointer, which also keeps
  // it alive for as long as the responder is held. The future is taken before the call is handed
  // over, while no other thread can touch the promise.
  auto answered = std::make_shared<std::promise<MethodResult>>();
  auto future = answered->get_future();
  auto responder = std::make_shared<MethodResponder>([answered](ChannelBytes bytes) {
    auto decoded = decodeMethodResult(bytes);
    // Bytes that do not decode still fulfil the promise, as an error result, so the waiting caller
    // is released. The promise takes one value; a second answer would make set_value throw.
    answered->set_value(decoded ? *decoded.value : MethodResult::error("undecodable", decoded.error));
  });
  HandleInventoryBridgeCall(platform, MethodCall{method, std::move(args)}, std::move(responder));
  // Blocks this thread, with no time limit, until the responder has run.
  return future.get();
}

// Opening a file does not create its folder, so the output folder must already exist. A failed
// open leaves the stream in a failed state, and the result is then false.
bool Save(const std::string& path, const ChannelBytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// Returns a reference into the given map, so the map must outlive its use. A value that is not a
// map, or a key that is absent, yields the static `missing`, which stays valid after the return.
const ChannelValue& Entry(const ChannelValue& map, const char* key) {
  static const ChannelValue missing;
  const auto* entries = map.getIf<ChannelMap>();
  if (entries == nullptr) return missing;
  const auto found = entries->find(ChannelValue(key));
  return found == entries->end() ? missing : found->second;
}

// Exit code 2 marks a wrong command line, while 1 marks a call or a file that failed.
int Usage() {
  std::cerr << "usage: brivel_bridge_probe list | preview HANDLE OUT.png | frames HANDLE OUT_FOLDER [--max-pages N]"
               " [--left F] [--top F] [--width F] [--height F] | scan HANDLE [--max-pages N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const auto platform = makeBridgePlatform();
  if (command == "list") {
    PrintJson(Call(platform, kListTargetsMethod, {}).value(), std::cout);
    std::cout << '\n';
    return 0;
  }
  if (argc < 3) return Usage();
  // Base 0 lets the handle be written in decimal or in hex: 0x1A2B is read as 6699. A leading zero
  // means octal, so 010 is 8.
  ChannelMap args{{"handle", static_cast<std::int64_t>(std::strtoll(argv[2], nullptr, 0))}};
  // For the commands that write files argv[3] is the output path, so their options begin one place
  // later than those of scan.
  const int firstOption = command == "scan" ? 3 : 4;
  if (command != "scan" && argc < 4) return Usage();
  for (int i = firstOption; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--max-pages") {
      args[ChannelValue("maxPages")] = static_cast<std::int64_t>(std::strtoll(argv[i + 1], nullptr, 10));
    } else if (option == "--left" || option == "--top" || option == "--width" || option == "--height") {
      // Dropping the two dashes gives the argument's key, so "--left 0.25" is passed on as left =
      // 0.25.
      args[ChannelValue(option.substr(2))] = std::strtod(argv[i + 1], nullptr);
    } else {
      return Usage();
    }
  }

  if (command == "scan") {
    const MethodResult result = Call(platform, kScanInventoryMethod, args);
    PrintJson(result.isSuccess() ? result.value() : ChannelValue(result.errorCode()), std::cout);
    std::cout << '\n';
    return result.isSuccess() ? 0 : 1;
  }
  if (command == "preview") {
    const MethodResult result = Call(platform, kCaptureWindowPreviewMethod, args);
    PrintJson(result.isSuccess() ? result.value() : ChannelValue(result.errorCode()), std::cout);
    std::cout << '\n';
    const auto* png = Entry(result.value(), "png").getIf<ChannelBytes>();
    // The answer has been printed by now, so a preview without a picture still shows its map
    // before the exit code reports the failure.
    if (png == nullptr || png->empty()) return 1;
    return Save(argv[3], *png) ? 0 : 1;
  }
  if (command == "frames") {
    const MethodResult result = Call(platform, kCaptureWindowFramesMethod, args);
    PrintJson(result.isSuccess() ? result.value() : ChannelValue(result.errorCode()), std::cout);
    std::cout << '\n';
    const auto* frames = Entry(result.value(), "frames").getIf<ChannelList>();
    if (frames == nullptr) return 1;
    for (std::size_t i = 0; i < frames->size(); ++i) {
      const auto* png = (*frames)[i].getIf<ChannelBytes>();
      // File names count from 1, so the first picture is frame-1.png. The loop stops at the first
      // entry that is not bytes or cannot be written, and files saved before it stay.
      const std::string path = std::string(argv[3]) + "/frame-" + std::to_string(i + 1) + ".png";
      if (png == nullptr || !Save(path, *png)) return 1;
      std::cout << path << '\n';
    }
    return 0;
  }
  return Usage();
}
