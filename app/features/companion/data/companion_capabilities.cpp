/*
 * Holds one trainer flag and lets callers that ask at the same time share one load. ensureLoaded
 * answers from the stored flag, joins the pending load or starts runLoad, which stores the answer
 * through set. An epoch number ties each load to the state it began in.
 */
#include "app/features/companion/data/companion_capabilities.h"

#include <QRegularExpression>

namespace brivel {

CompanionCapabilities& CompanionCapabilities::instance() {
  static CompanionCapabilities capabilities;
  return capabilities;
}

QCoro::Task<bool> CompanionCapabilities::ensureLoaded(Loader load) {
  if (loaded_) co_return isTrainer_;
  std::shared_ptr<SharedTask<bool>> pending = pending_;
  if (!pending) {
    pending = SharedTask<bool>::start(runLoad(std::move(load), epoch_));
    // A load that answered at once has already finished with the pending slot.
    if (!pending->isDone()) pending_ = pending;
  }
  co_return co_await pending->wait();
}

QCoro::Task<bool> CompanionCapabilities::runLoad(Loader load, quint64 epoch) {
  bool answer = false;
  bool failed = false;
  try {
    answer = co_await load();
  } catch (...) {
    failed = true;
  }
  // A reset came in between: the answer belongs to the previous account or centre.
  if (epoch != epoch_) co_return answer && !failed;
  // Past the epoch check, the slot cannot belong to a load started after a reset.
  pending_.reset();
  if (failed) co_return false;
  set(answer);
  co_return answer;
}

void CompanionCapabilities::set(bool isTrainer) {
  const bool same = loaded_ && isTrainer_ == isTrainer;
  isTrainer_ = isTrainer;
  loaded_ = true;
  if (!same) Q_EMIT changed();
}

bool CompanionCapabilities::matchesTrainer(const QList<std::optional<QString>>& texts) {
  static const QRegularExpression trainer(QStringLiteral("مربی|coach|trainer"), QRegularExpression::CaseInsensitiveOption);
  for (const std::optional<QString>& text : texts)
    if (text && text->contains(trainer)) return true;
  return false;
}

void CompanionCapabilities::reset() {
  const bool was = isTrainer_;
  isTrainer_ = false;
  loaded_ = false;
  pending_.reset();
  // A load still running now fails its epoch check and leaves the new state alone.
  ++epoch_;
  if (was) Q_EMIT changed();
}

}  // namespace brivel
