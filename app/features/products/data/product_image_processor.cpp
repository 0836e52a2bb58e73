/*
 * Turns a picked picture into a product picture on a plain background. A picture waits its turn in
 * a queue, goes to the server first, then to a local cut-out if the server gives nothing usable,
 * and is passed on unchanged if that fails too. The local path decodes at a bounded size, finds
 * the background by filling inward from the border, crops to the product and centres it on a white
 * square. The shared state remembers when the server lacks the service, so later pictures skip it.
 */
#include "app/features/products/data/product_image_processor.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <qcorofuture.h>

#include <algorithm>
#include <vector>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/on_pool.h"
#include "app/features/products/data/product_import_repository.h"

namespace brivel {

// Queued work holds this through a shared pointer, so it may outlive the processor. The client is
// a plain pointer and must outlive that work.
struct ProductImageProcessor::State {
  HttpClient* client = nullptr;
  ProductImageTimeouts timeouts;
  bool serverOff = false;
  SerialQueue queue;
};

namespace {

// The limits are squared distances, which saves a square root. A pixel 20 off in each channel has
// 3 * 400 = 1200, below 1764, and is near; 30 off gives 2700 and is not.
constexpr int kNear = 42 * 42;      // background: this close to the border's colour
constexpr int kReach = 110 * 110;   // still background when it shades smoothly from a neighbour
constexpr int kSmooth = 8 * 8;

int distance2(const uchar* a, const uchar* b) {
  const int r = int(a[0]) - int(b[0]);
  const int g = int(a[1]) - int(b[1]);
  const int bl = int(a[2]) - int(b[2]);
  return r * r + g * g + bl * bl;
}

// Gives none for every kind of refusal, so the caller has one case to handle.
QCoro::Task<std::optional<QByteArray>> enhanceOnServer(std::shared_ptr<ProductImageProcessor::State> state, QByteArray bytes, QString fileName) {
  MultipartForm form;
  form.addFile(QStringLiteral("image"), fileName, bytes, MissingProductRepository::imageType(bytes).second);
  form.addField(QStringLiteral("background"), QStringLiteral("white"));
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = ProductImageProcessor::kEnhancePath;
  options.body = std::move(form);
  options.sendTimeout = state->timeouts.send;
  options.receiveTimeout = state->timeouts.receive;
  std::optional<HttpResponse> response;
  // Kept apart from the response because an HttpError can bring a status when there is no response
  // at all.
  std::optional<int> status;
  try {
    response = co_await state->client->fetch(std::move(options));
  } catch (const HttpError& error) {
    status = error.statusCode();
  } catch (...) {
    status.reset();  // any other failure: the local step takes over
  }
  if (response) status = response->statusCode;
  // These statuses say the endpoint is not there, so it is not asked again with this state. A
  // timeout or a 500 leaves serverOff alone, and the next picture tries once more.
  if (status == 404 || status == 405 || status == 501) {
    state->serverOff = true;
    co_return std::nullopt;
  }
  if (!response || response->statusCode != 200 || response->rawBody.isEmpty()) co_return std::nullopt;
  // A 200 reply may still carry a page of text or JSON, which must not be stored as a picture.
  if (!response->headers.value(QStringLiteral("content-type")).value_or(QString()).trimmed().toLower().startsWith(QLatin1String("image/")))
    co_return std::nullopt;
  co_return response->rawBody;
}

QCoro::Task<ProcessedProductImage> processOne(std::shared_ptr<ProductImageProcessor::State> state, QString path) {
  QByteArray bytes;
  {
    // The inner block closes the file before the long waits that follow. A file that cannot be
    // opened ends the work, as no fallback has anything to work on.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ProductImportException(ProductImageProcessor::kPickedUnreadable);
    bytes = file.readAll();
  }
  const QString processedName = MissingProductRepository::baseName(path) + QStringLiteral(".png");
  if (!state->serverOff) {
    // Just the upload copy is shrunk; the local step below still gets the bytes as picked.
    QByteArray send = bytes;
    if (send.size() > ProductImageProcessor::kShrinkAbove) {
      QFuture<QByteArray> shrunk = onPool([bytes] { return ProductImageProcessor::shrink(bytes); });
      send = co_await shrunk;
    }
    const std::optional<QByteArray> server = co_await enhanceOnServer(state, std::move(send), ProductImportRepository::partFileName(path));
    if (server) co_return ProcessedProductImage{processedName, *server};
  }
  std::optional<QByteArray> local;
  try {
    local = co_await ProductImageProcessor::enhanceLocally(bytes);
  } catch (...) {
    local.reset();  // the picked file goes up as it is
  }
  if (local) co_return ProcessedProductImage{processedName, *local};
  // No bytes in the result means the caller has to use the file at the path.
  co_return ProcessedProductImage{path, std::nullopt};
}

}  // namespace

QImage decodeUntrustedImage(const QByteArray& bytes, int maxSide) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // phone photos carry their rotation in EXIF
  reader.setAllocationLimit(ProductImageProcessor::kDecodeLimitMb);
  // The size is asked for before any pixels are decoded, so an oversized picture is turned away
  // early. A format that cannot tell its size is refused too.
  const QSize full = reader.size();
  if (!full.isValid() || full.isEmpty()) return {};
  if (full.width() > ProductImageProcessor::kMaxSide || full.height() > ProductImageProcessor::kMaxSide ||
      qint64(full.width()) * full.height() > ProductImageProcessor::kMaxPixels)
    return {};
  const int longer = std::max(full.width(), full.height());
  if (longer > maxSide) {
    const double scale = double(maxSide) / longer;
    // Scaling happens while reading, and pictures are never enlarged. For maxSide 1000, 4000 x
    // 3000 becomes 1000 x 750; a 5000 x 1 strip would round to height 0, so each side is held at 1
    // or more.
    reader.setScaledSize(QSize(std::max(1, qRound(full.width() * scale)), std::max(1, qRound(full.height() * scale))));
  }
  return reader.read();
}

QByteArray encodePngImage(const QImage& image, bool fast) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // PNG is lossless, so the quality value trades file size against time and leaves the pixels
  // alone. Failure gives an empty array, which callers test for.
  if (!image.save(&buffer, "PNG", fast ? 80 : -1)) return {};
  return png;
}

ProductImageProcessor::ProductImageProcessor(HttpClient& client, ProductImageTimeouts timeouts) : state_(std::make_shared<State>()) {
  state_->client = &client;
  state_->timeouts = timeouts;
}

bool ProductImageProcessor::serverOff() const { return state_->serverOff; }

QCoro::Task<ProcessedProductImage> ProductImageProcessor::process(QString path) {
  const Activity::Scope busy;  // tools and tests wait for the picture before they look
  std::shared_ptr<State> state = state_;
  // processOne takes its own copies of state and path as parameters, so the coroutine does not
  // depend on the lambda's captures staying alive.
  std::function<QCoro::Task<ProcessedProductImage>()> work = [state, path]() { return processOne(state, path); };
  QCoro::Task<ProcessedProductImage> queued = state->queue.run(std::move(work));
  co_return co_await std::move(queued);
}

QCoro::Task<QByteArray> ProductImageProcessor::enhanceLocally(QByteArray bytes) {
  struct Outcome {
    QByteArray png;
    QString error;
  };
  // The error travels back as text in the outcome and is thrown after the wait, on the awaiting
  // side.
  QFuture<Outcome> work = onPool([bytes = std::move(bytes)] {
    Outcome outcome;
    outcome.png = enhanceNow(bytes, &outcome.error);
    return outcome;
  });
  Outcome outcome = co_await work;
  if (outcome.png.isEmpty()) throw ProductImportException(outcome.error);
  co_return std::move(outcome.png);
}

QByteArray ProductImageProcessor::enhanceNow(const QByteArray& bytes, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  const QImage decoded = decodeUntrustedImage(bytes, kLocalSide);
  if (decoded.isNull()) return fail(kUnreadable);
  const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) return fail(kUnreadable);
  // removeBackground expects pixel (x, y) at (y * width + x) * 4, so rows are packed without gaps,
  // whatever the image's own line length is.
  ProductPixels job{QByteArray(qsizetype(rgba.width()) * rgba.height() * 4, Qt::Uninitialized), rgba.width(), rgba.height()};
  for (int y = 0; y < rgba.height(); ++y)
    std::copy_n(rgba.constScanLine(y), qsizetype(rgba.width()) * 4, job.pixels.data() + qsizetype(y) * rgba.width() * 4);
  const ProductPixels cut = removeBackground(std::move(job));
  // This image borrows the bytes of cut without copying them, so cut must live until the drawing
  // is done.
  const QImage product(reinterpret_cast<const uchar*>(cut.pixels.constData()), cut.width, cut.height, cut.width * 4, QImage::Format_RGBA8888);

  QImage canvas(kSquare, kSquare, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The painter must be gone before the canvas is encoded, hence the inner block.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The smaller ratio keeps the proportions and lets the longer side fill the fit size; small
    // cuts are enlarged as well. The decoded image is not null, so neither divisor is 0.
    const double scale = std::min(kFit / cut.width, kFit / cut.height);
    const double w = cut.width * scale;
    const double h = cut.height * scale;
    painter.drawImage(QRectF((kSquare - w) / 2, (kSquare - h) / 2, w, h), product);
  }
  const QByteArray png = encodePngImage(canvas);
  if (png.isEmpty()) return fail(kEncodeFailed);
  return png;
}

// Works in stages on its own copy: flatten transparency, take the border's typical colour, fill
// inward from the border, whiten what was filled, crop. If no clear background is found, the whole
// flattened picture comes back.
ProductPixels ProductImageProcessor::removeBackground(ProductPixels job) {
  const int W = job.width;
  const int H = job.height;
  const qsizetype N = qsizetype(W) * H;
  if (W < 1 || H < 1 || job.pixels.size() < N * 4) return ProductPixels{{}, 0, 0};
  uchar* px = reinterpret_cast<uchar*>(job.pixels.data());

  // Transparency onto white, rounding halves up.
  qsizetype flattened = 0;
  for (qsizetype i = 0; i < N; ++i) {
    uchar* p = px + i * 4;
    const int a = p[3];
    if (a >= 250) continue;
    // Adding 255 before dividing by 510 rounds without floating point: value 100 at alpha 128
    // gives 90625 / 510, so 177.
    for (int c = 0; c < 3; ++c) p[c] = uchar((2 * (p[c] * a + 255 * (255 - a)) + 255) / 510);
    p[3] = 255;
    ++flattened;
  }

  std::vector<uchar> mask;
  bool found = false;
  // More than 5 % see-through: already cut out.
  if (flattened * 20 <= N) {
    std::vector<quint32> border;
    border.reserve(size_t(2 * W + 2 * std::max(0, H - 2)));
    for (int x = 0; x < W; ++x) {
      border.push_back(quint32(x));
      border.push_back(quint32(qsizetype(H - 1) * W + x));
    }
    // The corners are already in from the rows above, so the columns start at 1. A picture one
    // pixel high or wide lists pixels twice, which the mask check in the seeding loop absorbs.
    for (int y = 1; y <= H - 2; ++y) {
      border.push_back(quint32(qsizetype(y) * W));
      border.push_back(quint32(qsizetype(y) * W + W - 1));
    }
    uchar reference[3];
    std::vector<uchar> channel(border.size());
    for (int c = 0; c < 3; ++c) {
      for (size_t i = 0; i < border.size(); ++i) channel[i] = px[size_t(border[i]) * 4 + c];
      // The median of each channel is taken, so a product touching part of the border does not
      // pull the colour as a mean would. nth_element reorders the values, so they are filled in
      // anew per channel.
      std::nth_element(channel.begin(), channel.begin() + qsizetype(channel.size() / 2), channel.end());
      reference[c] = channel[channel.size() / 2];
    }
    const auto near = [&](quint32 i) { return distance2(px + size_t(i) * 4, reference) < kNear; };
    const size_t nearBorder = size_t(std::count_if(border.begin(), border.end(), near));
    // Below 55 % the border has no single colour to trust: of 400 entries at least 220 must be
    // near.
    if (nearBorder * 100 >= border.size() * 55) {
      mask.assign(size_t(N), 0);
      std::vector<quint32> queue;
      // A pixel is marked when it is queued, so it enters once and N places are enough. Nothing is
      // removed, so the final size is also the count of background pixels.
      queue.reserve(size_t(N));
      for (quint32 i : border) {
        if (mask[i] || !near(i)) continue;
        mask[i] = 1;
        queue.push_back(i);
      }
      const auto consider = [&](quint32 from, quint32 to) {
        if (mask[to]) return;
        const int d = distance2(px + size_t(to) * 4, reference);
        // Lets the fill follow a soft shadow but stop at a hard edge. On white, grey 215 is 4800
        // away, too far to be near but within reach; it is taken from a neighbour of 219 (48) and
        // refused from one of 225 (300).
        if (d < kNear || (d < kReach && distance2(px + size_t(to) * 4, px + size_t(from) * 4) < kSmooth)) {
          mask[to] = 1;
          queue.push_back(to);
        }
      };
      for (size_t head = 0; head < queue.size(); ++head) {
        const quint32 i = queue[head];
        const int x = int(i % quint32(W));
        const int y = int(i / quint32(W));
        // The column tests stop the fill from running over a row's end into the next row.
        if (x > 0) consider(i, i - 1);
        if (x < W - 1) consider(i, i + 1);
        if (y > 0) consider(i, i - quint32(W));
        if (y < H - 1) consider(i, i + quint32(W));
      }
      const double fraction = double(queue.size()) / double(N);
      // Too small a share means little was recognised, too large that the product was probably
      // swallowed; either way the picture is left uncut.
      found = fraction >= 0.08 && fraction <= 0.92;
    }
  }

  // The box starts inside out, so the first kept pixel sets all four sides.
  int left = W, top = H, right = -1, bottom = -1;
  if (found) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const qsizetype i = qsizetype(y) * W + x;
        uchar* p = px + i * 4;
        if (mask[size_t(i)]) {
          p[0] = p[1] = p[2] = 255;
          continue;
        }
        // Edges are judged from the mask, not from colours, so whitening pixels during the same
        // pass does not affect it.
        bool edge = false;
        for (int dy = -1; dy <= 1 && !edge; ++dy)
          for (int dx = -1; dx <= 1 && !edge; ++dx) {
            if (!dx && !dy) continue;
            const int nx = x + dx;
            const int ny = y + dy;
            edge = nx >= 0 && ny >= 0 && nx < W && ny < H && mask[size_t(qsizetype(ny) * W + nx)];
          }
        if (edge)
          for (int c = 0; c < 3; ++c) p[c] = uchar((p[c] + 256) / 2);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (!found || right < left) {
    left = 0;
    top = 0;
    right = W - 1;
    bottom = H - 1;
  }
  // Both bounds are inclusive: left 10 and right 19 make 10 columns.
  const int cw = right - left + 1;
  const int ch = bottom - top + 1;
  ProductPixels result{QByteArray(qsizetype(cw) * ch * 4, Qt::Uninitialized), cw, ch};
  for (int y = 0; y < ch; ++y)
    std::copy_n(px + (qsizetype(top + y) * W + left) * 4, qsizetype(cw) * 4, result.pixels.data() + qsizetype(y) * cw * 4);
  return result;
}

// Any failure hands back the original bytes, so the upload goes ahead regardless.
QByteArray ProductImageProcessor::shrink(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return bytes;
  const QSize full = QImageReader(&buffer).size();
  if (!full.isValid() || full.isEmpty()) return bytes;
  // A picture already within the limit is not encoded again, however many bytes it has.
  if (double(kShrinkSide) / std::max(full.width(), full.height()) >= 1) return bytes;
  const QImage smaller = decodeUntrustedImage(bytes, kShrinkSide);
  if (smaller.isNull()) return bytes;
  const QByteArray png = encodePngImage(smaller);
  return png.isEmpty() ? bytes : png;
}

}  // namespace brivel
