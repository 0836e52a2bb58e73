// The single-instance guard on Windows: a session-local named mutex; a second copy raises the
// first copy's window itself and leaves.
#include <windows.h>

#include "host/host_constants.h"
#include "host/single_instance.h"
#include "host/win/wide_text.h"

namespace brivel {
namespace {

// The class the main window is registered under.
constexpr wchar_t kWindowClassName[] = L"PANEL_HOST_WIN32_WINDOW";

class WinSingleInstance : public SingleInstance {
 public:
  ~WinSingleInstance() override {
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }

  Start start() override {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Utf8ToWide(kSingleInstanceName).c_str());
    if (mutex == nullptr) return Start::Unguarded;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      mutex_ = mutex;
      return Start::First;
    }
    if (HWND window = FindWindowW(kWindowClassName, Utf8ToWide(kHostWindowTitle).c_str())) {
      ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(window);
    }
    CloseHandle(mutex);
    return Start::HandedOver;
  }

  void onRaiseRequested(std::function<void()>) override {}

 private:
  HANDLE mutex_ = nullptr;  // held until the program ends
};

}  // namespace

std::unique_ptr<SingleInstance> makeSingleInstance() { return std::make_unique<WinSingleInstance>(); }

}  // namespace brivel
