// A multipart form kept as a description, so the same form can be sent again: a repeat after a
// session renewal builds a fresh body from it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QHttpMultiPart;
class QObject;

namespace brivel {

class MultipartForm {
 public:
  struct Field {
    QString name;
    QString value;
  };
  struct File {
    QString field;
    QString fileName;
    QString contentType;
    QByteArray bytes;
  };

  MultipartForm& addField(const QString& name, const QString& value);
  MultipartForm& addFile(const QString& field, const QString& fileName, const QByteArray& bytes,
                         const QString& contentType = QStringLiteral("application/octet-stream"));

  const QList<Field>& fields() const { return fields_; }
  const QList<File>& files() const { return files_; }
  qint64 size() const;
  // A copy that can be sent once more.
  MultipartForm clone() const { return *this; }
  // A new body for one send, owned by `parent`.
  QHttpMultiPart* build(QObject* parent) const;

 private:
  QList<Field> fields_;
  QList<File> files_;
};

}  // namespace brivel
