// The shelf photo's preparation on any bytes and boxes: a photo that does not decode, or is larger
// than an untrusted one may be, is refused with its sentence; one that does comes back as a PNG at
// most 1600 px on its longer side, and a cut-out at most 1024.
#include <QImage>

#include <cstdlib>

#include "app/features/products/data/shelf_scan.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first four bytes are the box (fractions up to 1.275, so boxes also reach past the photo).
  const ProductBoundingBox box{data[0] / 200.0, data[1] / 200.0, data[2] / 200.0, data[3] / 200.0};
  const QByteArray bytes = fuzz::bytesOf(data + 4, size - 4);
  try {
    const NormalizedShelfPhoto photo = normalizeShelfPhotoNow(bytes);
    if (photo.width < 1 || photo.height < 1 || std::max(photo.width, photo.height) > 1600) std::abort();
    if (QImage::fromData(photo.bytes, "PNG").size() != QSize(photo.width, photo.height)) std::abort();
  } catch (const ProductImportException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  try {
    const QByteArray cut = cropShelfPhotoNow(bytes, box);
    const QSize cutSize = QImage::fromData(cut, "PNG").size();
    if (cutSize.isEmpty() || std::max(cutSize.width(), cutSize.height()) > 1024) std::abort();
  } catch (const ProductImportException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  return 0;
}
