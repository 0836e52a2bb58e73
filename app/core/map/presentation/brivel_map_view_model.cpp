/*
 * Runs address search, reverse lookup and locating through the repository and keeps results, busy
 * flags and a message for listeners, who are told through changed(). Search and reverse lookup
 * each go through a restartable timer into a coroutine. A sequence number and a cancel token per
 * kind let only the newest request change the state, and dispose() stops timers and requests and
 * silences the signal.
 */
#include "app/core/map/presentation/brivel_map_view_model.h"

#include <QPointer>

#include "app/core/network/http/cancel_token.h"
#include "app/core/platform/clock.h"

namespace brivel {
namespace {

bool isCancel(const std::exception_ptr& error) {
  try {
    // An exception pointer can be examined only by throwing it again. It must not be null, so
    // callers test it first.
    std::rethrow_exception(error);
  } catch (const HttpError& e) {
    return e.type() == HttpErrorType::Cancel;
  } catch (...) {
    return false;
  }
}

// Takes the member by reference to empty it too; a running request keeps its own share of the
// token.
void cancel(std::shared_ptr<CancelToken>& token) {
  if (token) token->cancel();
  token.reset();
}

}  // namespace

BrivelMapViewModel::BrivelMapViewModel(std::unique_ptr<BrivelMapRepository> repository, TimerSource* timers, QObject* parent)
    : QObject(parent), repository_(repository ? std::move(repository) : std::make_unique<BrivelMapRepository>()) {
  TimerSource& source = timers ? *timers : TimerSource::system();
  searchTimer_ = source.createTimer(this);
  reverseTimer_ = source.createTimer(this);
  // The timers carry no argument, so text and point wait in pendingSearch_ and pendingReverse_.
  connect(searchTimer_, &Timer::timeout, this, [this] { runSearch(pendingSearch_); });
  connect(reverseTimer_, &Timer::timeout, this, [this] { runReverse(pendingReverse_); });
}

BrivelMapViewModel::~BrivelMapViewModel() { dispose(); }

void BrivelMapViewModel::notify() {
  if (!disposed_) Q_EMIT changed();
}

void BrivelMapViewModel::searchLater(const QString& text) {
  if (disposed_) return;
  // Each call restarts the wait, so a search starts only after the text has rested for
  // kSearchDebounce.
  searchTimer_->stop();
  const QString q = text.trimmed();
  // Counted after trimming, so one letter between spaces is still too short.
  if (q.size() >= 2) {
    isSearching_ = true;
    message_.reset();
    notify();
    pendingSearch_ = q;
    searchTimer_->startOnce(kSearchDebounce);
    return;
  }
  // A search already under way is cancelled and its number retired, so its answer cannot bring
  // the rows back under a text that is too short to search.
  ++searchSequence_;
  cancel(searchToken_);
  results_.clear();
  isSearching_ = false;
  message_.reset();
  notify();
}

// The text is taken by value because the coroutine outlives the call and pendingSearch_ may change
// meanwhile.
QCoro::Task<void> BrivelMapViewModel::runSearch(QString text) {
  // The number first: a cancelled request may finish at once, inside cancel(), and must find
  // itself superseded already.
  const int sequence = ++searchSequence_;
  cancel(searchToken_);
  auto token = std::make_shared<CancelToken>();
  searchToken_ = token;
  QPointer<BrivelMapViewModel> self(this);

  std::optional<QList<BrivelMapSearchResult>> answer;
  std::exception_ptr error;
  try {
    answer = co_await repository_->search(text, token);
  } catch (...) {
    error = std::current_exception();
  }
  // self comes first, since disposed_ can be read only while the object exists.
  if (!self || disposed_) co_return;
  // If search 5 starts while 4 is running, 4 finds the numbers unequal and leaves rows, message
  // and busy flag to 5.
  const bool latest = sequence == searchSequence_;
  if (latest && answer) {
    results_ = *answer;
    if (answer->isEmpty()) message_ = QStringLiteral("نتیجه\u200cای برای این عبارت پیدا نشد.");
    else message_.reset();
  } else if (latest && error && !isCancel(error)) {
    // A real failure removes the old rows; a cancelled request keeps them.
    results_.clear();
    message_ = QStringLiteral("جست\u200cوجوی آدرس انجام نشد؛ دوباره تلاش کنید.");
  }
  if (latest) {
    if (searchToken_ == token) searchToken_.reset();
    isSearching_ = false;
    notify();
  }
}

void BrivelMapViewModel::reverseLater(const BrivelMapPoint& point) {
  if (disposed_) return;
  reverseTimer_->stop();
  // An invalid point ends the wait without touching the address already found.
  if (!point.isValid()) return;
  // Listeners are not told here: the caller redraws.
  isReversing_ = true;
  pendingReverse_ = point;
  reverseTimer_->startOnce(kReverseDebounce);
}

QCoro::Task<void> BrivelMapViewModel::runReverse(BrivelMapPoint point) {
  // Raised before the cancel, for the same reason as in runSearch().
  const int sequence = ++reverseSequence_;
  cancel(reverseToken_);
  auto token = std::make_shared<CancelToken>();
  reverseToken_ = token;
  QPointer<BrivelMapViewModel> self(this);

  std::optional<BrivelMapAddress> answer;
  std::exception_ptr error;
  try {
    answer = co_await repository_->reverse(point, token);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self || disposed_) co_return;
  const bool latest = sequence == reverseSequence_;
  if (latest && answer) {
    address_ = *answer;
    // Stored and cleared together with the address, so the two belong to the same lookup.
    addressPoint_ = point;
  } else if (latest && error && !isCancel(error)) {
    address_.reset();
    addressPoint_.reset();
  }
  if (latest) {
    if (reverseToken_ == token) reverseToken_.reset();
    isReversing_ = false;
    notify();
  }
}

QCoro::Task<std::optional<BrivelMapPoint>> BrivelMapViewModel::locate() {
  QPointer<BrivelMapViewModel> self(this);
  isLocating_ = true;
  message_.reset();
  notify();
  std::optional<BrivelMapPoint> point;
  std::optional<QString> failure;
  try {
    point = co_await repository_->currentLocation();
  } catch (const BrivelLocationException& e) {
    failure = e.message();
  } catch (...) {
    failure = QStringLiteral("دریافت موقعیت فعلی انجام نشد.");
  }
  // Only destruction is tested here: after dispose() the caller still gets its point, while
  // notify() stays silent.
  if (!self) co_return std::nullopt;
  isLocating_ = false;
  if (failure) message_ = failure;
  notify();
  co_return failure ? std::nullopt : point;
}

void BrivelMapViewModel::clearResults() {
  // With nothing to clear, listeners are not disturbed.
  if (results_.isEmpty() && !message_) return;
  results_.clear();
  message_.reset();
  notify();
}

void BrivelMapViewModel::dispose() {
  // The destructor calls this too, so a second call has to do nothing.
  if (disposed_) return;
  searchTimer_->stop();
  reverseTimer_->stop();
  cancel(searchToken_);
  cancel(reverseToken_);
  disposed_ = true;
  disconnect(this, &BrivelMapViewModel::changed, nullptr, nullptr);
}

}  // namespace brivel
