// The cameras, microphones and outputs of the machine, from GStreamer's device monitor. Calls open
// these; the live test sources (a tone and a moving pattern) stand in for them only under the
// explicit test setting.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brivel {

class CallDevices {
 public:
  struct Device {
    QString name;
    QString element;     // a GStreamer element description that opens this device
    QString formFactor;  // "speaker", "headset", "handset", … when the device says
    bool isDefault = false;
  };

  // Lists the devices now.
  static CallDevices scan();

  const QList<Device>& cameras() const { return cameras_; }
  const QList<Device>& microphones() const { return microphones_; }
  const QList<Device>& outputs() const { return outputs_; }

  // The system's default of a list, else its first; none for an empty list.
  static std::optional<Device> preferred(const QList<Device>& devices);
  // The loudspeaker: an output that calls itself a speaker, else the default output. Off: the
  // default output unless it is a speaker and a headset or handset exists.
  std::optional<Device> output(bool loudspeaker) const;

  // BRIVEL_CALL_TEST_SOURCES=1 in the environment.
  static bool testSourcesRequested();

 private:
  QList<Device> cameras_;
  QList<Device> microphones_;
  QList<Device> outputs_;
};

}  // namespace brivel
