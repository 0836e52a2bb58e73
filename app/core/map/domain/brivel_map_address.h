// What the location services answer: the address at a coordinate, and the one failure type whose
// Persian message may be shown as it stands.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace brivel {

struct BrivelMapAddress {
  QString address;
};

class BrivelLocationException : public std::exception {
 public:
  explicit BrivelLocationException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace brivel
