// Names of the host's method channels, shared by the host and the application.
#pragma once

namespace brivel {

inline constexpr char kNotificationAudioChannel[] = "pet.brivel.provider/notification_audio";
inline constexpr char kPlayNotifSoundMethod[] = "playNotifSound";
inline constexpr char kInventoryBridgeChannel[] = "pet.brivel.provider/inventory_bridge";

}  // namespace brivel
