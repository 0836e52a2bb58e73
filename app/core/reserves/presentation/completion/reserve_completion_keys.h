// The reserves whose completion is open somewhere in the process, one key per kind and id, so a
// second open of the same reserve is refused while the first is on screen.
#pragma once

#include <QSet>
#include <QString>

#include "app/core/reserves/domain/reserve_kind.h"

namespace brivel {

class ReserveCompletionKeys {
 public:
  static ReserveCompletionKeys& instance();

  // "<kind>/<id>", the same key for every caller of one reserve.
  static QString keyOf(ReserveKind kind, qint64 id);

  // Adds the key; false (and nothing changed) when it is already held.
  bool tryAdd(const QString& key);
  void remove(const QString& key);
  bool contains(const QString& key) const { return keys_.contains(key); }
  bool isEmpty() const { return keys_.isEmpty(); }

 private:
  QSet<QString> keys_;
};

// Holds one key from a successful tryAdd until it is destroyed, so every way out of a flow, an
// exception or a vanished view included, gives the key back.
class ReserveCompletionKeyHold {
 public:
  ReserveCompletionKeyHold() = default;
  // Empty (held() false) when the key was already taken.
  explicit ReserveCompletionKeyHold(QString key, ReserveCompletionKeys& keys = ReserveCompletionKeys::instance());
  ~ReserveCompletionKeyHold() { release(); }
  ReserveCompletionKeyHold(ReserveCompletionKeyHold&& other) noexcept;
  ReserveCompletionKeyHold& operator=(ReserveCompletionKeyHold&& other) noexcept;
  ReserveCompletionKeyHold(const ReserveCompletionKeyHold&) = delete;
  ReserveCompletionKeyHold& operator=(const ReserveCompletionKeyHold&) = delete;

  bool held() const { return keys_ != nullptr; }
  void release();

 private:
  QString key_;
  ReserveCompletionKeys* keys_ = nullptr;
};

}  // namespace brivel
