/*
 * Decides whether a step of the store form may be left, whether a chosen picture may be uploaded,
 * and which store a save sends. The checks hold no state and return either a message or nothing,
 * so the caller decides what to block. The store builder checks nothing itself: the step checks
 * have to pass first. Digits go through toLatinDigits both when checked and when stored.
 */
#include "app/features/store/domain/store_profile_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include "app/core/utils/digits.h"

namespace brivel {

std::optional<QString> validateStoreWizardStep(int step, const StoreWizardInput& input) {
  switch (step) {
    case 0:
      if (input.name.trimmed().isEmpty()) return QStringLiteral("نام فروشگاه را وارد کنید.");
      if (input.uploading) return QStringLiteral("تا پایان بارگذاری تصویر صبر کنید.");
      return std::nullopt;
    case 1: {
      // The prefix is optional, so 09121234567, +989121234567 and 9121234567 all match: a 9 and
      // nine more digits. An empty mobile passes.
      static const QRegularExpression mobilePattern(QStringLiteral("^(\\+98|0)?9\\d{9}$"));
      static const QRegularExpression nonDigit(QStringLiteral("\\D"));
      static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
      const QString mobile = toLatinDigits(input.mobile);
      // \d would take other scripts' digits too; only ASCII digits make a mobile number.
      const bool asciiOnly = std::all_of(mobile.cbegin(), mobile.cend(), [](QChar c) { return c.unicode() < 128; });
      if (!mobile.isEmpty() && (!asciiOnly || !mobilePattern.match(mobile).hasMatch()))
        return QStringLiteral("شماره همراه معتبر نیست (مثال: 09121234567).");
      const QString phone = toLatinDigits(input.phone);
      // Only digits count towards the eight, so 021-12345678 counts as 11 and passes.
      if (!phone.isEmpty() && QString(phone).remove(nonDigit).size() < 8) return QStringLiteral("تلفن تماس معتبر نیست.");
      const QString email = input.email.trimmed();
      if (!email.isEmpty() && !emailPattern.match(email).hasMatch()) return QStringLiteral("ایمیل معتبر نیست.");
      return std::nullopt;
    }
    case 2:
      // The coordinates are tested for presence, not value, so 0.0 is accepted.
      if (input.address.trimmed().isEmpty() || !input.latitude || !input.longitude)
        return QStringLiteral("نشانی و موقعیت دقیق فروشگاه را روی نقشه مشخص کنید.");
      return std::nullopt;
    case 3: {
      const QString text = toLatinDigits(input.preparation);
      if (text.isEmpty()) return std::nullopt;
      static const QRegularExpression integer(QStringLiteral("^[0-9]+$"));
      bool ok = false;
      const qint64 minutes = text.toLongLong(&ok);
      // The pattern refuses forms that toLongLong would take, such as "+30"; ok turns false on
      // overflow.
      if (!integer.match(text).hasMatch() || !ok || minutes < 1 || minutes > 1440) return QStringLiteral("زمان آمادهسازی باید بین ۱ تا ۱۴۴۰ دقیقه باشد.");
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<QString> storePictureProblem(const QByteArray& bytes) {
  if (bytes.size() > kStorePictureMaxBytes) return QStringLiteral("حجم تصویر باید حداکثر ۵ مگابایت باشد.");
  const auto at = [&](int i) { return quint8(bytes.at(i)); };
  // Each size test must stand before its at() calls, which need an index inside the array. An
  // empty array therefore fails all three formats and gets the message below.
  const bool jpeg = bytes.size() > 2 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF;
  const bool png = bytes.size() > 7 && at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47;
  // Bytes 4 to 7 lie between the two WebP marks and are not compared.
  const bool webp = bytes.size() > 11 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
  if (!jpeg && !png && !webp) return QStringLiteral("فایل انتخاب\u200cشده تصویر JPG، PNG یا WebP معتبر نیست.");
  return std::nullopt;
}

std::optional<int> storePreparationMinutes(const QString& text) {
  const QString latin = toLatinDigits(text);
  if (latin.isEmpty()) return std::nullopt;
  bool ok = false;
  const int minutes = latin.toInt(&ok);
  return ok ? std::optional(minutes) : std::nullopt;
}

StoreModel storeWizardStore(const StoreModel& read, const StoreWizardInput& input, std::optional<int> logoId, std::optional<int> bannerId) {
  // Starting from a copy keeps what the form does not edit, such as id, type and ratings.
  StoreModel store = read;
  store.name = input.name.trimmed();
  store.summary = input.summary.trimmed();
  store.description = input.description.trimmed();
  store.address = input.address.trimmed();
  store.email = input.email.trimmed();
  store.phone = toLatinDigits(input.phone);
  store.mobile = toLatinDigits(input.mobile);
  store.latitude = input.latitude;
  store.longitude = input.longitude;
  // Without a new upload the id already read stays.
  store.iconId = logoId ? logoId : read.iconId;
  store.pictureId = bannerId ? bannerId : read.pictureId;
  return store;
}

}  // namespace brivel
