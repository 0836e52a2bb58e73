/*
 * Keeps one question per owner and puts them one after another before a page is left.
 * guardUnsavedInput wraps a page's unsaved test in such a question, and mayLeave awaits each
 * answer until one refuses. Entries of destroyed owners are dropped in set and mayLeave.
 */
#include "app/core/router/leave_guard.h"

#include <QWidget>

#include <algorithm>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_confirm_dialog.h"

namespace brivel {

void LeaveGuards::set(QObject* owner, Ask ask) {
  prune();
  for (Guard& guard : guards_)
    if (guard.owner == owner) {
      guard.ask = std::move(ask);
      return;
    }
  guards_.push_back(Guard{owner, std::move(ask)});
}

// Looks for live owners, since dead entries stay in the list until the next prune.
bool LeaveGuards::isEmpty() const {
  return std::none_of(guards_.cbegin(), guards_.cend(), [](const Guard& g) { return !g.owner.isNull(); });
}

void LeaveGuards::prune() {
  guards_.erase(std::remove_if(guards_.begin(), guards_.end(), [](const Guard& g) { return g.owner.isNull(); }), guards_.end());
}

QCoro::Task<bool> LeaveGuards::mayLeave() {
  prune();
  // A copy: a guard may be set or cleared while its question is open.
  const std::vector<Guard> asked = guards_;
  for (const Guard& guard : asked) {
    // The owner may have been destroyed while an earlier question was open.
    if (!guard.owner || !guard.ask) continue;
    const bool leave = co_await guard.ask();
    if (!leave) co_return false;
  }
  co_return true;
}

void guardUnsavedInput(QWidget* page, std::function<bool()> unsaved, LeaveGuards* guards) {
  if (!guards)
    if (AppRouter* router = AppRouter::existing()) guards = &router->leaveGuards();
  if (!guards || !page) return;
  QPointer<QWidget> self(page);
  guards->set(page, [self, unsaved = std::move(unsaved)]() -> QCoro::Task<bool> {
    // The test may refer to the page, so it must not run once the page is gone.
    if (!self || !unsaved()) co_return true;
    const ConfirmArgs args{kLeaveUnsavedTitle, kLeaveUnsavedText, kLeaveUnsavedConfirm, true};
    co_return co_await confirmAppAction(self, args);
  });
}

}  // namespace brivel
