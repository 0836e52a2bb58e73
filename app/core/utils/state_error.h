// A rule of the application's own state was broken (an invalid choice, a missing id); its message
// is a Persian sentence meant for the user.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace brivel {

class StateError : public std::exception {
 public:
  explicit StateError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace brivel
