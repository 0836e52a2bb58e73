// The host program's start-up, from the single-instance guard to the event loop.
#pragma once

namespace brivel {

// Exit code 0 when another copy took over or after the main window closed, 1 when the window
// could not be opened (application library or its entry missing, entry failed).
int runHost(int argc, char** argv);

// Points WEBVIEW2_USER_DATA_FOLDER under the user's local data folder when the variable does not
// exist; an existing one, even empty, stays. The folder is not created.
void ensureWebViewDataFolderVariable();

}  // namespace brivel
