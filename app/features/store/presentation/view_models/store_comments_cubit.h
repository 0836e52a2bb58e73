// The state of the store's comments page: nothing yet, loading, the loaded list (with the comment
// whose answer is being sent and one-shot messages), or the failure. A state equal to the
// current one is not published again. Loads are numbered (the answer's reload is one of them),
// and only the newest started publishes its outcome.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include "app/features/store/domain/store_comment.h"

namespace brivel {

class StoreCommentRepository;

struct StoreCommentsState {
  struct Initial {
    friend bool operator==(const Initial&, const Initial&) = default;
  };
  struct Loading {
    friend bool operator==(const Loading&, const Loading&) = default;
  };
  struct Loaded {
    QList<StoreComment> comments;
    std::optional<qint64> busyId;
    std::optional<QString> toast;
    std::optional<QString> warning;
    friend bool operator==(const Loaded&, const Loaded&) = default;
  };
  struct Error {
    QString message;
    friend bool operator==(const Error&, const Error&) = default;
  };
  std::variant<Initial, Loading, Loaded, Error> value;

  const Loaded* loaded() const { return std::get_if<Loaded>(&value); }
  const Error* error() const { return std::get_if<Error>(&value); }
  bool isLoading() const { return std::holds_alternative<Loading>(value); }
  QString toString() const;
  friend bool operator==(const StoreCommentsState&, const StoreCommentsState&) = default;
};

class StoreCommentsCubit : public QObject {
  Q_OBJECT
 public:
  static inline const QString kSaved = QStringLiteral("تغییرات نظر ثبت شد.");

  explicit StoreCommentsCubit(std::shared_ptr<StoreCommentRepository> repository, QObject* parent = nullptr);
  ~StoreCommentsCubit() override;

  const StoreCommentsState& state() const { return state_; }
  StoreCommentRepository& repository() const { return *repository_; }

  QCoro::Task<void> load();
  // Sends the answer of `comment` (trimmed) with `statusId`, then reloads; never throws. Only a
  // loaded list is acted on.
  QCoro::Task<void> answer(StoreComment comment, int statusId, QString answer);

 Q_SIGNALS:
  void stateChanged(const StoreCommentsState& state);

 private:
  void publish(StoreCommentsState state);
  // Reads the list under a new load number; none when a newer load started meanwhile. Throws
  // what the read threw when it is still the newest.
  QCoro::Task<std::optional<QList<StoreComment>>> readNewest();

  std::shared_ptr<StoreCommentRepository> repository_;
  StoreCommentsState state_;
  quint64 generation_ = 0;
};

}  // namespace brivel
