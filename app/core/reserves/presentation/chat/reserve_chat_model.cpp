/*
 * Keeps one chat's message list in step with a repository through coroutines that fetch, then
 * change the list and announce it. The first load fills the list and the user id; polls, sends and
 * older pages all refuse to work until there is something loaded to build on. Each list change is
 * signalled by messagesChanged() first and changed() after, so a listener has the new messages
 * before it redraws its state. A coroutine that resumes after a wait checks its QPointer before
 * touching members, since the model may have been destroyed meanwhile, and holds its own reference
 * to the repository.
 */
#include "app/core/reserves/presentation/chat/reserve_chat_model.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// The failure's own message when the request layer gave one, else the action's sentence.
QString chatFailureText(std::exception_ptr failure, const QString& fallback) {
  // An exception_ptr can only be sorted by type by throwing it again. A message of nothing but
  // spaces counts as none, and unknown exceptions end in the fallback, so nothing leaves this
  // function as an exception.
  try {
    std::rethrow_exception(failure);
  } catch (const ApiFailure& api) {
    if (!api.message().trimmed().isEmpty()) return api.message();
  } catch (const StateError& state) {
    if (!state.message().trimmed().isEmpty()) return state.message();
  } catch (...) {
  }
  return fallback;
}

// Started and left to run: a read mark is never waited for and its failure is silent.
QCoro::Task<void> chatSendReadMark(std::shared_ptr<ReserveChatRepository> repository, qint64 reserveId, qint64 messageId) {
  // The repository comes in by value, so it outlives the model if the chat closes before the
  // request ends.
  try {
    co_await repository->markRead(reserveId, messageId);
  } catch (...) {
  }
}

void chatSortById(QList<ReserveChatMessage>& messages) {
  std::stable_sort(messages.begin(), messages.end(), [](const ReserveChatMessage& a, const ReserveChatMessage& b) { return a.id < b.id; });
}

}  // namespace

ReserveChatModel::ReserveChatModel(std::shared_ptr<ReserveChatRepository> repository, qint64 reserveId, TimerSource* timers, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), reserveId_(reserveId) {
  // The timer ticks from start() on, but refresh() returns at once until a load has succeeded.
  poll_ = (timers ? *timers : TimerSource::system()).createTimer(this);
  connect(poll_, &Timer::timeout, this, [this] { refresh(); });
}

ReserveChatModel::~ReserveChatModel() = default;

bool ReserveChatModel::polling() const { return poll_ && poll_->isActive(); }

void ReserveChatModel::start() {
  poll_->startRepeating(std::chrono::seconds(kPollSeconds));
  load();
}

void ReserveChatModel::stop() {
  // Only the ticks end here: a request already under way still finishes and updates the list.
  if (poll_) poll_->stop();
}

QCoro::Task<void> ReserveChatModel::load() {
  QPointer<ReserveChatModel> self(this);
  const std::shared_ptr<ReserveChatRepository> repository = repository_;
  // Each call takes a new number, and a result whose number is no longer the latest is dropped.
  // With two loads running, number 1 finds the counter at 2 and leaves loading_ for number 2 to
  // clear.
  const int generation = ++loadGeneration_;
  loading_ = true;
  Q_EMIT changed();
  // Both requests go out together (tasks start when made).
  QCoro::Task<QList<ReserveChatMessage>> pageTask = repository->load(reserveId_);
  QCoro::Task<qint64> userTask = repository->currentUserId();
  QList<ReserveChatMessage> page;
  qint64 user = 0;
  std::exception_ptr failure;
  try {
    page = co_await std::move(pageTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    // Awaited even when the page failed, so both tasks are finished before the outcome is judged;
    // the first failure is the one reported.
    user = co_await std::move(userTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // The pointer is tested first because loadGeneration_ is itself a member.
  if (!self || generation != loadGeneration_) co_return;
  loading_ = false;
  // A user id below 1 is a failure too: without it no message could be told to be the user's own.
  if (failure || user < 1) {
    error_ = failure ? chatFailureText(failure, kLoadFailed) : kLoadFailed;
    Q_EMIT changed();
    co_return;
  }
  messages_ = page;
  myUserId_ = user;
  // A full page suggests older messages; a shorter one means the start was reached.
  hasMore_ = page.size() >= ReserveChatRepository::kPageSize;
  error_.reset();
  loaded_ = true;
  Q_EMIT messagesChanged(ReserveChatChange::replaced, int(messages_.size()));
  Q_EMIT changed();
  markRead();
}

QCoro::Task<void> ReserveChatModel::refresh() {
  // A tick that meets a load, a send or an earlier poll is skipped, not queued.
  if (!loaded_ || loading_ || sending_ || refreshing_) co_return;
  QPointer<ReserveChatModel> self(this);
  const std::shared_ptr<ReserveChatRepository> repository = repository_;
  refreshing_ = true;
  const std::optional<qint64> after = messages_.isEmpty() ? std::nullopt : std::optional<qint64>(messages_.last().id);
  QList<ReserveChatMessage> fetched;
  bool read = false;
  try {
    fetched = co_await repository->load(reserveId_, after);
    read = true;
  } catch (...) {
    // A poll failure is silent; the next tick tries again.
  }
  if (!self) co_return;
  refreshing_ = false;
  if (!read) co_return;
  // The list may have grown while the request was out, so ids are compared with what is held now,
  // not with what was held when asking.
  QSet<qint64> shown;
  for (const ReserveChatMessage& m : messages_) shown.insert(m.id);
  QList<ReserveChatMessage> added;
  for (const ReserveChatMessage& m : fetched)
    if (!shown.contains(m.id)) {
      shown.insert(m.id);
      added.append(m);
    }
  if (added.isEmpty()) co_return;
  // Normally the new ids follow the last one. If the list ends at 7 when asking and a send's merge
  // adds 9 meanwhile, a fetched 8 lands behind 9, so the list is sorted and reported as merged
  // instead of appended.
  const bool inOrder = messages_.isEmpty() || added.first().id > messages_.last().id;
  messages_.append(added);
  if (!inOrder) chatSortById(messages_);
  Q_EMIT messagesChanged(inOrder ? ReserveChatChange::appended : ReserveChatChange::merged, int(added.size()));
  Q_EMIT changed();
  markRead();
}

void ReserveChatModel::markRead() {
  if (!loaded_ || myUserId_ < 1) return;
  // Walks back from the newest message to the first one not sent by the user. With 8 theirs, 9
  // mine and the last mark at 7, it skips 9 and marks 8; called again, it stops at 8.
  for (auto it = messages_.crbegin(); it != messages_.crend(); ++it) {
    if (it->senderUserId == myUserId_) continue;
    if (it->id <= lastMarked_) return;
    lastMarked_ = it->id;
    chatSendReadMark(repository_, reserveId_, it->id);
    return;
  }
}

// Copies of held ids are replaced in place and the others added: 5, 6, 7 merged with 7, 8, 9 gives
// 5 to 9 with a fresh 7 and a count of 2. Positions in the index stay valid because sorting waits
// until the loop is over.
void ReserveChatModel::merge(const QList<ReserveChatMessage>& fresh) {
  QHash<qint64, qsizetype> index;
  for (qsizetype i = 0; i < messages_.size(); ++i) index.insert(messages_[i].id, i);
  int added = 0;
  for (const ReserveChatMessage& m : fresh) {
    if (const auto found = index.constFind(m.id); found != index.constEnd()) {
      messages_[*found] = m;
    } else {
      index.insert(m.id, messages_.size());
      messages_.append(m);
      ++added;
    }
  }
  chatSortById(messages_);
  Q_EMIT messagesChanged(ReserveChatChange::merged, added);
  Q_EMIT changed();
  markRead();
}

QCoro::Task<void> ReserveChatModel::afterSend() {
  QPointer<ReserveChatModel> self(this);
  const std::shared_ptr<ReserveChatRepository> repository = repository_;
  QList<ReserveChatMessage> fresh;
  bool read = false;
  try {
    fresh = co_await repository->load(reserveId_);
    read = true;
  } catch (...) {
    // The message went out; the next poll shows it.
  }
  if (self && read) self->merge(fresh);
}

QCoro::Task<std::optional<QString>> ReserveChatModel::send(QString text) {
  const QString content = text.trimmed();
  if (content.isEmpty() || sending_) co_return std::nullopt;
  co_return co_await deliver(content, {}, {});
}

QCoro::Task<std::optional<QString>> ReserveChatModel::sendImage(QByteArray bytes, QString fileName) {
  if (sending_) co_return std::nullopt;
  co_return co_await deliver({}, std::move(bytes), std::move(fileName));
}

QCoro::Task<std::optional<QString>> ReserveChatModel::deliver(QString text, QByteArray bytes, QString fileName) {
  // send() turns away blank text, so an empty text here can only mean a picture.
  const bool picture = text.isEmpty();
  const QString failedText = picture ? kPictureFailed : kSendFailed;
  if (!loaded_ || myUserId_ < 1) co_return failedText;
  QPointer<ReserveChatModel> self(this);
  const std::shared_ptr<ReserveChatRepository> repository = repository_;
  const qint64 reserveId = reserveId_;
  const qint64 me = myUserId_;
  const std::optional<qint64> lastKnownId = messages_.isEmpty() ? std::nullopt : std::optional<qint64>(messages_.last().id);
  // Stays set until the reload has ended too, which keeps polls and further sends out for the
  // whole time.
  sending_ = true;
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    if (picture)
      co_await repository->sendImage(reserveId, bytes, fileName, me, lastKnownId);
    else
      co_await repository->sendText(reserveId, text, me, lastKnownId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  // Emitted before the reload, so the composer need not wait for it; a failed send leaves its text
  // alone.
  if (!failure && !picture) Q_EMIT sent();
  // After a failure too: the list shows what the server holds.
  co_await afterSend();
  if (!self) co_return std::nullopt;
  sending_ = false;
  Q_EMIT changed();
  if (failure) co_return chatFailureText(failure, failedText);
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ReserveChatModel::loadOlder() {
  if (loadingOlder_ || messages_.isEmpty()) co_return std::nullopt;
  QPointer<ReserveChatModel> self(this);
  const std::shared_ptr<ReserveChatRepository> repository = repository_;
  loadingOlder_ = true;
  Q_EMIT changed();
  QList<ReserveChatMessage> older;
  std::exception_ptr failure;
  try {
    older = co_await repository->load(reserveId_, std::nullopt, messages_.first().id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  loadingOlder_ = false;
  if (failure) {
    Q_EMIT changed();
    co_return chatFailureText(failure, kOlderFailed);
  }
  // The list is sorted by id: what is older than its first is not shown yet.
  const qint64 first = messages_.first().id;
  QSet<qint64> taken;
  QList<ReserveChatMessage> above;
  // Keeps only ids below the first one shown, each once, so a page that overlaps the list adds no
  // duplicates.
  for (const ReserveChatMessage& m : older)
    if (m.id < first && !taken.contains(m.id)) {
      taken.insert(m.id);
      above.append(m);
    }
  // Judged by the fetched page, not by what was left after filtering.
  hasMore_ = older.size() >= ReserveChatRepository::kPageSize;
  // Prepending from the back keeps the page's order: 3, 4 put before 5 goes in as 4, then 3.
  for (auto it = above.crbegin(); it != above.crend(); ++it) messages_.prepend(*it);
  Q_EMIT messagesChanged(ReserveChatChange::prepended, int(above.size()));
  Q_EMIT changed();
  co_return std::nullopt;
}

}  // namespace brivel
