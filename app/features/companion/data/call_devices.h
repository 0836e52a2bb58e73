// The cameras and microphones of the machine, from GStreamer's device monitor. The first camera
// is taken as the front one. Without a device, or with the test setting, calls use live test
// sources (a tone and a moving pattern), so a call can be made on any machine.
#pragma once

#include <QString>
#include <QStringList>

namespace brivel {

class CallDevices {
 public:
  struct Device {
    QString name;
    QString element;  // a GStreamer source element description that opens this device
  };

  // Lists the devices now.
  static CallDevices scan();

  const QList<Device>& cameras() const { return cameras_; }
  const QList<Device>& microphones() const { return microphones_; }
  int outputCount() const { return outputs_; }

  // BRIVEL_CALL_TEST_SOURCES=1 in the environment.
  static bool testSourcesRequested();
  bool useTestAudio() const { return testSourcesRequested() || microphones_.isEmpty(); }
  bool useTestVideo() const { return testSourcesRequested() || cameras_.isEmpty(); }

 private:
  QList<Device> cameras_;
  QList<Device> microphones_;
  int outputs_ = 0;
};

}  // namespace brivel
