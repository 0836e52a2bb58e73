// The product picture's local enhancement and its type sniff on any bytes: an unreadable or
// oversized picture is refused with its sentence, a readable one becomes a PNG; the background
// removal, fed the bytes as raw pixels, keeps its crop inside the picture.
#include <cstdlib>

#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/data/product_image_processor.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const auto [extension, contentType] = MissingProductRepository::imageType(bytes);
  if (!contentType.startsWith(QLatin1String("image/")) || extension.isEmpty()) std::abort();

  QString error;
  const QByteArray png = ProductImageProcessor::enhanceNow(bytes, &error);
  if (png.isEmpty() && error.isEmpty()) std::abort();
  if (!png.isEmpty() && MissingProductRepository::imageType(png).first != QLatin1String("png")) std::abort();

  // The first byte picks a width; the rest are RGBA pixels.
  if (size >= 5) {
    const int width = 1 + data[0] % 64;
    const int height = int((size - 1) / 4 / width);
    if (height >= 1) {
      ProductPixels job{QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(width) * height * 4), width, height};
      const ProductPixels cut = ProductImageProcessor::removeBackground(job);
      if (cut.width < 1 || cut.height < 1 || cut.width > width || cut.height > height) std::abort();
      if (cut.pixels.size() != qsizetype(cut.width) * cut.height * 4) std::abort();
    }
  }
  return 0;
}
