/*
 * Turns the page's operations into repository calls and keeps the snapshot the page draws from.
 * Each operation packs a closure that sends the write, a success text and a predicate over a team
 * snapshot, and hands them to run, which sends, reads again and reports. The predicates are given
 * a freshly read snapshot and capture ids and values by copy, since one may wait in doubts_ until
 * a later press. load and run take their number before they start reading, and after a read or
 * write they check that the view model still exists before they use its members.
 */
#include "app/features/provider_team/presentation/provider_team_view_model.h"

#include <QPointer>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

const QString kLoadFailed = QStringLiteral("دریافت ادمین\u200cها و نقش\u200cها انجام نشد.");

// Rethrows the stored exception to learn its type. An ApiFailure answers by its status; any other
// exception counts as not a 404.
bool notFound(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiFailure& api) {
    return api.statusCode() == 404;
  } catch (...) {
  }
  return false;
}

// The pointer leads into the given snapshot's list, so it is valid only while that snapshot lives
// unchanged. Null when no admin has the id.
const ProviderStaffMember* memberById(const ProviderTeamSnapshot& team, int id) {
  for (const ProviderStaffMember& m : team.staff)
    if (m.id == id) return &m;
  return nullptr;
}

const ProviderRole* roleById(const ProviderTeamSnapshot& team, int id) {
  for (const ProviderRole& r : team.roles)
    if (r.id == id) return &r;
  return nullptr;
}

// Compares as sets: [a, b, a] equals [b, a]. The lists are taken by value because they are sorted
// and stripped of duplicates here.
bool sameKeys(QStringList a, QStringList b) {
  a.removeDuplicates();
  b.removeDuplicates();
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

ProviderTeamViewModel::ProviderTeamViewModel(HttpClient& client, const ProviderActing* acting, QObject* parent)
    : QObject(parent), repository_(std::make_shared<ProviderTeamRepository>(client, acting)) {}

void ProviderTeamViewModel::setTab(Tab tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  Q_EMIT changed();
}

// All three answers are awaited even after one has failed, and a snapshot is returned only if all
// arrived, so callers never see a partly filled team.
QCoro::Task<ProviderTeamSnapshot> ProviderTeamViewModel::fetch() {
  // From here on the coroutine uses this local and no member, so it can finish after the view
  // model is gone.
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  // Started together; the first failure that arrives is the one told.
  QCoro::Task<QList<ProviderRole>> roles = repository->roles();
  QCoro::Task<QList<ProviderStaffMember>> staff = repository->staff();
  QCoro::Task<QStringList> keys = repository->permissionKeys();
  ProviderTeamSnapshot snapshot;
  std::exception_ptr failure;
  try {
    snapshot.roles = sortProviderRoles(co_await std::move(roles), scopeOrder());
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    snapshot.staff = co_await std::move(staff);
  } catch (...) {
    // The answers are awaited in the order roles, staff, keys. If staff and keys both fail, the
    // staff failure is the one kept.
    if (!failure) failure = std::current_exception();
  }
  try {
    snapshot.keys = co_await std::move(keys);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  co_return snapshot;
}

// With loads 4 and 5 under way, 5 finishing first sets applied_ to 5 and 4 is then dropped; if 4
// finishes first, both are applied in turn. An applied load also clears an earlier load error.
void ProviderTeamViewModel::apply(ProviderTeamSnapshot snapshot, int number) {
  // An older load finishing after a newer one changes nothing.
  if (number < applied_) return;
  applied_ = number;
  snapshot_ = std::move(snapshot);
  loaded_ = true;
  error_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> ProviderTeamViewModel::load() {
  QPointer<ProviderTeamViewModel> self(this);
  const int number = ++loads_;
  std::optional<ProviderTeamSnapshot> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await fetch();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (fresh) {
    apply(std::move(*fresh), number);
    co_return;
  }
  // A failure older than the data on screen is not shown. A newer one sets the error but leaves
  // snapshot_ and applied_ alone, so what was loaded stays available.
  if (number < applied_) co_return;
  error_ = errorText(failure, kLoadFailed);
  Q_EMIT changed();
}

// Answers true when the write is known to hold. The local shared pointer and the by-value
// parameters keep what the closures need alive across the waits.
QCoro::Task<bool> ProviderTeamViewModel::run(QString key, std::function<QCoro::Task<void>()> write, QString successText, Held held, bool deletes) {
  QPointer<ProviderTeamViewModel> self(this);
  const std::shared_ptr<ProviderTeamRepository> keep = repository_;
  // A write whose outcome stayed unknown is looked for before it is sent again.
  if (doubts_.contains(key)) {
    const int number = ++loads_;
    std::optional<ProviderTeamSnapshot> fresh;
    try {
      fresh = co_await fetch();
    } catch (...) {
    }
    if (!self) co_return false;
    if (!fresh) {
      Q_EMIT toast(kOutcomeUnknown, ToastType::error);
      co_return false;
    }
    const bool stored = doubts_.value(key)(*fresh);
    // One successful read settles the doubt either way: if the change is there the method ends
    // without sending, otherwise it goes on to send the write below.
    doubts_.remove(key);
    apply(std::move(*fresh), number);
    if (stored) {
      Q_EMIT toast(successText, ToastType::success);
      co_return true;
    }
  }
  std::exception_ptr failure;
  try {
    co_await write();
  } catch (...) {
    failure = std::current_exception();
  }
  // With the view model gone there is nobody to tell and nothing to reload, so the write's own
  // outcome is the answer.
  if (!self) co_return !failure;
  if (!failure) {
    Q_EMIT toast(successText, ToastType::success);
    // Awaited before answering, so the caller continues after the list was read again. load stores
    // its failure instead of throwing it, so a failed reload does not turn a stored write into
    // false.
    co_await load();
    co_return true;
  }
  // A clear refusal ends here. A 404 on a delete goes on to the read instead, because the item may
  // be gone already, which is what the user wanted.
  if (!writeOutcomeUnknown(failure) && !(deletes && notFound(failure))) {
    Q_EMIT toast(errorText(failure), ToastType::error);
    // The screen shows what the server holds, so a stale card invites no second press.
    co_await load();
    co_return false;
  }
  const int number = ++loads_;
  std::optional<ProviderTeamSnapshot> fresh;
  try {
    fresh = co_await fetch();
  } catch (...) {
  }
  if (!self) co_return false;
  if (!fresh) {
    doubts_.insert(key, held);
    Q_EMIT toast(kOutcomeUnknown, ToastType::error);
    co_return false;
  }
  // Evaluated before apply, which moves the snapshot away.
  const bool stored = held(*fresh);
  apply(std::move(*fresh), number);
  Q_EMIT toast(stored ? successText : errorText(failure), stored ? ToastType::success : ToastType::error);
  co_return stored;
}

QCoro::Task<bool> ProviderTeamViewModel::invite(QString mobile, int roleId) {
  // The trimmed number serves as key, as sent value and as the value looked for, so " 0912… " and
  // "0912…" name the same invite.
  const QString sent = mobile.trimmed();
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  return run(
      QStringLiteral("invite:") + sent, [repository, sent, roleId] { return repository->invite(sent, roleId); },
      QStringLiteral("دعوت فرستاده شد؛ بعد از پذیرش ادمین فعال می\u200cشود."),
      [sent](const ProviderTeamSnapshot& team) {
        return std::any_of(team.staff.cbegin(), team.staff.cend(), [&](const ProviderStaffMember& m) { return m.mobile == sent; });
      });
}

QCoro::Task<bool> ProviderTeamViewModel::changeRole(ProviderStaffMember member, int roleId) {
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  const int id = member.id;
  return run(
      QStringLiteral("role:") + QString::number(id), [repository, id, roleId] { return repository->changeRole(id, roleId); },
      QStringLiteral("نقش ") + member.title() + QStringLiteral(" عوض شد."),
      [id, roleId](const ProviderTeamSnapshot& team) {
        const ProviderStaffMember* m = memberById(team, id);
        return m && m->roleId == roleId;
      });
}

QCoro::Task<bool> ProviderTeamViewModel::toggleActive(ProviderStaffMember member) {
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  const int id = member.id;
  // The wanted state is fixed once from the passed copy. Sending a value instead of a flip lets
  // the later check compare against it.
  const bool active = !member.active;
  return run(
      QStringLiteral("active:") + QString::number(id), [repository, id, active] { return repository->setActive(id, active); },
      active ? QStringLiteral("ادمین فعال شد.") : QStringLiteral("ادمین غیرفعال شد."),
      [id, active](const ProviderTeamSnapshot& team) {
        const ProviderStaffMember* m = memberById(team, id);
        return m && m->active == active;
      });
}

QCoro::Task<bool> ProviderTeamViewModel::deleteStaff(ProviderStaffMember member) {
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  const int id = member.id;
  return run(
      QStringLiteral("delete-staff:") + QString::number(id), [repository, id] { return repository->deleteStaff(id); },
      QStringLiteral("ادمین حذف شد."), [id](const ProviderTeamSnapshot& team) { return !memberById(team, id); }, true);
}

// An id above 0 edits that role, anything else creates one. The stored check compares the trimmed
// name and the set of keys; the description plays no part in it.
QCoro::Task<bool> ProviderTeamViewModel::saveRole(int id, QString name, QString description, QStringList keys) {
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  const QString trimmed = name.trimmed();
  Held held;
  if (id > 0) {
    held = [id, trimmed, keys](const ProviderTeamSnapshot& team) {
      const ProviderRole* r = roleById(team, id);
      return r && r->name == trimmed && sameKeys(r->permissionKeys, keys);
    };
  } else {
    // A new role is one that was not there before, of this name and these keys.
    QSet<int> before;
    // The ids are taken before sending. With roles 3 and 7 loaded, an equal name on role 7 proves
    // nothing, while a matching role 9 means the new one was stored.
    for (const ProviderRole& r : snapshot_.roles) before.insert(r.id);
    held = [before, trimmed, keys](const ProviderTeamSnapshot& team) {
      return std::any_of(team.roles.cbegin(), team.roles.cend(), [&](const ProviderRole& r) {
        return !before.contains(r.id) && !r.isTemplate && r.name == trimmed && sameKeys(r.permissionKeys, keys);
      });
    };
  }
  return run(
      QStringLiteral("role-save:") + QString::number(id) + QLatin1Char(':') + trimmed,
      [repository, id, name, description, keys] { return repository->saveRole(id, name, description, keys); },
      id > 0 ? QStringLiteral("نقش ذخیره شد.") : QStringLiteral("نقش ساخته شد."), held);
}

QCoro::Task<bool> ProviderTeamViewModel::deleteRole(ProviderRole role) {
  const std::shared_ptr<ProviderTeamRepository> repository = repository_;
  const int id = role.id;
  return run(
      QStringLiteral("delete-role:") + QString::number(id), [repository, id] { return repository->deleteRole(id); }, QStringLiteral("نقش حذف شد."),
      [id](const ProviderTeamSnapshot& team) { return !roleById(team, id); }, true);
}

QString ProviderTeamViewModel::roleNameOf(const ProviderStaffMember& member) const {
  if (!member.roleName.isEmpty()) return member.roleName;
  const ProviderRole* role = roleById(snapshot_, member.roleId);
  return role ? role->name : QStringLiteral("—");
}

}  // namespace brivel
