// This installation's push device key: a random UUID version 4, kept in the secure store.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QRandomGenerator;

namespace brivel {

class AppSecureStorage;
class Preferences;

class PushDeviceKeyStore {
 public:
  static constexpr auto kKey = "brivel.push.device_key.v1";

  // Both stores must outlive this object. `random` is the operating system's secure source
  // unless a test gives its own.
  PushDeviceKeyStore(AppSecureStorage& secure, Preferences& preferences, QRandomGenerator* random = nullptr);

  // The stored key; else one that older versions left in the preferences; else a new one. The
  // result is written to the secure store (the preferences entry is left as it is).
  QCoro::Task<QString> readOrCreate();

  // 36 lower-case characters, 8-4-4-4-12, version 4 and the RFC 4122 variant.
  static QString newKey(QRandomGenerator& random);

 private:
  AppSecureStorage& secure_;
  Preferences& preferences_;
  QRandomGenerator* random_;
};

}  // namespace brivel
