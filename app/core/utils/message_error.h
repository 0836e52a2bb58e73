// An error that is one message, with what() giving it as UTF-8. Each kind derives its own type,
// since callers tell the kinds apart by catching them.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace brivel {

class MessageError : public std::exception {
 public:
  explicit MessageError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace brivel
