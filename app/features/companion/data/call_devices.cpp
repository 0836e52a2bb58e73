/*
 * Takes one snapshot of the machine's media devices through a GStreamer monitor that lives only
 * during the scan. Sources are kept by display name and sinks are merely counted. Empty lists are
 * a valid result and make the class choose test sources.
 */
#include "app/features/companion/data/call_devices.h"

#include "app/features/companion/data/gst_call_media_session.h"

#include <gst/gst.h>

namespace brivel {

bool CallDevices::testSourcesRequested() { return qEnvironmentVariable("BRIVEL_CALL_TEST_SOURCES") == QLatin1String("1"); }

CallDevices CallDevices::scan() {
  ensureGStreamer();
  CallDevices devices;
  // Test mode needs no device list, so the monitor is never started.
  if (testSourcesRequested()) return devices;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  // When the monitor does not start, the lists stay empty and calls use test sources.
  if (gst_device_monitor_start(monitor)) {
    GList* list = gst_device_monitor_get_devices(monitor);
    for (GList* l = list; l; l = l->next) {
      GstDevice* device = GST_DEVICE(l->data);
      gchar* name = gst_device_get_display_name(device);
      const QString display = QString::fromUtf8(name);
      g_free(name);
      if (gst_device_has_classes(device, "Audio/Sink")) {
        ++devices.outputs_;
        continue;
      }
      // The element itself is made from the device when a call opens it; the name is enough here.
      Device d{display, QString()};
      if (gst_device_has_classes(device, "Video/Source")) devices.cameras_.append(d);
      if (gst_device_has_classes(device, "Audio/Source")) devices.microphones_.append(d);
    }
    // Releases the list and the reference held on each device in it.
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return devices;
}

}  // namespace brivel
