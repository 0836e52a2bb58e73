/*
 * Settles on one lasting device key: the secure store is asked first, then the preferences, and a
 * random key is made last. Whatever the later steps give is written to the secure store, so the
 * next call ends at the first step.
 */
#include "app/core/notifications/data/push_device_key_store.h"

#include <QRandomGenerator>

#include <array>

#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/preferences.h"

namespace brivel {

PushDeviceKeyStore::PushDeviceKeyStore(AppSecureStorage& secure, Preferences& preferences, QRandomGenerator* random)
    : secure_(secure), preferences_(preferences), random_(random) {}

QString PushDeviceKeyStore::newKey(QRandomGenerator& random) {
  std::array<quint32, 4> words{};
  random.fillRange(words.data(), qsizetype(words.size()));
  std::array<quint8, 16> bytes{};
  // Takes each word's lowest byte first, whatever the machine's byte order; byte 5 is bits 8 to 15
  // of words[1].
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = quint8(words[i / 4] >> (8 * (i % 4)));
  // Sets the version digit and keeps the low four bits: 0xAB becomes 0x4B.
  bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
  // Sets the top two bits to the variant: 0xFF becomes 0xBF, so the fourth group starts with 8, 9,
  // a or b.
  bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
  const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
  return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
         hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QCoro::Task<QString> PushDeviceKeyStore::readOrCreate() {
  const QString key = QString::fromLatin1(kKey);
  const std::optional<QString> stored = co_await secure_.read(key);
  // A blank entry counts as missing and is replaced below.
  if (stored && !stored->trimmed().isEmpty()) co_return stored->trimmed();

  QString value = preferences_.textValue(key).value_or(QString()).trimmed();
  if (value.isEmpty()) value = newKey(random_ != nullptr ? *random_ : *QRandomGenerator::system());
  // Written before it is returned, so a failed write throws instead of handing out a key that was
  // not kept.
  co_await secure_.write(key, value);
  co_return value;
}

}  // namespace brivel
