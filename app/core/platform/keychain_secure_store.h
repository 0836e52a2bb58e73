// The platform's secure store through QtKeychain: Secret Service on Linux, Credential Manager on
// Windows. Never falls back to plain-text storage.
#pragma once

#include "app/core/platform/secure_store.h"

#include <memory>

#include <QPointer>
#include <QStringList>

#include <chrono>

namespace QKeychain {
class Job;
}

namespace brivel {

class KeychainSecureStore final : public SecureStore {
 public:
  static constexpr auto kDefaultService = "pet.brivel.provider";
  // Long enough for the user to answer an unlock prompt of the keyring.
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  explicit KeychainSecureStore(QString service = QString::fromLatin1(kDefaultService),
                               std::chrono::milliseconds timeout = kDefaultTimeout);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Opens the platform store's session ahead of the first operation, on a thread of its own: on
  // Linux that is the Secret Service's key exchange, the costliest step of the first read. The
  // first operation of every store waits for it (at most its own time limit). Call once, early.
  static void prepareSession();
  // Instead of prepareSession, where the host began opening the session at its own start: the
  // first operation waits for `whenOpened` to call back (as long as for the thread's opening).
  static void followSessionOpening(void (*whenOpened)(void* context, void (*opened)(void*), void* openedContext),
                                   void* context);

  // Whether the opening that prepareSession or followSessionOpening began has not ended yet: until
  // then no operation of any store starts.
  static bool sessionOpening();

  // Reads `keys` of `service` on a thread of its own, where QtKeychain keeps its items with
  // libsecret: what its read would find, beside the main thread's start instead of one job after
  // another on it. Where libsecret asks the Secret Service, the service's search (no session
  // needed) answers at once every key without an item; only the secrets of the items found wait for
  // the session opening begun above. Elsewhere libsecret's own look-ups, after the opening, answer
  // all. The first read of each key by a store of `service` takes what was found (waiting for it,
  // at most its own time limit), unless a write or removal of that key came first; every other
  // read, and one whose look-up failed or whose item is locked, asks QtKeychain. Call it right after
  // the opening began; while one reading runs, a second call starts nothing.
  static void readAhead(QString service, QStringList keys);
  // Whether that reading has not ended yet.
  static bool readingAhead();
  // Whether a first read of a key read ahead would still wait for the keyring (without a reading
  // ahead: whether the session opening has not ended).
  static bool firstReadsWaiting();

  // For the operations that start after the call.
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 private:
  using JobPtr = std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)>;
  // Starts the job once no timed-out job is still running, and waits for its end.
  QCoro::Task<void> finish(JobPtr& job, const QString& operation);

  QString service_;
  std::chrono::milliseconds timeout_;
  // A job that timed out but has not ended: the keyring may still carry it out, so nothing else
  // starts before it ends (a late write must not land after a later removal).
  QPointer<QKeychain::Job> lingering_;
};

}  // namespace brivel
