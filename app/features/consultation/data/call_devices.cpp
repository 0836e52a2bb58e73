/*
 * Reads the machine's audio and video devices once and turns each into a text from which its
 * element can be built. scan() asks GStreamer's device monitor and elementOf() writes the text;
 * the lists are a snapshot that does not follow later plugging. preferred() and output() then
 * choose from such lists without touching GStreamer.
 */
#include "app/features/consultation/data/call_devices.h"

#include "app/features/consultation/data/gst_call_media_session.h"

#include <gst/gst.h>

namespace brivel {
namespace {

// "<factory> device=<id>" for providers whose elements take the device's id (pulse, ALSA,
// V4L2, PipeWire's path); the factory alone otherwise.
QString elementOf(GstDevice* device) {
  GstElement* element = gst_device_create_element(device, nullptr);
  if (!element) return {};
  QString description;
  if (GstElementFactory* factory = gst_element_get_factory(element)) {
    description = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
  }
  // The first of these that is a non-empty string wins, so a V4L2 camera may give v4l2src
  // device="/dev/video0".
  for (const char* property : {"device", "path", "target-object"}) {
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property);
    // g_object_get() writes through a gchar pointer here, which only fits a string property; a
    // number under the same name must be passed over.
    if (!spec || spec->value_type != G_TYPE_STRING) continue;
    gchar* value = nullptr;
    g_object_get(element, property, &value, nullptr);
    if (value && *value) {
      // Quoted so a value with spaces stays whole; inner quotes are dropped because they would end
      // it early.
      description += QStringLiteral(" %1=\"%2\"").arg(QString::fromUtf8(property), QString::fromUtf8(value).remove(QLatin1Char('"')));
      g_free(value);
      break;
    }
    g_free(value);
  }
  gst_object_unref(element);
  return description;
}

}  // namespace

bool CallDevices::testSourcesRequested() { return qEnvironmentVariable("BRIVEL_CALL_TEST_SOURCES") == QLatin1String("1"); }

std::optional<CallDevices::Device> CallDevices::preferred(const QList<Device>& devices) {
  for (const Device& d : devices) {
    if (d.isDefault) return d;
  }
  if (devices.isEmpty()) return std::nullopt;
  return devices.first();
}

std::optional<CallDevices::Device> CallDevices::output(bool loudspeaker) const {
  const std::optional<Device> fallback = preferred(outputs_);
  // The list order of the outputs decides, not the order of the forms: with a headphone listed
  // before a headset, the headphone is returned.
  auto withForm = [&](std::initializer_list<const char*> forms) -> std::optional<Device> {
    for (const Device& d : outputs_) {
      for (const char* f : forms) {
        if (d.formFactor == QLatin1String(f)) return d;
      }
    }
    return std::nullopt;
  };
  if (loudspeaker) {
    if (fallback && fallback->formFactor == QLatin1String("speaker")) return fallback;
    if (auto speaker = withForm({"speaker"})) return speaker;
    return fallback;
  }
  // A default that states no form factor counts as not a speaker and is kept.
  if (fallback && fallback->formFactor != QLatin1String("speaker")) return fallback;
  if (auto near = withForm({"headset", "handset", "headphone"})) return near;
  return fallback;
}

CallDevices CallDevices::scan() {
  ensureGStreamer();
  CallDevices devices;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  // If the monitor does not start, the three lists stay empty.
  if (gst_device_monitor_start(monitor)) {
    GList* list = gst_device_monitor_get_devices(monitor);
    for (GList* l = list; l; l = l->next) {
      GstDevice* device = GST_DEVICE(l->data);
      gchar* name = gst_device_get_display_name(device);
      Device d{QString::fromUtf8(name), elementOf(device), {}, false};
      g_free(name);
      if (GstStructure* props = gst_device_get_properties(device)) {
        gboolean isDefault = FALSE;
        if (gst_structure_get_boolean(props, "is-default", &isDefault)) d.isDefault = isDefault;
        if (const char* form = gst_structure_get_string(props, "device.form_factor")) d.formFactor = QString::fromUtf8(form);
        // A sink's monitor is no microphone.
        const char* deviceClass = gst_structure_get_string(props, "device.class");
        const bool monitorSource = deviceClass && g_strcmp0(deviceClass, "monitor") == 0;
        // Freed only after the comparison, since deviceClass points into this structure.
        gst_structure_free(props);
        if (monitorSource) continue;
      }
      if (d.element.isEmpty()) continue;
      if (gst_device_has_classes(device, "Audio/Sink")) devices.outputs_.append(d);
      else if (gst_device_has_classes(device, "Video/Source")) devices.cameras_.append(d);
      else if (gst_device_has_classes(device, "Audio/Source")) devices.microphones_.append(d);
    }
    // The list owns a reference to each device, so both go here; the Device values hold copies.
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return devices;
}

}  // namespace brivel
