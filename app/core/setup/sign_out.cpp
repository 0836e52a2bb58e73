#include "app/core/setup/sign_out.h"

namespace brivel {

namespace {
std::function<QCoro::Task<void>()>& installed() {
  static std::function<QCoro::Task<void>()> signOut;
  return signOut;
}
}  // namespace

void installSignOut(std::function<QCoro::Task<void>()> signOut) { installed() = std::move(signOut); }

QCoro::Task<void> signOutOfApp() {
  // A copy: the installed one may be replaced while it runs.
  const std::function<QCoro::Task<void>()> signOut = installed();
  if (signOut) co_await signOut();
}

}  // namespace brivel
