/*
 * Moves photos from preparing_ onto jobs_ and through queue_ to their analysis. addPhoto() lists
 * and queues a photo, pump() starts work while running_ is below kParallel, and analyze() calls
 * pump() again as it ends, which keeps the queue moving. The coroutines that go on to use members
 * after an await first test a QPointer to this object. finish() takes the photos that are done at
 * that moment and ties missing products back to the photos they came from.
 */
#include "app/features/products/presentation/view_models/shelf_scan_state.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/state_error.h"

namespace brivel {

ShelfScanState::ShelfScanState(std::shared_ptr<ProductImportRepository> source, std::shared_ptr<MissingProductRepository> missing, QObject* parent)
    : QObject(parent), source_(std::move(source)), missing_(std::move(missing)) {}

ShelfScanState::~ShelfScanState() = default;

// Null when nothing is selected, and also when the selected id is not on the list, since view()
// accepts an id without checking it.
ShelfShotPtr ShelfScanState::viewing() const {
  for (const ShelfShotPtr& shot : jobs_)
    if (viewingId_ && shot->id == *viewingId_) return shot;
  return {};
}

bool ShelfScanState::anyAnalyzing() const {
  // A photo still being prepared is not on the list yet, but the finish must wait for it too.
  if (preparing_ > 0) return true;
  return std::any_of(jobs_.begin(), jobs_.end(), [](const ShelfShotPtr& s) { return s->status == ShelfShotStatus::analyzing; });
}

QList<ProductImportCandidate> ShelfScanState::merged() const {
  QList<QList<ProductImportCandidate>> perShot;
  for (const ShelfShotPtr& shot : jobs_)
    if (shot->status == ShelfShotStatus::done) perShot << shot->candidates;
  return mergeShelfCandidates(perShot);
}

QString ShelfScanState::unreadableText(const QString& fileName) {
  return QStringLiteral("فایل «%1» خوانده نشد؛ عکس‌های بعد از آن افزوده نشدند.").arg(fileName);
}

QCoro::Task<void> ShelfScanState::addFiles(QStringList paths) {
  QPointer<ShelfScanState> self(this);
  if (addError_) {
    addError_.reset();
    Q_EMIT changed();
  }
  const QStringList taken = paths.mid(0, room());
  for (const QString& path : taken) {
    const bool read = co_await addShot(path);
    if (!self) co_return;
    if (!read) {
      // Sending what could not be read would analyse nothing; the photos before it stay.
      addError_ = unreadableText(QFileInfo(path).fileName());
      Q_EMIT changed();
      co_return;
    }
    if (room() == 0) co_return;
  }
}

QCoro::Task<bool> ShelfScanState::addShot(QString path) {
  QPointer<ShelfScanState> self(this);
  QByteArray bytes;
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) co_return false;
    bytes = file.readAll();
    // readAll() reports no error of its own, so a read that broke off halfway is told from a
    // complete one by the file's error state.
    if (file.error() != QFileDevice::NoError) co_return false;
  }
  if (!self) co_return true;
  co_await addPhoto(path, bytes);
  co_return true;
}

QCoro::Task<void> ShelfScanState::addPhoto(QString name, QByteArray bytes) {
  QPointer<ShelfScanState> self(this);
  std::optional<NormalizedShelfPhoto> prepared;
  ++preparing_;
  Q_EMIT changed();
  try {
    prepared = co_await normalizeShelfPhoto(bytes);
  } catch (...) {
    prepared.reset();  // the picked file is analysed as it is
  }
  if (!self) co_return;
  // For a photo that is kept, no signal goes out between this and enqueue(), so listeners do not
  // see a moment where it is neither in preparation nor on the list.
  --preparing_;
  if (room() == 0) {
    Q_EMIT changed();
    co_return;
  }
  auto shot = QSharedPointer<ShelfShot>::create();
  shot->id = nextId_++;
  if (prepared) {
    shot->file = ProductImportImage{QStringLiteral("shelf-%1.png").arg(shot->id), prepared->bytes};
    shot->bytes = prepared->bytes;
    // The cast keeps the fraction: 600 by 800 gives 0.75, where integer division would give 0.
    shot->aspect = double(prepared->width) / prepared->height;
  } else {
    shot->file = ProductImportImage{name, bytes};
    shot->bytes = bytes;
  }
  jobs_ << shot;
  viewingId_ = shot->id;
  enqueue(shot);
}

void ShelfScanState::enqueue(const ShelfShotPtr& shot) {
  // Set before pump(), which may start the analysis at once; a later write could overwrite its
  // result.
  shot->status = ShelfShotStatus::analyzing;
  shot->error.reset();
  queue_ << shot;
  pump();
  Q_EMIT changed();
}

void ShelfScanState::pump() {
  while (running_ < kParallel && !queue_.isEmpty()) {
    // Counted before the start because analyze() lowers running_ itself when it ends. With three
    // photos queued and none running, two start and the third waits for that moment.
    ++running_;
    analyze(queue_.takeFirst());
  }
}

QCoro::Task<void> ShelfScanState::analyze(ShelfShotPtr shot) {
  QPointer<ShelfScanState> self(this);
  std::shared_ptr<ProductImportRepository> source = source_;
  QList<ProductImportImage> images{shot->file};
  std::optional<QList<ProductImportCandidate>> found;
  QString error;
  try {
    found = co_await source->analyze(ProductImportSource::shelf, std::move(images), {});
  } catch (const ProductImportException& e) {
    error = e.message();
  } catch (const HttpError& e) {
    error = ApiFailure::fromDio(e, kTransportFallback).message();
  } catch (...) {
    error = kAnalyzeFailed;
  }
  // The record is the photo's own: a removed photo takes its result with it.
  if (found) {
    shot->candidates = *found;
    shot->status = ShelfShotStatus::done;
  } else {
    shot->status = ShelfShotStatus::failed;
    shot->error = error;
  }
  if (!self) co_return;
  --running_;
  pump();
  Q_EMIT changed();
}

// An analysis already started goes on and holds its place in running_ until it ends; a photo still
// queued is taken out before it starts.
void ShelfScanState::remove(int id) {
  const auto gone = [id](const ShelfShotPtr& s) { return s->id == id; };
  jobs_.removeIf(gone);
  queue_.removeIf(gone);
  if (viewingId_ == id) viewingId_.reset();
  Q_EMIT changed();
}

// A photo that is queued or running has the status analyzing and is skipped, which keeps it from
// entering queue_ twice.
void ShelfScanState::retry(int id) {
  for (const ShelfShotPtr& shot : jobs_)
    if (shot->id == id && shot->status != ShelfShotStatus::analyzing) enqueue(shot);
}

void ShelfScanState::view(std::optional<int> id) {
  viewingId_ = id;
  Q_EMIT changed();
}

QCoro::Task<std::optional<ShelfScanOutcome>> ShelfScanState::finish() {
  if (finishing_) co_return std::nullopt;
  QPointer<ShelfScanState> self(this);
  ShelfScanOutcome outcome;
  for (const ProductImportCandidate& c : merged()) {
    if (c.catalogStatus() == ProductCatalogStatus::missing) outcome.missing << c;
    else outcome.candidates << c;
  }
  finishing_ = true;
  Q_EMIT changed();
  QList<QByteArray> donePhotos;
  for (const ShelfShotPtr& shot : jobs_)
    if (shot->status == ShelfShotStatus::done) donePhotos << shot->bytes;
  static const QRegularExpression position(QStringLiteral("^s(\\d+)-"));
  QList<ShelfMissingShot> shots;
  // donePhotos uses the filter and order of merged(), so the number at the start of rowId picks
  // the photo: "s2-" takes the third done one. A candidate without a usable number is not reported
  // but stays in outcome.missing.
  for (const ProductImportCandidate& c : outcome.missing) {
    const QRegularExpressionMatch m = position.match(c.rowId);
    bool ok = false;
    const int at = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
    if (ok && at >= 0 && at < donePhotos.size()) shots << ShelfMissingShot{c, donePhotos.at(at)};
  }
  if (shots.isEmpty()) co_return outcome;
  std::shared_ptr<MissingProductRepository> missing = missing_;
  try {
    // From here on the code uses locals and static texts, so the outcome is returned even if this
    // object is gone by then.
    outcome.report = co_await reportAndSubmitShelfMissing(missing, std::move(shots));
  } catch (const ProductImportException& e) {
    // 404, 405 and 501: the back end has no missing-product service; nothing to say.
    if (!(e.code() == 404 || e.code() == 405 || e.code() == 501)) outcome.error = e.message();
  } catch (const StateError& e) {
    // The answer was lost and could not be read back: the reports may be stored, so "failed"
    // would be untrue.
    outcome.error = e.message();
  } catch (...) {
    outcome.error = kReportFailed;
  }
  co_return outcome;
}

}  // namespace brivel
