// The window list, the crop and hash of a capture, the preview and the frames loop, over a
// fake desktop whose windows change their picture when scrolled.
#include <gtest/gtest.h>

#include "host/window_capture.h"
#include "tests/host/fake_bridge_platform.h"

namespace brivel {
namespace {

using test::FakeBridge;
using test::FakeWindow;
using test::Node;
using test::Utf8;

// The handles are arbitrary but must differ, since the log of the fake desktop tells the target
// (42) from the host (7) by number alone.
constexpr WindowHandle kTarget = 42;
constexpr WindowHandle kHost = 7;
// Colours are 0xRRGGBB in the low three bytes, the form in which FirstColours puts the bytes of a
// picture together again.
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kGreen = 0x0000FF00;
constexpr std::uint32_t kBlue = 0x000000FF;

// Leaves the other fields at the fake's defaults, which pass the filter of the window list, so a
// test changes just the one property it is about. The default pid of 100 differs from the own pid
// of 7 used below.
FakeWindow Titled(Text title, std::uint32_t pid = 100) {
  FakeWindow window;
  window.title = std::move(title);
  window.pid = pid;
  return window;
}

// Each window that must be left out differs from a listed one in one property, so a filter that
// stops working shows up as one extra entry. The result is compared as a whole vector, which
// checks the order as well as the choice.
TEST(WindowTargets, OnlyShownOwnerlessTitledWindowsOfOtherProgramsAreListedByCodeUnits) {
  FakeBridge bridge;
  auto& desktop = *bridge.desktop;
  desktop.ownPid = 7;
  FakeWindow minimised = Titled(u"Minimised");
  minimised.minimized = true;
  FakeWindow hidden = Titled(u"Hidden");
  hidden.visible = false;
  FakeWindow owned = Titled(u"Owned");
  owned.owned = true;
  FakeWindow tool = Titled(u"Tool");
  tool.tool = true;
  FakeWindow unix = Titled(u"Unix path", 300);
  // The process name is what follows the last slash, here "stock-keeper".
  unix.exe = u"/usr/bin/stock-keeper";
  FakeWindow nameless = Titled(u"No process");
  // A window whose process is unknown stays in the list with an empty process name; a missing pid
  // does not count as the program's own.
  nameless.pid = std::nullopt;
  // The title is cleaned before it is compared: outer blanks go and each inner run becomes one
  // space, giving "Stock list". That is why it sorts directly after "Stock" rather than ahead of
  // the capitals, where a leading space would put it.
  desktop.add(1, Titled(u"  Stock \t list  "));
  desktop.add(2, minimised);
  desktop.add(3, hidden);
  desktop.add(4, owned);
  desktop.add(5, tool);
  desktop.add(6, Titled(u""));
  // A title of one character is not listed, though this window is otherwise like window 11.
  desktop.add(8, Titled(u"x"));
  // Not empty as it stands, but nothing is left once the blanks are trimmed.
  desktop.add(9, Titled(u" \t "));
  desktop.add(10, Titled(u"Our own window", 7));
  desktop.add(11, Titled(u"stock"));
  desktop.add(12, Titled(u"Stock"));
  desktop.add(13, Titled(u"انبار"));
  desktop.add(14, unix);
  desktop.add(15, nameless);
  // Window 1 alone has an automation root, so it alone is reported as accessible.
  bridge.automation->roots[1] = Node(ControlType::List, u"root", ScreenRect{0, 0, 1, 1});

  std::vector<std::string> listed;
  for (const WindowTarget& target : ListWindowTargets(*bridge.platform)) {
    listed.push_back(std::to_string(target.handle) + " " + Utf8(target.title) + " [" + Utf8(target.processName) + "] " +
                     (target.accessible ? "accessible" : "closed"));
  }
  // Capitals before small letters, the shorter of two titles first, Persian after Latin.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "15 No process [] closed", "12 Stock [stock.exe] closed", "1 Stock list [stock.exe] accessible",
                        "14 Unix path [stock-keeper] closed", "11 stock [stock.exe] closed", "13 انبار [stock.exe] closed"}));

  // The two functions differ here: ListWindowTargets gives nothing at all when automation is
  // unavailable, while CollectWindowTargets with a null automation still finds the six windows.
  bridge.automation->available = false;
  EXPECT_TRUE(ListWindowTargets(*bridge.platform).empty());
  EXPECT_EQ(CollectWindowTargets(desktop, nullptr).size(), 6u) << "without UI Automation none is accessible";
}

TEST(WindowCapture, CropRectangleStaysInsideThePictureWithAtLeastOnePixel) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    FrameRegion region;
    PixelRect expected;
  };
  // NaN compares false with everything and has no defined conversion to an integer, so the crop
  // has to deal with it before it computes pixels.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Regions are left, top, width and height as fractions of the picture. In the first case 0.9 of
  // 1000 starts at 900 and half the width would end at 1400, so the width is cut to 100. A start
  // of 1 would be column 200 of 200 and moves back to 199. In the last case -3 and NaN become 0, 9
  // becomes the full width and -1 the one-pixel minimum.
  const Case cases[] = {
      {1000, 500, {0.9, 0, 0.5, 1}, {900, 0, 100, 500}},
      {80, 80, {0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
      {200, 100, {1, 1, 1, 1}, {199, 99, 1, 1}},
      {200, 100, {0.25, 0.5, 0.5, 0.25}, {50, 50, 100, 25}},
      {200, 100, {-3, nan, 9, -1}, {0, 0, 200, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(CropRectangle(c.width, c.height, c.region), c.expected);

  // Each pixel holds its own index, row * 4 + column, so the 2x2 crop at (1, 1) must read 5, 6
  // from the second row and 9, 10 from the third. A wrong row stride would give other numbers.
  CapturedBitmap bitmap{4, 3, {}};
  for (std::uint32_t i = 0; i < 12; ++i) bitmap.pixels.push_back(i);
  const CapturedBitmap cropped = CropBitmap(bitmap, {1, 1, 2, 2});
  EXPECT_EQ(cropped.width, 2);
  EXPECT_EQ(cropped.pixels, (std::vector<std::uint32_t>{5, 6, 9, 10}));
}

TEST(WindowCapture, PageHashCoversEveryByteOfEveryPixelInOrder) {
  EXPECT_EQ(PageHash(CapturedBitmap{0, 0, {}}), kPageHashStart);
  // One step of the hash: xor the whole 32-bit pixel into the state, then multiply, with unsigned
  // 64-bit wrap-around. The next expectation feeds this result in as the state for the second
  // pixel.
  const std::uint64_t one = (kPageHashStart ^ 0x01020304U) * kPageHashMultiplier;
  EXPECT_EQ(PageHash(CapturedBitmap{1, 1, {0x01020304U}}), one);
  EXPECT_EQ(PageHash(CapturedBitmap{2, 1, {0x01020304U, 7}}), (one ^ 7) * kPageHashMultiplier);
  // These pixels differ only in the top byte, which is not part of the colour but still has to
  // change the hash.
  EXPECT_NE(PageHash(CapturedBitmap{1, 1, {0x00808080U}}), PageHash(CapturedBitmap{1, 1, {0xFF808080U}}));
  EXPECT_NE(PageHash(CapturedBitmap{2, 1, {1, 2}}), PageHash(CapturedBitmap{2, 1, {2, 1}}));
}

// GoogleTest builds a new fixture for every test, so scroll position, log and waits start afresh.
// Tests that run several captures make their own FakeBridge for each, because that state would
// carry over.
struct FramesFixture : ::testing::Test {
  FakeBridge bridge;

  void SetUp() override {
    FakeWindow target;
    target.client = {400, 300};
    target.origin = {100, 50};
    bridge.desktop->add(kTarget, target);
    bridge.desktop->add(kHost, Titled(u"Host", 7));
    bridge.desktop->foreground = kHost;
  }
  FakeWindow& target() { return bridge.desktop->window(kTarget); }
  FramesResult frames(std::int32_t limit = 60, FrameRegion region = {}) {
    return RunFramesCapture(*bridge.platform, kTarget, limit, region);
  }
};

// Reads the colour back lowest byte first: for kRed the bytes 00 00 FF give 0xFF0000. The fourth
// byte of the pixel is ignored.
std::vector<std::uint32_t> FirstColours(const FramesResult& result) {
  std::vector<std::uint32_t> colours;
  for (const auto& png : result.frames) {
    colours.push_back(png[4] | (png[5] << 8) | (png[6] << 16));  // what FakePngEncoder wrote
  }
  return colours;
}

TEST_F(FramesFixture, ListThatDoesNotScrollGivesOnePictureAndBringsTheHostBack) {
  bridge.desktop->foreground = kHost;
  // The run takes a picture, scrolls and takes another; the second equals the first, which marks
  // the end of the list, so it is neither kept nor counted.
  const FramesResult result = frames(60, {0.5, 0.5, 0.5, 0.5});
  EXPECT_EQ(result.frames.size(), 1u);
  EXPECT_EQ(result.pagesScanned, 1);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_TRUE(result.error.empty());
  // Cursor to the crop's centre (200 + 100, 150 + 75) on screen, two notches, back, then the host.
  EXPECT_EQ(bridge.desktop->log(), (std::vector<std::string>{"cursor 400,275", "foreground 42", "wheel -240",
                                                             "cursor 5,5", "bring-back 7"}));
  // 450 ms follow the wheel so the window can redraw before the next picture, and 50 ms follow the
  // request to bring the host back, before the result is checked.
  EXPECT_EQ(bridge.sleeper->waits(), (std::vector<int>{450, 50}));
  EXPECT_EQ(bridge.desktop->foreground, kHost);
}

TEST_F(FramesFixture, PicturesFollowTheScrollingUntilTwoPagesAreEqual) {
  target().pageColours = {kRed, kGreen, kBlue};
  const FramesResult result = frames();
  EXPECT_EQ(FirstColours(result), (std::vector<std::uint32_t>{kRed, kGreen, kBlue}));
  EXPECT_EQ(result.pagesScanned, 3);
  // The fourth capture is the repeat of the blue page that ends the run. It costs a scroll and a
  // 450 ms wait but adds nothing to pagesScanned.
  EXPECT_EQ(bridge.desktop->captures(), 4);
  EXPECT_EQ(bridge.sleeper->waits(), (std::vector<int>{450, 450, 450, 50}));
}

TEST_F(FramesFixture, PageLimitIsClampedToOneToFourHundred) {
  // 500 different colours, more than the upper limit of 400, so no two pages in a row are equal
  // and only the limit can end the run.
  std::vector<std::uint32_t> endless;
  for (std::uint32_t i = 0; i < 500; ++i) endless.push_back(i);
  struct Case {
    std::int32_t limit;
    std::int32_t pages;
  };
  for (const Case& c : {Case{0, 1}, Case{-7, 1}, Case{2, 2}, Case{1000, 400}}) {
    FakeBridge fresh;
    FakeWindow window;
    window.pageColours = endless;
    fresh.desktop->add(kTarget, window);
    const FramesResult result = RunFramesCapture(*fresh.platform, kTarget, c.limit, {});
    EXPECT_EQ(result.pagesScanned, c.pages) << c.limit;
    EXPECT_EQ(result.frames.size(), static_cast<std::size_t>(c.pages)) << c.limit;
  }
}

TEST_F(FramesFixture, FailuresOnTheWayAreWarnedOrEndTheRunWithWhatWasTaken) {
  {
    SCOPED_TRACE("a page that cannot be encoded is counted and warned about, and scrolling goes on");
    target().pageColours = {kRed, kGreen, kBlue};
    // Green is the middle page, so the run has to get past the failure to reach blue. The page
    // still counts as scanned, hence 3 pages but 2 pictures.
    bridge.png->failingColour = kGreen;
    const FramesResult result = frames();
    EXPECT_EQ(FirstColours(result), (std::vector<std::uint32_t>{kRed, kBlue}));
    EXPECT_EQ(result.pagesScanned, 3);
    EXPECT_EQ(result.warnings, std::vector<Text>{kEncodingFailedText});
  }
  {
    SCOPED_TRACE("a capture failure on page 3 keeps the two pictures before it, without an error");
    FakeBridge fresh;
    FakeWindow window;
    window.pageColours = {kRed, kGreen, kBlue};
    window.failingCaptures = {3};
    fresh.desktop->add(kTarget, window);
    const FramesResult result = RunFramesCapture(*fresh.platform, kTarget, 60, {});
    EXPECT_EQ(FirstColours(result), (std::vector<std::uint32_t>{kRed, kGreen}));
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(result.warnings, std::vector<Text>{kNotBroughtBackText}) << "no foreground window was remembered";
  }
  {
    SCOPED_TRACE("a wheel failure on page 1 leaves one picture and brings nothing back");
    FakeBridge fresh;
    fresh.desktop->add(kTarget, {});
    // The cursor is moved before the target is put in front, so when that fails the host never
    // lost its place and there is nothing to bring back. The run also ends before its first wait.
    fresh.desktop->cursorMoves = false;
    const FramesResult result = RunFramesCapture(*fresh.platform, kTarget, 60, {});
    EXPECT_EQ(result.frames.size(), 1u);
    EXPECT_EQ(result.pagesScanned, 1);
    EXPECT_EQ(result.warnings, std::vector<Text>{kScrollingUnavailableText});
    EXPECT_TRUE(fresh.sleeper->waits().empty());
    // rfind with position 0 can match only at the start of the entry, so it serves as a "starts
    // with" test.
    for (const auto& entry : fresh.desktop->log()) EXPECT_EQ(entry.rfind("bring-back", 0), std::string::npos);
  }
  {
    SCOPED_TRACE("a host that does not come back is warned about after the 50 ms wait");
    FakeBridge fresh;
    fresh.desktop->add(kTarget, {});
    fresh.desktop->add(kHost, Titled(u"Host", 7));
    fresh.desktop->foreground = kHost;
    fresh.desktop->bringBackWorks = false;
    const FramesResult result = RunFramesCapture(*fresh.platform, kTarget, 60, {});
    EXPECT_EQ(result.warnings, std::vector<Text>{kNotBroughtBackText});
    EXPECT_EQ(fresh.sleeper->waits(), (std::vector<int>{450, 50}));
  }
}

TEST_F(FramesFixture, RunWithoutAnyPictureEndsWithAnError) {
  // Each case breaks one thing in an otherwise working setup. The limit for the size is 80 pixels,
  // so 79 is just too small. A refused capture is an error here because no picture precedes it,
  // unlike the failure on page 3 above. 0x808080 is the colour of a default window, so its only
  // page fails to encode.
  const test::JobErrorCase cases[] = {
      {"handle 0", [](FakeBridge&) {}, 0, kInvalidWindowText},
      {"closed window", [](FakeBridge& b) { b.desktop->close(kTarget); }, kTarget, kWindowUnavailableText},
      {"hidden window", [](FakeBridge& b) { b.desktop->window(kTarget).visible = false; }, kTarget, kWindowUnavailableText},
      {"79 pixels wide", [](FakeBridge& b) { b.desktop->window(kTarget).client = {79, 300}; }, kTarget, kWindowTooSmallText},
      {"capture refused on page 1", [](FakeBridge& b) { b.desktop->window(kTarget).failingCaptures = {1}; }, kTarget,
       kCaptureRefusedText},
      {"no page encoded", [](FakeBridge& b) { b.png->failingColour = 0x808080; }, kTarget, kNoPictureText},
  };
  for (const auto& c : cases) {
    FakeBridge fresh;
    fresh.desktop->add(kTarget, {});
    // Runs after the target is added, since most cases look it up to change or close it.
    c.arrange(fresh);
    const FramesResult result = RunFramesCapture(*fresh.platform, c.window, 60, {});
    EXPECT_EQ(Utf8(result.error), Utf8(c.error)) << c.name;
    EXPECT_TRUE(result.frames.empty()) << c.name;
  }
}

TEST(WindowCapture, PreviewIsOnePictureOfTheClientAreaOrTheReasonThereIsNone) {
  FakeBridge bridge;
  FakeWindow window;
  window.client = {320, 240};
  window.pageColours = {kBlue};
  bridge.desktop->add(kTarget, window);
  const PreviewResult shown = RunPreviewCapture(*bridge.platform, kTarget);
  EXPECT_TRUE(shown.error.empty());
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 240);
  EXPECT_FALSE(shown.png.empty());
  EXPECT_TRUE(bridge.desktop->log().empty()) << "the preview neither scrolls nor activates";

  // The width just meets the minimum and the height misses it by one, so both sides are shown to
  // count.
  bridge.desktop->window(kTarget).client = {80, 79};
  EXPECT_EQ(Utf8(RunPreviewCapture(*bridge.platform, kTarget).error), Utf8(kWindowTooSmallText));
  bridge.desktop->close(kTarget);
  const PreviewResult closed = RunPreviewCapture(*bridge.platform, kTarget);
  EXPECT_EQ(Utf8(closed.error), Utf8(kWindowUnavailableText));
  EXPECT_TRUE(closed.png.empty());
  EXPECT_EQ(closed.width, 0);
  EXPECT_EQ(closed.height, 0);
}

TEST(WindowCapture, EncoderRefusesPicturesWithoutPixels) {
  const test::FakePngEncoder encoder;
  EXPECT_EQ(std::get<Text>(EncodePng(encoder, CapturedBitmap{0, 5, {}})), kNothingToEncodeText);
  // A 2x2 picture needs four pixels and has three; the pixel count is checked against the size,
  // not just for being zero.
  EXPECT_EQ(std::get<Text>(EncodePng(encoder, CapturedBitmap{2, 2, {1, 2, 3}})), kNothingToEncodeText);
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(EncodePng(encoder, CapturedBitmap{1, 1, {1}})));
}

}  // namespace
}  // namespace brivel
