// Checks of the Windows backend, run under wine by scripts/build-win when wine is present:
// brivel_host_win_tests.exe <arguments...> (the arguments check CommandLineArgsUtf8).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channel/method_codec.h"
#include "host/command_line.h"
#include "host/win/inventory_bridge_win_test.h"
#include "host/window_geometry.h"
#include "host/win/mci_sound_player.h"
#include "host/win/wide_text.h"
#include "host/win/win_check.h"

namespace {

using namespace brivel;

void wideToUtf8KeepsValidTextAndEmptiesBrokenText() {
  CHECK(WideToUtf8(nullptr).empty());
  CHECK(WideToUtf8(L"").empty());
  CHECK(WideToUtf8(L"--autostart") == "--autostart");
  CHECK(WideToUtf8(L"\u0633\u0644\u0627\u0645") == "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");  // Persian "salam"
  CHECK(WideToUtf8(L"\xD83D\xDC3E") == "\xF0\x9F\x90\xBE");                                 // a surrogate pair
  CHECK(WideToUtf8(L"a\xD83D").empty());                                                    // unpaired high
  CHECK(WideToUtf8(L"\xDC3E" L"b").empty());                                                // unpaired low
  // 40,000 units exceed the cap of 32,767, and an x takes one byte in UTF-8, so the size equals
  // the number of units kept.
  const std::wstring longText(40000, L'x');
  CHECK(WideToUtf8(longText.c_str()).size() == 32767);
}

void commandLineArgsDropTheProgramPath(int argc, char** argv) {
  // argv + 1 skips the program path. The C runtime fills the narrow argv in its own code page, so
  // plain ASCII arguments compare equal whatever that page is.
  CHECK(CommandLineArgsUtf8() == std::vector<std::string>(argv + 1, argv + argc));
}

// The scale is dpi / 96 with fractions dropped: at 120 dpi 10 becomes 12.5 and then 12, while 1280
// x 720 becomes 1600 x 900.
void windowFollowsTheMonitorDpiTruncated() {
  struct Case {
    int dpi;
    WindowRect expected;
  };
  for (const Case& c : {Case{96, {10, 10, 1280, 720}}, Case{120, {12, 12, 1600, 900}}, Case{144, {15, 15, 1920, 1080}}}) {
    CHECK(mainWindowRect(c.dpi) == c.expected);
  }
}

void codecRoundTripsAndRefusesTruncatedMessages() {
  ChannelMap map;
  map[ChannelValue("text")] = ChannelValue("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
  // 1 << 40 does not fit into 32 bits, so this key has to survive as a 64-bit integer.
  map[ChannelValue(std::int64_t{1} << 40)] = ChannelList{ChannelValue(), true, 2.5, std::vector<std::int32_t>{1, -2}};
  map[ChannelValue(7)] = ChannelBytes{0, 255};
  const ChannelValue value(map);
  const ChannelBytes bytes = encodeValue(value);
  const auto decoded = decodeValue(bytes);
  CHECK(decoded && *decoded.value == value);
  // Tries each proper prefix, from no bytes up to all but the last one; a decoder that accepted
  // one would return a value the sender never finished.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    CHECK(!decodeValue(std::span(bytes.data(), size)));
  }
}

struct RecordedMci {
  std::vector<std::wstring> commands;
  // Left empty, it lets each command succeed.
  std::wstring failing;  // command word that fails, e.g. L"open"

  // The returned callable holds a pointer to this recorder, so the recorder must outlive it. It
  // returns 1 as the error code; rfind with position 0 matches the failing word at the start of
  // the command and nowhere else.
  MciSend sender() {
    return [this](const std::wstring& command) -> unsigned long {
      commands.push_back(command);
      return !failing.empty() && command.rfind(failing, 0) == 0 ? 1 : 0;
    };
  }
};

// Stop and close come first in each run, which frees the alias if an earlier sound still holds it.
// A failed open ends the run there, while a failed play is followed by one more close, so the
// alias does not stay open.
void mciPlaysUnderTheAliasAndClosesAfterAFailedPlay() {
  wchar_t folder[MAX_PATH];
  wchar_t file[MAX_PATH];
  CHECK(GetTempPathW(MAX_PATH, folder) != 0);
  CHECK(GetTempFileNameW(folder, L"snd", 0, file) != 0);  // creates the file
  const std::wstring path = file;
  const std::wstring open = L"open \"" + path + L"\" type mpegvideo alias brivel_notification_sound";
  const std::wstring stop = L"stop brivel_notification_sound";
  const std::wstring close = L"close brivel_notification_sound";
  const std::wstring play = L"play brivel_notification_sound from 0";

  RecordedMci played;
  CHECK(PlayNotificationSound(path, played.sender()));
  CHECK((played.commands == std::vector<std::wstring>{stop, close, open, play}));

  RecordedMci openFails{{}, L"open"};
  CHECK(!PlayNotificationSound(path, openFails.sender()));
  CHECK((openFails.commands == std::vector<std::wstring>{stop, close, open}));

  RecordedMci playFails{{}, L"play"};
  CHECK(!PlayNotificationSound(path, playFails.sender()));
  CHECK((playFails.commands == std::vector<std::wstring>{stop, close, open, play, close}));

  // With the file gone, and likewise with an empty path, the player has to give up before it sends
  // a command. Both calls share one recorder, so the last check covers them together.
  DeleteFileW(file);
  RecordedMci missing;
  CHECK(!PlayNotificationSound(path, missing.sender()));
  CHECK(!PlayNotificationSound(L"", missing.sender()));
  CHECK(missing.commands.empty());
}

}  // namespace

int main(int argc, char** argv) {
  // With this single argument the program becomes the target window and runs none of the checks.
  if (argc == 2 && std::string(argv[1]) == "--target-window") return RunTargetWindow();
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  RunInventoryBridgeChecks(program);
  wideToUtf8KeepsValidTextAndEmptiesBrokenText();
  commandLineArgsDropTheProgramPath(argc, argv);
  windowFollowsTheMonitorDpiTruncated();
  codecRoundTripsAndRefusesTruncatedMessages();
  mciPlaysUnderTheAliasAndClosesAfterAFailedPlay();
  std::printf("brivel_host_win_tests: %s\n", winCheckFailures == 0 ? "all checks passed" : "FAILED");
  // CHECK counts a failure and goes on, so the exit code is decided here, after the last check.
  return winCheckFailures == 0 ? 0 : 1;
}
