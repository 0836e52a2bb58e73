// A write sent once whose unknown outcome (the body went out and no answer came, or a 5xx) is
// settled by reading back what the server holds, never by sending it again.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/network/http/http_types.h"

namespace brivel {

// Told when a write's answer was lost and reading back what it wrote failed too.
inline const QString kWriteOutcomeUnknown =
    QStringLiteral("نتیجهٔ ثبت هنوز مشخص نیست. پیش از تلاش بعدی، وضعیت از سرور بررسی می‌شود.");

// The writes whose outcome is still not known, by a key of the caller's: their next try reads
// before it sends.
// A doubt keeps what its read-back needs beside it (the last message id known when a message
// first went out), so a retry reads the same way.
class WriteDoubts {
 public:
  bool contains(const QString& key) const { return keys_.contains(key); }
  QVariant memo(const QString& key) const { return keys_.value(key); }
  void insert(const QString& key, QVariant memo = {}) { keys_.insert(key, std::move(memo)); }
  void remove(const QString& key) { keys_.remove(key); }

 private:
  QHash<QString, QVariant> keys_;
};

struct SettledWriteDoubt {
  WriteDoubts* doubts = nullptr;
  QString key;
  QVariant memo;
};

// Sends `send` once and gives its answer. When the outcome is unknown, `holds` reads whether the
// server holds the write: yes gives none (done), no throws the send's failure as one that stored
// nothing, and a failed read throws StateError(kWriteOutcomeUnknown). With a doubt, a key left
// unsettled is read before anything is sent: held is done without sending.
QCoro::Task<std::optional<HttpResponse>> settledWrite(std::function<QCoro::Task<HttpResponse>()> send,
                                                      std::function<QCoro::Task<bool>()> holds, SettledWriteDoubt doubt = {});

// The failure of a write the read-back showed was not stored: a lost answer reads as a request
// that did not arrive; any other failure is itself.
[[noreturn]] void raiseNotStored(std::exception_ptr failure);

}  // namespace brivel
