// Checks of the inventory bridge's Windows backend under wine: UTF-8 as WideCharToMultiByte
// makes it, a WIC round trip, and a window of a child process listed and captured in its colour.
#include "host/win/inventory_bridge_win_test.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "host/inventory_bridge_channel.h"
#include "host/win/win_bridge_platform.h"
#include "host/win/win_check.h"

namespace brivel {
namespace {

// The padding, the tab and the run of spaces are deliberate: FindTarget looks for "Brivel wine
// target", so the check passes only if the listing trims and collapses white space.
constexpr wchar_t kTargetTitle[] = L"  Brivel \t wine   target ";
// As a COLORREF this is 0x00CC6633, red in the low byte. A decoded 32bppBGRA pixel read as a
// 32-bit number has blue in the low byte, so the same colour is 0xFF3366CC in the capture check.
constexpr COLORREF kTargetColour = RGB(0x33, 0x66, 0xCC);

// The reference result for ToUtf8. The first call measures, the second fills. Empty text returns
// early because WideCharToMultiByte rejects a length of 0, and passing the explicit length keeps a
// terminator out of the result.
std::string SystemUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void utf8AgreesWithTheSystemConverter() {
  // Besides plain text and a valid surrogate pair, the cases hold unpaired surrogates: a high one
  // at the end, a low one at the start, both split by a letter, and a pair in reversed order. The
  // literal before "b" is split because b is a hex digit and would otherwise join the escape.
  const std::wstring cases[] = {L"",           L"Stock",         L"\u0627\u0646\u0628\u0627\u0631", L"\xD83D\xDC3E",
                                L"a\xD83D",    L"\xDC3E" L"b",   L"\xD83D" L"x\xDC3E",            L"\xDC3E\xD83D"};
  for (const std::wstring& text : cases) {
    CHECK(ToUtf8(FromWide(text.data(), text.size())) == SystemUtf8(text));
  }
}

// Decoded to 32bppBGRA, row by row.
std::vector<std::uint32_t> DecodePng(const std::vector<std::uint8_t>& png, UINT& width, UINT& height) {
  // Stays empty when a step fails, so callers test the pixels before they use the width and
  // height. COM must already be initialised on this thread.
  std::vector<std::uint32_t> pixels;
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory)))) {
    return pixels;
  }
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  // The chain stops at the first failure and leaves the later pointers null, which the release
  // loop relies on. The stream reads the caller's bytes in place instead of copying them, so `png`
  // has to outlive it; here it does, as everything is released before the return.
  if (SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted)) &&
      SUCCEEDED(converted->GetSize(&width, &height))) {
    // Rows are packed without padding: a 3 by 2 picture has a stride of 12 bytes and a buffer of
    // 24, which is 6 pixels.
    pixels.resize(static_cast<std::size_t>(width) * height);
    if (FAILED(converted->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(pixels.data())))) {
      pixels.clear();
    }
  }
  // Released in reverse order of creation, so the users of an object go before the object itself.
  for (IUnknown* object : {static_cast<IUnknown*>(converted), static_cast<IUnknown*>(frame),
                           static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(stream),
                           static_cast<IUnknown*>(factory)}) {
    if (object != nullptr) object->Release();
  }
  return pixels;
}

// Encodes six pixels with differing fourth bytes and expects the colours back with that byte at
// 0xFF: 0x00336699 must return as 0xFF336699, and 0x7F000000 as 0xFF000000.
void pngRoundTripsOpaqueWhateverTheFourthByte() {
  // GDI leaves the fourth byte at 0: read as alpha, this picture would be transparent.
  const CapturedBitmap bitmap{3, 2, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00336699, 0x7F000000, 0xFFFFFFFF}};
  const auto png = WicPngEncoder().encodeOpaque(bitmap);
  CHECK(png.has_value());
  if (!png) return;
  UINT width = 0;
  UINT height = 0;
  const auto pixels = DecodePng(*png, width, height);
  CHECK(width == 3 && height == 2 && pixels.size() == 6);
  // Both sizes bound the loop, so a picture decoded to the wrong size is not read past the end of
  // either vector.
  for (std::size_t i = 0; i < pixels.size() && i < bitmap.pixels.size(); ++i) {
    CHECK(pixels[i] == (bitmap.pixels[i] | 0xFF000000U));
  }
}

// Paints the known colour when asked to print into a device context, which arrives in wParam.
// Ordinary painting needs no code here: DefWindowProcW erases the background with the class brush
// of the same colour.
LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    RECT rect{};
    GetClientRect(window, &rect);
    const HBRUSH brush = CreateSolidBrush(kTargetColour);
    FillRect(reinterpret_cast<HDC>(wParam), &rect, brush);
    DeleteObject(brush);
    return 0;
  }
  // WM_CLOSE reaches DefWindowProcW, which destroys the window; the quit message posted here then
  // ends the loop in RunTargetWindow.
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Matches the cleaned title, not the raw kTargetTitle, and gives nothing until the child has set
// it.
std::optional<WindowTarget> FindTarget(const WinWindowSystem& windows) {
  for (const WindowTarget& target : CollectWindowTargets(windows, nullptr)) {
    if (target.title == u"Brivel wine target") return target;
  }
  return std::nullopt;
}

// Runs the whole path against a real second process: start it, wait for its title, capture it,
// list and scan it, then close it and wait for its exit.
void childWindowIsListedCapturedAndNotScanned(const wchar_t* program) {
  // The quotes keep a program path with spaces in one piece. CreateProcessW may write into the
  // command line, so it gets the string's own mutable buffer.
  std::wstring command = L"\"" + std::wstring(program) + L"\" --target-window";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  CHECK(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  // `child` was zeroed, so a null process handle means that nothing was started and there is
  // nothing to wait for or close.
  if (child.hProcess == nullptr) return;

  const auto platform = makeBridgePlatform();
  const WinWindowSystem windows;
  // Up to 200 tries with 100 ms between them, about 20 seconds of waiting at most.
  std::optional<WindowTarget> target;
  // The child needs a moment to open its window.
  for (int attempt = 0; attempt < 200 && !target; ++attempt) {
    target = FindTarget(windows);
    if (!target) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  CHECK(target.has_value());
  if (target) {
    CHECK(target->processName == u"brivel_host_win_tests.exe");
    CHECK(!target->accessible);

    // Under wine another process's window reaches the screen a little after it is painted (the
    // capture then falls back on the screen's copy), so a black first frame is taken again.
    PreviewResult preview;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t centre = 0;
    // Stops at the first frame with the right centre, after at most 50 captures. The last preview
    // and its size stay in the outer variables for the checks below.
    for (int attempt = 0; attempt < 50 && centre != 0xFF3366CCU; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      preview = RunPreviewCapture(*platform, target->handle);
      pixels = DecodePng(preview.png, width, height);
      // Row times width plus column: a 300 by 200 picture gives 100 * 300 + 150 = 30150. An empty
      // decode leaves `centre` as it was, so the loop tries again.
      if (!pixels.empty()) centre = pixels[static_cast<std::size_t>(height / 2) * width + width / 2];
    }
    CHECK(preview.error.empty());
    // The preview has to cover the client area exactly, without title bar or borders, and the PNG
    // itself must have the size that the result reports.
    const auto client = windows.clientSize(target->handle);
    CHECK(client && preview.width == client->width && preview.height == client->height);
    CHECK(static_cast<int>(width) == preview.width && static_cast<int>(height) == preview.height);
    if (centre != 0xFF3366CCU) std::fprintf(stderr, "target centre: %08x (%ux%u)\n", centre, width, height);
    CHECK(centre == 0xFF3366CCU);

    // Without a UI Automation client (wine 8 has none) the list is empty and the scan says why.
    const bool automation = platform->automation->create() != nullptr;
    std::printf("brivel_host_win_tests: UI Automation %s\n", automation ? "available" : "not available");
    const auto listed = ListWindowTargets(*platform);
    const ScanResult scan = RunInventoryScan(*platform, target->handle, 1);
    if (!automation) {
      CHECK(listed.empty());
      CHECK(scan.error == kAutomationUnavailableText);
    } else {
      // With automation present the target is listed, but it is a bare window without a grid, so
      // the scan still has to end with an error.
      CHECK(!listed.empty());
      CHECK(!scan.error.empty());
    }
    PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(target->handle)), WM_CLOSE, 0, 0);
  }
  // If the target was never found, no WM_CLOSE was posted; the wait then runs out after 10 seconds
  // and the child is ended by force, so it does not outlive the test.
  if (WaitForSingleObject(child.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

}  // namespace

// The child's side of the test. Returns 0 after a normal close, 2 when the class cannot be
// registered and 3 when the window cannot be created.
int RunTargetWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &TargetProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = CreateSolidBrush(kTargetColour);
  windowClass.lpszClassName = L"BrivelWineTarget";
  if (RegisterClassW(&windowClass) == 0) return 2;
  // The title the parent looks for is set only once the window is shown and painted.
  const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 60, 60, 320, 240,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 3;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetWindowTextW(window, kTargetTitle);
  MSG message;
  // The comparison with 0 ends the loop on WM_QUIT, which gives 0, and also on an error, which
  // gives -1.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// COM is initialised first because the WIC calls need it on this thread. The objects made by the
// checks live inside those functions, so they are gone before CoUninitialize.
void RunInventoryBridgeChecks(const wchar_t* program) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  utf8AgreesWithTheSystemConverter();
  pngRoundTripsOpaqueWhateverTheFourthByte();
  childWindowIsListedCapturedAndNotScanned(program);
  CoUninitialize();
}

}  // namespace brivel
