// Turns a picked product photo into a catalogue picture: the product on white, centred in a 1024
// square. The back end is asked first; when it has no enhancement, fails or answers something
// that is not a picture, a uniform background is removed here, off the UI thread; when that fails
// too, the photo goes up as it was picked. Pictures are worked on one at a time, in the order
// they were handed in.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "app/core/platform/serial_queue.h"
#include "app/features/products/data/missing_product_repository.h"

namespace brivel {

class HttpClient;

// What to upload for a picked picture: the processed PNG in memory, or the picked file itself.
struct ProcessedProductImage {
  // The picked file's path, or "<base>.png" for a processed picture.
  QString path;
  std::optional<QByteArray> bytes;

  bool processed() const { return bytes.has_value(); }
  MissingProductUpload upload() const { return MissingProductUpload{path, bytes}; }
};

// RGBA bytes, four a pixel, rows top to bottom without padding.
struct ProductPixels {
  QByteArray pixels;
  int width = 0;
  int height = 0;
};

struct ProductImageTimeouts {
  std::chrono::milliseconds send = std::chrono::seconds(60);
  std::chrono::milliseconds receive = std::chrono::seconds(90);
};

// Decodes the first frame of an untrusted picture, at most `maxSide` on its longer side (scaled
// while decoding). Null when it cannot be read or is larger than ProductImageProcessor allows:
// the size is checked before a pixel is decoded.
QImage decodeUntrustedImage(const QByteArray& bytes, int maxSide);
// Lossless either way; `fast` compresses less (the photos go straight into one upload).
QByteArray encodePngImage(const QImage& image, bool fast = false);

class ProductImageProcessor {
 public:
  static inline const QString kEnhancePath = QStringLiteral("/api/Seller/ProductImage/Enhance");
  static inline const QString kUnreadable = QStringLiteral("تصویر خوانده نشد.");
  static inline const QString kEncodeFailed = QStringLiteral("ذخیره‌ی تصویر ناموفق بود.");
  static inline const QString kPickedUnreadable = QStringLiteral("فایل تصویر انتخاب‌شده خوانده نشد.");
  static constexpr qint64 kShrinkAbove = 7340032;  // 7 MiB
  static constexpr int kShrinkSide = 1600;
  static constexpr int kLocalSide = 1400;
  static constexpr int kSquare = 1024;
  static constexpr double kFit = 880.64;  // 86 % of the square
  // What an untrusted picture may be before it is decoded at all.
  static constexpr int kMaxSide = 16384;
  static constexpr qint64 kMaxPixels = 100'000'000;
  static constexpr int kDecodeLimitMb = 512;

  explicit ProductImageProcessor(HttpClient& client, ProductImageTimeouts timeouts = {});

  // Queued behind every picture handed in before (whether that one succeeded or not). Only a
  // picked file that cannot be read fails the task.
  QCoro::Task<ProcessedProductImage> process(QString path);
  // The back end answered that it has no enhancement: later pictures are not sent to it.
  bool serverOff() const;

  // The local step on a worker thread: PNG bytes of the white square; throws the Persian reason.
  static QCoro::Task<QByteArray> enhanceLocally(QByteArray bytes);
  // The same, here and now (any thread): the PNG, or empty with the reason in `error`.
  static QByteArray enhanceNow(const QByteArray& bytes, QString* error = nullptr);
  // Whites out a uniform background reaching the border and crops to what is left.
  static ProductPixels removeBackground(ProductPixels job);
  // At most 1600 pixels on the longer side, as PNG; the bytes unchanged when already small or
  // when anything fails.
  static QByteArray shrink(const QByteArray& bytes);

 // Shared with the work in flight, which may end after the processor is gone.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace brivel
