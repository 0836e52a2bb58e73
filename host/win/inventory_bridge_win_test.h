// The inventory bridge's checks in brivel_host_win_tests.exe.
#pragma once

namespace brivel {

// `program` is this test program, started again as the target window.
void RunInventoryBridgeChecks(const wchar_t* program);

// brivel_host_win_tests.exe --target-window: a window of a known colour and title, until closed.
int RunTargetWindow();

}  // namespace brivel
