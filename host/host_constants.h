// Constants of the host program. Plain C++: the Windows backend shares them.
#pragma once

namespace brivel {

// Session-local on Windows; the Linux guard names its lock file and local socket after the part
// behind the "Local\" prefix.
inline constexpr char kSingleInstanceName[] = "Local\\BrivelProviderPanel.6D1B6E0C-5A57-4C8E-9C57-9A1F0F6E2B41";
inline constexpr char kHostWindowTitle[] = "Brivel Provider";
inline constexpr int kHostWindowX = 10;
inline constexpr int kHostWindowY = 10;
inline constexpr int kHostWindowWidth = 1280;
inline constexpr int kHostWindowHeight = 720;
inline constexpr int kReferenceDpi = 96;

// Beside the program file: data/<asset folder>/assets/notif.mp3 and the application library.
inline constexpr char kHostDataFolder[] = "data";
inline constexpr char kEngineAssetFolder[] = "app_assets";
inline constexpr char kNotificationSoundFile[] = "assets/notif.mp3";

inline constexpr char kWebViewDataFolderVariable[] = "WEBVIEW2_USER_DATA_FOLDER";
// Appended to the user's local application data folder.
inline constexpr char kWebViewDataFolderSuffix[] = "Brivel Provider/WebView2";

}  // namespace brivel
