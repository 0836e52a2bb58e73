// A multipart form kept as a description, so the same form can be sent again: a repeat after a
// session renewal encodes a fresh body from it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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
  // The "multipart/form-data" body with `boundary` between the parts, and its content type.
  QByteArray encode(const QByteArray& boundary) const;
  // The same body in pieces, each file's bytes a piece of its own that shares the form's copy:
  // an upload sends the pieces one after the other and never holds the file twice.
  QList<QByteArray> encodeChunks(const QByteArray& boundary) const;
  static QString contentType(const QByteArray& boundary);
  // A boundary that no part's bytes hold.
  QByteArray newBoundary() const;

 private:
  QList<Field> fields_;
  QList<File> files_;
};

}  // namespace brivel
