// What the reserve kit needs before its page: the stand-in back end in this process, its
// addresses in the environment for the app's clients, a secure store and preferences of its own
// (never the user's), the seed account's session, the theme and the app's look.
#pragma once

#include <QString>

#include <memory>

namespace brivel::backend {
class DevBackend;
}

namespace brivel::reservekit {

class ReserveKitPage;

// The app's palette and style sheet for a window that is not the app's root view, now and on
// every flip between light and dark.
void applyReserveKitLook();

class ReserveKitHost {
 public:
  explicit ReserveKitHost(QString scratchDir);
  ~ReserveKitHost();

  bool start(const QString& account, bool dark, QString* error);
  backend::DevBackend& backend() { return *backend_; }
  const QString& account() const { return account_; }

  // A top-level page with its overlay host; the caller owns it.
  ReserveKitPage* openPage();

 private:
  QString scratchDir_;
  QString account_;
  std::unique_ptr<backend::DevBackend> backend_;
};

// The page on `backend` signed in as `account`, with an overlay host of its own; the caller owns it.
ReserveKitPage* openReserveKitPage(backend::DevBackend& backend, const QString& account);

}  // namespace brivel::reservekit
