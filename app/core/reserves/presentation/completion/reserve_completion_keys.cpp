/*
 * Keeps the set of reserve keys in use and ties each claimed key to one hold. A hold claims its
 * key through tryAdd() and keeps keys_ null when refused, so release() from a refused or
 * moved-from hold cannot remove a key that another hold owns.
 */
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"

#include <utility>

namespace brivel {

ReserveCompletionKeys& ReserveCompletionKeys::instance() {
  static ReserveCompletionKeys keys;
  return keys;
}

QString ReserveCompletionKeys::keyOf(ReserveKind kind, qint64 id) {
  return reserveKindName(kind) + QLatin1Char('/') + QString::number(id);
}

bool ReserveCompletionKeys::tryAdd(const QString& key) {
  if (keys_.contains(key)) return false;
  keys_.insert(key);
  return true;
}

void ReserveCompletionKeys::remove(const QString& key) { keys_.remove(key); }

ReserveCompletionKeyHold::ReserveCompletionKeyHold(QString key, ReserveCompletionKeys& keys) : key_(std::move(key)) {
  if (keys.tryAdd(key_)) keys_ = &keys;
}

ReserveCompletionKeyHold::ReserveCompletionKeyHold(ReserveCompletionKeyHold&& other) noexcept
    : key_(std::move(other.key_)), keys_(std::exchange(other.keys_, nullptr)) {}

ReserveCompletionKeyHold& ReserveCompletionKeyHold::operator=(ReserveCompletionKeyHold&& other) noexcept {
  if (this != &other) {
    // The key held so far goes back before key_ is overwritten; otherwise it would stay in the set
    // and block that reserve.
    release();
    key_ = std::move(other.key_);
    keys_ = std::exchange(other.keys_, nullptr);
  }
  return *this;
}

void ReserveCompletionKeyHold::release() {
  if (keys_ == nullptr) return;
  keys_->remove(key_);
  keys_ = nullptr;
}

}  // namespace brivel
