// A release or an installer that could not be verified (a missing key or digest, a signature or
// digest that does not match, a file that is no installer, an address that is not https). Its
// message says what was refused; users see the wording of the update card instead.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace brivel {

class UpdateFormatError : public std::exception {
 public:
  explicit UpdateFormatError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace brivel
